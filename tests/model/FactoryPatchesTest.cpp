/*
 * Checks the built-in patch list from three sides: its names and order, rules that hold for the
 * whole list, and exact values of single patches. A patch carries parameter pairs and a contour,
 * and the first pair gives the length in milliseconds that limits the contour's times. The
 * single-patch tests look patches up by name and compare points, bends and vibrato regions with
 * numbers worked out from each patch's recipe. The list is built once and shared, so the
 * references these tests hold stay valid between calls.
 */
#include "model/FactoryPatches.h"
#include "model/ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace Cantrel;

namespace
{

const Patch& patchNamed (const juce::String& name)
{
    for (const auto& p : factoryPatches())
        if (p.name == name)
            return p;

    // ADD_FAILURE is used because ASSERT cannot stand in a function that returns a value. The test
    // goes on with the first patch, so further failures after this message may only follow from
    // the wrong name.
    ADD_FAILURE() << "no factory patch " << name;
    return factoryPatches().front();
}

// Every bend node is rounded to 0.1 cent by the painting operations.
constexpr float nodeRounding = 0.051f;

} // namespace

TEST (FactoryPatches, ListHasTheThirtyNineNamesInProgramOrder)
{
    static const char* const names[] = {
        "Hum blooming into Ah", "Mmm, Oh, Ah", "Ooh, Ah swells", "Breathing Ah", "Ng opening to Ee",
        "Men: hum opening to Oh", "Slow drift Ee, Ah, Ooh", "Lah loh lee", "Cathedral Ah", "Ahs, a hint of S",
        "Dah dah dah", "Phrases with breaths", "Snapping vowels", "Doo pa doo pa", "Clicks and pops into vowels",
        "Brrr into Ah, rr into Ee", "Creak opening to Oh", "Too mmmay pow", "Lah dee dah", "Scoops and a fall",
        "Doo wah, sh-boom", "Ah, ay, mee, ah", "Bah dah bah", "Shoo bee doo wah", "Mm bop",
        "Loo lay lullaby", "Ohm, hum, ohm", "Eye, ay, ow glides", "Oh-oo, oy, rising", "Shh-ah waves",
        "Zoo vah zee buzz", "Rrrah, rrroh!", "Clicks and doo", "Creaky monks", "Siren swoops",
        "Gospel scoops", "Falling sighs", "Wide vibrato aria", "Octave leap and fall",
    };

    const auto& list = factoryPatches();
    // A wrong length stops the test here, before the loop could read names past its end.
    ASSERT_EQ (list.size(), std::size (names));
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].name, juce::String (names[i])) << "program " << i;

    EXPECT_EQ (&factoryPatches(), &list) << "the list is built once and shared";
}

TEST (FactoryPatches, PairsBeginWithLengthAndModeThenTheDefaultGroup)
{
    namespace P = ParamIndex;
    const auto& lah = patchNamed ("Lah loh lee").params;
    ASSERT_GE (lah.size(), 2u);
    EXPECT_EQ (lah[0].index, P::dur);
    EXPECT_EQ (lah[0].value, 2400.0f);
    EXPECT_EQ (lah[1].index, P::mode);
    EXPECT_EQ (lah[1].value, 1.0f);

    const auto& drift = patchNamed ("Slow drift Ee, Ah, Ooh").params;
    EXPECT_EQ (drift[0].value, 12000.0f);
    EXPECT_EQ (drift[1].value, 2.0f);

    // This is the complete list, so order and absence count as much as values. After join come the
    // three note defaults attack, release and spreadMs, and then the patch's own settings.
    const std::vector<std::pair<int, float>> expected {
        { P::dur, 2000 }, { P::mode, 1 }, { P::velSpeed, 0 }, { P::speedVar, 0 }, { P::join, 1 },
        { P::attack, 25 }, { P::release, 400 }, { P::spreadMs, 60 }, { P::choir, 4 }, { P::singers, 6 },
    };
    const auto& bah = patchNamed ("Bah dah bah").params;
    ASSERT_EQ (bah.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (bah[i].index, expected[i].first) << "pair " << i;
        EXPECT_EQ (bah[i].value, expected[i].second) << "pair " << i;
    }

    const auto& doowah = patchNamed ("Doo wah, sh-boom").params;
    ASSERT_GE (doowah.size(), 6u);
    EXPECT_EQ (doowah[4].index, P::join);
    EXPECT_EQ (doowah[5].index, P::choir) << "the note defaults stop after join";
}

// One table over the whole list: the properties every factory patch must have.
TEST (FactoryPatches, EveryPatchIsValid)
{
    const auto& specs = paramSpecs();
    // These patches must have bend nodes or vibrato regions. The last check in the loop works both
    // ways: it fails for a listed patch without shaping and for an unlisted one with it, so this
    // set has to change together with the recipes.
    static const std::set<juce::String> shaped {
        "Scoops and a fall", "Doo wah, sh-boom", "Ah, ay, mee, ah", "Shoo bee doo wah", "Loo lay lullaby",
        "Oh-oo, oy, rising", "Siren swoops", "Gospel scoops", "Falling sighs", "Wide vibrato aria",
        "Octave leap and fall",
    };

    for (const auto& patch : factoryPatches())
    {
        SCOPED_TRACE (patch.name.toStdString());
        EXPECT_EQ (patch.level, 0.0f);

        ASSERT_GE (patch.params.size(), 2u);
        EXPECT_EQ (patch.params[0].index, ParamIndex::dur);
        EXPECT_EQ (patch.params[1].index, ParamIndex::mode);
        for (const auto& pair : patch.params)
        {
            // An index outside the table must stop the test, since the next step uses it to read
            // specs.
            ASSERT_GE (pair.index, 0);
            ASSERT_LT (pair.index, numParams);
            const auto& entry = specs[(size_t) pair.index];
            EXPECT_NE (pair.index, ParamIndex::volume);
            EXPECT_NE (pair.index, ParamIndex::trim);
            EXPECT_GE (pair.value, entry.minimum) << entry.id;
            EXPECT_LE (pair.value, entry.maximum) << entry.id;
            if (entry.stepped)
            {
                EXPECT_EQ (pair.value, std::round (pair.value)) << entry.id;
            }
        }

        // Pair 0 is dur, as checked above, so its value is the upper limit for the point, node and
        // region times below.
        const float length = patch.params[0].value;
        const auto& c = patch.contour;
        ASSERT_GE (c.count, 1);
        ASSERT_LE (c.count, Contour::maxPoints);
        for (int i = 0; i < c.count; ++i)
        {
            const auto& p = c.points[i];
            EXPECT_GE (p.t, 0.0f);
            EXPECT_LE (p.t, length);
            if (i > 0)
            {
                // Points may share a time, but the nodes further down must strictly rise.
                EXPECT_LE (c.points[i - 1].t, p.t) << "point " << i;
            }
            EXPECT_GE (p.snd, 0);
            EXPECT_LT (p.snd, 16);
            EXPECT_GE (p.rest, -1);
            EXPECT_LE (p.rest, 10);
            EXPECT_GE (p.cons, 0);
            EXPECT_LE (p.cons, 22);
            EXPECT_EQ (p.vib, 1.0f);
            for (const auto& alt : p.alt)
                EXPECT_EQ (alt, Alternate {});
            // An empty text marks a contour built from point recipes and not from a syllable line.
            if (c.text.isEmpty())
            {
                EXPECT_EQ (p.consLen, 1.0f) << "a point recipe has no consonant length";
            }
        }
        EXPECT_EQ (c.loopStart, -1.0f);
        EXPECT_EQ (c.loopEnd, -1.0f);

        const auto& lane = c.pitch;
        ASSERT_LE (lane.nodeCount, Pitch::maxNodes);
        for (int i = 0; i < lane.nodeCount; ++i)
        {
            EXPECT_GE (lane.nodes[i].t, 0.0f);
            EXPECT_LE (lane.nodes[i].t, length);
            EXPECT_TRUE (std::isfinite (lane.nodes[i].v));
            if (i > 0)
            {
                EXPECT_LT (lane.nodes[i - 1].t, lane.nodes[i].t) << "node " << i;
            }
        }
        ASSERT_LE (lane.regionCount, Pitch::maxRegions);
        for (int i = 0; i < lane.regionCount; ++i)
        {
            EXPECT_LT (lane.regions[i].t0, lane.regions[i].t1) << "region " << i;
            EXPECT_GE (lane.regions[i].t0, 0.0f);
            EXPECT_LE (lane.regions[i].t1, length);
        }

        const bool hasShaping = lane.nodeCount > 0 || lane.regionCount > 0;
        EXPECT_EQ (hasShaping, shaped.count (patch.name) == 1);
    }
}

TEST (FactoryPatches, PointRecipesFillTheFixedFields)
{
    const auto& cathedral = patchNamed ("Cathedral Ah").contour;
    ASSERT_EQ (cathedral.count, 1);
    EXPECT_EQ (cathedral.points[0].lean, 5);
    EXPECT_EQ (cathedral.points[0].leanAmt, 0.4f);
    EXPECT_EQ (cathedral.points[0].lvl, 0.9f);

    const auto& hum = patchNamed ("Hum blooming into Ah").contour;
    ASSERT_EQ (hum.count, 3);
    EXPECT_EQ (hum.points[0].lean, -1) << "mm leans nowhere";
    EXPECT_EQ (hum.points[2].t, 4500.0f);
    EXPECT_EQ (hum.points[2].spread, 0.7f);
    EXPECT_EQ (hum.points[2].bright, 1.2f);
    EXPECT_TRUE (hum.text.isEmpty());

    const auto& lah = patchNamed ("Lah loh lee").contour;
    ASSERT_EQ (lah.count, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (lah.points[i].curve, 4);
        EXPECT_EQ (lah.points[i].spread, 0.15f);
        EXPECT_EQ (lah.points[i].cons, 3);
    }

    // A rest recipe sings "ah" at level 0; a beat recipe keeps its level and repeat grid.
    const auto& clicks = patchNamed ("Clicks and pops into vowels").contour;
    ASSERT_EQ (clicks.count, 6);
    // Beats and rests both set the rest field, so the level tells them apart: point 0 is a beat at
    // 0.8, point 2 a rest at 0.
    EXPECT_EQ (clicks.points[0].rest, 3);
    EXPECT_EQ (clicks.points[0].lvl, 0.8f);
    EXPECT_EQ (clicks.points[0].rep, 4);
    EXPECT_EQ (clicks.points[0].tight, 0.9f);
    EXPECT_EQ (clicks.points[2].rest, 2);
    EXPECT_EQ (clicks.points[2].snd, 6);
    EXPECT_EQ (clicks.points[2].lvl, 0.0f);
    EXPECT_EQ (clicks.points[2].lean, 5);
    EXPECT_EQ (clicks.points[2].tight, 1.0f);
}

TEST (FactoryPatches, SyllablePatchesKeepTheirLine)
{
    const auto& doo = patchNamed ("Doo pa doo pa").contour;
    EXPECT_EQ (doo.text, "doo pa doo pa doo pa doo PA");
    ASSERT_EQ (doo.count, 8);
    // The eighth syllable starts seven steps in: 7 * 250 = 1750.
    EXPECT_EQ (doo.points[7].t, 1750.0f) << "a step of 250 ms";
    EXPECT_EQ (doo.points[7].lvl, 0.95f) << "PA is accented";
}

TEST (FactoryPatches, ShapingFollowsTheRecipes)
{
    const auto& octave = patchNamed ("Octave leap and fall").contour.pitch;
    // Bends are in cents, so 1200 is the octave. The tolerance is half of a 0.1 cent step, 0.05,
    // plus 0.001 for float error.
    EXPECT_NEAR (octave.bendAt (2000), 0.0f, nodeRounding);
    EXPECT_NEAR (octave.bendAt (4000), 1200.0f, nodeRounding);
    EXPECT_NEAR (octave.bendAt (7000), 0.0f, nodeRounding);

    // Nodes every 15 ms on a sine of period 8 s: between nodes the curve is off by far less than a cent.
    const auto& siren = patchNamed ("Siren swoops").contour.pitch;
    // A quarter of the period is 2000 ms, so the three checks hit the peak, the zero crossing and
    // the trough. Straight lines between nodes would miss this sine by at most about 700 * (2 pi *
    // 15 / 8000)^2 / 8 = 0.012 cents.
    EXPECT_NEAR (siren.bendAt (2000), 700.0f, 1.0f);
    EXPECT_NEAR (siren.bendAt (4000), 0.0f, 1.0f);
    EXPECT_NEAR (siren.bendAt (6000), -700.0f, 1.0f);

    const auto& aria = patchNamed ("Wide vibrato aria").contour.pitch;
    // The scoop starts 200 cents low and reaches the pitch by 160 ms, well before the vibrato
    // begins at 800.
    EXPECT_NEAR (aria.bendAt (0), -200.0f, nodeRounding);
    EXPECT_NEAR (aria.bendAt (160), 0.0f, nodeRounding);
    ASSERT_EQ (aria.regionCount, 1);
    EXPECT_EQ (aria.regions[0], (VibRegion { 800, 8500, 80, 5.4f }));

    // The droop after each of the three syllables of "ah. ah. ah." (sung at 0, 2000 and 4000 ms).
    const auto& sighs = patchNamed ("Falling sighs").contour;
    for (float t : { 0.0f, 2000.0f, 4000.0f })
    {
        // For the second and third syllables this also shows that the bend has come back from -350
        // after the one before.
        EXPECT_NEAR (sighs.pitch.bendAt (t + 100), 0.0f, nodeRounding) << t;
        EXPECT_NEAR (sighs.pitch.bendAt (t + 950), -350.0f, nodeRounding) << t;
    }
}

// Regions placed by point number (Pn) and by sung-point number (Sn) of the parsed line.
TEST (FactoryPatches, VibratoRegionsFollowTheParsedPoints)
{
    // "ooh ah, oh AH." spreads six slots over 5000 ms: P1 833, P3 2500, P4 3333, P5 4167.
    const auto& scoops = patchNamed ("Scoops and a fall").contour.pitch;
    ASSERT_EQ (scoops.regionCount, 2);
    // The ends are offsets from the points: 833 + 200 = 1033 and 2500 - 500 = 2000.
    EXPECT_EQ (scoops.regions[0], (VibRegion { 1033, 2000, 35, 5.2f }));
    // Likewise 3333 + 250 = 3583 and 4167 - 350 = 3817.
    EXPECT_EQ (scoops.regions[1], (VibRegion { 3583, 3817, 45, 5.5f }));

    // "ah, AY, mee, ah." has eight slots over 9000 ms; its sung points are at 0, 2250, 4500, 6750.
    const auto& ahAy = patchNamed ("Ah, ay, mee, ah").contour.pitch;
    ASSERT_EQ (ahAy.regionCount, 2);
    // This region runs from 2250 + 400 to 4500 - 300, and the next from 6750 + 500 to 400 ms
    // before the end at 9000.
    EXPECT_EQ (ahAy.regions[0], (VibRegion { 2650, 4200, 30, 5 }));
    EXPECT_EQ (ahAy.regions[1], (VibRegion { 7250, 8600, 40, 5.2f }));

    // "oh, OH yeah, yeah." has seven slots over 6000 ms; the last sung point is at 4286.
    const auto& gospel = patchNamed ("Gospel scoops").contour.pitch;
    ASSERT_EQ (gospel.regionCount, 1);
    // Commas and the full stop take a slot each, so the last yeah is slot 5 counted from 0: 5 *
    // 6000 / 7 = 4285.7, rounded to 4286. The region starts 300 ms after it and stops 700 ms
    // before the end.
    EXPECT_EQ (gospel.regions[0], (VibRegion { 4586, 5300, 55, 5.6f }));
}
