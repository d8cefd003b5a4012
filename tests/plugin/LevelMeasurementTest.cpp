/*
 * Checks how a patch's loudness is measured and turned into a trim in decibels. The meter is
 * tested with made-up signals and the trim rule with a simple model of a patch, so both have
 * results that can be worked out by hand. The later tests render real patches, which ties the two
 * together: a patch rendered with its measured trim should land near the target level.
 */
#include "engine/PatchMaker.h"
#include "model/FactoryPatches.h"
#include "model/ParamTable.h"
#include "model/SoundCodes.h"
#include "plugin/LevelMeasurement.h"
#include "plugin/RandomPatches.h"

#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Cantrel;
namespace P = ParamIndex;

namespace
{
constexpr int renderedSamples = 938 * LevelTest::blockSize; // the whole rendering, last block included

/** Feeds a signal to a meter in the measurement's blocks; value (i) gives sample i. */
template <typename Signal>
ChordLevel meterOf (Signal value)
{
    // The meter carries its position from block to block, so the signal has to be fed in order and
    // from its start.
    ChordMeter meter;
    float block[LevelTest::blockSize];
    for (int start = 0; start < renderedSamples; start += LevelTest::blockSize)
    {
        for (int i = 0; i < LevelTest::blockSize; ++i)
            block[i] = value (start + i);
        meter.add (block, LevelTest::blockSize);
    }
    return meter.result();
}

// Amplitude decibels: 6 dB gives about 1.995 and -24 dB about 0.063.
float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

/** A patch that cannot sound: its only point is a glottal stop at strength 0. */
Patch silentPatch()
{
    Patch patch;
    patch.name = "Silence";
    patch.contour.points[0].rest = RestKind::glottal;
    patch.contour.points[0].lvl = 0.0f;
    return patch;
}

/** A stand-in for the renderer: a patch whose untrimmed level and peak are known and whose level
    grows by `growth` dB per dB of trim (1 for a clean patch, less once a limiter holds it back). */
struct ModelPatch
{
    float levelDb, peak, growth = 1.0f;

    ChordLevel render (float trimDb) const
    {
        // With growth 0.5, a trim of 6 dB raises the level by 3 dB and the peak by a factor of
        // about 1.41.
        return { levelDb + growth * trimDb, peak * dbToGain (growth * trimDb) };
    }
};
} // namespace

TEST (LevelMeasurement, MeterTakesTheLevelOverTheLastThreeSecondsAndThePeakOverAll)
{
    const float a = dbToGain (-24.0f);
    struct Case
    {
        const char* what;
        std::function<float (int)> signal;
        float levelDb, peak;
    };
    // The level is a mean of squares over the window, so silencing half of it costs 10 log10 (2),
    // about 3 dB, and gives -27.01. Samples outside the window can change the peak but not the
    // level.
    const Case cases[] {
        { "silence", [] (int) { return 0.0f; }, -240.0f, 0.0f },
        { "steady -24 dB", [a] (int) { return a; }, -24.0f, a },
        { "alternating sign", [a] (int i) { return i % 2 == 0 ? a : -a; }, -24.0f, a },
        { "loud start before the window", [a] (int i) { return i < LevelTest::windowStart ? 1.0f : a; }, -24.0f, 1.0f },
        { "half the window silent", [a] (int i) { return i < LevelTest::windowStart + LevelTest::windowLength / 2 ? 0.0f : a; },
          -24.0f - 10.0f * std::log10 (2.0f), a },
        { "tail after the window", [a] (int i) { return i < LevelTest::windowStart + LevelTest::windowLength ? a : -0.9f; }, -24.0f, 0.9f },
    };
    for (const auto& c : cases)
    {
        const auto level = meterOf (c.signal);
        EXPECT_NEAR (level.levelDb, c.levelDb, 1.0e-3f) << c.what;
        // The peak is one sample's magnitude and must match exactly, while the level is summed
        // over many samples and gets a tolerance.
        EXPECT_EQ (level.peak, c.peak) << c.what;
    }
}

TEST (LevelMeasurement, TrimRuleOnKnownLevels)
{
    struct Case
    {
        const char* what;
        ModelPatch patch;
        float trim;
        std::vector<float> trimsRendered;
    };
    // The first trim is the distance to -24 dB, held within 18 dB either way and rounded to a
    // tenth. If the peak with that trim would pass 0.6, a second pass renders with it and adds
    // what is still lacking. In the held-back case, 6 dB of trim only lifts -30 to -27, so 3 more
    // make 9.
    const Case cases[] {
        { "silence gets the largest trim, one pass", { -240.0f, 0.0f }, 18.0f, { 0.0f } },
        { "at the target", { -24.0f, 0.3f }, 0.0f, { 0.0f } },
        { "6 dB low, trimmed peak just at 0.6", { -30.0f, 0.6f / dbToGain (6.0f) * 0.999f }, 6.0f, { 0.0f } },
        { "6 dB low, trimmed peak above 0.6, clean", { -30.0f, 0.4f }, 6.0f, { 0.0f, 6.0f } },
        { "6 dB low, trimmed peak above 0.6, held back", { -30.0f, 0.4f, 0.5f }, 9.0f, { 0.0f, 6.0f } },
        { "very loud is cut by 18 dB at most", { 0.0f, 1.0f }, -18.0f, { 0.0f } },
        { "loud with a high peak, second pass clamped", { -2.0f, 8.0f, 0.25f }, -18.0f, { 0.0f, -18.0f } },
        { "very quiet with a high peak, second pass clamped", { -50.0f, 1.0f }, 18.0f, { 0.0f, 18.0f } },
        { "one decimal", { -16.66f, 0.1f }, -7.3f, { 0.0f } },
        { "one decimal, upwards", { -27.26f, 0.1f }, 3.3f, { 0.0f } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> trimsRendered;
        // Logs the trims asked for, so the number of passes is checked along with the result.
        const float trim = settleTrim ([&] (float x) { trimsRendered.push_back (x); return c.patch.render (x); });
        EXPECT_FLOAT_EQ (trim, c.trim) << c.what;
        EXPECT_EQ (trimsRendered, c.trimsRendered) << c.what;
    }
}

TEST (LevelMeasurement, SilentPatchMeasuresTheFloorAndGetsTheLargestTrimInOnePass)
{
    auto patch = silentPatch();
    const auto level = renderChordLevel (patch, 0.0f);
    EXPECT_EQ (level.levelDb, -240.0f);
    EXPECT_EQ (level.peak, 0.0f);

    int renders = 0;
    const float trim = settleTrim ([&] (float x) { ++renders; return renderChordLevel (patch, x); });
    EXPECT_EQ (trim, 18.0f);
    EXPECT_EQ (renders, 1);

    // The trim is both returned and stored in the patch.
    EXPECT_EQ (measurePatchLevel (patch), 18.0f);
    EXPECT_EQ (patch.level, 18.0f);
}

TEST (LevelMeasurement, ThePatchsOwnVolumeAndTrimDoNotChangeTheResult)
{
    // The copy differs only in its own level, volume and trim. The results must match exactly, so
    // the rendering has to replace all three by the trim it is given.
    const auto& plain = factoryPatches()[0];
    auto odd = plain;
    odd.level = -18.0f;
    addParam (odd, P::volume, 0.1f);
    addParam (odd, P::trim, 18.0f);

    const auto a = renderChordLevel (plain, -3.0f);
    const auto b = renderChordLevel (odd, -3.0f);
    EXPECT_EQ (a.levelDb, b.levelDb);
    EXPECT_EQ (a.peak, b.peak);
}

TEST (LevelMeasurement, RenderingIsRepeatable)
{
    auto random = Cantrel::Test::testRandom (42);
    const auto patch = makeRandomPatch (Style::chant, random);
    // Exact equality means that nothing, neither random numbers nor leftover state, carries over
    // from one rendering to the next.
    const auto a = renderChordLevel (patch, 0.0f);
    const auto b = renderChordLevel (patch, 0.0f);
    EXPECT_EQ (a.levelDb, b.levelDb);
    EXPECT_EQ (a.peak, b.peak);
}

TEST (LevelMeasurement, TheTrimUnderTestScalesTheOutput)
{
    // Both trims keep a default patch well below the limiter's threshold, so the output gain is the
    // only difference; 0.05 dB allows for float rounding over 144000 samples.
    const auto low = renderChordLevel (Patch {}, -12.0f);
    const auto high = renderChordLevel (Patch {}, -6.0f);
    EXPECT_NEAR (high.levelDb - low.levelDb, 6.0f, 0.05f);
    EXPECT_NEAR (high.peak / low.peak, dbToGain (6.0f), 0.01f);
}

TEST (LevelMeasurement, MeasuredPatchesPlayAtTheTargetLevel)
{
    auto random = Cantrel::Test::testRandom (7);
    // The list holds copies, so storing a measured level leaves the factory patches untouched.
    std::vector<Patch> patches { factoryPatches()[0], factoryPatches()[10], makeRandomPatch (Style::hum, random),
                                 makeRandomPatch (Style::rhythmic, random) };
    int unclamped = 0;
    for (auto& patch : patches)
    {
        const float trim = measurePatchLevel (patch);
        // Rounding to a tenth again must change nothing.
        EXPECT_EQ (trim, std::round (trim * 10.0f) / 10.0f) << patch.name;
        // A trim at the limit may have stopped short of the target, so the level check does not
        // apply.
        if (std::abs (trim) >= LevelTest::maxTrimDb)
            continue;
        ++unclamped;
        // One decimal of trim is 0.05 dB; the rest is the limiter on loud patches.
        EXPECT_NEAR (renderChordLevel (patch, trim).levelDb, LevelTest::targetDb, 1.0f) << patch.name;
    }
    // Without this the test could pass with every patch skipped and no level checked.
    EXPECT_GT (unclamped, 0);
}

TEST (LevelMeasurement, RandomAndVariedPatchesAreLevelled)
{
    // Two generators with one seed run in step: a drives the functions that level their result, b
    // the ones that only make the patch. Equal patches show that levelling leaves the choice of
    // sound alone.
    auto a = Cantrel::Test::testRandom (11), b = Cantrel::Test::testRandom (11);
    const auto levelled = randomPatch (Style::pad, a);
    auto unlevelled = makeRandomPatch (Style::pad, b);
    EXPECT_EQ (levelled.name, unlevelled.name);
    EXPECT_TRUE (levelled.contour == unlevelled.contour);
    EXPECT_EQ (levelled.level, measurePatchLevel (unlevelled));
    EXPECT_GE (levelled.level, -18.0f);
    EXPECT_LE (levelled.level, 18.0f);

    auto varied = varyPatch (levelled, a, 0.08f);
    EXPECT_EQ (varied.name, "Random pad (varied)");
    // This matches only if levelling the first patch drew nothing extra from a, since b must still
    // be at the same point in its sequence.
    auto again = makeVariedPatch (levelled, b, 0.08f);
    EXPECT_EQ (varied.level, measurePatchLevel (again));
}
