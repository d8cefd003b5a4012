/*
 * Checks the builders of random contours directly, with the length and mode chosen by the test and
 * not by the patch maker. The usual path is to draw a length, build the points with
 * buildStyleContour and then add bends with shapeRandomPitch, all from one generator, so each step
 * depends on the draws before it. Syllable and rhythmic contours have builders of their own and
 * separate tests. The last test replays the draws from a second generator, which ties it to their
 * exact order.
 */
#include "engine/RandomContour.h"
#include "model/PhoneticTables.h"
#include "support/ContourChecks.h"

#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace Cantrel;

namespace
{
constexpr int seeds = 300;

bool isHum (int sound) { return sound >= 0 && sound <= 2; }

/** The length a style's contour is drawn for, as the patch maker draws it. */
float drawnLength (int style, juce::Random& random)
{
    const auto& profile = styleProfile (style);
    // Takes one draw, so the contour built next starts from the generator's second value, not its
    // first. The result is a multiple of 100 ms, with equal ratios equally likely.
    return 100.0f * std::round (profile.minLength * std::pow (profile.maxLength / profile.minLength, random.nextFloat()) / 100.0f);
}
} // namespace

TEST (RandomContour, StylesOutsideOneToEightGetThePadProfile)
{
    // Comparing addresses shows that these numbers get the pad profile object itself and not a
    // copy. That includes 0, the number of "Any".
    for (int style : { -1, 0, 9, 100 })
        EXPECT_EQ (&styleProfile (style), &styleProfile (Style::pad)) << style;

    EXPECT_EQ (styleProfile (Style::chant).minLength, 1200.0f);
    EXPECT_EQ (styleProfile (Style::rhythmic).maxPoints, 8);
}

TEST (RandomContour, EveryStyleContourIsValidAndWithinItsProfile)
{
    // The range stops at ethereal because the syllable and rhythmic styles are not built by
    // buildStyleContour. Each mode gets a third of the seeds, so a style still sees 300 contours.
    for (int style = Style::pad; style <= Style::ethereal; ++style)
        for (int mode = 0; mode < 3; ++mode)
            for (int seed = 0; seed < seeds / 3; ++seed)
            {
                SCOPED_TRACE ("style " + std::to_string (style) + " mode " + std::to_string (mode) + " seed " + std::to_string (seed));
                auto random = Cantrel::Test::testRandom (seed);
                const float length = drawnLength (style, random);
                auto contour = buildStyleContour (style, length, mode, random);
                shapeRandomPitch (contour, style, length, mode, random);
                Cantrel::Test::expectValidContour (contour, length);

                const auto& profile = styleProfile (style);
                // Moving vowels and chant may hold one point more than their profile's maximum,
                // for a breath.
                const int breaths = (style == Style::movingVowels || style == Style::chant) ? 1 : 0;
                EXPECT_GE (contour.count, profile.minPoints);
                EXPECT_LE (contour.count, profile.maxPoints + breaths);
                EXPECT_EQ (contour.points[0].t, 0.0f);
                for (int i = 0; i < contour.count; ++i)
                {
                    // Times are rounded to whole milliseconds, yet the limit needs no slack: 95
                    // percent of a multiple of 100 is itself whole, so rounding cannot carry a
                    // point past it.
                    EXPECT_LE (contour.points[i].t, 0.95f * length);
                    EXPECT_EQ (contour.points[i].t, std::round (contour.points[i].t));
                }
                if (mode == 0)
                {
                    // Mode 0 plays once, so it must have no loop, which a start of -1 marks.
                    EXPECT_EQ (contour.loopStart, -1.0f);
                }
            }
}

TEST (RandomContour, PadNeighboursNeverShareASound)
{
    // A repeat survives only seven equal draws in a row from eight sounds: about 5e-7 per pair.
    for (int seed = 0; seed < 1000; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        const auto contour = buildStyleContour (Style::pad, 8000.0f, 0, random);
        ASSERT_GE (contour.count, 2);
        ASSERT_LE (contour.count, 4);
        // Only direct neighbours are compared. The same sound may return later in the contour.
        for (int i = 1; i < contour.count; ++i)
            EXPECT_NE (contour.points[i].snd, contour.points[i - 1].snd) << "seed " << seed << " point " << i;
    }
}

TEST (RandomContour, HumPointsAreQuieterAndCarryNoConsonant)
{
    int humPoints = 0;
    for (int seed = 0; seed < seeds; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        const auto contour = buildStyleContour (Style::hum, 5000.0f, 1, random);
        for (int i = 0; i < contour.count; ++i)
        {
            const auto& p = contour.points[i];
            if (! isHum (p.snd))
                continue;
            ++humPoints;
            EXPECT_LE (p.lvl, 0.72f + 1.0e-6f);
            EXPECT_EQ (p.cons, 0);
        }
    }
    // The opening hums alone add up to exactly 300, so the strict comparison also requires hums
    // among the later points.
    EXPECT_GT (humPoints, seeds); // the first point is always a hum
}

TEST (RandomContour, BloomOpensInTheMiddleThird)
{
    for (int seed = 0; seed < seeds; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        const float length = 6000.0f;
        const auto contour = buildStyleContour (Style::bloom, length, 0, random);
        ASSERT_GE (contour.count, 2);
        EXPECT_TRUE (isHum (contour.points[0].snd));
        // For 6000 ms the second point must lie between 2100 and 3900.
        EXPECT_GE (contour.points[1].t, std::round (0.35f * length)) << seed;
        EXPECT_LE (contour.points[1].t, std::round (0.65f * length)) << seed;
    }
}

TEST (RandomContour, AlternatesDifferFromTheirPointAndHaveModestChances)
{
    int alternates = 0;
    for (int seed = 0; seed < seeds; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        const auto contour = buildStyleContour (Style::movingVowels, 4000.0f, 1, random);
        for (int i = 0; i < contour.count; ++i)
            for (const auto& alt : contour.points[i].alt)
                if (alt.snd >= 0)
                {
                    // Counted so that the test cannot pass merely because no alternate was ever
                    // drawn.
                    ++alternates;
                    EXPECT_NE (alt.snd, contour.points[i].snd);
                    EXPECT_GE (alt.chance, 0.15f);
                    EXPECT_LT (alt.chance, 0.4f);
                }
    }
    EXPECT_GT (alternates, 0);
}

TEST (RandomContour, SyllableLinesHaveTheirCountOfWords)
{
    for (int seed = 0; seed < seeds; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        // Runs through the counts 1 to 8 in turn: seed 0 gives 1, seed 7 gives 8 and seed 8 gives
        // 1 again.
        const int count = 1 + seed % 8;
        const auto lyrical = makeSyllableLine (random, count, false);
        const auto rhythmic = makeSyllableLine (random, count, true);

        EXPECT_EQ (juce::StringArray::fromTokens (lyrical, " ", "").size(), count) << lyrical;
        EXPECT_EQ (juce::StringArray::fromTokens (rhythmic, " ", "").size(), count) << rhythmic;
        EXPECT_FALSE (rhythmic.containsAnyOf (",.")) << rhythmic;
        // The last character is dropped first, so a full stop may end the line but not occur
        // inside it. Commas are allowed in a lyrical line, whereas a rhythmic one may contain
        // neither.
        EXPECT_FALSE (lyrical.dropLastCharacters (1).contains (".")) << lyrical;
    }
}

TEST (RandomContour, SyllablesContourKeepsItsLine)
{
    for (int seed = 0; seed < seeds; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        const auto contour = syllablesContour (4000.0f, random);
        Cantrel::Test::expectValidContour (contour, 4000.0f);
        EXPECT_FALSE (contour.text.isEmpty());
        // The comparison is strict: a point exactly at the end of the length would fail.
        EXPECT_LT (contour.points[contour.count - 1].t, 4000.0f);
        EXPECT_EQ (contour.points[0].rest, -1) << contour.text;
    }
}

TEST (RandomContour, RhythmicPatternsLastTwoOrFourSecondsOnTheirGrid)
{
    // Only the 2000 ms patterns are collected, since the 4000 ms ones are tied to grid 2 and would
    // hide a missing case.
    std::set<int> gridsAt2000;
    for (int seed = 0; seed < seeds; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        auto random = Cantrel::Test::testRandom (seed);
        const auto pattern = rhythmicContour (random);
        const auto& c = pattern.contour;
        Cantrel::Test::expectValidContour (c, pattern.lengthMs);

        ASSERT_TRUE (pattern.lengthMs == 2000.0f || pattern.lengthMs == 4000.0f) << pattern.lengthMs;
        ASSERT_TRUE (c.grid == 4 || c.grid == 2) << c.grid;
        if (pattern.lengthMs == 4000.0f)
        {
            EXPECT_EQ (c.grid, 2);
        }
        else
            gridsAt2000.insert (c.grid);

        EXPECT_TRUE (c.text.isEmpty());
        EXPECT_EQ (c.points[0].t, 0.0f);
        EXPECT_EQ (c.points[0].rest, -1);

        // The length of one slot in milliseconds. Sixteen slots of 125 or eight of 250 fill 2000
        // ms, and sixteen of 250 fill 4000.
        const float step = c.grid == 4 ? 125.0f : 250.0f;
        for (int i = 0; i < c.count; ++i)
        {
            const auto& p = c.points[i];
            EXPECT_LT (p.t, pattern.lengthMs);
            const float slot = p.t / step;
            const bool onSlot = slot == std::floor (slot);
            // Besides the slot starts, a point may sit at 60 percent of a slot. With a step of
            // 125, a time of 450 is slot 3.6, and 3.6 * 125 gives 450 again, so it passes. A time
            // of 400 is slot 3.2 and matches neither rule.
            const bool coda = std::abs (p.t - std::round ((std::floor (slot) + 0.6f) * step)) < 0.5f;
            EXPECT_TRUE (onSlot || coda) << p.t;
            if (p.rep != 0)
            {
                EXPECT_EQ (p.rest, 3); // only clicks repeat
                EXPECT_EQ (p.rep, c.grid == 4 ? 6 : 4);
            }
        }
    }
    EXPECT_EQ (gridsAt2000, (std::set<int> { 2, 4 })); // 16 x 125 and 8 x 250 both occur
}

TEST (RandomContour, NoFinalFallOutsideOnceMode)
{
    // A hum with its last point at 1 s leaves 0.85 .. 1 of a 6 s length free for a fall, and
    // nothing else the hum style draws reaches beyond 1.5 s (scoops end 188 ms after a point).
    Contour contour;
    Point second;
    second.t = 1000.0f;
    second.snd = 3;
    contour.insertPoint (second);

    int fallsInOnce = 0;
    for (int seed = 0; seed < seeds; ++seed)
        for (int mode = 0; mode < 3; ++mode)
        {
            // shapeRandomPitch changes its argument, so every run works on a fresh copy. The
            // generator is seeded again as well, which starts all three modes from the same draws.
            auto shaped = contour;
            auto random = Cantrel::Test::testRandom (seed);
            shapeRandomPitch (shaped, Style::hum, 6000.0f, mode, random);
            Cantrel::Test::expectValidContour (shaped, 6000.0f);
            // The count is tested first because an empty list would be read at index -1. Looking
            // at the last node alone relies on the nodes being in time order.
            const bool lateNodes = shaped.pitch.nodeCount > 0 && shaped.pitch.nodes[shaped.pitch.nodeCount - 1].t > 1500.0f;
            if (mode == 0)
                fallsInOnce += lateNodes ? 1 : 0;
            else
            {
                EXPECT_FALSE (lateNodes) << "seed " << seed << " mode " << mode;
            }
        }
    // Shows that the fixture does leave room for a fall. Without this, the checks for the other
    // modes could pass because no fall was possible at all.
    EXPECT_GT (fallsInOnce, 0);
}

TEST (RandomContour, TheSameSeedGivesTheSameContour)
{
    for (int style = Style::pad; style <= Style::ethereal; ++style)
    {
        auto a = Cantrel::Test::testRandom (style * 77), b = Cantrel::Test::testRandom (style * 77);
        auto first = buildStyleContour (style, 5000.0f, 1, a);
        auto second = buildStyleContour (style, 5000.0f, 1, b);
        // Each contour is shaped with the generator that built it, so differing draw counts in the
        // build would also show in the bends.
        shapeRandomPitch (first, style, 5000.0f, 1, a);
        shapeRandomPitch (second, style, 5000.0f, 1, b);
        EXPECT_TRUE (first == second) << style;
        EXPECT_EQ (a.nextInt (1 << 30), b.nextInt (1 << 30)); // same number of draws
    }
}

TEST (RandomContour, StyleContourDrawsCountTimesThenEachPointInOrder)
{
    // The first point of a Bloom contour, recomputed from a second generator with the same seed.
    const int firstSounds[] { 0, 1, 2 };
    // The drawn number is an index into this list, not the curve itself: a draw of 1 gives curve
    // 2.
    const int curves[] { 0, 2, 3 };
    for (int seed = 0; seed < 50; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        auto mirror = Cantrel::Test::testRandom (seed);
        const float length = 5000.0f;
        const auto contour = buildStyleContour (Style::bloom, length, 0, random);

        // A bloom contour has 2 or 3 points.
        const int n = 2 + mirror.nextInt (2);
        std::vector<float> times { 0.0f };
        for (int i = 1; i < n; ++i)
            times.push_back (std::min (length * 0.92f / (float) (n - 1) * ((float) i - 0.35f + 0.5f * mirror.nextFloat()), 0.95f * length));
        // Replaces the time from the loop, but the draw made for it there still counts, so the
        // loop must not skip this point.
        times[1] = (0.35f + 0.3f * mirror.nextFloat()) * length;
        // The order does not change here. With three points the last is at least 0.46 * 1.65,
        // about 0.76 of the length, and the second at most 0.65.
        std::sort (times.begin(), times.end());

        ASSERT_EQ (contour.count, n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (contour.points[i].t, std::round (times[(size_t) i]));

        // Each expectation below that calls the mirror takes its next value, so they must stay in
        // this order.
        const auto& p = contour.points[0];
        EXPECT_EQ (p.snd, firstSounds[mirror.nextInt (3)]);
        // The factor of 0.8 is applied because the first sound is always a hum, which puts the
        // level between 0.6 and 0.8.
        EXPECT_FLOAT_EQ (p.lvl, (0.75f + 0.25f * mirror.nextFloat()) * 0.8f); // a hum
        EXPECT_EQ (p.curve, curves[mirror.nextInt (3)]);
        EXPECT_FLOAT_EQ (p.spread, 0.3f + 0.5f * mirror.nextFloat());
        // Derived from the sound without a draw, so the mirror does not advance here.
        EXPECT_EQ (p.lean, leanVowel (p.snd));
        EXPECT_FLOAT_EQ (p.leanAmt, 0.35f * mirror.nextFloat());
        EXPECT_FLOAT_EQ (p.vib, 0.6f + 0.7f * mirror.nextFloat());
        EXPECT_FLOAT_EQ (p.breath, 0.6f + 0.8f * mirror.nextFloat());
        EXPECT_FLOAT_EQ (p.bright, 0.75f + 0.45f * mirror.nextFloat());
    }
}
