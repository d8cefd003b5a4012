/*
 * Draws a complete patch for a style from one random generator, or makes a nudged copy of an
 * existing patch. A new patch settles its style first, then length and mode, contour, pitch
 * shaping and finally the parameter pairs, and the later steps read what the earlier ones
 * produced. Both routes take their draws from the caller's generator in sequence, so adding,
 * dropping or reordering a draw changes everything after it for the same seed. A varied patch has
 * its parameters nudged first, then its points and pitch, and its loop is placed last because it
 * follows the moved points.
 */
#include "engine/PatchMaker.h"

#include "engine/RandomContour.h"
#include "engine/RandomDraws.h"
#include "model/ParamTable.h"
#include "model/PitchEditing.h"
#include "model/SoundCodes.h"

#include <cmath>

namespace Cantrel
{

namespace
{
using namespace Draw;
namespace P = ParamIndex;

// Choice items.
constexpr int onsetNone = 0, onsetM = 1, onsetN = 2, onsetL = 3, onsetY = 5, onsetH = 6;
constexpr int codaNone = 0, codaM = 1, codaN = 2, codaS = 3;
constexpr int echoSyncTempo = 1;

/** Draws the contour a style sings; Rhythmic patterns bring their own length. */
Contour drawContour (int style, float& length, int mode, juce::Random& random)
{
    if (style == Style::syllables)
        return syllablesContour (length, random);

    if (style == Style::rhythmic)
    {
        // The drawn length is overwritten through the reference, so pitch shaping and the "dur"
        // parameter later see the pattern's own length.
        auto pattern = rhythmicContour (random);
        length = pattern.lengthMs;
        // The contour is a member of a local rather than a local itself, so without the explicit
        // move it would be copied.
        return std::move (pattern.contour);
    }

    return buildStyleContour (style, length, mode, random);
}

float drawChoir (int style, juce::Random& random)
{
    // An entry listed twice has twice the odds: women come up in two of four cases here, men in
    // two of four for Hum.
    if (style == Style::ethereal)
        return (float) pickFrom (random, { ChoirType::women, ChoirType::children, ChoirType::satb, ChoirType::women });
    if (style == Style::hum)
        return (float) pickFrom (random, { ChoirType::men, ChoirType::satb, ChoirType::mixed, ChoirType::men });
    return (float) weightedPick (random, { 4.0f, 0.0f, 1.5f, 1.5f, 2.0f, 0.7f }); // in ChoirType order
}

float drawOnset (int style, juce::Random& random)
{
    if (style == Style::chant)
        return (float) pickFrom (random, { onsetNone, onsetM, onsetN, onsetL, onsetY });
    // The consonant is drawn only when the chance hits, so this takes a varying number of draws.
    return withChance (random, 0.2f) ? (float) pickFrom (random, { onsetM, onsetN, onsetH }) : (float) onsetNone;
}

float drawCoda (int style, juce::Random& random)
{
    if (style == Style::chant)
        return (float) pickFrom (random, { codaNone, codaM, codaN, codaS });
    return withChance (random, 0.15f) ? (float) pickFrom (random, { codaM, codaN, codaS }) : (float) codaNone;
}

/** Short envelopes for spoken styles, long ones for pads. */
float drawAttack (int style, juce::Random& random)
{
    switch (style)
    {
        case Style::chant:
        case Style::syllables:    return logUniform (random, 30.0f, 150.0f);
        case Style::rhythmic:     return logUniform (random, 15.0f, 50.0f);
        case Style::movingVowels:
        case Style::hum:          return logUniform (random, 80.0f, 600.0f);
        default:                  return logUniform (random, 250.0f, 1500.0f);
    }
}

float drawRelease (int style, juce::Random& random)
{
    switch (style)
    {
        case Style::chant:
        case Style::syllables:    return logUniform (random, 300.0f, 1200.0f);
        case Style::rhythmic:     return logUniform (random, 200.0f, 600.0f);
        case Style::movingVowels:
        case Style::hum:          return logUniform (random, 600.0f, 2000.0f);
        default:                  return logUniform (random, 1200.0f, 3500.0f);
    }
}

/** The 55 pairs, in the order their draws are made. */
void drawParameters (Patch& patch, int style, float length, int mode, juce::Random& random)
{
    // Lined styles get their timing from text or a step grid, so their speed variation and speed
    // LFO are fixed at zero and join is fixed at 1.
    const bool lined = style == Style::syllables || style == Style::rhythmic;
    const bool chant = style == Style::chant;
    const bool ethereal = style == Style::ethereal;
    const auto add = [&patch] (int index, float value) { addParam (patch, index, value); };

    add (P::dur, length);
    add (P::mode, (float) mode);
    add (P::spreadMs, style == Style::rhythmic    ? uniform (random, 20.0f, 120.0f)
                      : style == Style::syllables ? uniform (random, 60.0f, 300.0f)
                      : chant                     ? uniform (random, 200.0f, 400.0f)
                                                  : uniform (random, 200.0f, 1200.0f));
    // Drawn before the test so that lined styles consume it too; inside the condition, the short
    // circuit would skip it and shift their later draws. Other styles get join in about 30 % of
    // cases.
    const float joinDraw = random.nextFloat();
    add (P::join, lined || joinDraw >= 0.7f ? 1.0f : 0.0f);
    add (P::restart, 1.0f);
    add (P::speed, chant ? uniform (random, 0.8f, 1.2f) : logUniform (random, 0.6f, 1.5f));
    add (P::velSpeed, lined ? 0.0f : uniform (random, 0.1f, 0.7f));
    add (P::speedVar, lined ? 0.0f : uniform (random, 0.05f, 0.45f));
    // Lined styles stop at the first test and draw nothing; of the others, about 35 % get a speed
    // above zero.
    add (P::lfoSpeed, lined || ! withChance (random, 0.35f) ? 0.0f : uniform (random, 0.1f, 0.5f));
    add (P::lfoRate, logUniform (random, 0.05f, 0.4f));
    add (P::choir, drawChoir (style, random));
    add (P::singers, (float) (4 + random.nextInt (5)));
    add (P::satbPer, (float) (2 + random.nextInt (3)));
    for (int section : { P::balS, P::balA, P::balT, P::balB })
        add (section, uniform (random, 0.7f, 1.2f));
    add (P::detune, uniform (random, 0.25f, 0.7f));
    add (P::onsetSpread, uniform (random, 0.2f, 0.8f));
    add (P::scoop, chant ? uniform (random, 10.0f, 50.0f) : uniform (random, 20.0f, 110.0f));
    add (P::scoopTime, logUniform (random, 120.0f, 500.0f));
    add (P::variety, uniform (random, 0.3f, 0.8f));
    add (P::drift, uniform (random, 0.25f, 0.75f));
    add (P::life, uniform (random, 0.5f, 1.5f));
    add (P::leanRate, logUniform (random, 0.04f, 0.2f));
    add (P::vibDepth, style == Style::hum ? uniform (random, 4.0f, 14.0f)
                      : ethereal          ? uniform (random, 14.0f, 32.0f)
                                          : uniform (random, 10.0f, 28.0f));
    add (P::vibRate, uniform (random, 4.4f, 5.8f));
    add (P::vibDelay, uniform (random, 200.0f, 900.0f));
    add (P::oq, style == Style::hum || ethereal ? uniform (random, 0.6f, 0.8f) : uniform (random, 0.45f, 0.75f));
    add (P::breath, ethereal ? uniform (random, 0.5f, 0.85f) : uniform (random, 0.2f, 0.6f));
    add (P::breathOn, uniform (random, 0.2f, 0.8f));
    add (P::breathDecay, logUniform (random, 250.0f, 1500.0f));
    add (P::sing, uniform (random, 0.1f, 0.55f));
    add (P::artic, chant ? uniform (random, 0.75f, 1.0f) : uniform (random, 0.5f, 0.9f));
    add (P::sib, uniform (random, 0.6f, 1.2f));
    add (P::onset, drawOnset (style, random));
    add (P::coda, drawCoda (style, random));
    add (P::attack, drawAttack (style, random));
    add (P::release, drawRelease (style, random));

    // Reads the contour's finished pitch lane, so the pitch must be shaped before the parameters
    // are drawn. A contour with bends or vibrato regions gets the higher range.
    const auto& pitch = patch.contour.pitch;
    add (P::pitchVar, pitch.nodeCount > 0 || pitch.regionCount > 0 ? uniform (random, 0.15f, 0.55f)
                                                                   : uniform (random, 0.1f, 0.4f));
    add (P::bendRange, 2.0f);

    // Drawn ahead of the type but used only for the mix below. Moving it down to its use would
    // swap the two draws. Pad and Ethereal get an audible mix in about 65 % of cases, the others
    // in 40 %.
    const float ensembleDraw = random.nextFloat();
    add (P::ensType, (float) weightedPick (random, { 1.0f, 2.0f, 1.5f }));
    const bool wide = style == Style::pad || ethereal;
    add (P::ensMix, ensembleDraw < (wide ? 0.65f : 0.4f) ? uniform (random, 0.25f, 0.7f) : 0.0f);
    add (P::ensRate, logUniform (random, 0.2f, 1.2f));
    add (P::ensDepth, uniform (random, 0.3f, 0.8f));

    // Held back in the same way until echoMix. The remaining echo settings are drawn even when the
    // mix ends up at zero, so raising the mix later finds a varied echo.
    const float echoDraw = random.nextFloat();
    add (P::echoSync, (float) echoSyncTempo);
    add (P::echoBeat, (float) pickFrom (random, { 2, 3, 4, 5, 6, 7 }));
    add (P::echoTime, 375.0f);
    add (P::echoFb, uniform (random, 0.2f, 0.55f));
    add (P::echoTone, uniform (random, 0.25f, 0.6f));
    add (P::echoPing, uniform (random, 0.5f, 1.0f));
    add (P::echoMix, echoDraw < (chant || ethereal ? 0.55f : 0.25f) ? uniform (random, 0.15f, 0.4f) : 0.0f);

    add (P::reverb, ethereal ? uniform (random, 0.55f, 0.8f)
                    : chant  ? uniform (random, 0.4f, 0.7f)
                             : uniform (random, 0.3f, 0.65f));
    add (P::revSize, uniform (random, 0.6f, 0.95f));
    add (P::revTone, uniform (random, 0.35f, 0.7f));
}

/** One nudge: a fresh draw in -amount .. amount. */
struct Nudge
{
    // Held by reference, so even the const call operator advances the caller's generator.
    juce::Random& random;
    float amount;

    float operator()() const { return uniform (random, -amount, amount); }
};

bool isNudged (int index)
{
    // Must come before the table lookup: a patch can carry an index that names no row, and such a
    // pair then passes through unchanged.
    if (index < 0 || index >= numParams)
        return false;

    const auto& entry = paramSpecs()[(size_t) index];
    return entry.choices == nullptr && ! entry.stepped && index != P::dur && index != P::volume
           && index != P::bendRange && index != P::echoTime && index != P::trim;
}

float nudgeParam (int index, float value, float delta)
{
    // Needs a valid index, which isNudged has checked. A skewed row moves by a ratio: from 10 to
    // 1000, a value of 100 with delta 0.1 becomes 100 * 100^0.1, about 158. A linear row from 0 to
    // 2 takes 1 to 1.2. A skewed row whose minimum is zero has no usable ratio and moves linearly.
    const auto& entry = paramSpecs()[(size_t) index];
    const float moved = entry.skewed && entry.minimum > 0.0f ? value * std::pow (entry.maximum / entry.minimum, delta)
                                                           : value + delta * (entry.maximum - entry.minimum);
    return juce::jlimit (entry.minimum, entry.maximum, moved);
}

/** Each point moves by a fraction of its own time, at least 50 ms clear of its neighbours: the
    lower margin is taken from the predecessor as already moved, the upper from the successor not
    yet moved, so the points keep their order. */
void nudgePoints (Contour& contour, float length, const Nudge& d)
{
    for (int i = 0; i < contour.count; ++i)
    {
        auto& p = contour.points[i];
        p.lvl = juce::jlimit (0.1f, 1.0f, p.lvl + d());
        p.spread = juce::jlimit (0.0f, 1.0f, p.spread + d());
        // A negative sound marks an unused alternate slot; it is left alone and takes no draw.
        for (auto& alt : p.alt)
            if (alt.snd >= 0)
                alt.chance = juce::jlimit (0.05f, 1.0f, alt.chance + d());

        // The first point keeps its time, so the contour still starts where it did.
        if (i == 0)
            continue;

        // With points at 0, 1000 and 2000, the middle one may land between 50 and 1950; a nudge of
        // 0.1 puts it at 1100, and the next point's lower limit becomes 1150.
        const float lo = contour.points[i - 1].t + 50.0f;
        // The last point has no successor: it is held by the patch length or, when the patch has
        // no "dur" pair, by 1.2 times its own time.
        const float hi = i + 1 < contour.count ? contour.points[i + 1].t - 50.0f
                         : length > 0.0f       ? length
                                               : p.t * 1.2f;
        // Neighbours too close together leave no room between the margins. The point then stays
        // put, since jlimit needs its lower limit not to exceed the upper.
        if (hi > lo)
            p.t = roundHalfAway (juce::jlimit (lo, hi, (1.0f + d()) * p.t));
    }
}

void nudgePitch (Pitch& pitch, const Nudge& d)
{
    // One factor for the whole lane keeps the bend's shape: with d = 0.1 it is 1.2, so -100
    // becomes -120 and a node at zero stays there. Each region below draws its own depth and rate
    // instead.
    const float k = 1.0f + 2.0f * d();
    for (int i = 0; i < pitch.nodeCount; ++i)
        pitch.nodes[i].v = roundTenth (k * pitch.nodes[i].v);

    for (int i = 0; i < pitch.regionCount; ++i)
    {
        auto& region = pitch.regions[i];
        region.depth = roundHalfAway (juce::jlimit (0.0f, 150.0f, (1.0f + 3.0f * d()) * region.depth));
        region.rate = roundTenth (juce::jlimit (2.0f, 9.0f, (1.0f + d()) * region.rate));
    }
}
} // namespace

const juce::StringArray& randomStyles()
{
    // The position in this list is the style number, so the order must match the Style constants;
    // makeRandomPatch looks the name up by it.
    static const juce::StringArray styles { "Any", "Pad", "Bloom", "Moving vowels", "Chant",
                                            "Hum", "Ethereal", "Syllables", "Rhythmic" };
    return styles;
}

void addParam (Patch& patch, int index, float value)
{
    // Pairs are appended without looking for an earlier one of the same index, so adding an index
    // twice leaves two pairs.
    if (index < 0 || index >= numParams)
        return;

    const auto& entry = paramSpecs()[(size_t) index];
    patch.params.push_back ({ index, juce::jlimit (entry.minimum, entry.maximum, value) });
}

Patch makeRandomPatch (int style, juce::Random& random)
{
    // Resolved before anything reads the style, so "Any" (0) gets the name and profile of the
    // style picked. Only this case spends a draw here.
    if (style < Style::pad || style > Style::rhythmic)
        style = Style::pad + random.nextInt (8);

    const auto& profile = styleProfile (style);
    Patch patch;
    patch.name = "Random " + randomStyles()[style].toLowerCase();

    // Rounded to whole 100 ms, so 3460 becomes 3500. A Rhythmic patch replaces this in
    // drawContour, but the draw is still made.
    float length = 100.0f * roundHalfAway (logUniform (random, profile.minLength, profile.maxLength) / 100.0f);
    const int mode = weightedPick (random, profile.modeWeights.data(), (int) profile.modeWeights.size());
    patch.contour = drawContour (style, length, mode, random);
    shapeRandomPitch (patch.contour, style, length, mode, random);
    patch.params.reserve (55);
    drawParameters (patch, style, length, mode, random);
    return patch;
}

Patch makeVariedPatch (const Patch& original, juce::Random& random, float amount)
{
    const Nudge d { random, amount };
    Patch patch = original;

    // Stays 0 without a "dur" pair, which nudgePoints takes as no known length.
    float length = 0.0f;
    for (auto& pair : patch.params)
    {
        if (isNudged (pair.index))
            pair.value = nudgeParam (pair.index, pair.value, d());
        if (pair.index == P::dur)
            length = pair.value;
    }

    auto& contour = patch.contour;
    nudgePoints (contour, length, d);
    nudgePitch (contour.pitch, d);

    // Runs after the points have moved, so the loop lands on their new times. At least three
    // points are needed for the second and last to differ; with fewer, the loop keeps its old
    // times.
    if (contour.loopStart >= 0.0f && contour.loopStart < contour.loopEnd && contour.count > 2)
    {
        contour.loopStart = contour.points[1].t;
        contour.loopEnd = contour.points[contour.count - 1].t;
    }

    // Varying an already varied patch keeps a single suffix.
    if (! patch.name.endsWith (" (varied)"))
        patch.name << " (varied)";
    return patch;
}

} // namespace Cantrel
