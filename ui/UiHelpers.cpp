/*
 * Turns model values into the colours, names and times the user sees, and in setPointSound turns a
 * palette choice back into point fields. The point functions share one convention: a rest of 0 or
 * more wins over snd, and -1 lets the vowel sound.
 */
#include "ui/UiHelpers.h"

#include "model/PhoneticTables.h"

#include <array>
#include <cmath>

namespace Cantrel::Ui
{

juce::Colour soundGroupColour (int section)
{
    static const std::array<juce::Colour, 4> sections { juce::Colour (0xff2fa04c), juce::Colour (0xff5fd877),
                                                        juce::Colour (0xffa6f7b3), juce::Colour (0xffeaffee) };
    return sections[(size_t) juce::jlimit (0, 3, section)];
}

juce::String pointSoundName (const Point& point)
{
    if (point.rest >= 0)
        return restLabels()[(size_t) std::min (point.rest, numRestKinds - 1)];
    return vowelSpec (point.snd).label;
}

bool isPlainRest (const Point& point)
{
    return point.rest >= 0 && point.rest <= 2;
}

void setPointSound (Point& point, int soundIndex)
{
    if (soundIndex < firstRestSound)
    {
        point.snd = soundIndex;
        point.rest = -1;
        point.lean = leanVowel (std::max (0, soundIndex));
        return;
    }

    // Sound 18 becomes rest 2 and sound 19 rest 3. A tight of 0 or less counts as unset and gets
    // 0.7 or 0.9 respectively; a positive one is kept.
    point.rest = soundIndex - firstRestSound;
    if (point.tight <= 0.0f)
        point.tight = point.rest <= 2 ? 0.7f : 0.9f;
}

juce::String formatDuration (double milliseconds)
{
    // A damaged time must still print, and never reach an int conversion out of range.
    milliseconds = std::isfinite (milliseconds) ? juce::jlimit (-1.0e9, 1.0e12, milliseconds) : 0.0;
    // Only this branch converts to int, so just the lower limit has to fit one; 1.0e12 goes
    // through the seconds path as a double.
    if (milliseconds < 1000.0)
        return juce::String ((int) std::nearbyint (milliseconds)) + " ms";

    const double seconds = milliseconds / 1000.0;
    // juce::String (double) with no decimals prints %g: six significant digits, no trailing zeros.
    return (milliseconds < 10000.0 ? juce::String (seconds, 1) : juce::String (seconds)) + " s";
}

juce::Font uiFont (float height, int styleFlags)
{
    return juce::Font (height, styleFlags);
}

const juce::String& soundDragPrefix()
{
    static const juce::String prefix ("cantrel-sound:");
    return prefix;
}

} // namespace Cantrel::Ui
