/*
 * Runs the random patch maker and its variation function over many fixed seeds and checks what
 * comes out against the parameter table, the style names and the contour rules. Some tests only
 * bound the results. Others seed a second generator alike and replay each draw, so they also pin
 * the order and the number of draws. An extra, missing or swapped draw in the maker therefore
 * shifts every later value and fails those tests, and drawOrder() and the replay code must change
 * together with the maker. Counters and sets collected across seeds show that the cases of
 * interest really occurred.
 */
#include "engine/PatchMaker.h"
#include "engine/RandomContour.h"
#include "model/FactoryPatches.h"
#include "model/ParamTable.h"
#include "support/ContourChecks.h"

#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace Cantrel;
namespace P = ParamIndex;

namespace
{
constexpr int seedsPerStyle = 150;

/** The order the maker draws and adds its pairs in. */
const std::vector<int>& drawOrder()
{
    // Compared position by position with the pairs of a random patch, so both the order and the
    // number of entries matter. P::volume and P::trim are absent because the maker does not add
    // them, which is why fullPatch() appends them itself.
    static const std::vector<int> order {
        P::dur, P::mode, P::spreadMs, P::join, P::restart, P::speed, P::velSpeed, P::speedVar, P::lfoSpeed,
        P::lfoRate, P::choir, P::singers, P::satbPer, P::balS, P::balA, P::balT, P::balB, P::detune,
        P::onsetSpread, P::scoop, P::scoopTime, P::variety, P::drift, P::life, P::leanRate, P::vibDepth,
        P::vibRate, P::vibDelay, P::oq, P::breath, P::breathOn, P::breathDecay, P::sing, P::artic, P::sib,
        P::onset, P::coda, P::attack, P::release, P::pitchVar, P::bendRange, P::ensType, P::ensMix,
        P::ensRate, P::ensDepth, P::echoSync, P::echoBeat, P::echoTime, P::echoFb, P::echoTone, P::echoPing,
        P::echoMix, P::reverb, P::revSize, P::revTone
    };
    return order;
}

float valueOf (const Patch& patch, int index)
{
    // NaN stands for "no such pair". It equals nothing, itself included, so an EXPECT_EQ on a
    // missing parameter fails instead of passing by chance. Callers that allow a missing pair test
    // with std::isnan.
    float value = std::nanf ("");
    // The loop has no early exit, so if an index occurs twice the last pair wins.
    for (const auto& pair : patch.params)
        if (pair.index == index)
            value = pair.value;
    return value;
}

// Sounds 0, 1 and 2 are the hums. The lower bound keeps negative values out, such as the one that
// marks an unused alternate.
bool isHum (int sound) { return sound >= 0 && sound <= 2; }

// Values are compared exactly, without tolerance, because equal seeds must give identical floats.
void expectSamePatch (const Patch& a, const Patch& b)
{
    EXPECT_EQ (a.name, b.name);
    EXPECT_TRUE (a.contour == b.contour);
    EXPECT_EQ (a.contour.text, b.contour.text);
    EXPECT_EQ (a.level, b.level);
    // The loop below indexes b by the size of a, so unequal sizes must stop here. ASSERT returns
    // from this helper only; the calling test goes on.
    ASSERT_EQ (a.params.size(), b.params.size());
    for (size_t i = 0; i < a.params.size(); ++i)
    {
        EXPECT_EQ (a.params[i].index, b.params[i].index);
        EXPECT_EQ (a.params[i].value, b.params[i].value);
    }
}

/** A patch with every parameter set (as a captured patch has, plus "volume" and "trim" pairs that
    a varied copy must keep), a loop, bends and a vibrato region. */
Patch fullPatch (juce::Random& random)
{
    // This uses up draws of the caller's generator, so a variation made afterwards with the same
    // generator starts from a later state than the bare seed.
    auto patch = makeRandomPatch (Style::movingVowels, random);
    addParam (patch, P::volume, 0.3f);
    addParam (patch, P::trim, 5.0f);
    // A random patch has level 0, so a value other than 0 is needed to show that a varied copy
    // carries the level over.
    patch.level = -7.3f;
    // The loop runs from the first point to the last, so its ends lie on points that the variation
    // may move.
    patch.contour.loopStart = patch.contour.points[0].t;
    patch.contour.loopEnd = patch.contour.points[patch.contour.count - 1].t;
    patch.contour.pitch.scoop (1000.0f, -200.0f, 300.0f, 6000.0f);
    patch.contour.pitch.addRegion ({ 500.0f, 2500.0f, 40.0f, 5.5f });
    return patch;
}
} // namespace

TEST (PatchMaker, StylesAreTheNineNames)
{
    // The position in this list is the style number used by makeRandomPatch, so reordering the
    // names changes which style a number gives.
    EXPECT_EQ (randomStyles(), juce::StringArray ({ "Any", "Pad", "Bloom", "Moving vowels", "Chant", "Hum",
                                                    "Ethereal", "Syllables", "Rhythmic" }));
    // Equal addresses show that each call returns a reference to one shared list and does not
    // build a new one.
    EXPECT_EQ (&randomStyles(), &randomStyles());
}

TEST (PatchMaker, AddParamClampsIntoTheRange)
{
    Patch patch;
    addParam (patch, P::dur, 99999.0f);
    addParam (patch, P::trim, -40.0f);
    addParam (patch, P::speed, 1.5f);
    // Indices outside the table must be ignored without adding a pair. Five calls are made here
    // and three pairs are expected.
    addParam (patch, 57, 1.0f);
    addParam (patch, -1, 1.0f);
    ASSERT_EQ (patch.params.size(), 3u);
    // 99999 is cut to the maximum of 30000 and -40 is raised to the minimum of -18, while 1.5 is
    // already in range and stays exact.
    EXPECT_EQ (patch.params[0].value, 30000.0f);
    EXPECT_EQ (patch.params[1].value, -18.0f);
    EXPECT_EQ (patch.params[2].value, 1.5f);
}

TEST (PatchMaker, EveryStyleMakesAValidPatch)
{
    for (int style = 0; style <= 8; ++style)
        for (int seed = 0; seed < seedsPerStyle; ++seed)
        {
            SCOPED_TRACE ("style " + std::to_string (style) + " seed " + std::to_string (seed));
            auto random = Cantrel::Test::testRandom (seed);
            const auto patch = makeRandomPatch (style, random);

            // Must hold before the loop, which reads drawOrder() at each position of the patch.
            ASSERT_EQ (patch.params.size(), drawOrder().size());
            for (size_t i = 0; i < patch.params.size(); ++i)
            {
                const auto [index, value] = patch.params[i];
                const auto& entry = paramSpecs()[(size_t) index];
                EXPECT_EQ (index, drawOrder()[i]);
                EXPECT_GE (value, entry.minimum) << entry.id;
                EXPECT_LE (value, entry.maximum) << entry.id;
                if (entry.stepped)
                {
                    EXPECT_EQ (value, std::round (value)) << entry.id;
                }
            }

            const float length = valueOf (patch, P::dur);
            // Lengths are whole multiples of 100 ms. Such numbers are exact in a float at this
            // size, so the remainder can be compared with zero directly.
            EXPECT_EQ (std::fmod (length, 100.0f), 0.0f);
            Cantrel::Test::expectValidContour (patch.contour, length);
            EXPECT_EQ (patch.level, 0.0f); // left for the level measurement

            const auto name = patch.name.fromFirstOccurrenceOf ("Random ", false, false);
            EXPECT_TRUE (patch.name.startsWith ("Random "));
            if (style == 0)
            {
                EXPECT_NE (name, "any");
                // The name in the patch is in lower case, hence the lookup that ignores case. An
                // index of at least 1 rules out both an unknown name (-1) and "Any" (0), since the
                // patch must be named after the style that was picked.
                EXPECT_GE (randomStyles().indexOf (name, true), 1) << patch.name;
            }
            else
            {
                EXPECT_EQ (name, randomStyles()[style].toLowerCase());
            }

            // Both limits of pitchVar depend on whether the contour has pitch nodes or regions. A
            // value of 0.5 passes with a bend but fails without one, and 0.12 does the reverse.
            const bool bent = patch.contour.pitch.nodeCount > 0 || patch.contour.pitch.regionCount > 0;
            EXPECT_GE (valueOf (patch, P::pitchVar), bent ? 0.15f : 0.1f);
            EXPECT_LE (valueOf (patch, P::pitchVar), bent ? 0.55f : 0.4f);
        }
}

TEST (PatchMaker, AnyPicksEachOfTheEightStyles)
{
    std::set<juce::String> names;
    for (int seed = 0; seed < 200; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        names.insert (makeRandomPatch (Style::any, random).name);
    }
    // With eight equally likely styles, the chance that 200 draws miss a given one is (7/8)^200,
    // about 2.5e-12. The seeds are fixed, so the outcome is the same on every run.
    EXPECT_EQ (names.size(), 8u);

    // Two generators with the same seed show that style numbers below and above the range are
    // handled alike.
    auto negative = Cantrel::Test::testRandom (5), tooLarge = Cantrel::Test::testRandom (5);
    EXPECT_EQ (makeRandomPatch (-3, negative).name, makeRandomPatch (9, tooLarge).name);
}

TEST (PatchMaker, SyllableAndRhythmicPatchesJoinAndKeepASteadySpeed)
{
    for (int style : { Style::syllables, Style::rhythmic })
        for (int seed = 0; seed < seedsPerStyle; ++seed)
        {
            auto random = Cantrel::Test::testRandom (seed);
            const auto patch = makeRandomPatch (style, random);
            // These are exact comparisons through valueOf(), so a pair that is missing altogether
            // fails too.
            EXPECT_EQ (valueOf (patch, P::join), 1.0f);
            EXPECT_EQ (valueOf (patch, P::velSpeed), 0.0f);
            EXPECT_EQ (valueOf (patch, P::speedVar), 0.0f);
            EXPECT_EQ (valueOf (patch, P::lfoSpeed), 0.0f);
        }
}

TEST (PatchMaker, RhythmicLengthIsItsPatternsLength)
{
    std::set<float> lengths;
    for (int seed = 0; seed < seedsPerStyle; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        const auto patch = makeRandomPatch (Style::rhythmic, random);
        const float length = valueOf (patch, P::dur);
        lengths.insert (length);
        EXPECT_TRUE (patch.contour.grid == 4 || patch.contour.grid == 2) << patch.contour.grid;
        // A 4000 ms pattern must use grid 2, while a 2000 ms pattern may use grid 4 or 2.
        if (length == 4000.0f)
        {
            EXPECT_EQ (patch.contour.grid, 2);
        }
        EXPECT_EQ (valueOf (patch, P::mode), 1.0f); // the profile only loops
    }
    // Equality of the sets demands two things: no other length appears, and both lengths turn up
    // among the seeds.
    EXPECT_EQ (lengths, (std::set<float> { 2000.0f, 4000.0f }));
}

TEST (PatchMaker, PadHumAndBloomPointsFollowTheirStyle)
{
    for (int seed = 0; seed < seedsPerStyle; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        {
            // Each block seeds its own generator, so what one style draws cannot affect the patch
            // of the next.
            auto random = Cantrel::Test::testRandom (seed);
            const auto pad = makeRandomPatch (Style::pad, random);
            const float length = valueOf (pad, P::dur);
            EXPECT_GE (length, 4000.0f);
            EXPECT_LE (length, 10000.0f);
            EXPECT_GE (pad.contour.count, 2);
            EXPECT_LE (pad.contour.count, 4);
            EXPECT_EQ (pad.contour.points[0].t, 0.0f);
            for (int i = 1; i < pad.contour.count; ++i)
                EXPECT_LE (pad.contour.points[i].t, 0.95f * length);
        }
        {
            auto random = Cantrel::Test::testRandom (seed);
            const auto hum = makeRandomPatch (Style::hum, random);
            for (int i = 0; i < hum.contour.count; ++i)
                if (isHum (hum.contour.points[i].snd))
                {
                    EXPECT_LE (hum.contour.points[i].lvl, 0.72f + 1.0e-6f);
                    EXPECT_EQ (hum.contour.points[i].cons, 0);
                }
            const float choir = valueOf (hum, P::choir);
            EXPECT_TRUE (choir == 3.0f || choir == 0.0f || choir == 4.0f) << choir; // Men, SATB, Mixed
        }
        {
            auto random = Cantrel::Test::testRandom (seed);
            const auto bloom = makeRandomPatch (Style::bloom, random);
            const float length = valueOf (bloom, P::dur);
            ASSERT_GE (bloom.contour.count, 2);
            EXPECT_TRUE (isHum (bloom.contour.points[0].snd));
            // The length is a multiple of 100, so 35 and 65 percent of it are whole milliseconds
            // and the rounding only removes float error. A length of 6100 gives bounds of 2135 and
            // 3965.
            EXPECT_GE (bloom.contour.points[1].t, std::round (0.35f * length));
            EXPECT_LE (bloom.contour.points[1].t, std::round (0.65f * length));
        }
    }
}

TEST (PatchMaker, TheSameSeedGivesTheSamePatch)
{
    for (int style = 0; style <= 8; ++style)
    {
        auto a = Cantrel::Test::testRandom (1234 + style), b = Cantrel::Test::testRandom (1234 + style);
        expectSamePatch (makeRandomPatch (style, a), makeRandomPatch (style, b));
        // Both generators go on from where the first pair of calls left them, so a differing
        // number of draws there would show here as well. The index runs to 8, which needs at least
        // nine factory patches.
        expectSamePatch (makeVariedPatch (factoryPatches()[(size_t) style], a, 0.08f),
                         makeVariedPatch (factoryPatches()[(size_t) style], b, 0.08f));
    }
}

TEST (PatchMaker, VaryKeepsWhatMustNotMoveAndStaysInRange)
{
    // These parameters must come back unchanged whatever their table entry says. Stepped
    // parameters and those with choices are held still by the condition in the loop.
    const std::set<int> fixed { P::dur, P::volume, P::bendRange, P::echoTime, P::trim };
    int moved = 0;
    for (float amount : { 0.08f, 0.5f, 1.0f })
        for (int seed = 0; seed < 100; ++seed)
        {
            SCOPED_TRACE ("amount " + std::to_string (amount) + " seed " + std::to_string (seed));
            auto random = Cantrel::Test::testRandom (seed);
            // Even seeds take the full random patch, odd seeds a factory patch, so both kinds meet
            // every amount.
            const auto original = seed % 2 == 0 ? fullPatch (random) : factoryPatches()[(size_t) seed % factoryPatches().size()];
            const auto varied = makeVariedPatch (original, random, amount);

            EXPECT_EQ (varied.level, original.level);
            EXPECT_EQ (varied.name, original.name + " (varied)");
            ASSERT_EQ (varied.params.size(), original.params.size());
            for (size_t i = 0; i < varied.params.size(); ++i)
            {
                const int index = original.params[i].index;
                const auto& entry = paramSpecs()[(size_t) index];
                const float before = original.params[i].value, after = varied.params[i].value;
                EXPECT_EQ (varied.params[i].index, index);
                EXPECT_GE (after, entry.minimum) << entry.id;
                EXPECT_LE (after, entry.maximum) << entry.id;
                if (fixed.count (index) > 0 || entry.stepped || entry.choices != nullptr)
                {
                    EXPECT_EQ (after, before) << entry.id;
                }
                else if (entry.skewed)
                {
                    // A skewed parameter is scaled, so its limit applies to the ratio and not to
                    // the difference. For P::speed, from 0.25 to 3, an amount of 0.08 allows a
                    // factor of 12^0.08, about 1.22, either way. The small addend absorbs rounding
                    // in the logarithms.
                    EXPECT_LE (std::abs (std::log (after / before)), amount * std::log (entry.maximum / entry.minimum) + 1.0e-4f) << entry.id;
                }
                else
                {
                    EXPECT_LE (std::abs (after - before), amount * (entry.maximum - entry.minimum) * 1.0001f) << entry.id;
                }
                // Without this count, a variation that returned an unchanged copy would pass all
                // the range checks above.
                moved += after != before ? 1 : 0;
            }

            const float length = valueOf (original, P::dur);
            // A patch without a length pair gets a limit so large that it never binds. Otherwise
            // the limit is the length or the original's last point, whichever is later, so a point
            // that already lay past the length is accepted.
            Cantrel::Test::expectValidContour (varied.contour, std::isnan (length) ? 1.0e9f : std::max (length, original.contour.points[original.contour.count - 1].t));
            ASSERT_EQ (varied.contour.count, original.contour.count);
            for (int i = 0; i < varied.contour.count; ++i)
            {
                const auto& p = varied.contour.points[i];
                EXPECT_GE (p.lvl, 0.1f);
                for (const auto& alt : p.alt)
                    if (alt.snd >= 0)
                    {
                        EXPECT_GE (alt.chance, 0.05f);
                    }
                // Points that did not move are skipped, because the original may hold neighbours
                // closer than 50 ms. The half millisecond of slack is for rounding: after a point
                // at 1000.4 the earliest time is 1050.4, which rounds to 1050 and leaves 49.6.
                if (i > 0 && p.t != original.contour.points[i].t) // moved: clear of its predecessor, to the ms
                {
                    EXPECT_GE (p.t, varied.contour.points[i - 1].t + 49.5f) << "point " << i;
                }
            }
            for (int r = 0; r < varied.contour.pitch.regionCount; ++r)
            {
                const auto& region = varied.contour.pitch.regions[r];
                EXPECT_TRUE (region.depth >= 0.0f && region.depth <= 150.0f) << region.depth;
                EXPECT_TRUE (region.rate >= 2.0f && region.rate <= 9.0f) << region.rate;
            }
        }
    EXPECT_GT (moved, 0);
}

TEST (PatchMaker, VaryAddsTheSuffixOnce)
{
    Patch choir;
    choir.name = "Choir";
    auto random = Cantrel::Test::testRandom (3);
    const auto once = makeVariedPatch (choir, random, 0.08f);
    EXPECT_EQ (once.name, "Choir (varied)");
    // The input name already ends in the suffix here, so it must be left as it is and not grow
    // with each variation.
    EXPECT_EQ (makeVariedPatch (once, random, 0.08f).name, "Choir (varied)");
}

TEST (PatchMaker, VaryWithAmountZeroOnlyTidiesTimesDepthsAndTheLoop)
{
    Patch patch;
    patch.name = "Fixture";
    addParam (patch, P::dur, 3000.0f);
    addParam (patch, P::speed, 1.3f);
    addParam (patch, P::reverb, 0.45f);
    auto& c = patch.contour;
    const float times[] { 0.0f, 1000.4f, 1020.0f, 2500.0f };
    // A new contour already holds one point, so the count is reset to let the loop fill the array
    // from the first slot.
    c.count = 0;
    for (float t : times)
    {
        Point p;
        p.t = t;
        p.lvl = 0.5f;
        p.spread = 0.3f;
        p.alt[0] = { 4, 0.25f };
        c.points[c.count++] = p;
    }
    c.loopStart = 0.0f;
    c.loopEnd = 2500.0f;
    c.pitch.nodeCount = 2;
    c.pitch.nodes[0] = { 100.0f, 12.3f };
    c.pitch.nodes[1] = { 200.0f, -40.5f };
    c.pitch.addRegion ({ 500.0f, 1500.0f, 30.4f, 5.25f });

    auto random = Cantrel::Test::testRandom (9);
    // With an amount of 0 every nudge is zero, whatever is drawn. What still changes comes from
    // the rounding and from the limits on the point times.
    const auto varied = makeVariedPatch (patch, random, 0.0f);

    for (size_t i = 0; i < patch.params.size(); ++i)
        EXPECT_EQ (varied.params[i].value, patch.params[i].value);

    // The second point is pulled into its margin below the third; the third then keeps 50 ms clear
    // of the second where it now is, which is where it already was.
    const float expectedTimes[] { 0.0f, 970.0f, 1020.0f, 2500.0f };
    for (int i = 0; i < 4; ++i)
    {
        const auto& p = varied.contour.points[i];
        EXPECT_EQ (p.t, expectedTimes[i]) << i;
        EXPECT_EQ (p.lvl, 0.5f);
        EXPECT_EQ (p.spread, 0.3f);
        EXPECT_EQ (p.alt[0].chance, 0.25f);
    }
    EXPECT_EQ (varied.contour.pitch.nodes[0].v, 12.3f);
    EXPECT_EQ (varied.contour.pitch.nodes[1].v, -40.5f);
    // Depth is rounded to whole numbers, 30.4 to 30, and rate to one decimal: 5.25 becomes 52.5
    // tenths, which std::round takes away from zero to 53. The node values above already have one
    // decimal and stay put.
    EXPECT_EQ (varied.contour.pitch.regions[0].depth, 30.0f);
    EXPECT_EQ (varied.contour.pitch.regions[0].rate, 5.3f);
    EXPECT_EQ (varied.contour.loopStart, 970.0f);
    EXPECT_EQ (varied.contour.loopEnd, 2500.0f);
    EXPECT_EQ (varied.name, "Fixture (varied)");
}

TEST (PatchMaker, VaryKeepsTheLastPointWithinTheLength)
{
    Patch patch;
    addParam (patch, P::dur, 2000.0f);
    Point last;
    last.t = 1990.0f;
    // The contour starts with a point at 0, so the inserted one becomes points[1].
    patch.contour.insertPoint (last);
    for (int seed = 0; seed < 100; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        const auto varied = makeVariedPatch (patch, random, 1.0f);
        // At amount 1 the time is scaled by a factor between 0 and 2, so 1990 could reach almost
        // 3980 or fall to 0. The upper limit is the patch length, the lower one 50 ms after the
        // first point.
        EXPECT_LE (varied.contour.points[1].t, 2000.0f);
        EXPECT_GE (varied.contour.points[1].t, 50.0f);
    }
}

TEST (PatchMaker, RandomPatchDrawsStyleLengthAndModeFirst)
{
    for (int seed = 0; seed < 50; ++seed)
    {
        auto random = Cantrel::Test::testRandom (seed);
        auto mirror = Cantrel::Test::testRandom (seed);
        const auto patch = makeRandomPatch (Style::any, random);

        const int style = 1 + mirror.nextInt (8);
        const auto& profile = styleProfile (style);
        // The draw is spread evenly over ratios, then rounded to 100 ms. For a range of 4000 to
        // 10000, a draw of 0.5 gives 4000 * sqrt(2.5), about 6325, and so 6300.
        const float length = 100.0f * std::round (profile.minLength * std::pow (profile.maxLength / profile.minLength, mirror.nextFloat()) / 100.0f);
        // A weighted choice from a single draw. With weights 1, 2, 1 a draw of 0.5 gives x = 2,
        // which is past the first weight but below 3, so mode 1.
        const float x = mirror.nextFloat() * (profile.modeWeights[0] + profile.modeWeights[1] + profile.modeWeights[2]);
        const int mode = x < profile.modeWeights[0] ? 0 : x < profile.modeWeights[0] + profile.modeWeights[1] ? 1 : 2;

        EXPECT_EQ (patch.name, "Random " + randomStyles()[style].toLowerCase());
        // A rhythmic patch takes its length from its pattern instead. The length draw is still
        // made, otherwise the mode check below would be one draw out for this style.
        if (style != Style::rhythmic)
        {
            EXPECT_EQ (valueOf (patch, P::dur), length);
        }
        EXPECT_EQ (valueOf (patch, P::mode), (float) mode);
    }
}

TEST (PatchMaker, VaryDrawsInItsOrder)
{
    // Every nudge is recomputed here from a second generator with the same seed.
    Patch patch;
    addParam (patch, P::speed, 1.0f);     // skewed: scaled
    addParam (patch, P::mode, 1.0f);      // choice: no draw
    addParam (patch, P::reverb, 0.45f);   // plain: shifted by a share of the range
    addParam (patch, P::singers, 6.0f);   // stepped: no draw
    // One of the parameters that never vary, so it must not use up a draw either.
    addParam (patch, P::echoTime, 375.0f);
    auto& c = patch.contour;
    c.points[0].lvl = 0.5f;
    c.points[0].alt[0] = { 4, 0.3f };
    Point second;
    second.t = 1000.0f;
    second.lvl = 0.6f;
    second.spread = 0.2f;
    c.insertPoint (second);
    c.pitch.nodeCount = 1;
    c.pitch.nodes[0] = { 100.0f, 50.0f };
    c.pitch.addRegion ({ 200.0f, 800.0f, 30.0f, 5.5f });

    for (int seed = 0; seed < 20; ++seed)
    {
        const float a = 0.3f;
        auto random = Cantrel::Test::testRandom (seed);
        auto mirror = Cantrel::Test::testRandom (seed);
        const auto varied = makeVariedPatch (patch, random, a);
        // Each call takes one draw from the mirror and maps it to the range from -a up to a. The
        // order of the d() calls below is thus the order under test, and moving one of these
        // expectations breaks those after it.
        const auto d = [&] { return -a + (a + a) * mirror.nextFloat(); };

        // The starting value is 1, so the result is the factor itself: 12 to the power of d,
        // between about 0.47 and 2.11 for a = 0.3.
        EXPECT_FLOAT_EQ (varied.params[0].value, juce::jlimit (0.25f, 3.0f, std::pow (3.0f / 0.25f, d())));
        EXPECT_EQ (varied.params[1].value, 1.0f);
        EXPECT_FLOAT_EQ (varied.params[2].value, juce::jlimit (0.0f, 1.0f, 0.45f + d()));
        EXPECT_EQ (varied.params[3].value, 6.0f);
        EXPECT_EQ (varied.params[4].value, 375.0f);

        const auto& p = varied.contour.points;
        EXPECT_FLOAT_EQ (p[0].lvl, juce::jlimit (0.1f, 1.0f, 0.5f + d()));
        // The spread of this point was not set above, so 0.4 is the default of a new point.
        EXPECT_FLOAT_EQ (p[0].spread, juce::jlimit (0.0f, 1.0f, 0.4f + d()));
        // Only a filled alternate takes a draw. The second point has none, so no draw stands
        // between its spread and its time.
        EXPECT_FLOAT_EQ (p[0].alt[0].chance, juce::jlimit (0.05f, 1.0f, 0.3f + d()));
        // The first point stays at 0 and takes no draw for its time.
        EXPECT_EQ (p[0].t, 0.0f);
        EXPECT_FLOAT_EQ (p[1].lvl, juce::jlimit (0.1f, 1.0f, 0.6f + d()));
        EXPECT_FLOAT_EQ (p[1].spread, juce::jlimit (0.0f, 1.0f, 0.2f + d()));
        // No "dur" pair: the last point may move up to 1.2 x its time.
        EXPECT_EQ (p[1].t, std::round (juce::jlimit (50.0f, 1200.0f, (1.0f + d()) * 1000.0f)));

        // Bends move twice as far as the amount: with a = 0.3 the factor lies between 0.4 and 1.6,
        // taking the node from 50 to somewhere between 20 and 80.
        const float k = 1.0f + 2.0f * d();
        EXPECT_FLOAT_EQ (varied.contour.pitch.nodes[0].v, std::round (k * 50.0f * 10.0f) / 10.0f);
        // Depth moves three times as far as the amount, a factor from 0.1 to 1.9 here, while the
        // rate below uses the plain amount.
        EXPECT_EQ (varied.contour.pitch.regions[0].depth, std::round (juce::jlimit (0.0f, 150.0f, (1.0f + 3.0f * d()) * 30.0f)));
        EXPECT_FLOAT_EQ (varied.contour.pitch.regions[0].rate, std::round (juce::jlimit (2.0f, 9.0f, (1.0f + d()) * 5.5f) * 10.0f) / 10.0f);
        EXPECT_EQ (random.nextInt (1 << 30), mirror.nextInt (1 << 30)); // no draw more or less
    }
}
