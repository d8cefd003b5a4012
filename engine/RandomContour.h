#pragma once

#include "model/Contour.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace Cantrel
{

/** Styles of random patch, numbered as the style list of the patch maker. */
namespace Style
{
enum : int { any, pad, bloom, movingVowels, chant, hum, ethereal, syllables, rhythmic };
} // namespace Style

/** What a random contour of one style is drawn from. */
struct StyleProfile
{
    float minLength, maxLength;  ///< ms, range of the contour length
    int minPoints, maxPoints;
    std::vector<int> firstSounds; ///< sound indices the first point is drawn from
    std::vector<int> sounds;      ///< sound indices of every later point (repeats weigh more)
    std::vector<int> curves;      ///< curve indices, drawn for every point
    float consonantChance;        ///< chance that a later sung point gets a consonant
    float minLevel, maxLevel;
    float minSpread, maxSpread;
    std::array<float, 3> modeWeights; ///< Once, Loop, Back and forth
};

/** The profile of a style 1..8; any other number gives the Pad profile. */
const StyleProfile& styleProfile (int style);

/** A contour of a few drawn points for the styles 1..6 (Pad to Ethereal), length in ms, play
    mode 0..2. Points lie in 0 .. 0.95 x length, in time order. */
Contour buildStyleContour (int style, float lengthMs, int mode, juce::Random& random);

/** A line of made-up syllables for the syllable parser; the rhythmic form is shorter and
    punchier and never ends in punctuation. */
juce::String makeSyllableLine (juce::Random& random, int syllableCount, bool rhythmic);

/** A lyrical line of 3 to 8 syllables spread over the length; the line is kept as the contour's text. */
Contour syllablesContour (float lengthMs, juce::Random& random);

/** A drum-like pattern and its length in ms. */
struct RhythmicPattern
{
    Contour contour;
    float lengthMs;
};

/** 16 steps of 125 ms, or 8 or 16 steps of 250 ms, of syllables, holds, rests, rolls and clicks. */
RhythmicPattern rhythmicContour (juce::Random& random);

/** Sometimes bends the contour's pitch lane in place: scoops into sung points, vibrato regions
    over long notes, a lift (Pad, Ethereal) and a final fall (Once only). */
void shapeRandomPitch (Contour& contour, int style, float lengthMs, int mode, juce::Random& random);

} // namespace Cantrel
