/*
 * Checks how a Pitch turns its nodes into a bend curve and its regions into vibrato, and how the
 * object is edited, compared, copied and moved. Curve tests fill the node array directly and then
 * sample bendAt, while vibrato tests go through addRegion and sample vibratoAt. Expected values
 * are worked out by hand from the curve and envelope formulas, so a change to either formula shows
 * up as a number. The last tests follow the heap block behind the nodes: a copy has its own, a
 * move passes it on, and assignment gives an emptied lane a block again.
 */
#include "model/Pitch.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

using Cantrel::BendNode;
using Cantrel::Pitch;
using Cantrel::VibRegion;

namespace
{
// Writes the nodes in the order given, with no sorting, rounding or capacity check, so callers
// list them by ascending time and can use times off the 0.1 ms grid.
Pitch withNodes (std::initializer_list<BendNode> nodes)
{
    Pitch p;
    for (const auto& n : nodes)
        p.nodes[p.nodeCount++] = n;
    return p;
}

constexpr float pi = 3.14159265358979f;
} // namespace

TEST (Pitch, NewLaneHasAZeroedBlockAndDefaultRegionSlots)
{
    const Pitch p;
    ASSERT_TRUE (p.hasNodeBlock());
    EXPECT_EQ (p.nodeCount, 0);
    EXPECT_EQ (p.regionCount, 0);
    // Slots past nodeCount are checked too, because the whole block must start zeroed; ASSERT
    // stops at the first bad slot instead of reporting thousands.
    for (int i = 0; i < Pitch::maxNodes; ++i)
        ASSERT_TRUE (p.nodes[i].t == 0.0f && p.nodes[i].v == 0.0f) << i;
    for (const auto& r : p.regions)
        EXPECT_EQ (r, (VibRegion { 0.0f, 0.0f, 30.0f, 5.5f }));
}

TEST (Pitch, BendOfAnEmptyLaneIsZeroAndOneNodeHoldsEverywhere)
{
    const Pitch empty;
    const auto single = withNodes ({ { 250.0f, -40.0f } });
    for (float t : { -100.0f, 0.0f, 249.9f, 250.0f, 1000.0f })
    {
        EXPECT_EQ (empty.bendAt (t), 0.0f);
        EXPECT_EQ (single.bendAt (t), -40.0f);
    }
}

TEST (Pitch, BendHoldsTheEndValuesBeyondTheEnds)
{
    const auto p = withNodes ({ { 100.0f, 20.0f }, { 300.0f, -60.0f } });
    EXPECT_EQ (p.bendAt (0.0f), 20.0f);
    EXPECT_EQ (p.bendAt (100.0f), 20.0f);
    EXPECT_EQ (p.bendAt (300.0f), -60.0f);
    EXPECT_EQ (p.bendAt (5000.0f), -60.0f);
}

TEST (Pitch, BendPeaksExactlyAtAFlatInnerNode)
{
    // The middle tangent is 0 (slopes of opposite sign), so the curve is flat at the peak.
    const auto p = withNodes ({ { 0.0f, 0.0f }, { 100.0f, 100.0f }, { 200.0f, 0.0f } });
    EXPECT_EQ (p.bendAt (100.0f), 100.0f);
    // Steps of 0.5 are exact in a float, so the loop lands on 100 and 200 themselves.
    for (float t = 0.0f; t <= 200.0f; t += 0.5f)
        ASSERT_LE (p.bendAt (t), 100.0f) << t;
    // s = 0.5 on the first segment: 0.5 x 100 + 0.125 x 100 x 1 (end tangent = slope 1).
    EXPECT_NEAR (p.bendAt (50.0f), 62.5f, 1.0e-4f);
    // The mirrored segment: 50 + 0.125 x 100 x (0 - (-1)) = 62.5, with the flat tangent now at its
    // start and the end slope -1.
    EXPECT_NEAR (p.bendAt (150.0f), 62.5f, 1.0e-4f);
}

TEST (Pitch, BendUsesTheHarmonicMeanTangentAtARisingInnerNode)
{
    // Slopes 1 and 2: inner tangent 2 x 1 x 2 / 3; at 50 ms 50 + 12.5 - 16.667 = 45.833; at
    // 150 ms, with the end tangent 2, 50 + 16.667 + 150 - 25 = 191.667.
    const auto p = withNodes ({ { 0.0f, 0.0f }, { 100.0f, 100.0f }, { 200.0f, 300.0f } });
    EXPECT_NEAR (p.bendAt (50.0f), 45.8333f, 1.0e-3f);
    // A plain average of the slopes would make the inner tangent 1.5 and give 43.75 and 193.75
    // instead, so these two values tell the harmonic mean apart.
    EXPECT_NEAR (p.bendAt (150.0f), 191.6667f, 1.0e-3f);
}

TEST (Pitch, BendNeverOvershootsBetweenNodes)
{
    // Mixes a plateau, a fall that steepens and then eases, and a 350-unit rise within 1 ms, the
    // shapes where a smooth cubic would most easily swing past its nodes.
    const auto p = withNodes ({ { 0.0f, 0.0f }, { 10.0f, 100.0f }, { 200.0f, 100.0f }, { 210.0f, 0.0f },
                                { 400.0f, -300.0f }, { 401.0f, 50.0f } });
    for (int i = 0; i + 1 < p.nodeCount; ++i)
    {
        // The bounds belong to this one segment, not to the whole curve; the small tolerance only
        // absorbs float rounding.
        const float lo = std::min (p.nodes[i].v, p.nodes[i + 1].v);
        const float hi = std::max (p.nodes[i].v, p.nodes[i + 1].v);
        for (float t = p.nodes[i].t; t <= p.nodes[i + 1].t; t += 0.25f)
        {
            const float b = p.bendAt (t);
            ASSERT_GE (b, lo - 1.0e-3f) << t;
            ASSERT_LE (b, hi + 1.0e-3f) << t;
        }
    }
}

TEST (Pitch, NodesAtTheSameTimeDoNotDivideByZero)
{
    // The two nodes at 100 ms make a segment of zero length, whose slope would be 50 / 0.
    const auto p = withNodes ({ { 0.0f, 0.0f }, { 100.0f, 0.0f }, { 100.0f, 50.0f }, { 200.0f, 50.0f } });
    for (float t = -10.0f; t <= 210.0f; t += 0.5f)
        ASSERT_TRUE (std::isfinite (p.bendAt (t))) << t;
    EXPECT_EQ (p.bendAt (99.0f), 0.0f);  // flat segment before the jump
    EXPECT_EQ (p.bendAt (100.0f), 50.0f); // the later of the two nodes starts the next segment
    EXPECT_EQ (p.bendAt (150.0f), 50.0f);
}

TEST (Pitch, BendFindsTheRightSegmentInAFullLane)
{
    // A full lane of alternating values: each node is hit exactly, and every inner segment (both
    // tangents 0) passes through the mean of its own two nodes, which a wrong segment would break.
    Pitch p;
    // Zeros between peaks flip the slope's sign at every inner node, which makes the tangents 0.
    // Adding i gives each peak its own height (101, 103, 105), so a lookup landing far off returns
    // a different value.
    for (int i = 0; i < Pitch::maxNodes; ++i)
        p.nodes[i] = { i * 10.0f, (i % 2 == 0) ? 0.0f : 100.0f + (float) i };
    p.nodeCount = Pitch::maxNodes;

    // Starts at 1 and stops short of the last segment because the outer segments have a non-zero
    // end tangent and miss the plain mean. The odd stride alternates between rising and falling
    // segments.
    for (int i = 1; i + 2 < p.nodeCount; i += 37)
    {
        ASSERT_EQ (p.bendAt (p.nodes[i].t), p.nodes[i].v) << i;
        const float mid = p.bendAt (p.nodes[i].t + 5.0f);
        ASSERT_NEAR (mid, 0.5f * (p.nodes[i].v + p.nodes[i + 1].v), 1.0e-3f) << i; // flat ends: symmetric
    }
}

TEST (Pitch, VibratoIsZeroOutsideAndAtTheEdgesOfARegion)
{
    Pitch p;
    p.addRegion ({ 100.0f, 1100.0f, 30.0f, 5.0f });
    // At 1100 ms five full cycles have passed, but a float sine there need not be exactly 0, so
    // the exact comparison holds only if the edge itself silences the region.
    for (float t : { 0.0f, 99.0f, 100.0f, 1100.0f, 2000.0f })
        EXPECT_EQ (p.vibratoAt (t), 0.0f) << t;
}

TEST (Pitch, VibratoFollowsItsEnvelopeAndPhase)
{
    Pitch p;
    // Depth 30 at 5 cycles per second. The envelope rises over the first 350 ms and falls over the
    // last 100 ms, with smooth (x) = 3x² - 2x³.
    p.addRegion ({ 0.0f, 1000.0f, 30.0f, 5.0f });
    constexpr float tolerance = 1.0e-3f; // float sine of a phase of a few radians

    // 550 ms: 2.75 cycles (sine -1) in the middle of the region (envelope 1).
    EXPECT_NEAR (p.vibratoAt (550.0f), -30.0f, tolerance);
    // 50 ms: sine 1, fading in: smooth (0.05 / 0.35) = 0.0553936.
    EXPECT_NEAR (p.vibratoAt (50.0f), 30.0f * 0.0553936f, tolerance);
    // 950 ms: sine -1, halfway through the fade-out.
    EXPECT_NEAR (p.vibratoAt (950.0f), -15.0f, tolerance);
    // Twice the rate, half the depth, a quarter-cycle phase: sin (11.5 pi) x 15.
    EXPECT_NEAR (p.vibratoAt (550.0f, 2.0f, 0.5f, 0.5f * pi), -15.0f, tolerance);

    float largest = 0.0f;
    // The envelope is 1 across this range, and a sample falls right on a crest, such as 450 ms at
    // 2.25 cycles, so the full depth must be reached and not exceeded.
    for (float t = 350.0f; t <= 900.0f; t += 0.5f)
        largest = std::max (largest, std::abs (p.vibratoAt (t)));
    EXPECT_NEAR (largest, 30.0f, 0.01f);
}

TEST (Pitch, OverlappingRegionsAddEachWithItsOwnPhase)
{
    Pitch a, b, both;
    const VibRegion first { 0.0f, 2000.0f, 30.0f, 5.0f }, second { 130.0f, 1500.0f, 10.0f, 7.0f };
    a.addRegion (first);
    b.addRegion (second);
    both.addRegion (first);
    both.addRegion (second);
    // 140 ms lies in both fade-ins and 1450 ms in the second region's fade-out, so the sum is
    // tested with unequal envelopes as well.
    for (float t : { 140.0f, 500.0f, 777.7f, 1450.0f })
        EXPECT_NEAR (both.vibratoAt (t), a.vibratoAt (t) + b.vibratoAt (t), 1.0e-4f) << t;
}

TEST (Pitch, AddRegionOrdersItsEndsAndRefusesASeventeenth)
{
    Pitch p;
    EXPECT_EQ (p.addRegion ({ 500.0f, 200.0f, 20.0f, 6.0f }), 0);
    EXPECT_EQ (p.regions[0], (VibRegion { 200.0f, 500.0f, 20.0f, 6.0f }));

    for (int i = 1; i < Pitch::maxRegions; ++i)
        EXPECT_EQ (p.addRegion ({ (float) i, (float) i + 10.0f }), i);

    // Snapshot of the full lane, to show that a refused region leaves nothing changed.
    const Pitch full = p;
    EXPECT_EQ (p.addRegion ({ 0.0f, 1.0f }), -1);
    EXPECT_EQ (p, full);
}

TEST (Pitch, RemoveRegionShiftsTheLaterOnesAndIgnoresBadIndices)
{
    Pitch p;
    for (int i = 0; i < 4; ++i)
        p.addRegion ({ i * 100.0f, i * 100.0f + 50.0f });

    const Pitch before = p;
    p.removeRegion (-1);
    // Index 4 is still a real slot in the fixed array, so the limit has to be regionCount, not
    // maxRegions.
    p.removeRegion (4);
    EXPECT_EQ (p, before);

    p.removeRegion (1);
    ASSERT_EQ (p.regionCount, 3);
    EXPECT_EQ (p.regions[0].t0, 0.0f);
    EXPECT_EQ (p.regions[1].t0, 200.0f);
    EXPECT_EQ (p.regions[2].t0, 300.0f);
}

TEST (Pitch, ScaleTimeRoundsNodesToTenthsAndRegionsToWholeMs)
{
    auto p = withNodes ({ { 12.25f, 40.0f }, { 100.04f, -20.0f }, { 333.0f, 7.5f } });
    p.addRegion ({ 333.0f, 1001.0f, 25.0f, 4.5f });
    // Only times are scaled; bend values, depth and rate stay as they were.
    p.scaleTime (1.5f);

    EXPECT_FLOAT_EQ (p.nodes[0].t, 18.4f);  // 183.75 -> 184
    EXPECT_FLOAT_EQ (p.nodes[1].t, 150.1f); // 1500.6 -> 1501
    EXPECT_FLOAT_EQ (p.nodes[2].t, 499.5f); // exact
    EXPECT_EQ (p.nodes[0].v, 40.0f);
    EXPECT_EQ (p.nodes[2].v, 7.5f);
    EXPECT_EQ (p.regions[0], (VibRegion { 500.0f, 1502.0f, 25.0f, 4.5f })); // 499.5 and 1501.5 round up

    // 0.05 x 10 is exactly 0.5 in single precision: a half, which goes away from zero.
    auto half = withNodes ({ { 0.05f, 1.0f } });
    // A factor of 1 is not a no-op, since times off the grid are still rounded.
    half.scaleTime (1.0f);
    EXPECT_FLOAT_EQ (half.nodes[0].t, 0.1f);
}

TEST (Pitch, EqualityIgnoresUnusedSlotsAndNeverMatchesNan)
{
    auto a = withNodes ({ { 0.0f, 1.0f } });
    auto b = a;
    b.nodes[1] = { 5.0f, 5.0f };
    b.regions[3].depth = 99.0f;
    EXPECT_EQ (a, b);

    b.nodes[0].v = 2.0f;
    EXPECT_NE (a, b);
    // Resets b so that the added region is the only difference left.
    b = a;
    b.addRegion ({ 0.0f, 10.0f });
    EXPECT_NE (a, b);

    // Fields compare as floats, not as bytes, so a lane with a NaN in use differs even from
    // itself.
    a.nodes[0].v = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE (a, a);
}

TEST (Pitch, CopyOwnsAFreshBlock)
{
    auto original = withNodes ({ { 0.0f, 10.0f }, { 100.0f, 20.0f } });
    Pitch copy (original);
    EXPECT_EQ (copy, original);
    EXPECT_NE (copy.nodes.get(), original.nodes.get());
    copy.nodes[0].v = 99.0f;
    EXPECT_EQ (original.nodes[0].v, 10.0f);
}

TEST (Pitch, CopyAssignmentIntoAnExistingLaneAllocatesNothing)
{
    auto source = withNodes ({ { 0.0f, 10.0f }, { 100.0f, 20.0f } });
    source.nodes[Pitch::maxNodes - 1] = { 7.0f, 7.0f }; // beyond the count, but copied whole
    source.addRegion ({ 10.0f, 90.0f });
    Pitch target;
    const auto* block = target.nodes.get();

    // Created after both lanes, whose construction obtains their node blocks, so that only the
    // assignment is measured.
    Cantrel::Test::AllocationCounter counter;
    target = source;
    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.deallocations(), 0u);
    // The values are copied into the block the target already had, so a pointer to it stays valid.
    EXPECT_EQ (target.nodes.get(), block);
    EXPECT_EQ (target, source);
    EXPECT_EQ (target.nodes[Pitch::maxNodes - 1].t, 7.0f);
}

TEST (Pitch, MoveHandsOverTheBlockAndAssigningRevivesTheSource)
{
    auto source = withNodes ({ { 0.0f, 10.0f }, { 100.0f, 20.0f } });
    const auto* block = source.nodes.get();
    // Must be copied before the move, which leaves source without a block.
    const Pitch reference = source;

    Pitch moved (std::move (source));
    EXPECT_EQ (moved.nodes.get(), block);
    EXPECT_FALSE (source.hasNodeBlock()); // NOLINT: a moved-from lane may be inspected here
    EXPECT_EQ (moved, reference);

    source = reference; // copy-assignment into a moved-from lane gives it a block again
    ASSERT_TRUE (source.hasNodeBlock());
    EXPECT_EQ (source, reference);

    Pitch assigned;
    assigned = std::move (moved);
    EXPECT_EQ (assigned.nodes.get(), block);
    EXPECT_FALSE (moved.hasNodeBlock());
    moved = reference;
    EXPECT_EQ (moved, reference);
}

TEST (Pitch, AssigningFromAMovedFromLaneGivesAnEmptyLane)
{
    auto source = withNodes ({ { 0.0f, 10.0f } });
    Pitch sink (std::move (source));
    // Starts with one node, so the next assignment has to clear real content rather than leave an
    // already empty lane empty.
    Pitch target = sink;
    target = source;
    ASSERT_TRUE (target.hasNodeBlock());
    EXPECT_EQ (target.nodeCount, 0);
    EXPECT_EQ (target.bendAt (50.0f), 0.0f);
}
