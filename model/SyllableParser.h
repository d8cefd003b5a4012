#pragma once

#include "model/Contour.h"

namespace Cantrel
{

/** Turns a line of syllables such as "too mmmay pow ehxxEH" into the points of a fresh contour.

    Every vowel becomes a sung point carrying the consonants before it (a repeated letter lasts
    longer); a capital vowel is sung stronger; "," is a breath, "." a rest, "_" or "~" holds the
    previous sound one more step; consonants after a word's last vowel become a short extra point
    (a hum for a nasal, otherwise the consonant and a stop). Slots are step ms apart, or spread
    over totalLengthMs when step is 0 or less; slots beyond the length and points beyond 32 are
    dropped. The result has no loop, grid 0, empty text and an empty pitch lane, and always at
    least one point: a line that makes none gives a new contour. */
Contour parseSyllables (const juce::String& text, float totalLengthMs, float stepMs);

} // namespace Cantrel
