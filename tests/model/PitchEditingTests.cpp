#include "model/PitchEditing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace Cantrel;

namespace
{
using Nodes = std::vector<std::pair<float, float>>;

Nodes nodesOf (const Pitch& p)
{
    Nodes out;
    for (int i = 0; i < p.nodeCount; ++i)
        out.emplace_back (p.nodes[i].t, p.nodes[i].v);
    return out;
}

Pitch curveWith (const Nodes& nodes)
{
    Pitch p;
    for (const auto& [t, v] : nodes)
        p.nodes[p.nodeCount++] = { t, v };
    return p;
}

// Every value the editing operations store lies on the 0.1 grid, so float comparison within a
// hundredth tells apart any two stored values.
void expectNodes (const Pitch& p, const Nodes& expected)
{
    const auto actual = nodesOf (p);
    ASSERT_EQ (actual.size(), expected.size()) << ::testing::PrintToString (actual);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (actual[i].first, expected[i].first, 0.01f) << "node " << i;
        EXPECT_NEAR (actual[i].second, expected[i].second, 0.01f) << "node " << i;
    }
}
} // namespace

TEST (PitchEditing, PaintNodeRoundsAndReplacesWithinHalfAMillisecond)
{
    Pitch p;
    paintNode (p, 100.0f, 100.0f, 12.34f);
    expectNodes (p, { { 100.0f, 12.3f } });

    paintNode (p, 100.0f, 100.3f, 20.0f);
    expectNodes (p, { { 100.3f, 20.0f } });
}

TEST (PitchEditing, PaintNodeClearsWhatTheStrokeCrossed)
{
    Pitch p = curveWith ({ { 0.0f, 5.0f }, { 50.0f, 1.0f }, { 150.0f, 2.0f }, { 299.6f, 3.0f }, { 400.0f, 4.0f } });
    paintNode (p, 0.0f, 300.0f, 7.0f);
    // The node at the from-time stays (a previous drag step); 50 and 150 were crossed, 299.6 is
    // within 0.5 ms of the new node.
    expectNodes (p, { { 0.0f, 5.0f }, { 300.0f, 7.0f }, { 400.0f, 4.0f } });
}

TEST (PitchEditing, PaintNodeInsertsInTimeOrderAndNeverBeforeZero)
{
    Pitch p = curveWith ({ { 10.0f, 1.0f }, { 30.0f, 3.0f } });
    paintNode (p, 20.0f, 20.0f, 2.0f);
    paintNode (p, -7.0f, -7.0f, -0.04f);
    expectNodes (p, { { 0.0f, 0.0f }, { 10.0f, 1.0f }, { 20.0f, 2.0f }, { 30.0f, 3.0f } });
    EXPECT_FALSE (std::signbit (p.nodes[0].t));
    EXPECT_FALSE (std::signbit (p.nodes[0].v)); // no negative zero to be written as "-0.0"
}

TEST (PitchEditing, NodeListsStopAt2048)
{
    Pitch p;
    for (int i = 0; i < 2100; ++i)
        paintNode (p, 2.0f * static_cast<float> (i), 2.0f * static_cast<float> (i), 1.0f);
    EXPECT_EQ (p.nodeCount, Pitch::maxNodes);
    EXPECT_FLOAT_EQ (p.nodes[Pitch::maxNodes - 1].t, 4094.0f);

    // A node painted early into a full lane pushes the last one out.
    paintNode (p, 101.0f, 101.0f, 9.0f);
    EXPECT_EQ (p.nodeCount, Pitch::maxNodes);
    EXPECT_FLOAT_EQ (p.nodes[51].t, 101.0f);
    EXPECT_FLOAT_EQ (p.nodes[Pitch::maxNodes - 1].t, 4092.0f);

    Pitch ramp;
    rampSpan (ramp, 0.0f, 0.0f, 100000.0f, 10.0f, 5.0f);
    EXPECT_EQ (ramp.nodeCount, Pitch::maxNodes);
}

TEST (PitchEditing, RampSpanSpacesNodesOnTheStep)
{
    Pitch p;
    rampSpan (p, 0.0f, 0.0f, 100.0f, 50.0f, 20.0f);
    expectNodes (p, { { 0, 0 }, { 20, 10 }, { 40, 20 }, { 60, 30 }, { 80, 40 }, { 100, 50 } });

    Pitch shortRamp;
    rampSpan (shortRamp, 0.0f, 0.0f, 30.0f, 50.0f, 20.0f);
    expectNodes (shortRamp, { { 0, 0 }, { 30, 50 } });

    Pitch reversed;
    rampSpan (reversed, 100.0f, 50.0f, 0.0f, 0.0f, 50.0f);
    expectNodes (reversed, { { 0, 0 }, { 50, 25 }, { 100, 50 } });
}

TEST (PitchEditing, RampSpanClearsNearbyOldNodesAndKeepsTheRest)
{
    // Step 100: old nodes less than 60 ms outside the span go, farther ones stay.
    Pitch p = curveWith ({ { 30.0f, 1.0f }, { 50.0f, 2.0f }, { 150.0f, 3.0f }, { 350.0f, 4.0f }, { 370.04f, 5.0f } });
    rampSpan (p, 100.0f, 0.0f, 300.0f, 0.0f, 100.0f);
    expectNodes (p, { { 30, 1 }, { 100, 0 }, { 200, 0 }, { 300, 0 }, { 370, 5 } });
}

TEST (PitchEditing, EraseSpanEmptiesACurveWithNothingElseBent)
{
    Pitch p = curveWith ({ { 1100.0f, 40.0f }, { 1500.0f, -20.0f } });
    EXPECT_FALSE (eraseSpan (p, 1000.0f, 2000.0f));
    EXPECT_EQ (p.nodeCount, 0);
}

TEST (PitchEditing, EraseSpanLeavesZeroEndsWhenBendRemainsElsewhere)
{
    Pitch p = curveWith ({ { 100.0f, 10.0f }, { 1100.0f, 40.0f }, { 1500.0f, -20.0f } });
    EXPECT_TRUE (eraseSpan (p, 2000.0f, 1000.0f));
    expectNodes (p, { { 100, 10 }, { 1000, 0 }, { 2000, 0 } });
}

TEST (PitchEditing, SmoothSpanAveragesInnerNodesTwice)
{
    Pitch p = curveWith ({ { 0, 0 }, { 10, 100 }, { 20, 0 }, { 30, 0 } });
    smoothSpan (p, 30.0f, 0.0f);
    // Pass one: 50, 25; pass two: 31.25 (rounded away from zero to 31.3), 25.
    expectNodes (p, { { 0, 0 }, { 10, 31.3f }, { 20, 25 }, { 30, 0 } });

    Pitch outside = curveWith ({ { 0, 0 }, { 10, 100 }, { 20, 0 } });
    smoothSpan (outside, 10.0f, 20.0f); // strictly between: node 10 is not smoothed
    expectNodes (outside, { { 0, 0 }, { 10, 100 }, { 20, 0 } });
}

TEST (PitchEditing, AnchorSpanHoldsTheOldCurveOutsideTheStroke)
{
    const Pitch before = curveWith ({ { 0.0f, 50.0f }, { 1000.0f, 50.0f } });
    Pitch p = curveWith ({ { 390.0f, 50.0f }, { 400.0f, 80.0f }, { 600.0f, 80.0f }, { 610.0f, 9.0f }, { 1000.0f, 50.0f } });
    anchorSpan (p, before, 400.0f, 600.0f, 6000.0f);
    expectNodes (p, { { 380, 50 }, { 400, 80 }, { 600, 80 }, { 620, 50 }, { 1000, 50 } });

    // Outside the old curve's nodes the anchors hold 0; at the contour's edges there are none.
    Pitch q;
    anchorSpan (q, curveWith ({ { 500.0f, 30.0f } }), 0.0f, 5999.8f, 6000.0f);
    EXPECT_EQ (q.nodeCount, 0);
    anchorSpan (q, curveWith ({ { 500.0f, 30.0f } }), 200.0f, 700.0f, 6000.0f);
    expectNodes (q, { { 180, 0 }, { 720, 0 } });
}

TEST (PitchShapes, ScoopPaintsItsSpanWithAnchors)
{
    Pitch p;
    p.scoop (1000.0f, -200.0f, 100.0f, 6000.0f);
    expectNodes (p, { { 920, 0 },    { 940, -200 },  { 955, -122.8f }, { 970, -68.6f }, { 985, -33.3f },
                      { 1000, -12.8f }, { 1015, -3.1f }, { 1030, -0.2f }, { 1040, 0 },     { 1060, 0 } });
}

TEST (PitchShapes, ScoopSettlesIntoTheExistingBend)
{
    Pitch p;
    rampSpan (p, 0.0f, 100.0f, 2000.0f, 100.0f, 2000.0f);
    p.scoop (1000.0f, -200.0f, 100.0f, 6000.0f);
    EXPECT_NEAR (p.bendAt (940.0f), -100.0f, 0.01f);
    EXPECT_NEAR (p.bendAt (1040.0f), 100.0f, 0.01f);
    EXPECT_NEAR (p.bendAt (920.0f), 100.0f, 0.01f);
    EXPECT_NEAR (p.bendAt (1060.0f), 100.0f, 0.01f);
}

TEST (PitchShapes, LiftGlidesSmoothlyAndHoldsToTheEnd)
{
    Pitch p;
    p.lift (500.0f, 700.0f, 300.0f, 2000.0f);

    Nodes expected { { 480, 0 },       { 500, 0 },       { 515, 4.8f },    { 530, 18.2f },   { 545, 38.7f },
                     { 560, 64.8f },   { 575, 94.9f },   { 590, 127.6f },  { 605, 161.2f },  { 620, 194.4f },
                     { 635, 225.5f },  { 650, 253.1f },  { 665, 275.7f },  { 680, 291.6f },  { 695, 299.4f } };
    // Held to the span's end at 2000; no anchor after it, since the end is the length.
    for (float t = 710.0f; t <= 2000.0f; t += 15.0f)
        expected.emplace_back (t, 300.0f);
    expectNodes (p, expected);
}

TEST (PitchShapes, FallAcceleratesIntoItsDepth)
{
    Pitch p;
    p.fall (1000.0f, 1060.0f, -400.0f, 1100.0f);
    expectNodes (p, { { 980, 0 },      { 1000, 0 },     { 1015, -25 },    { 1030, -100 },   { 1045, -225 },
                      { 1060, -400 },  { 1075, -400 },  { 1090, -400 },   { 1100, -400 } });
}

TEST (PitchShapes, GlidesStartingBeforeZeroFollowTheRealTime)
{
    // A glide from -100 to 200 ms is drawn only from 0, but at every sample time x it holds the
    // value of p = (x + 100) / 300, so it is a third of the way through at 0 ms and done at 200 ms.
    Pitch lift;
    lift.lift (-100.0f, 200.0f, 300.0f, 1000.0f);
    EXPECT_NEAR (lift.nodes[0].t, 0.0f, 0.01f);
    EXPECT_NEAR (lift.bendAt (0.0f), 77.8f, 0.01f);   // 300 x smooth(1/3) = 77.78
    EXPECT_NEAR (lift.bendAt (45.0f), 142.5f, 0.01f); // 300 x smooth(145/300) = 142.50
    EXPECT_NEAR (lift.bendAt (195.0f), 299.8f, 0.01f);
    EXPECT_NEAR (lift.bendAt (210.0f), 300.0f, 0.01f);

    Pitch fall;
    fall.fall (-100.0f, 200.0f, -300.0f, 1000.0f);
    EXPECT_NEAR (fall.bendAt (0.0f), -33.3f, 0.01f);    // -300 / 9
    EXPECT_NEAR (fall.bendAt (105.0f), -140.1f, 0.01f); // -300 x (205/300)^2 = -140.08
    EXPECT_NEAR (fall.bendAt (210.0f), -300.0f, 0.01f);
}

TEST (PitchShapes, ShapesAreCutAtTheLength)
{
    const auto lastTime = [] (const Pitch& p) { return p.nodes[p.nodeCount - 1].t; };

    Pitch beyond;
    beyond.applyShape (5000.0f, 7000.0f, [] (float) { return 100.0f; }, 6000.0f);
    ASSERT_GT (beyond.nodeCount, 0);
    EXPECT_FLOAT_EQ (lastTime (beyond), 6000.0f);

    // A start off the whole-ms grid puts the last sample within the 0.1 ms slack past the end;
    // it must still land on the end, not a tenth beyond it.
    Pitch offGrid;
    offGrid.applyShape (0.08f, 6000.0f, [] (float u) { return 100.0f * u; }, 6000.0f);
    EXPECT_FLOAT_EQ (lastTime (offGrid), 6000.0f);
    EXPECT_NEAR (offGrid.bendAt (6000.0f), 100.0f, 0.01f);

    Pitch empty;
    empty.applyShape (6000.0f, 7000.0f, [] (float) { return 100.0f; }, 6000.0f);
    empty.applyShape (300.0f, 200.0f, [] (float) { return 100.0f; }, 6000.0f);
    EXPECT_EQ (empty.nodeCount, 0);
}
