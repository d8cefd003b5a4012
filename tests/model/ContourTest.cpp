/*
 * Checks the contour as a plain value: how points enter and leave in time order, how times are
 * stretched, what equality looks at, and what copies and moves do to the heap. A new contour
 * already holds one point, so the counts and indices expected here start from that point.
 * Comparison ignores the text, which is why the copy and move tests compare the text on its own.
 * The heap tests build their contours first and create the counter last, so that only the
 * operation under test is counted.
 */
#include "model/Contour.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

using Cantrel::Contour;
using Cantrel::Point;

namespace
{
Point pointAt (float t, int snd = 6)
{
    // The default sound 6 is also the one a new contour's first point carries, so a test that must
    // tell points apart passes its own number.
    Point p;
    p.t = t;
    p.snd = snd;
    return p;
}

/** A contour that uses every part of the value: points, loop, grid, text, nodes and regions. */
Contour richContour()
{
    Contour c;
    // The default point stays at time 0 and the loop adds 250, 500, 750 and 1000 ms, five points
    // in all, with the sound number equal to the index from 1 on. Other tests rely on these
    // values, for example on points[1].snd being 1.
    c.points[0].snd = 2;
    for (int i = 1; i < 5; ++i)
        c.insertPoint (pointAt (i * 250.0f, i));
    c.loopStart = 250.0f;
    c.loopEnd = 1000.0f;
    c.grid = 3;
    c.text = "too mmmay pow";
    c.pitch.nodes[0] = { 0.0f, -50.0f };
    c.pitch.nodes[1] = { 400.0f, 80.0f };
    c.pitch.nodeCount = 2;
    c.pitch.addRegion ({ 100.0f, 900.0f, 25.0f, 6.0f });
    return c;
}
} // namespace

TEST (Contour, NewContourHasOneDefaultPointAndNothingElse)
{
    const Contour c;
    EXPECT_EQ (c.count, 1);
    EXPECT_EQ (c.points[0], Point());
    EXPECT_EQ (c.loopStart, -1.0f);
    EXPECT_EQ (c.loopEnd, -1.0f);
    EXPECT_EQ (c.grid, 0);
    EXPECT_TRUE (c.text.isEmpty());
    EXPECT_EQ (c.pitch.nodeCount, 0);
    EXPECT_EQ (c.pitch.regionCount, 0);
    for (const auto& p : c.points)
        EXPECT_EQ (p, Point());
}

TEST (Contour, InsertKeepsTimeOrderAndPutsTiesAfter)
{
    Contour c; // default point at 0
    EXPECT_EQ (c.insertPoint (pointAt (500.0f, 1)), 1);
    EXPECT_EQ (c.insertPoint (pointAt (200.0f, 2)), 1);
    EXPECT_EQ (c.insertPoint (pointAt (500.0f, 3)), 3); // after the existing 500 ms point
    EXPECT_EQ (c.insertPoint (pointAt (0.0f, 4)), 1);   // after the default point at 0

    ASSERT_EQ (c.count, 5);
    const int expectedSounds[] = { 6, 4, 2, 1, 3 };
    const float expectedTimes[] = { 0.0f, 0.0f, 200.0f, 500.0f, 500.0f };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (c.points[i].snd, expectedSounds[i]) << i;
        EXPECT_EQ (c.points[i].t, expectedTimes[i]) << i;
    }
}

TEST (Contour, InsertIntoAFullContourChangesNothing)
{
    Contour c;
    // The default point takes slot 0, so only maxPoints - 1 inserts fit, and the rising times make
    // each land at its own index.
    for (int i = 1; i < Contour::maxPoints; ++i)
        ASSERT_EQ (c.insertPoint (pointAt ((float) i)), i);
    ASSERT_EQ (c.count, Contour::maxPoints);

    const Contour before = c;
    // Time 5.5 belongs in the middle, so code that shifted points before checking for room would
    // show up in the comparison.
    EXPECT_EQ (c.insertPoint (pointAt (5.5f, 1)), -1);
    EXPECT_EQ (c, before);
}

TEST (Contour, RemoveShiftsDownAndKeepsTheLastPoint)
{
    Contour c;
    c.insertPoint (pointAt (100.0f, 1));
    c.insertPoint (pointAt (200.0f, 2));

    const Contour before = c;
    // With three points, -1 and 3 are the nearest indices outside the range 0 to 2.
    c.removePoint (-1);
    c.removePoint (3);
    EXPECT_EQ (c, before);

    c.removePoint (1);
    ASSERT_EQ (c.count, 2);
    EXPECT_EQ (c.points[1].snd, 2);

    c.removePoint (0);
    ASSERT_EQ (c.count, 1);
    EXPECT_EQ (c.points[0].t, 200.0f);

    // A removal that would leave no point is ignored, so the one at 200 ms stays.
    c.removePoint (0);
    EXPECT_EQ (c.count, 1);
    EXPECT_EQ (c.points[0].t, 200.0f);
}

TEST (Contour, ScaleTimeRoundsHalvesAwayFromZero)
{
    Contour c;
    c.points[0].t = 333.0f;
    c.insertPoint (pointAt (1001.0f));
    c.loopStart = 0.0f;
    c.loopEnd = 667.0f;
    c.pitch.nodes[0] = { 33.25f, 12.0f };
    c.pitch.nodeCount = 1;
    c.pitch.addRegion ({ 333.0f, 667.0f, 20.0f, 5.0f });

    // Points, loop ends and regions land on whole milliseconds, nodes on tenths. Only 667 * 1.5 =
    // 1000.5 tells this rule from rounding halves to even, which would give 1000; 499.5 and 1501.5
    // reach 500 and 1502 under both.
    c.scaleTime (1.5f);
    EXPECT_EQ (c.points[0].t, 500.0f);  // 499.5
    EXPECT_EQ (c.points[1].t, 1502.0f); // 1501.5
    EXPECT_EQ (c.loopStart, 0.0f);
    EXPECT_EQ (c.loopEnd, 1001.0f);     // 1000.5
    EXPECT_FLOAT_EQ (c.pitch.nodes[0].t, 49.9f); // 498.75 tenths -> 499
    EXPECT_EQ (c.pitch.nodes[0].v, 12.0f);
    EXPECT_EQ (c.pitch.regions[0].t0, 500.0f);
    EXPECT_EQ (c.pitch.regions[0].t1, 1001.0f);
}

TEST (Contour, ScaleTimeKeepsAnUnsetLoop)
{
    Contour c;
    c.points[0].t = 100.0f;
    // A loop end of -1 means not set, so it must not be scaled to -2.
    c.scaleTime (2.0f);
    EXPECT_EQ (c.points[0].t, 200.0f);
    EXPECT_EQ (c.loopStart, -1.0f);
    EXPECT_EQ (c.loopEnd, -1.0f);
}

TEST (Contour, EqualityComparesWhatSoundsAndIgnoresTextAndUnusedSlots)
{
    const Contour base = richContour();

    Contour same = base;
    same.text = "something else";
    same.points[Contour::maxPoints - 1].snd = 0;    // unused slot
    same.pitch.nodes[5] = { 1.0f, 1.0f };          // unused node
    same.pitch.regions[Cantrel::Pitch::maxRegions - 1].depth = 1.0f;
    EXPECT_EQ (same, base);

    // Each entry alters one compared part of a fresh copy, so a field left out of the comparison
    // fails under its own index.
    const std::function<void (Contour&)> changes[] = {
        [] (Contour& c) { c.insertPoint (pointAt (2000.0f)); },
        [] (Contour& c) { c.loopStart = 0.0f; },
        [] (Contour& c) { c.loopEnd = 1200.0f; },
        [] (Contour& c) { c.grid = 0; },
        [] (Contour& c) { c.points[4].lvl = 0.1f; },
        [] (Contour& c) { c.points[0].alt[2].chance = 0.3f; },
        [] (Contour& c) { c.pitch.nodes[1].t = 401.0f; },
        [] (Contour& c) { c.pitch.nodes[1].v = 81.0f; },
        [] (Contour& c) { c.pitch.nodeCount = 1; },
        [] (Contour& c) { c.pitch.regions[0].rate = 5.0f; },
        [] (Contour& c) { c.pitch.removeRegion (0); },
        [] (Contour& c) { c.points[2].t = std::numeric_limits<float>::quiet_NaN(); },
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        Contour changed = base;
        changes[i] (changed);
        EXPECT_NE (changed, base) << "change " << i;
    }
}

TEST (Contour, CopiesAreIndependent)
{
    const Contour original = richContour();
    Contour copy (original);
    copy.points[1].snd = 9;
    copy.pitch.nodes[0].v = 0.0f;
    copy.text = "changed";
    EXPECT_EQ (original.points[1].snd, 1);
    EXPECT_EQ (original.pitch.nodes[0].v, -50.0f);
    EXPECT_EQ (original.text, "too mmmay pow");
}

TEST (Contour, CopyAssignmentIntoAnExistingContourAllocatesNothing)
{
    const Contour source = richContour();
    Contour target;
    target.pitch.nodeCount = 0;

    Cantrel::Test::AllocationCounter counter;
    // A juce::String shares its buffer when copied, so the text costs no allocation either.
    target = source;
    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (target, source);
    EXPECT_EQ (target.text, source.text);
}

TEST (Contour, MovedFromContourIsEmptyAndCanBeAssignedAgain)
{
    Contour source = richContour();
    const Contour reference = source;

    Contour moved (std::move (source));
    EXPECT_EQ (moved, reference);
    EXPECT_EQ (moved.text, reference.text);
    EXPECT_TRUE (source.text.isEmpty());          // NOLINT: inspecting the moved-from state
    EXPECT_FALSE (source.pitch.hasNodeBlock());

    // The move took the node block away, so this assignment has to supply one again before it can
    // hold the nodes.
    source = reference;
    ASSERT_TRUE (source.pitch.hasNodeBlock());
    EXPECT_EQ (source, reference);
    EXPECT_EQ (source.text, reference.text);

    Contour assigned;
    assigned = std::move (moved);
    EXPECT_EQ (assigned, reference);
    EXPECT_FALSE (moved.pitch.hasNodeBlock());
    moved = assigned;
    EXPECT_EQ (moved, reference);
}

TEST (Contour, CopySoundFromTakesEverythingButTheTextWithoutTouchingTheHeap)
{
    const Contour source = richContour();
    Contour target;
    target.text = juce::String ("a line only this contour holds") + juce::String (42);
    const juce::String targetText = target.text; // kept apart to compare after the copy

    Cantrel::Test::AllocationCounter counter;
    target.copySoundFrom (source);
    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.deallocations(), 0u);
    EXPECT_EQ (target, source);
    EXPECT_EQ (target.text, targetText);
}
