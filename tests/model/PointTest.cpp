/*
 * Checks Point's defaults, its equality, and how one draw from 0 to 1 is divided between its
 * sounds. alternateShare gives the width of a sound's slice and pickAlternate the slice a draw
 * falls in; both number the main sound 0 and alt[0] to alt[2] as 1 to 3. withAlternates builds the
 * points for those tests, and PointShares runs one body over a table of named cases.
 */
#include "model/Point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using Cantrel::Point;

namespace
{
// Entries fill alt from slot 0 and unused slots stay off, so the list may hold no more entries
// than alt has slots.
Point withAlternates (std::initializer_list<Cantrel::Alternate> alternates)
{
    Point p;
    int i = 0;
    for (const auto& a : alternates)
        p.alt[i++] = a;
    return p;
}
} // namespace

TEST (Point, DefaultIsASungAhLeaningTowardsAw)
{
    const Point p;
    EXPECT_EQ (p.t, 0.0f);
    EXPECT_EQ (p.snd, 6);
    EXPECT_EQ (p.lvl, 0.8f);
    EXPECT_EQ (p.curve, 0);
    EXPECT_EQ (p.spread, 0.4f);
    EXPECT_EQ (p.cons, 0);
    EXPECT_EQ (p.consLen, 1.0f);
    EXPECT_EQ (p.lean, 5);
    EXPECT_EQ (p.leanAmt, 0.25f);
    EXPECT_EQ (p.vib, 1.0f);
    EXPECT_EQ (p.breath, 1.0f);
    EXPECT_EQ (p.bright, 1.0f);
    EXPECT_EQ (p.rest, -1);
    EXPECT_EQ (p.tight, 0.0f);
    EXPECT_EQ (p.rep, 0);
    for (const auto& a : p.alt)
    {
        EXPECT_EQ (a.snd, -1);
        EXPECT_EQ (a.chance, 0.0f);
    }
    EXPECT_EQ (p.alternateShare (0), 1.0f);
    EXPECT_EQ (p.pickAlternate (0.0f), 0);
}

struct ShareCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    Point point;
    float main, a1, a2, a3;
};

class PointShares : public ::testing::TestWithParam<ShareCase> {};

TEST_P (PointShares, SplitTheDrawBetweenMainAndAlternates)
{
    const auto& c = GetParam();
    constexpr float tolerance = 1.0e-6f; // a float sum and a float reciprocal
    EXPECT_NEAR (c.point.alternateShare (0), c.main, tolerance);
    EXPECT_NEAR (c.point.alternateShare (1), c.a1, tolerance);
    EXPECT_NEAR (c.point.alternateShare (2), c.a2, tolerance);
    EXPECT_NEAR (c.point.alternateShare (3), c.a3, tolerance);
    EXPECT_NEAR (c.point.alternateShare (0) + c.point.alternateShare (1) + c.point.alternateShare (2)
                     + c.point.alternateShare (3), 1.0f, tolerance);
}

// Chances are clamped to 0 to 1, then scaled down if their sum exceeds 1: three of 0.5 make 1.5,
// so each gets 0.5 / 1.5 = 1/3 and main nothing, while 0.2 and 0.3 leave 0.5 to main.
INSTANTIATE_TEST_SUITE_P (
    Alternates, PointShares,
    ::testing::Values (
        ShareCase { "none", Point(), 1.0f, 0.0f, 0.0f, 0.0f },
        ShareCase { "threeHalvesNormalised", withAlternates ({ { 1, 0.5f }, { 2, 0.5f }, { 3, 0.5f } }), 0.0f, 1.0f / 3, 1.0f / 3, 1.0f / 3 },
        ShareCase { "twoLeaveTheRest", withAlternates ({ { 1, 0.2f }, { 2, 0.3f } }), 0.5f, 0.2f, 0.3f, 0.0f },
        ShareCase { "offAlternateNeverSings", withAlternates ({ { -1, 0.9f }, { 2, 0.3f } }), 0.7f, 0.0f, 0.3f, 0.0f },
        ShareCase { "chancesClampedTo0to1", withAlternates ({ { 1, 1.7f }, { 2, -0.5f }, { 3, 1.0f } }), 0.0f, 0.5f, 0.0f, 0.5f },
        ShareCase { "sumOfExactlyOne", withAlternates ({ { 1, 0.25f }, { 2, 0.75f } }), 0.0f, 0.25f, 0.75f, 0.0f }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST (Point, ShareIndexOutsideOneToThreeIsClamped)
{
    // Different chances keep the shares distinct, so a wrong slot would show. A negative index
    // goes to slot 1, not to main.
    const auto p = withAlternates ({ { 1, 0.1f }, { 2, 0.2f }, { 3, 0.3f } });
    EXPECT_EQ (p.alternateShare (-4), p.alternateShare (1));
    EXPECT_EQ (p.alternateShare (9), p.alternateShare (3));
}

TEST (Point, PickAlternateTakesSlicesFromTheBottom)
{
    // Slot 1 owns draws from 0 to 0.2, slot 2 those up to 0.5, and main the rest. The draws avoid
    // the inner edges, where float rounding would decide.
    const auto p = withAlternates ({ { 1, 0.2f }, { 2, 0.3f } });
    EXPECT_EQ (p.pickAlternate (0.0f), 1);
    EXPECT_EQ (p.pickAlternate (0.19f), 1);
    EXPECT_EQ (p.pickAlternate (0.21f), 2);
    EXPECT_EQ (p.pickAlternate (0.49f), 2);
    EXPECT_EQ (p.pickAlternate (0.51f), 0);
    EXPECT_EQ (p.pickAlternate (0.999f), 0);

    // An off alternate has no slice whatever its chance, so slot 2 starts at 0. The result is the
    // slot number, not the sound 4 stored there.
    const auto off = withAlternates ({ { -1, 0.9f }, { 4, 0.3f } });
    EXPECT_EQ (off.pickAlternate (0.1f), 2);
    EXPECT_EQ (off.pickAlternate (0.5f), 0);

    const auto full = withAlternates ({ { 1, 0.5f }, { 2, 0.5f }, { 3, 0.5f } });
    EXPECT_EQ (full.pickAlternate (0.3f), 1);
    EXPECT_EQ (full.pickAlternate (0.5f), 2);
    EXPECT_EQ (full.pickAlternate (0.9f), 3);
}

TEST (Point, EveryFieldTakesPartInEquality)
{
    // Each entry moves one field off its default. A new field needs an entry too, or its absence
    // from the comparison goes unnoticed.
    const std::function<void (Point&)> changes[] = {
        [] (Point& p) { p.t = 1.0f; },       [] (Point& p) { p.snd = 2; },
        [] (Point& p) { p.lvl = 0.5f; },     [] (Point& p) { p.curve = 3; },
        [] (Point& p) { p.spread = 0.1f; },  [] (Point& p) { p.cons = 4; },
        [] (Point& p) { p.consLen = 2.0f; }, [] (Point& p) { p.lean = -1; },
        [] (Point& p) { p.leanAmt = 0.0f; }, [] (Point& p) { p.vib = 0.5f; },
        [] (Point& p) { p.breath = 1.5f; },  [] (Point& p) { p.bright = 0.2f; },
        [] (Point& p) { p.rest = 3; },       [] (Point& p) { p.tight = 1.0f; },
        [] (Point& p) { p.rep = 2; },        [] (Point& p) { p.alt[0].snd = 1; },
        [] (Point& p) { p.alt[1].chance = 0.5f; }, [] (Point& p) { p.alt[2].snd = 7; },
    };

    for (size_t i = 0; i < std::size (changes); ++i)
    {
        Point changed;
        changes[i] (changed);
        EXPECT_NE (changed, Point()) << "change " << i;
        // An operator that called all points different would pass the check above but not this
        // one.
        EXPECT_EQ (changed, changed) << "change " << i;
    }
}

TEST (Point, NanFieldIsNeverEqual)
{
    Point p;
    p.lvl = std::numeric_limits<float>::quiet_NaN();
    // Floats compare by value, so a NaN makes a point differ even from itself.
    EXPECT_NE (p, p);
}
