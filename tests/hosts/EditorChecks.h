#pragma once

// What a screenshot of the editor must show, at fixed points of its 1700 × 1056 canvas: parchment
// beside the columns, the dark contour view, the title in ink, a knob's value arc, and the
// on-screen keyboard's keys from its lowest C with no scroll button. The same checks serve the
// standalone window, the VST3 editor in a host window and the LV2 UI in jalv.

#include "EditorShot.h"

namespace CantrelHostTest
{

/** One failed check per line; empty when the shot shows the editor. */
juce::StringArray editorFaults (const EditorShot& shot);

/** Where a knob sits: the top-left corner of its 72 × 84 cell, in canvas units. */
struct KnobCell
{
    float x = 0, y = 0;

    /** The canvas point on the knob's arc at a proportional position 0..1 along its sweep. */
    juce::Point<float> arcPoint (float fraction) const;
};

/** The "Movement" knob ("life", 0..2, opening at 1, the middle of its sweep), eighth of the
    "Choir" row. */
constexpr KnobCell movementKnob { 164.0f + 72.0f * 7.0f, 774.0f };

/** The faults of the knob's arc against a value at `fraction` of its sweep: amber up to it, the
    cream track after it. Samples within 0.1 of the value are not judged (the arc's round caps). */
juce::StringArray knobArcFaults (const EditorShot& shot, KnobCell knob, float fraction);

/** How far along its sweep (0..1) the knob's amber value arc reaches, read in steps of 0.01; -1
    when no part of the sweep shows amber or the cream track. */
float knobArcEnd (const EditorShot& shot, KnobCell knob);

} // namespace CantrelHostTest
