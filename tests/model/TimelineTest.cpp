/*
 * Checks how Timeline turns a Contour into sorted points and answers questions about them. build
 * comes first: it resolves the length and the loop bounds, sorts the points and may add wrap
 * copies. contourTime then maps the time elapsed in a note to a contour time, segmentAt finds the
 * segment around that time and how far its move has got, and levelAt gives the level to draw. The
 * caller keeps the hint for segmentAt between queries. Other tests cover counts out of range,
 * times that are not finite and heap allocations.
 */
#include "model/Timeline.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace Cantrel
{
namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** A contour with points at the given times, in the order given (not necessarily sorted). */
Contour contourAt (std::initializer_list<float> times, float loopStart = -1.0f, float loopEnd = -1.0f)
{
    Contour c;
    // A new Contour already holds one point, so the count is cleared before the times are
    // appended.
    c.count = 0;
    for (float t : times)
        c.points[c.count++].t = t;
    c.loopStart = loopStart;
    c.loopEnd = loopEnd;
    return c;
}

TEST (Timeline, ResolvesLengthAndLoop)
{
    // The first fields after the label go into build and the want fields are compared with its
    // results. In these cases wantWhole is true exactly when neither loop bound is a finite value
    // from 0 up.
    struct Case
    {
        const char* what;
        Contour contour;
        float length;
        int mode;
        float wantLength, wantStart, wantEnd;
        bool wantWhole;
    };
    // The length is raised to 50 ms after the last point, so a point at 7000 gives 7050, and to at
    // least 1. A loop lasts at least 50 ms: a start too near the end moves back, 5990 to 5950, and
    // otherwise the end moves out, 80..100 to 80..130. A length that is not finite becomes 6000,
    // and such a loop bound counts as not set.
    const Case cases[] = {
        { "one point at 0",              contourAt ({ 0 }),                      6000, 1, 6000, 0, 6000, true },
        { "point past the length",       contourAt ({ 0, 7000 }),                6000, 0, 7050, 0, 7050, true },
        { "length below a point's tail", contourAt ({ 0, 30 }),                  10,   0, 80,   0, 80,   true },
        { "length below 1",              contourAt ({ -500 }),                   -20,  0, 1,    0, 1,    true },
        { "loop start near the end",     contourAt ({ 0 }, 5990),                6000, 1, 6000, 5950, 6000, false },
        { "loop shorter than 50 ms",     contourAt ({ 0 }, 80, 100),             6000, 1, 6000, 80, 130, false },
        { "loop end past the length",    contourAt ({ 0 }, 1000, 9000),          6000, 1, 6000, 1000, 6000, false },
        { "loop end only",               contourAt ({ 0 }, -1, 3000),            6000, 1, 6000, 0, 3000, false },
        { "loop end before its start",   contourAt ({ 0 }, 3000, 1000),          6000, 1, 6000, 3000, 3050, false },
        { "length not a number",         contourAt ({ 0 }),                      nan,  0, 6000, 0, 6000, true },
        { "infinite length",             contourAt ({ 0 }),                      inf,  0, 6000, 0, 6000, true },
        { "loop bounds not finite",      contourAt ({ 0 }, nan, inf),            4000, 1, 4000, 0, 4000, true },
        { "loop start -infinity",        contourAt ({ 0 }, -inf, 2000),          4000, 1, 4000, 0, 2000, false },
        { "point time infinite",         contourAt ({ inf, 100 }),               6000, 0, 6000, 0, 6000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Timeline tl;
        tl.build (c.contour, c.length, c.mode);
        EXPECT_EQ (tl.mode, c.mode);
        EXPECT_FLOAT_EQ (tl.length, c.wantLength);
        EXPECT_FLOAT_EQ (tl.loopStart, c.wantStart);
        EXPECT_FLOAT_EQ (tl.loopEnd, c.wantEnd);
        EXPECT_EQ (tl.wholeLoop, c.wantWhole);
    }
}

TEST (Timeline, OrdersPointsAndAddsWrapPointsOnlyInLoopMode)
{
    // Out of order, with two points at the same time: 1 and 3 keep their contour order.
    const Contour c = contourAt ({ 2000, 500, 3000, 500 });

    for (int mode : { 0, 2, 5 })
    {
        Timeline tl;
        tl.build (c, 6000, mode);
        ASSERT_EQ (tl.count, 4);
        const float wantT[] = { 500, 500, 2000, 3000 };
        // source holds each sorted point's index in the contour.
        const int wantSource[] = { 1, 3, 0, 2 };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (tl.points[i].t, wantT[i]) << "mode " << mode << " point " << i;
            EXPECT_EQ (tl.source[i], wantSource[i]) << "mode " << mode << " point " << i;
        }
    }

    Timeline tl;
    tl.build (c, 6000, Timeline::loop);
    ASSERT_EQ (tl.count, 6);
    // The copies close the loop: the last point, at 3000, also appears one length earlier at
    // -3000, and the first, at 500, one length later at 6500. Each keeps the source of its
    // original; of the two points at 500, the one first in contour order is copied.
    const float wantT[] = { 3000 - 6000, 500, 500, 2000, 3000, 500 + 6000 };
    const int wantSource[] = { 2, 1, 3, 0, 2, 1 };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (tl.points[i].t, wantT[i]) << "point " << i;
        EXPECT_EQ (tl.source[i], wantSource[i]) << "point " << i;
    }
}

TEST (Timeline, CopiesTheWholePoint)
{
    Contour c = contourAt ({ 1000, 0 });
    c.points[0].snd = 10;
    c.points[0].rest = 4;
    c.points[0].cons = 7;
    Timeline tl;
    tl.build (c, 6000, Timeline::once);
    Point want = c.points[0];
    // The point at 1000 sorts behind the one at 0, so contour index 0 is now at position 1. A lost
    // field shows only where it differs from the default, as snd, rest and cons do here.
    EXPECT_EQ (tl.points[1], want);
}

TEST (Timeline, MapsElapsedTimeToContourTime)
{
    struct Case
    {
        int mode;
        float loopStart, loopEnd;
        // A double, because neighbouring floats near 3.6e9 are 256 apart and the position in the
        // loop would be lost.
        double elapsed;
        float want;
    };
    // A loop plays straight to its end, then repeats from its start: for 1000..3000 at 5100, 4100
    // ms past the start is two passes of 2000 and 100 more, giving 1100. Back and forth repeats
    // every two passes: at 3500 it is 500 into the way down, giving 2500, and at 5500 it is 500
    // into the next way up, giving 1500.
    const Case cases[] = {
        // Once stops at the end.
        { 0, -1, -1, 3000, 3000 },
        { 0, -1, -1, 9000, 6000 },
        { 0, -1, -1, -5, 0 },
        { 0, 1000, 3000, 4000, 4000 }, // the loop does not matter
        // Loop over the whole contour.
        { 1, -1, -1, 7000, 1000 },
        { 1, -1, -1, 6000, 0 },
        { 1, -1, -1, 3.6e9 + 1234.5, 1234.5f }, // an hour-long note keeps sub-ms precision
        // Loop 1000..3000: a straight first pass, then cycles between the bounds.
        { 1, 1000, 3000, 2500, 2500 },
        { 1, 1000, 3000, 3500, 1500 },
        { 1, 1000, 3000, 5000, 1000 },
        { 1, 1000, 3000, 5100, 1100 },
        // Back and forth over the whole contour.
        { 2, -1, -1, 3000, 3000 },
        { 2, -1, -1, 7000, 5000 },
        { 2, -1, -1, 12000, 0 },
        { 2, -1, -1, 13000, 1000 },
        // Back and forth 1000..3000.
        { 2, 1000, 3000, 2999, 2999 },
        { 2, 1000, 3000, 3500, 2500 },
        { 2, 1000, 3000, 5000, 1000 },
        { 2, 1000, 3000, 5500, 1500 },
        { 2, 1000, 3000, 7000, 3000 },
        // Any other mode turns back and forth.
        { 7, -1, -1, 7000, 5000 },
        { -1, -1, -1, 7000, 5000 },
        // Elapsed times that are not numbers start from the beginning.
        { 0, -1, -1, std::nan (""), 0 },
        { 1, 1000, 3000, std::numeric_limits<double>::infinity(), 0 },
        { 2, -1, -1, -std::numeric_limits<double>::infinity(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " loop " << c.loopStart << ".."
                                         << c.loopEnd << " elapsed " << c.elapsed);
        Timeline tl;
        tl.build (contourAt ({ 0, 2000 }, c.loopStart, c.loopEnd), 6000, c.mode);
        EXPECT_FLOAT_EQ (tl.contourTime (c.elapsed), c.want);
    }
}

TEST (Timeline, CurveShapes)
{
    struct Case { int curve; float u, want; };
    // u is clamped to 0 to 1. Shape 0 is 3uu - 2uuu, so 0.25 gives 0.1875 - 0.03125 = 0.15625.
    // Shape 4 is still at 0 at 0.79 and halfway at 0.9, while shape 5 is halfway at 0.1 and has
    // arrived by 0.3.
    const Case cases[] = {
        { 0, -0.5f, 0 },   { 0, 0.25f, 0.15625f }, { 0, 0.5f, 0.5f }, { 0, 1.5f, 1 },
        { 1, -0.5f, 0 },   { 1, 0.25f, 0.25f },    { 1, 1.5f, 1 },
        { 2, -0.5f, 0 },   { 2, 0.5f, 0.25f },     { 2, 1.5f, 1 },
        { 3, -0.5f, 0 },   { 3, 0.5f, 0.75f },     { 3, 1.5f, 1 },
        { 4, 0.5f, 0 },    { 4, 0.79f, 0 },        { 4, 0.9f, 0.5f },  { 4, 1.5f, 1 },
        { 5, -0.5f, 0 },   { 5, 0.1f, 0.5f },      { 5, 0.3f, 1 },     { 5, 1.5f, 1 },
        { 6, 0.25f, 0.15625f }, { -1, 0.25f, 0.15625f }, // unknown shapes are S-curves
    };
    for (const auto& c : cases)
        EXPECT_NEAR (curveShape (c.curve, c.u), c.want, 1e-6f) << "curve " << c.curve << " u " << c.u;
}

TEST (Timeline, SegmentsAndMoveFractions)
{
    // Points at 0, 1000 (tight 1), 2000 (tight 0.5), 3000 (a rest, tight 1), all linear moves.
    Contour c = contourAt ({ 0, 1000, 2000, 3000 });
    for (int i = 0; i < 4; ++i)
        c.points[i].curve = 1;
    c.points[1].tight = 1.0f;
    c.points[2].tight = 0.5f;
    c.points[3].tight = 1.0f;
    c.points[3].rest = 0;
    Timeline tl;
    tl.build (c, 6000, Timeline::once);

    struct Case { float x; int index; float fraction; };
    // The tight of the point being reached shortens the move and pushes it to the end of the
    // segment. Over 1000 ms, tight 1 leaves 30 ms and tight 0.5 leaves 1000 - 0.5 * 970 = 515, so
    // the move to 2000 starts at 1485 and is halfway at 1742.5.
    const Case cases[] = {
        { -10, 0, 0 },    { 0, 0, 0 },
        { 969, 0, 0 },    { 970, 0, 0 }, { 985, 0, 0.5f }, { 999, 0, 29.0f / 30 }, // tight 1: last 30 ms
        { 1000, 1, 0 },   { 1484, 1, 0 }, { 1485, 1, 0 }, { 1742.5f, 1, 0.5f },     // tight 0.5: 515 ms
        { 2000, 2, 0 },   { 2500, 2, 0.5f }, { 2999, 2, 0.999f },                  // a rest does not snap
        { 3000, 3, 0 },   { 9000, 3, 0 },
    };

    int walking = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.x);
        const auto s = tl.segmentAt (k.x, walking);
        EXPECT_EQ (s.index, k.index);
        EXPECT_NEAR (s.fraction, k.fraction, 1e-5f);

        // Whatever the caller's hint, the answer is the same and the hint stays in range.
        for (int stale : { -1, -100, 0, 1, 2, 33, 1000 })
        {
            int hint = stale;
            const auto t = tl.segmentAt (k.x, hint);
            EXPECT_EQ (t.index, s.index);
            EXPECT_EQ (t.fraction, s.fraction);
            // A query may leave the hint alone, but a hint it writes must name a segment with a
            // point after it, so count - 2 is the highest.
            EXPECT_TRUE (hint == stale || (hint >= 0 && hint <= tl.count - 2));
        }
    }
}

TEST (Timeline, HintFollowsTimeForward)
{
    Contour c;
    c.count = 0;
    for (int i = 0; i < Contour::maxPoints; ++i)
        c.points[c.count++].t = (float) i * 100.0f;
    Timeline tl;
    tl.build (c, 6000, Timeline::loop);

    int hint = 0;
    for (float x = 0.0f; x < 3100.0f; x += 7.0f)
    {
        const auto s = tl.segmentAt (x, hint);
        ASSERT_LE (tl.points[s.index].t, x);
        ASSERT_GT (tl.points[s.index + 1].t, x);
        // The hint has to follow the answer so that the next search starts from the current
        // segment.
        ASSERT_EQ (hint, s.index);
    }
}

TEST (Timeline, LoopWrapIsAnOrdinarySegment)
{
    Timeline tl;
    tl.build (contourAt ({ 500, 2000 }), 6000, Timeline::loop);
    int hint = -1;
    const auto s = tl.segmentAt (100, hint);
    EXPECT_EQ (s.index, 0);
    EXPECT_EQ (tl.points[0].t, -4000.0f);
    EXPECT_EQ (tl.source[0], 1);
    EXPECT_EQ (tl.points[1].t, 500.0f);
    // The move starts at the copy at 2000 - 6000 = -4000 and lasts 4500 ms, of which 4100 have
    // passed at 100. The points keep the default curve 0 and tight 0, so smooth applies to the
    // whole segment.
    EXPECT_NEAR (s.fraction, smooth (4100.0f / 4500.0f), 1e-6f);

    // Past the last contour point the move runs towards the copy of the first one.
    const auto late = tl.segmentAt (5000, hint);
    EXPECT_EQ (late.index, 2);
    EXPECT_EQ (tl.source[3], 0);
}

TEST (Timeline, LevelForDrawing)
{
    // 0: sung 0.2 -> 1000: sung 0.6 -> 2000: fade rest -> 3000: lip trill -> 4000: sung 0.9.
    Contour c = contourAt ({ 0, 1000, 2000, 3000, 4000 });
    const float levels[] = { 0.2f, 0.6f, 0.5f, 0.7f, 0.9f };
    for (int i = 0; i < 5; ++i)
    {
        c.points[i].lvl = levels[i];
        c.points[i].curve = 1;
    }
    c.points[2].rest = 0;
    c.points[3].rest = 8;
    Timeline tl;
    tl.build (c, 6000, Timeline::once);

    struct Case { float x, level; int nearest; };
    // Sung neighbours blend: at 250 the level is 0.2 + 0.25 * 0.4 = 0.3. A sung point before a
    // rest keeps its level until the rest starts, so 1400 and 1600 both draw 0.6.
    const Case cases[] = {
        { 0, 0.2f, 0 },     { 250, 0.3f, 0 }, { 750, 0.5f, 1 }, // sung to sung interpolates
        { 1400, 0.6f, 1 },  { 1600, 0.6f, 2 },                  // sung before a rest holds
        { 2200, 0.0f, 3 },                                      // a fade draws as silence
        { 3500, 0.7f, 4 },                                      // a lip trill sounds at its level
        { 4000, 0.9f, 4 },  { 5000, 0.9f, 4 },                  // the last point holds
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.x);
        int nearest = -1;
        EXPECT_NEAR (tl.levelAt (k.x, &nearest), k.level, 1e-6f);
        EXPECT_EQ (nearest, k.nearest);
    }

    for (int kind = 0; kind <= 10; ++kind)
    {
        // The second point sings at the default 0.8, so getting 0.4 halfway also shows that a
        // sounding rest does not blend into the next point; that would give 0.6.
        Contour r = contourAt ({ 0, 1000 });
        r.points[0].rest = kind;
        r.points[0].lvl = 0.4f;
        Timeline rt;
        rt.build (r, 2000, Timeline::once);
        EXPECT_EQ (rt.levelAt (500), kind <= 7 ? 0.0f : 0.4f) << "rest kind " << kind;
    }
}

TEST (Timeline, UnbuiltAndDegenerateTimelinesAnswerSafely)
{
    // Never built, so the queries have to answer from the defaults with no points to read.
    const Timeline fresh;
    EXPECT_EQ (fresh.count, 0);
    EXPECT_EQ (fresh.length, 6000.0f);
    EXPECT_EQ (fresh.mode, Timeline::once);
    EXPECT_EQ (fresh.loopStart, 0.0f);
    EXPECT_EQ (fresh.loopEnd, 6000.0f);
    EXPECT_TRUE (fresh.wholeLoop);
    EXPECT_EQ (fresh.contourTime (9000), 6000.0f);

    int hint = 5;
    const auto s = fresh.segmentAt (100, hint);
    EXPECT_EQ (s.index, 0);
    EXPECT_EQ (s.fraction, 0.0f);
    // There is no segment to name, so the hint stays as it was.
    EXPECT_EQ (hint, 5);
    int nearest = -1;
    EXPECT_EQ (fresh.levelAt (100, &nearest), 0.0f);
    EXPECT_EQ (nearest, 0);

    // A count that no contour operation would make is kept within the contour's slots.
    for (int count : { -3, 0, 1, 33, 1000 })
    {
        SCOPED_TRACE (count);
        Contour c;
        c.count = count;
        Timeline tl;
        tl.build (c, 6000, Timeline::loop);
        // A count above maxPoints is cut to it and one below 1 becomes 1. The formula fits just
        // the counts listed here; one from 2 to maxPoints would need another.
        const int n = count > Contour::maxPoints ? Contour::maxPoints : 1;
        // A single point gets no wrap copies, even in loop mode.
        EXPECT_EQ (tl.count, n == 1 ? 1 : n + 2);
        int h = 0;
        const auto seg = tl.segmentAt (3000, h);
        EXPECT_GE (seg.index, 0);
        EXPECT_LT (seg.index, tl.count);
        nearest = -1;
        tl.levelAt (3000, &nearest);
        EXPECT_GE (nearest, 0);
        // nearest is an index into the contour, so it is held against maxPoints and not tl.count,
        // which can be two larger.
        EXPECT_LT (nearest, Contour::maxPoints);
    }
}

TEST (Timeline, NonFiniteTimesCountAsMissing)
{
    // Point times that are not finite count as 0; they sort stably among the points at 0.
    const Contour c = contourAt ({ nan, 1000, inf, -inf }, nan, nan);
    for (int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (mode);
        Timeline tl;
        tl.build (c, nan, mode);
        // In loop mode the copy of the last point takes position 0 and moves the contour's points
        // up by one.
        const int wrap = mode == Timeline::loop ? 1 : 0;
        ASSERT_EQ (tl.count, 4 + 2 * wrap);
        EXPECT_EQ (tl.length, 6000.0f);
        const int wantSource[] = { 0, 2, 3, 1 };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_TRUE (std::isfinite (tl.points[i + wrap].t));
            EXPECT_EQ (tl.source[i + wrap], wantSource[i]);
        }

        // Kept for the whole run, which goes past the length of 6000 several times, so the hint is
        // also tried where the time jumps or turns back.
        int hint = 0;
        for (double e = 0; e < 20000; e += 250)
        {
            const float x = tl.contourTime (e);
            ASSERT_TRUE (std::isfinite (x));
            const auto s = tl.segmentAt (x, hint);
            ASSERT_GE (s.index, 0);
            ASSERT_LT (s.index, tl.count);
        }
    }

    // A contour time that is not a number finds some segment and does not hang.
    Timeline tl;
    tl.build (contourAt ({ 0, 1000, 2000 }), 6000, Timeline::once);
    int hint = 1;
    // Comparisons with NaN are false, so the search has to end without one coming true. Which
    // segment it names is left open.
    const auto s = tl.segmentAt (nan, hint);
    EXPECT_GE (s.index, 0);
    EXPECT_LT (s.index, tl.count);
}

TEST (Timeline, BuildAndQueriesAllocateNothing)
{
    Contour c;
    c.count = 0;
    // 7919 and 32 share no factor, so the remainder takes each value from 0 to 31 once, starting
    // 0, 15, 30, 13, and no two times are equal.
    for (int i = 0; i < Contour::maxPoints; ++i)
        c.points[c.count++].t = (float) ((i * 7919) % 32) * 150.0f; // scrambled order
    Timeline tl;

    // Created after the contour and timeline, and no test macro runs inside the loops, as a macro
    // may allocate by itself.
    Cantrel::Test::AllocationCounter counter;
    float sum = 0.0f;
    for (int mode : { 0, 1, 2 })
    {
        tl.build (c, 6000, mode);
        int hint = 0;
        for (double e = 0; e < 20000; e += 100)
        {
            const float x = tl.contourTime (e);
            sum += tl.segmentAt (x, hint).fraction + tl.levelAt (x);
        }
    }
    EXPECT_EQ (counter.allocations(), 0u);
    // Reading the sum keeps the query results in use.
    EXPECT_TRUE (std::isfinite (sum));
}

} // namespace
} // namespace Cantrel
