#pragma once

#include "model/Point.h"

#include <juce_graphics/juce_graphics.h>

/** Small helpers shared by the palette, the contour view, the inspector and the editor. */
namespace Cantrel::Ui
{

/** Colour of a singer's choir section 0..3 (dark to pale green); outside indices clamp. */
juce::Colour soundGroupColour (int section);

/** Display name of what a point sings: its rest kind's label when it rests, else its vowel's. */
juce::String pointSoundName (const Point& point);

/** True for the silent rest kinds (Rest, Breath, Glottal), which have fewer inspector rows. */
bool isPlainRest (const Point& point);

/** Applies a palette sound 0..26 (16..26 are rest kinds 0..10) to a point. A rest keeps the
    point's vowel, so the vowel sounds again when the rest is taken away. */
void setPointSound (Point& point, int soundIndex);

/** A time in milliseconds as the editor shows it: "600 ms", "1.5 s", "12.5 s". */
juce::String formatDuration (double milliseconds);

/** The editor's font: default typeface, height in pixels, juce::Font style flags. The one place
    that knows how this JUCE makes a font. */
juce::Font uiFont (float height, int styleFlags = juce::Font::plain);

/** Prefix of the drag description that carries a palette sound; the sound's key follows it. */
const juce::String& soundDragPrefix();

} // namespace Cantrel::Ui
