/*
 * Drives the lane with simulated mouse and key events and checks what they leave in the contour.
 * Pointer positions become times and cents, which the draw and erase tools turn into bend nodes
 * and the vibrato tool into regions. The lane writes straight into the pitch data of the view it
 * shares with the fixture, so a test can also swap that data in the middle of a drag. In
 * dragState, 0 is idle, 1 draws, 2 erases, 3 creates a region, 4 shapes it, 5 moves it, and 6 and
 * 7 drag its start and end. Two callbacks report changes and selection.
 */
#include "ui/PitchLane.h"

#include "ui/ContourView.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Cantrel::Ui
{
namespace
{
using Test::leftButton;
using Test::MouseDriver;

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// A plain enum, so that its values convert to the int in lane.tool. The numbers must stay in step
// with those the lane uses.
enum Tool { draw = 0, vibrato = 1, erase = 2 };

// The lane at the size the editor gives it: a plot 1180 px wide from x 22, 112 px high from y 8,
// so 1 px is 6000 / 1180 ms and the middle line is at y 64.
class PitchLaneTest : public ::testing::Test
{
protected:
    PitchLaneTest()
    {
        view.lengthMs = 6000.0f;
        lane.setBounds (0, 0, 1224, 128);
        // The counters tell how often each callback ran; the string also keeps their order, "c"
        // for a change and "s" for a selection.
        lane.onChange = [this] { ++changes; calls += "c"; };
        lane.onRegionSelect = [this] { ++selects; calls += "s"; };
    }

    Pitch& pitch() { return view.contour.pitch; }

    // Goes through the lane's own mapping, so the result depends on the current bounds, range and
    // length. Set those first. The geometry test checks the mapping itself against fixed numbers.
    juce::Point<float> at (float timeMs, float cents) const { return { lane.timeToX (timeMs), lane.centsToY (cents) }; }

    // Writes straight into the node array without sorting or a bounds check: the caller gives the
    // nodes in rising time and no more than fit.
    void addNodes (std::initializer_list<BendNode> nodes)
    {
        for (const auto& n : nodes)
            pitch().nodes[pitch().nodeCount++] = n;
    }

    void addRegion (float t0, float t1, float depth = 30.0f, float rate = 5.5f)
    {
        // A failed assertion leaves only this helper. The test is marked as failed but carries on
        // without the region.
        ASSERT_GE (pitch().addRegion ({ t0, t1, depth, rate }), 0);
    }

    // The lane keeps the address of the view and the mouse driver refers to the lane, so these
    // three must stay in this order.
    ContourView view;
    PitchLane lane { &view };
    MouseDriver mouse { lane };
    int changes = 0;
    int selects = 0;
    std::string calls;
};

// Geometry -------------------------------------------------------------------------------------

TEST_F (PitchLaneTest, MapsTimeAndCentsOntoThePlot)
{
    // The margins are 22 px left and right and 8 px above and below: 1224 - 44 = 1180 and 128 - 16
    // = 112.
    EXPECT_EQ (lane.plotArea(), juce::Rectangle<float> (22.0f, 8.0f, 1180.0f, 112.0f));

    // The range fills the 56 px on either side of the middle, so y = 64 - 56 * cents / range. 600
    // of 1200 cents gives 64 - 28 = 36, and so does 100 of 200.
    struct Case { float range, cents, y; };
    const Case cases[] = { { 1200, 0, 64 }, { 1200, 1200, 8 }, { 1200, -1200, 120 }, { 1200, 600, 36 },
                           { 200, 100, 36 }, { 2400, -2400, 120 } };
    for (const auto& c : cases)
    {
        lane.range = c.range;
        EXPECT_FLOAT_EQ (lane.centsToY (c.cents), c.y) << c.range << " / " << c.cents;
        EXPECT_FLOAT_EQ (lane.yToCents (c.y), c.cents) << c.range << " / " << c.cents;
    }

    EXPECT_FLOAT_EQ (lane.timeToX (0.0f), 22.0f);
    // A quarter of the length is a quarter of the width: 22 + 1180 / 4 = 317.
    EXPECT_FLOAT_EQ (lane.timeToX (1500.0f), 317.0f);
    EXPECT_FLOAT_EQ (lane.timeToX (6000.0f), 1202.0f);
    EXPECT_FLOAT_EQ (lane.xToTime (317.0f), 1500.0f);
    EXPECT_FLOAT_EQ (lane.xToTime (1202.0f), 6000.0f);
}

TEST_F (PitchLaneTest, TinyLanesAndOddLengthsMapToFiniteValues)
{
    // The margins alone take more than 30 by 10 px, so the plot shrinks to an empty rectangle
    // instead of a negative one. Both directions of the mapping must then cope with a width and
    // height of zero.
    lane.setBounds (0, 0, 30, 10);
    EXPECT_EQ (lane.plotArea(), juce::Rectangle<float> (22.0f, 8.0f, 0.0f, 0.0f));
    for (const float v : { lane.xToTime (100.0f), lane.yToCents (3.0f), lane.centsToY (500.0f), lane.timeToX (1000.0f) })
        EXPECT_TRUE (std::isfinite (v));

    lane.setBounds (0, 0, 1224, 128);
    lane.range = 0.0f; // never offered by the editor; falls back to the default scale
    EXPECT_FLOAT_EQ (lane.centsToY (1200.0f), 8.0f);

    // Without a usable length, time 0 still lies at the left edge and every x reads as time 0, so
    // no infinite or NaN time can get into the contour.
    for (const float length : { 0.0f, -5.0f, std::nanf ("") })
    {
        view.lengthMs = length;
        EXPECT_FLOAT_EQ (lane.timeToX (0.0f), 22.0f) << length;
        EXPECT_FLOAT_EQ (lane.xToTime (600.0f), 0.0f) << length;
    }
}

TEST_F (PitchLaneTest, FindsRegionsAndTheirEdgesLatestFirst)
{
    addRegion (1000.0f, 2000.0f);
    addRegion (1500.0f, 4000.0f);
    const float start0 = lane.timeToX (1000.0f), end0 = lane.timeToX (2000.0f), end1 = lane.timeToX (4000.0f);

    // The region is -1 where there is none. The part is 0 for the body, 1 for the start edge and 2
    // for the end edge.
    struct Case { float x; int region, part; };
    // An edge is caught less than 6 px away on either side: 5.9 px hits, 6.0 px misses. A later
    // region is tried whole, body and edges, before an earlier one.
    const Case cases[] = {
        { start0 + 5.9f, 0, 1 }, { start0 - 5.9f, 0, 1 }, { lane.timeToX (1200.0f), 0, 0 },
        { lane.timeToX (1700.0f), 1, 0 },  // inside both: the later one
        { end0, 1, 0 },                    // the end edge of 0 lies inside 1, which wins
        { end1 + 5.9f, 1, 2 }, { end1 + 6.0f, -1, 0 }, { lane.timeToX (5000.0f), -1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lane.regionAt (c.x), std::make_pair (c.region, c.part)) << "x " << c.x;
}

// Pointer reading ------------------------------------------------------------------------------

TEST_F (PitchLaneTest, ReadsThePointerThroughTheStayAndSemitoneRules)
{
    // Up to and including the stay threshold, a drawn pitch reads as 0. Just above it the reading
    // lags behind the pointer, 40 giving 30, and by 60 it has caught up. The erase tool ignores
    // the threshold. With ctrl the reading snaps to the nearest semitone in both tools, so 1260
    // gives 1300 and -149 gives -100.
    struct Case { int tool; float stay, range, pointed; int mods; float read; };
    const Case cases[] = {
        { draw, 25, 1200, 20, 0, 0 },       { draw, 25, 1200, 40, 0, 30 },     { draw, 25, 1200, 60, 0, 60 },
        { draw, 25, 1200, -40, 0, -30 },    { draw, 25, 1200, 25, 0, 0 },      { erase, 25, 1200, 20, 0, 20 },
        { draw, 0, 2400, 1260, ctrl, 1300 }, { draw, 0, 2400, 1240, ctrl, 1200 }, { erase, 0, 1200, -149, ctrl, -100 },
        { draw, 0, 1200, 1000, 0, 1000 },
    };
    for (const auto& c : cases)
    {
        lane.tool = c.tool;
        lane.stayThreshold = c.stay;
        // The range has to be set before centsToY is called below, since the pointer's height
        // depends on it.
        lane.range = c.range;
        mouse.move ({ 500.0f, lane.centsToY (c.pointed) }, juce::ModifierKeys (c.mods));
        // The pixel mapping round trip is exact to far better than a hundredth of a cent.
        EXPECT_NEAR (lane.hoverCents, c.read, 0.01f) << "tool " << c.tool << " pointed " << c.pointed;
        EXPECT_TRUE (lane.hover);

        if (c.tool != draw)
            continue;
        // Starts from an empty curve, so the bend read back comes from this click and not from an
        // earlier case.
        pitch() = {};
        mouse.click ({ 500.0f, lane.centsToY (c.pointed) }, leftButton (c.mods));
        // Nodes hold tenths of a cent.
        EXPECT_NEAR (pitch().bendAt (lane.xToTime (500.0f)), c.read, 0.05f) << "painted " << c.pointed;
    }
}

TEST_F (PitchLaneTest, ClampsAPointerOutsideThePlotToTheLane)
{
    // Both ends of the drag lie outside the plot on both axes. Time is held to 0..6000 ms and
    // pitch to the range of ±1200 cents, so the first and last node sit exactly in opposite
    // corners.
    mouse.down ({ -40.0f, -30.0f });
    mouse.drag ({ 1300.0f, 200.0f });
    mouse.up ({ 1300.0f, 200.0f });
    ASSERT_GE (pitch().nodeCount, 2);
    EXPECT_EQ (pitch().nodes[0].t, 0.0f);
    EXPECT_EQ (pitch().nodes[0].v, 1200.0f);
    EXPECT_EQ (pitch().nodes[pitch().nodeCount - 1].t, 6000.0f);
    EXPECT_EQ (pitch().nodes[pitch().nodeCount - 1].v, -1200.0f);
}

TEST_F (PitchLaneTest, ShowsTheReadoutOnlyOutsideTheVibratoTool)
{
    mouse.move (at (1500, 300));
    EXPECT_TRUE (lane.hover);
    EXPECT_EQ (lane.hoverPos, at (1500, 300));

    mouse.exit (at (1500, 300));
    EXPECT_FALSE (lane.hover);

    lane.tool = vibrato;
    mouse.move (at (1500, 300));
    EXPECT_FALSE (lane.hover);
}

TEST_F (PitchLaneTest, KeepsTheReadoutWhileTheDragLeavesTheLane)
{
    mouse.down (at (1500, 300));
    // With the button held, leaving the lane doesn't end the gesture, so the readout stays. Only
    // the exit after the release hides it.
    mouse.exit ({ 1300.0f, 64.0f });
    EXPECT_TRUE (lane.hover);
    mouse.up ({ 1300.0f, 64.0f });
    mouse.exit ({ 1300.0f, 64.0f });
    EXPECT_FALSE (lane.hover);
}

TEST_F (PitchLaneTest, ShowsWhatAVibratoDragWouldDoInTheCursor)
{
    addRegion (1000.0f, 3000.0f);
    using C = juce::MouseCursor;
    struct Case { int tool; float x; int mods; C::StandardCursorType cursor; };
    // Three px from an edge is within its reach, so resizing wins over the body. Inside the body a
    // plain drag shapes the region and shift or ctrl moves it. The draw tool takes no notice of
    // regions.
    const Case cases[] = {
        { vibrato, lane.timeToX (1000) + 3, 0, C::LeftRightResizeCursor },
        { vibrato, lane.timeToX (3000) - 3, 0, C::LeftRightResizeCursor },
        { vibrato, lane.timeToX (2000), 0, C::UpDownLeftRightResizeCursor },
        { vibrato, lane.timeToX (2000), shift, C::DraggingHandCursor },
        { vibrato, lane.timeToX (2000), ctrl, C::DraggingHandCursor },
        { vibrato, lane.timeToX (4000), 0, C::CrosshairCursor },
        { draw, lane.timeToX (2000), 0, C::CrosshairCursor },
    };
    for (const auto& c : cases)
    {
        lane.tool = c.tool;
        mouse.move ({ c.x, 64.0f }, juce::ModifierKeys (c.mods));
        EXPECT_TRUE (lane.getMouseCursor() == c.cursor) << "tool " << c.tool << " x " << c.x << " mods " << c.mods;
    }
}

// Draw and Erase -------------------------------------------------------------------------------

TEST_F (PitchLaneTest, PaintsAStrokeThatReturnsToTheOldCurveOutside)
{
    addNodes ({ { 0, 200 }, { 2000, -500 }, { 2500, -500 }, { 6000, 200 } });
    // A copy, because the stroke changes the lane's curve in place and the old values are needed
    // for comparison afterwards.
    const Pitch old = pitch();

    mouse.down (at (1500, 600));
    EXPECT_EQ (lane.dragState, 1);
    // Eight steps of 187.5 ms cover the 1500 ms from 1500 to 3000.
    for (int step = 1; step <= 8; ++step)
        mouse.drag (at (1500.0f + 187.5f * (float) step, 600));
    EXPECT_EQ (lane.dragState, 1);
    mouse.up (at (3000, 600));

    EXPECT_EQ (lane.dragState, 0);
    EXPECT_EQ (changes, 10); // down, eight steps, the finished stroke
    EXPECT_EQ (selects, 1);

    for (const float t : { 1500.0f, 2000.0f, 2250.0f, 2500.0f, 3000.0f })
        EXPECT_FLOAT_EQ (pitch().bendAt (t), 600.0f) << t;
    // The stroke's anchors, 20 ms outside it, hold what the curve had there.
    EXPECT_NEAR (pitch().bendAt (1480.0f), old.bendAt (1480.0f), 0.05f);
    // Without these anchors the curve would slope from the end of the stroke all the way to the
    // next old node, bending parts that were never painted.
    EXPECT_NEAR (pitch().bendAt (3020.0f), old.bendAt (3020.0f), 0.05f);
    EXPECT_FLOAT_EQ (pitch().bendAt (0.0f), 200.0f);
    EXPECT_FLOAT_EQ (pitch().bendAt (6000.0f), 200.0f);
    // The old nodes at 2000 and 2500 lie under the stroke. If one survived, the curve would dip to
    // -500 in the middle of the painted line.
    for (int i = 0; i < pitch().nodeCount; ++i)
        EXPECT_NE (pitch().nodes[i].v, -500.0f) << "a crossed node stayed at " << pitch().nodes[i].t;
}

TEST_F (PitchLaneTest, SmoothsTheInsideOfAStroke)
{
    mouse.down (at (1500, 300));
    // Odd steps go to -300 and even ones to 300, so the eighth and last step ends the stroke at
    // 300, the same pitch it began with.
    for (int step = 1; step <= 8; ++step)
        mouse.drag (at (1500.0f + 187.5f * (float) step, step % 2 == 0 ? 300.0f : -300.0f));
    mouse.up (at (3000, 300));

    float innerPeak = 0.0f;
    for (int i = 0; i < pitch().nodeCount; ++i)
        if (pitch().nodes[i].t > 1500.0f && pitch().nodes[i].t < 3000.0f)
            innerPeak = std::max (innerPeak, std::abs (pitch().nodes[i].v));
    // Guards the next check: with no nodes inside the stroke the peak would stay 0 and pass as
    // smoothed.
    EXPECT_GT (innerPeak, 0.0f);
    EXPECT_LT (innerPeak, 200.0f); // the zig-zag of ±300 is averaged down
    EXPECT_FLOAT_EQ (pitch().bendAt (1500.0f), 300.0f); // the stroke's ends are kept
    EXPECT_FLOAT_EQ (pitch().bendAt (3000.0f), 300.0f);
}

TEST_F (PitchLaneTest, AClickMakesAShortBlipNotABentLane)
{
    struct Case { float t; float firstNode, lastNode; };
    // The blip is anchored 20 ms to either side of the click, at 2980 and 3020 for 3000. At the
    // ends of the lane the outer anchor has no room, so the first or last node is the click
    // itself.
    const Case cases[] = { { 3000, 2980, 3020 }, { 0, 0, 20 }, { 6000, 5980, 6000 } };
    for (const auto& c : cases)
    {
        pitch() = {};
        changes = 0;
        mouse.click (at (c.t, 600));

        // One change on the press and one for the finished stroke on release.
        EXPECT_EQ (changes, 2);
        EXPECT_FLOAT_EQ (pitch().bendAt (c.t), 600.0f) << c.t;
        ASSERT_GE (pitch().nodeCount, 2) << c.t;
        EXPECT_FLOAT_EQ (pitch().nodes[0].t, c.firstNode) << c.t;
        EXPECT_FLOAT_EQ (pitch().nodes[pitch().nodeCount - 1].t, c.lastNode) << c.t;
        const float farAway = c.t == 3000 ? 0.0f : 3000.0f;
        EXPECT_FLOAT_EQ (pitch().bendAt (farAway), 0.0f) << c.t;
    }
}

TEST_F (PitchLaneTest, AClickOnABendReturnsToIt)
{
    addNodes ({ { 0, 200 }, { 6000, 200 } });
    mouse.click (at (3000, -300));
    EXPECT_FLOAT_EQ (pitch().bendAt (3000.0f), -300.0f);
    // 30 ms away is just beyond the 20 ms anchors, so the old bend of 200 must already be back,
    // not 0.
    EXPECT_FLOAT_EQ (pitch().bendAt (2970.0f), 200.0f);
    EXPECT_FLOAT_EQ (pitch().bendAt (3030.0f), 200.0f);
}

TEST_F (PitchLaneTest, ErasesTheSweptRangeWithTheEraseToolOrAlt)
{
    struct Case { int tool; int mods; };
    for (const auto& c : { Case { erase, 0 }, Case { draw, alt } })
    {
        pitch() = {};
        addNodes ({ { 0, 200 }, { 6000, 200 } });
        lane.tool = c.tool;
        changes = 0;

        // Alt turns the draw tool into an eraser, which shows in dragState 2 instead of 1. The
        // modifier goes with each event of the gesture.
        mouse.down (at (4000, 0), leftButton (c.mods));
        EXPECT_EQ (lane.dragState, 2);
        EXPECT_EQ (changes, 1);
        mouse.drag (at (3000, 0), leftButton (c.mods));
        mouse.drag (at (2000, 0), leftButton (c.mods)); // back past the start: the swept range counts
        mouse.up (at (2000, 0), leftButton (c.mods));

        // The press and the two drags report a change. Unlike a painted stroke, an erased one
        // reports nothing more on release.
        EXPECT_EQ (changes, 3) << c.tool;
        for (const float t : { 2000.0f, 3000.0f, 4000.0f })
            EXPECT_NEAR (pitch().bendAt (t), 0.0f, 0.05f) << "tool " << c.tool << " at " << t;
        EXPECT_FLOAT_EQ (pitch().bendAt (0.0f), 200.0f);
        EXPECT_FLOAT_EQ (pitch().bendAt (6000.0f), 200.0f);
    }
}

TEST_F (PitchLaneTest, ErasingTheLastBendEmptiesTheCurve)
{
    // Erasing takes out the node at 400. What remains, 0 and 0.04, is less than the tenth of a
    // cent that nodes hold, so it counts as flat and the curve is emptied instead of keeping a row
    // of zeros.
    addNodes ({ { 1000, 0.0f }, { 3000, 400 }, { 5000, 0.04f } });
    lane.tool = erase;
    mouse.dragPath ({ at (2000, 0), at (4000, 0) });
    EXPECT_EQ (pitch().nodeCount, 0);
}

TEST_F (PitchLaneTest, PaintingAndErasingAFullLaneStayWithinTheNodeBlock)
{
    // Fills the block to its last slot, with nodes 2.9 ms apart. A stroke that needs nodes of its
    // own then has to make room within the fixed array, and must still take effect.
    for (int i = 0; i < Pitch::maxNodes; ++i)
        pitch().nodes[i] = { 2.9f * (float) i, 100.0f };
    pitch().nodeCount = Pitch::maxNodes;

    mouse.click (at (3000, 600));
    EXPECT_LE (pitch().nodeCount, Pitch::maxNodes);
    EXPECT_FLOAT_EQ (pitch().bendAt (3000.0f), 600.0f);

    mouse.dragPath ({ at (1000, -600), at (2000, -600) });
    EXPECT_LE (pitch().nodeCount, Pitch::maxNodes);
    EXPECT_FLOAT_EQ (pitch().bendAt (1500.0f), -600.0f);

    lane.tool = erase;
    mouse.dragPath ({ at (4000, 0), at (4500, 0) });
    EXPECT_LE (pitch().nodeCount, Pitch::maxNodes);
    EXPECT_NEAR (pitch().bendAt (4250.0f), 0.0f, 0.05f);
}

// Vibrato regions ------------------------------------------------------------------------------

class PitchLaneVibratoTest : public PitchLaneTest
{
protected:
    PitchLaneVibratoTest() { lane.tool = vibrato; }

    // Reads the slot without looking at regionCount, so check the count first.
    const VibRegion& region (int index) { return pitch().regions[index]; }
};

TEST_F (PitchLaneVibratoTest, AClickAddsARegionOfAShareOfTheLength)
{
    struct Case { float length, t, end; };
    // A click makes a region of 15 % of the length: 900 ms of 6000 and 3000 of 20000. For a length
    // of 2000 the share would be just 300, yet the region gets 600. The end is cut at the lane's
    // end, so a click at 6000 leaves a region of no length.
    const Case cases[] = { { 6000, 1500, 2400 }, { 6000, 5700, 6000 }, { 20000, 1000, 4000 }, { 2000, 1000, 1600 },
                           { 6000, 6000, 6000 } };
    for (const auto& c : cases)
    {
        pitch() = {};
        view.lengthMs = c.length;
        calls.clear();
        mouse.click (at (c.t, 0));

        ASSERT_EQ (pitch().regionCount, 1) << c.t;
        EXPECT_NEAR (region (0).t0, c.t, 0.01f);
        EXPECT_NEAR (region (0).t1, c.end, 0.01f) << "length " << c.length << " at " << c.t;
        EXPECT_EQ (region (0).depth, 30.0f);
        EXPECT_EQ (region (0).rate, 5.5f);
        EXPECT_EQ (lane.selectedRegion, 0);
        EXPECT_EQ (calls, "scs"); // selected, extended, selection refreshed
    }
}

TEST_F (PitchLaneVibratoTest, DraggingOutARegionSetsItsDepthFromTheMiddle)
{
    struct Case { float fromT, toT, y, depth; };
    // Depth is the distance from the middle line as a share of the 56 px half height, times 150
    // cents, rounded to whole cents and held to 5..150.
    const Case cases[] = {
        { 1500, 3000, 36, 75 },   // 28 px above the middle: half of half the plot
        { 3000, 1500, 92, 75 },   // leftwards and below: the same region
        { 1500, 3000, 64, 5 },    // on the middle: the shallowest
        { 1500, 3000, -100, 150 }, // far outside: the deepest
        { 1500, 3000, 63.2f, 5 },
        { 1500, 3000, 56, 21 },   // 150 * 8 / 56 = 21.4
    };
    for (const auto& c : cases)
    {
        pitch() = {};
        mouse.down (at (c.fromT, 0));
        EXPECT_EQ (lane.dragState, 3);
        mouse.drag ({ lane.timeToX (c.toT), c.y });
        mouse.up ({ lane.timeToX (c.toT), c.y });

        ASSERT_EQ (pitch().regionCount, 1);
        EXPECT_EQ (region (0).t0, 1500.0f);
        // The end is set 1 ms past the later of the two times, whichever way the drag went, so
        // 3000 becomes 3001.
        EXPECT_EQ (region (0).t1, 3001.0f);
        EXPECT_EQ (region (0).depth, c.depth) << "y " << c.y;
    }
}

TEST_F (PitchLaneVibratoTest, ASeventeenthRegionIsNotMadeAndTheClickDeselects)
{
    // Every slot is taken, each region covering the first 50 ms of its own 100 ms. The press at
    // 4000 below is meant to land on free space.
    for (int r = 0; r < Pitch::maxRegions; ++r)
        addRegion (100.0f * (float) r, 100.0f * (float) r + 50.0f);
    lane.selectedRegion = 3;
    const Pitch full = pitch();

    mouse.down (at (4000, 0));
    // Since no drag begins, the moves that follow must not touch any region. The selection
    // callback runs once, for the deselection, and no change is reported.
    EXPECT_EQ (lane.dragState, 0);
    EXPECT_EQ (lane.selectedRegion, -1);
    mouse.drag (at (5000, 600));
    mouse.up (at (5000, 600));

    EXPECT_TRUE (pitch() == full);
    EXPECT_EQ (calls, "s");
}

TEST_F (PitchLaneVibratoTest, ShapesDepthUpDownAndRateSideways)
{
    // Depth gains 150 cents over the full plot height of 112 px: 28 px up gives 30 + 37.5 = 67.5,
    // rounded to 68. Rate doubles every 160 px to the right, is rounded to tenths and held to
    // 2..9: 80 px gives 5.5 * 1.414 = 7.78, so 7.8.
    struct Case { float dx, dy, depth, rate; };
    const Case cases[] = {
        { 0, -28, 68, 5.5f },     // up a quarter of the plot: +37.5 cents, rounded half away
        { 0, 28, 0, 5.5f },       // down: shallower, never below 0
        { 0, -300, 150, 5.5f },
        { 160, 0, 30, 9 },        // doubled to 11, capped at 9
        { -160, 0, 30, 2.8f },    // halved to 2.75
        { -480, 0, 30, 2 },
        { 80, 0, 30, 7.8f },      // times the square root of 2
    };
    for (const auto& c : cases)
    {
        pitch() = {};
        addRegion (1000.0f, 4000.0f);
        calls.clear();
        // The middle of the region, well clear of both edges, so the press picks the body.
        const juce::Point<float> start { lane.timeToX (2500.0f), 64.0f };

        mouse.down (start);
        EXPECT_EQ (lane.dragState, 4);
        mouse.drag (start + juce::Point<float> (c.dx, c.dy));
        mouse.up (start + juce::Point<float> (c.dx, c.dy));

        EXPECT_EQ (region (0).depth, c.depth) << c.dx << ", " << c.dy;
        EXPECT_FLOAT_EQ (region (0).rate, c.rate) << c.dx << ", " << c.dy;
        EXPECT_EQ (region (0).t0, 1000.0f);
        EXPECT_EQ (region (0).t1, 4000.0f);
        EXPECT_EQ (calls, "sscs"); // picked, each step refreshes the rows, then the change, then the end
    }
}

TEST_F (PitchLaneVibratoTest, MovesARegionWithShiftOrCtrlInsideTheLane)
{
    // Both ends shift by the distance dragged, so the region keeps its length even where it is
    // stopped. Dragging from 1500 to 6000 would give 5500..6500; it is pushed back to 5000..6000,
    // not cut short.
    struct Case { float t0, t1; int mods; float downT, toT, newT0, newT1; };
    const Case cases[] = {
        { 1000, 2000, shift, 1500, 3000, 2500, 3500 },
        { 1000, 2000, ctrl, 1500, 3000, 2500, 3500 },
        { 1000, 2000, shift, 1500, 6000, 5000, 6000 }, // stops at the length
        { 1000, 2000, shift, 1500, 0, 0, 1000 },       // stops at 0
        { 5000, 7000, shift, 5500, 5500, 4000, 6000 }, // the length shrank below its end: moved back in
        { 500, 7000, shift, 1500, 3000, 0, 6500 },     // longer than the lane: its start stays at 0
        { 500, 7000, shift, 1500, 0, 0, 6500 },
    };
    for (const auto& c : cases)
    {
        pitch() = {};
        addRegion (c.t0, c.t1);

        mouse.down ({ lane.timeToX (c.downT), 64.0f }, leftButton (c.mods));
        EXPECT_EQ (lane.dragState, 5);
        // The pointer also moves up here, which would deepen the region in a shaping drag. A move
        // ignores the height, so the depth stays at 30.
        mouse.drag ({ lane.timeToX (c.toT), 30.0f }, leftButton (c.mods));
        mouse.up ({ lane.timeToX (c.toT), 30.0f }, leftButton (c.mods));

        EXPECT_EQ (region (0).t0, c.newT0) << c.t0 << ".." << c.t1 << " to " << c.toT;
        EXPECT_EQ (region (0).t1, c.newT1) << c.t0 << ".." << c.t1 << " to " << c.toT;
        EXPECT_EQ (region (0).depth, 30.0f);
    }
}

TEST_F (PitchLaneVibratoTest, DragsAnEdgeNoCloserThanFiftyMsToTheOther)
{
    // The moving edge gives way, not the other one: the start dragged to 2990 stops at 2950, and
    // the end dragged to 1010 stops at 1050.
    struct Case { float grabT, toT, t0, t1; };
    const Case cases[] = {
        { 1000, 500, 500, 3000 }, { 1000, 2990, 2950, 3000 }, { 1000, 0, 0, 3000 },
        { 3000, 5000, 1000, 5000 }, { 3000, 1010, 1000, 1050 }, { 3000, 6000, 1000, 6000 },
    };
    for (const auto& c : cases)
    {
        pitch() = {};
        addRegion (1000.0f, 3000.0f);
        // The press is 2 px, about 10 ms, to the right of the edge. That offset isn't carried
        // along: the edge goes to the time under the pointer.
        mouse.down ({ lane.timeToX (c.grabT) + 2.0f, 64.0f });
        EXPECT_EQ (lane.dragState, c.grabT == 1000 ? 6 : 7);
        mouse.drag ({ lane.timeToX (c.toT), 64.0f });
        mouse.up ({ lane.timeToX (c.toT), 64.0f });

        EXPECT_EQ (region (0).t0, c.t0) << c.grabT << " to " << c.toT;
        EXPECT_EQ (region (0).t1, c.t1) << c.grabT << " to " << c.toT;
    }
}

TEST_F (PitchLaneVibratoTest, DeleteOrBackspaceRemovesTheSelectedRegion)
{
    struct Case { juce::KeyPress key; int selected; bool used; int regionsLeft; };
    // Only the plain keys count. With a modifier, or with nothing selected, the key is reported as
    // unused, which in JUCE lets another component handle it.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::deleteKey), 0, true, 1 },
        { juce::KeyPress (juce::KeyPress::backspaceKey), 1, true, 1 },
        { juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys (shift), 0), 0, false, 2 },
        { juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys (ctrl), 0), 0, false, 2 },
        { juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys (alt), 0), 0, false, 2 },
        { juce::KeyPress (juce::KeyPress::deleteKey), -1, false, 2 },
        { juce::KeyPress (juce::KeyPress::deleteKey), 5, true, 2 }, // a stale index: cleared, nothing removed
        { juce::KeyPress ('x'), 0, false, 2 },
    };
    for (const auto& c : cases)
    {
        pitch() = {};
        // The two depths differ so that the regions can be told apart after one is removed.
        addRegion (1000.0f, 2000.0f, 40.0f);
        addRegion (3000.0f, 4000.0f, 50.0f);
        lane.selectedRegion = c.selected;
        calls.clear();

        EXPECT_EQ (lane.keyPressed (c.key), c.used) << c.key.getTextDescription();
        EXPECT_EQ (pitch().regionCount, c.regionsLeft) << c.key.getTextDescription();
        EXPECT_EQ (lane.selectedRegion, c.used ? -1 : c.selected);
        // A key that was used reports a change and then the selection, even for the stale index,
        // where no region was removed.
        EXPECT_EQ (calls, c.used ? "cs" : "");
    }
    // Removing region 0 moved the later one down.
    pitch() = {};
    addRegion (1000.0f, 2000.0f, 40.0f);
    addRegion (3000.0f, 4000.0f, 50.0f);
    lane.selectedRegion = 0;
    lane.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (region (0).depth, 50.0f);
}

// A drag under way when the region goes: the editor may adopt a new contour or the key may remove
// it. The drag must not write into a region that is not the one it grabbed.
TEST_F (PitchLaneVibratoTest, ADragNeverWritesARegionThatWentAway)
{
    // The three ways differ in what a check would notice. With fewer regions the grabbed index is
    // out of range; with another region in its place the index is still valid but the content
    // isn't the one grabbed; with the key the lane itself clears the selection during the drag.
    enum class Change { fewerRegions, otherRegionInItsPlace, keyRemovedIt };
    struct Case { const char* name; int grabMods; float grabT; Change change; };
    // 3500 is in the body of region 1, 3000 is its start edge, and 5500 is free space where the
    // press creates region 2.
    const Case cases[] = {
        { "moving, fewer regions", shift, 3500, Change::fewerRegions },
        { "shaping, another region", 0, 3500, Change::otherRegionInItsPlace },
        { "start edge, key", 0, 3000, Change::keyRemovedIt },
        { "creating, fewer regions", 0, 5500, Change::fewerRegions },
    };
    for (const auto& c : cases)
    {
        pitch() = {};
        addRegion (1000.0f, 2000.0f);
        addRegion (3000.0f, 4000.0f);

        mouse.down ({ lane.timeToX (c.grabT) + (c.grabT == 3000 ? 2.0f : 0.0f), 64.0f }, leftButton (c.grabMods));
        ASSERT_GE (lane.selectedRegion, 1) << c.name;
        // One step before the change makes sure the drag is really under way and has written to
        // its region.
        mouse.drag ({ lane.timeToX (c.grabT) + 20.0f, 50.0f }, leftButton (c.grabMods));
        EXPECT_NE (lane.dragState, 0) << c.name;

        Pitch replaced;
        replaced.addRegion ({ 200.0f, 900.0f, 60.0f, 4.0f });
        if (c.change == Change::otherRegionInItsPlace)
            replaced.addRegion ({ 4500.0f, 5200.0f, 80.0f, 7.0f });
        if (c.change == Change::keyRemovedIt)
            lane.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
        else
            pitch() = replaced;
        // Taken after the change, as the state that the rest of the drag has to leave alone.
        const Pitch afterChange = pitch();
        calls.clear();

        // The first step after the change finds the region gone, ends the drag and drops the
        // selection. The second step and the release must then do nothing, which is why exactly
        // one "s" is expected.
        mouse.drag ({ lane.timeToX (c.grabT) + 200.0f, 20.0f }, leftButton (c.grabMods));
        mouse.drag ({ lane.timeToX (c.grabT) + 250.0f, 10.0f }, leftButton (c.grabMods));
        mouse.up ({ lane.timeToX (c.grabT) + 250.0f, 10.0f }, leftButton (c.grabMods));

        EXPECT_TRUE (pitch() == afterChange) << c.name;
        // A write through the old index could land in a slot past regionCount, so the unused slots
        // are compared one by one as well.
        for (int slot = pitch().regionCount; slot < Pitch::maxRegions; ++slot)
            EXPECT_TRUE (pitch().regions[slot] == afterChange.regions[slot]) << c.name << ": unused slot " << slot;
        EXPECT_EQ (lane.dragState, 0) << c.name;
        EXPECT_EQ (lane.selectedRegion, -1) << c.name;
        EXPECT_EQ (calls, "s") << c.name; // the selection is gone; nothing changed
    }
}

TEST_F (PitchLaneTest, AStrokeGoesOnOnAContourReplacedDuringIt)
{
    mouse.down (at (1500, 600));
    mouse.drag (at (2000, 600));
    EXPECT_EQ (lane.dragState, 1);

    // The new contour has a region but no nodes. The bend at 2500 can therefore only come from the
    // part of the stroke made after the swap. A stroke isn't tied to a region, so unlike a vibrato
    // drag it carries on.
    Pitch replaced;
    replaced.addRegion ({ 200.0f, 900.0f, 60.0f, 4.0f });
    pitch() = replaced;

    mouse.drag (at (2500, 600));
    mouse.up (at (2500, 600));

    EXPECT_EQ (pitch().regionCount, 1);
    EXPECT_TRUE (pitch().regions[0] == replaced.regions[0]);
    EXPECT_FLOAT_EQ (pitch().bendAt (2500.0f), 600.0f);
    EXPECT_FLOAT_EQ (pitch().bendAt (4000.0f), 0.0f);
}

TEST_F (PitchLaneTest, ATinyLaneIgnoresGestures)
{
    // The margins leave a plot of zero size, where no position stands for a time or pitch. The
    // press must therefore not begin a drag with any of the tools.
    lane.setBounds (0, 0, 30, 10);
    for (const int tool : { draw, vibrato, erase })
    {
        lane.tool = tool;
        mouse.dragPath ({ { 5.0f, 2.0f }, { 25.0f, 9.0f } });
        EXPECT_EQ (pitch().nodeCount, 0) << tool;
        EXPECT_EQ (pitch().regionCount, 0) << tool;
        EXPECT_EQ (lane.dragState, 0);
    }
    // Not reset between the tools, so this covers all three gestures.
    EXPECT_EQ (changes, 0);
}

} // namespace
} // namespace Cantrel::Ui
