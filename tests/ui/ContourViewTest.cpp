// The contour view's geometry, gestures, keys and palette drops, each edit checked against what the
// processor was handed.

#include "ui/ContourView.h"

#include "model/PhoneticTables.h"
#include "plugin/CantrelProcessor.h"
#include "support/UiTestSupport.h"
#include "support/TestContours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace Cantrel::Ui
{
namespace
{
using Test::contourOf;
using Test::MouseDriver;
using Test::rightButton;

// With the plot margins checked below, the time axis is 1186 px for 6000 ms, so 1 px is about 5
// ms. The level axis is 258 px high, so a level step of 0.1 is 25.8 px. Pixel distances in the
// cases depend on these numbers.
constexpr int viewWidth = 1230, viewHeight = 328; // as the editor places it

// Written as a number while its neighbours are looked up by name, so the cases that add or drop Ah
// also pin its place in the sound table. Reordering the table breaks them.
const int ah = 6;
const int ee = soundIndexFromName ("ee");
const int mm = soundIndexFromName ("mm");
const int oo = soundIndexFromName ("oo");
// These are sound indices, as `hoverSound` holds them. A point's `rest` field uses its own
// numbering: 1 for rest-breath and 3 for rest-click.
const int restBreath = soundIndexFromName ("rest-breath");
const int restClick = soundIndexFromName ("rest-click");

// `rest` and `tight` keep the model's defaults. `lean` has to follow the sound, because whole
// contours are compared and the view sets it the same way when a point gets a vowel.
Point sung (float t, int snd, float lvl)
{
    Point p;
    p.t = t;
    p.snd = snd;
    p.lean = leanVowel (snd);
    p.lvl = lvl;
    return p;
}

// The sound and lean stay at the model's defaults, which matters when a test looks for the sung
// point before a rest.
Point rest (float t, int kind, float lvl = 0.8f)
{
    Point p;
    p.t = t;
    p.rest = kind;
    p.lvl = lvl;
    // The same tightness the view gives a point that becomes a rest: 0.7 up to kind 2, 0.9 above,
    // so a kind 1 gets 0.7 and a kind 3 gets 0.9.
    p.tight = kind <= 2 ? 0.7f : 0.9f;
    return p;
}

/** 0 ms Ah 0.8, 1000 ms Ee 0.5, 2000 ms Oo 0.6. */
Contour threePoints() { return contourOf ({ sung (0, ah, 0.8f), sung (1000, ee, 0.5f), sung (2000, oo, 0.6f) }); }

// Fills every slot, one point each 100 ms from 0. With 32 points the last lies at 3100 ms, so a
// double click or drop at 5000 ms lands on empty space and can be refused for lack of room alone.
Contour fullContour()
{
    Contour c = contourOf ({});
    // Starts from no points whatever `contourOf` returns for an empty list, so the loop below
    // fills exactly `maxPoints` slots.
    c.count = 0;
    for (int i = 0; i < Contour::maxPoints; ++i)
        c.insertPoint (sung ((float) i * 100.0f, ah, 0.8f));
    return c;
}

/** The point a new point becomes when the view adds it: the model's default with these fields. */
Point added (float t, int snd, float lvl, int restKind = -1)
{
    Point p;
    p.t = t;
    p.snd = snd;
    p.lvl = lvl;
    // A rest keeps the default lean even though it carries a vowel in `snd`; a sung point leans by
    // its own vowel. This differs from dropping a rest on an existing point, which leaves that
    // point's lean as it was.
    p.lean = restKind < 0 ? leanVowel (snd) : p.lean;
    p.rest = restKind;
    p.tight = restKind < 0 ? 0.0f : (restKind <= 2 ? 0.7f : 0.9f);
    return p;
}

/** A view at the editor's size wired as the editor wires it: every change goes to a processor.
    `events` logs the callbacks in order: C for onChange, S for onSelect. */
struct Rig
{
    // The callbacks capture `this`, so a rig has to stay where it was built. They are set in the
    // body, after all members exist.
    Rig()
    {
        view.setBounds (0, 0, viewWidth, viewHeight);
        view.onChange = [this] {
            // Logged before the hand-over, so the order of letters is the order in which the view
            // fired its callbacks.
            events += 'C';
            processor->setContour (view.contour);
        };
        view.onSelect = [this] { events += 'S'; };
    }

    // Writes the view's field directly, which fires no callback, so `events` is still empty when
    // the gesture starts. Giving the processor the same contour lets the comparison at the end
    // hold for gestures that change nothing. A test that alters the view's contour after this must
    // hand it over again, unless its gesture ends in an onChange.
    void start (const Contour& c)
    {
        view.contour = c;
        processor->setContour (c);
    }

    // Uses the view's own mapping, which the geometry tests check against fixed pixels. Nothing is
    // clamped, so a time of -500 ms gives a position about 77 px left of the view, useful for
    // dragging past an edge.
    juce::Point<float> at (float t, float level) const { return { view.timeToX (t), view.levelToY (level) }; }
    /** On a loop marker's flag, above the plot. */
    juce::Point<float> marker (float t) const { return { view.timeToX (t), 20.0f }; }

    // The order of the members matters: the processor is built first and destroyed last, so it
    // outlives the view whose callback uses it, and `mouse` needs a view that already exists.
    std::unique_ptr<CantrelProcessor> processor = std::make_unique<CantrelProcessor>();
    ContourView view;
    MouseDriver mouse { view };
    std::string events;
};

juce::DragAndDropTarget::SourceDetails dragOf (const juce::var& description, juce::Point<float> at, juce::Component* source)
{
    return { description, source, at.roundToInt() };
}

// The prefix marks a drag as the program's own and the key after it names the sound. The key is
// not checked here, so tests can also build payloads for sounds that don't exist.
juce::var payload (const char* key) { return juce::String ("cantrel-sound:") + key; }

/** Holds the framework's current modifier keys for a drop and puts them back afterwards. */
struct ScopedModifiers
{
    // The modifiers are static state shared by the whole process. The old value is saved before
    // the body replaces it, and without the restore a Shift set for one drop would leak into later
    // tests.
    explicit ScopedModifiers (int flags) : saved (juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags);
    }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = saved; }
    juce::ModifierKeys saved;
};

// ---- geometry ----

TEST (ContourViewGeometry, MapsTimeAndLevelIntoThePlotWithItsMargins)
{
    ContourView view;
    view.setBounds (0, 0, viewWidth, viewHeight);
    // The margins are 22 px left and right, 44 px on top and 26 px below: 1230 - 44 = 1186 and 328
    // - 70 = 258.
    EXPECT_EQ (view.plotArea(), juce::Rectangle<float> (22, 44, 1186, 258));
    EXPECT_FLOAT_EQ (view.timeToX (0), 22);
    EXPECT_FLOAT_EQ (view.timeToX (6000), 1208);
    EXPECT_FLOAT_EQ (view.timeToX (3000), 615);
    // Pixels grow downwards, so level 0 is the bottom edge, 44 + 258 = 302, and level 1 the top.
    EXPECT_FLOAT_EQ (view.levelToY (0), 302);
    EXPECT_FLOAT_EQ (view.levelToY (1), 44);
    EXPECT_NEAR (view.xToTime (view.timeToX (1234)), 1234, 1e-3);
    EXPECT_NEAR (view.yToLevel (view.levelToY (0.37f)), 0.37f, 1e-6);
    // x 0 is 22 px left of the plot, about -111 ms. Limiting a time to the contour is therefore up
    // to the code that uses it.
    EXPECT_FLOAT_EQ (view.xToTime (0), -22.0f / 1186 * 6000); // not clamped

    // Smaller than the margins in both directions: the size stops at 0 instead of going negative.
    view.setBounds (0, 0, 30, 50);
    EXPECT_EQ (view.plotArea(), juce::Rectangle<float> (22, 44, 0, 0));
}

TEST (ContourViewGeometry, SnapsToTheGridAtTheTempoOrToTenMilliseconds)
{
    struct Case { int grid; double bpm; float t, snapped; };
    // The step is a beat divided by the grid: at 120 bpm a beat is 500 ms, so grid 2 gives 250 ms,
    // and 1130 / 250 = 4.52 rounds to 5 steps, 1250 ms. Grids above 4 act as 4, hence 125 ms for 6
    // and 9, and 0 or less means 10 ms steps. Halves round away from zero: 1235 goes to 1240 and
    // -15 to -20.
    const Case cases[] = {
        { 0, 120, 1234, 1230 }, { 0, 120, 1235, 1240 }, { -3, 120, 4, 0 },    { 0, 120, -15, -20 },
        { 1, 120, 1249, 1000 }, { 1, 120, 1250, 1500 }, { 2, 120, 1130, 1250 }, { 2, 120, 1120, 1000 },
        { 3, 120, 180, 166.666672f }, { 4, 90, 200, 166.666672f }, { 6, 120, 100, 125 }, { 9, 120, 100, 125 },
        { 1, 10, 2000, 3000 },  // below 20 bpm counts as 20: 3000 ms beats
        { 1, std::nan (""), 600, 500 }, // a tempo that is not a number counts as 120
    };
    ContourView view;
    for (const auto& c : cases)
    {
        view.contour.grid = c.grid;
        view.bpm = c.bpm;
        EXPECT_FLOAT_EQ (view.snapTime (c.t), c.snapped) << "grid " << c.grid << " bpm " << c.bpm << " t " << c.t;
    }
}

TEST (ContourViewGeometry, ShowsALoopOfAtLeastAHundredMillisecondsInsideTheContour)
{
    struct Case { float start, end, shownStart, shownEnd; };
    const float nan = std::nanf ("");
    // A marker of -1 or one that is not a number counts as unset and stands for that end of the
    // contour. When the two are too close the end moves, 2050 to 2100, unless there is no room
    // after it: 5950 to the end leaves 50 ms, so the start moves back to 5900.
    const Case cases[] = {
        { -1, -1, 0, 6000 },     { 1000, 3000, 1000, 3000 }, { 5950, -1, 5900, 6000 }, { 2000, 2050, 2000, 2100 },
        { 1000, 9000, 1000, 6000 }, { nan, nan, 0, 6000 },   { 0, 40, 0, 100 },
    };
    ContourView view;
    for (const auto& c : cases)
    {
        view.contour.loopStart = c.start;
        view.contour.loopEnd = c.end;
        const auto [s, e] = view.loopRange();
        EXPECT_FLOAT_EQ (s, c.shownStart) << c.start << ".." << c.end;
        EXPECT_FLOAT_EQ (e, c.shownEnd) << c.start << ".." << c.end;
    }
}

TEST (ContourViewGeometry, HitsTheNearestPointWithinFourteenPixelsAndRestsOnTheBottomEdge)
{
    Rig rig;
    // The two points at 500 ms share one place to test ties. The rests have a level of 0.9 to show
    // whether the view uses it for their position.
    rig.start (contourOf ({ sung (0, ah, 0.5f), sung (15, ee, 0.5f), sung (500, oo, 0.5f), sung (500, mm, 0.5f),
                            rest (3000, 1, 0.9f), rest (4000, 3, 0.9f) }));
    auto& view = rig.view;
    const auto first = rig.at (0, 0.5f);
    const auto second = rig.at (15, 0.5f); // 2.97 px to the right of the first

    EXPECT_EQ (view.pointAt (first), 0);
    EXPECT_EQ (view.pointAt (first + juce::Point<float> (1, 0)), 0);
    // 2 px from the first point but 0.97 px from the second, so the nearer one wins although both
    // are in reach and the first has the lower index.
    EXPECT_EQ (view.pointAt (first + juce::Point<float> (2, 0)), 1);
    EXPECT_EQ (view.pointAt (second + juce::Point<float> (10, 0)), 1);
    EXPECT_EQ (view.pointAt (rig.at (500, 0.5f)), 2);                // two at one place: the earlier
    EXPECT_EQ (view.pointAt (first + juce::Point<float> (-13.5f, 0)), 0);
    // Each axis alone is within 14 px, but the distance is the square root of 200. The reach is a
    // circle, not a square.
    EXPECT_EQ (view.pointAt (first + juce::Point<float> (-10, 10)), -1); // 14.1 px away
    EXPECT_EQ (view.pointAt (rig.at (3000, 0)), 4);                // a Breath sits on the bottom edge
    // The stored level of 0.9 plays no part in where a Breath can be hit; this spot is 232 px
    // above it.
    EXPECT_EQ (view.pointAt (rig.at (3000, 0.9f)), -1);
    EXPECT_EQ (view.pointAt (rig.at (4000, 0.9f)), 5);             // a Click sits at its level
}

TEST (ContourViewGeometry, FindsLoopMarkersOnlyInTheFlagBandOutsideOnceMode)
{
    ContourView view;
    view.setBounds (0, 0, viewWidth, viewHeight);
    view.contour.loopStart = 1000;
    view.contour.loopEnd = 1100;
    // The midpoint is about 9.9 px from each marker, so the offsets of 9 and 11 px below fall on
    // either side of it while both markers are in reach.
    const float xs = view.timeToX (1000), xe = view.timeToX (1100); // 19.8 px apart

    // The same position hits the start marker as soon as the mode changes, so the miss comes from
    // the mode alone.
    view.mode = 0;
    EXPECT_EQ (view.loopMarkerAt ({ xs, 20 }), -1);
    view.mode = 1;
    EXPECT_EQ (view.loopMarkerAt ({ xs, 20 }), 0);
    EXPECT_EQ (view.loopMarkerAt ({ xe, 20 }), 1);
    EXPECT_EQ (view.loopMarkerAt ({ xs + 9, 20 }), 0);  // the nearer marker
    EXPECT_EQ (view.loopMarkerAt ({ xs + 11, 20 }), 1);
    // The band reaches down to y 36 but not 37, and sideways a marker is hit at 13.5 px and missed
    // at 15.
    EXPECT_EQ (view.loopMarkerAt ({ xs - 13.5f, 36 }), 0);
    EXPECT_EQ (view.loopMarkerAt ({ xs, 37 }), -1);
    EXPECT_EQ (view.loopMarkerAt ({ xs - 15, 20 }), -1);
    view.mode = 2;
    EXPECT_EQ (view.loopMarkerAt ({ xe + 10, 0 }), 1);
}

// ---- gestures ----

struct GestureCase
{
    const char* name;
    // Runs before the expected contour is copied, so whatever it changes belongs to the starting
    // state and not to the edit.
    std::function<void (Rig&)> setUp;          // starting contour and view state
    std::function<void (Rig&)> gesture;
    std::function<void (Contour&)> expectEdit; // applied to the starting contour
    int selected;
    const char* events;                        // the callbacks, in order
};

TEST (ContourViewGestures, EachGestureEditsTheContourAndHandsItToTheProcessor)
{
    // Selecting the last point makes a selection that stayed at 2 distinct from one moved to 0 or
    // 1.
    const auto three = [] (Rig& r) { r.start (threePoints()); r.view.selected = 2; };
    const auto none = [] (Contour&) {};

    // A press on a point fires S, and each drag step fires S then C, so a one-step drag logs
    // "SSC". Loop markers fire C without S. A dragged point keeps 20 ms from its neighbours: with
    // the next at 2000 it stops at 1980. Where both gaps cannot fit, as with neighbours at 1000
    // and 1015, the limits are the neighbours' own times, so order holds but points may share a
    // time. A loop start dragged below 0 or an end past the length becomes -1, unset.
    const GestureCase cases[] = {
        { "click on a point selects it", three,
          [] (Rig& r) { r.mouse.click (r.at (1000, 0.5f)); }, none, 1, "S" },
        { "click on the line selects the point that starts its segment", three,
          [] (Rig& r) { r.mouse.click (r.at (1500, 0.55f)); }, none, 1, "S" }, // S-curve midway: 0.55
        { "click off the line does nothing, and never adds a point", three,
          [] (Rig& r) { r.mouse.click (r.at (1500, 0.9f)); }, none, 2, "" },
        { "drag moves a point in time and level", three,
          [] (Rig& r) { r.mouse.dragPath ({ r.at (1000, 0.5f), r.at (1400, 0.3f) }, {}, 1); },
          [] (Contour& c) { c.points[1].t = 1400; c.points[1].lvl = 0.3f; }, 1, "SSC" },
        { "drag keeps 20 ms from the next point", three,
          [] (Rig& r) { r.mouse.dragPath ({ r.at (1000, 0.5f), r.at (2100, 0.5f) }, {}, 1); },
          [] (Contour& c) { c.points[1].t = 1980; }, 1, "SSC" },
        { "drag keeps 20 ms from the previous point", three,
          [] (Rig& r) { r.mouse.dragPath ({ r.at (1000, 0.5f), r.at (-500, 0.5f) }, {}, 1); },
          [] (Contour& c) { c.points[1].t = 20; }, 1, "SSC" },
        { "the first point stops at 0 and its level at 1", three,
          [] (Rig& r) { r.mouse.dragPath ({ r.at (0, 0.8f), { -40, -40 } }, {}, 1); },
          [] (Contour& c) { c.points[0].lvl = 1; }, 0, "SSC" },
        { "the last point stops at the length and its level at 0", three,
          [] (Rig& r) { r.mouse.dragPath ({ r.at (2000, 0.6f), { 2000, 400 } }, {}, 1); },
          [] (Contour& c) { c.points[2].t = 6000; c.points[2].lvl = 0; }, 2, "SSC" },
        { "a dragged time lands on the 1/8 grid at 120 bpm",
          [] (Rig& r) { r.start (threePoints()); r.view.contour.grid = 2; r.processor->setContour (r.view.contour); },
          [] (Rig& r) { r.mouse.dragPath ({ r.at (2000, 0.6f), r.at (3130, 0.6f) }, {}, 1); },
          [] (Contour& c) { c.points[2].t = 3250; }, 2, "SSC" },
        { "a dragged Breath changes only its time",
          [] (Rig& r) { r.start (contourOf ({ sung (0, ah, 0.8f), rest (1000, 1, 0.4f) })); },
          [] (Rig& r) { r.mouse.dragPath ({ r.at (1000, 0), r.at (1500, 0.9f) }, {}, 1); },
          [] (Contour& c) { c.points[1].t = 1500; }, 1, "SSC" },
        { "a point between close neighbours never passes the next",
          [] (Rig& r) { r.start (contourOf ({ sung (0, ah, 0.8f), sung (1000, ee, 0.5f), sung (1010, oo, 0.2f), sung (1015, ah, 0.9f) })); },
          [] (Rig& r) { r.mouse.dragPath ({ r.at (1010, 0.2f), r.at (1600, 0.2f) }, {}, 1); },
          [] (Contour& c) { c.points[2].t = 1015; }, 2, "SSC" },
        { "a point between close neighbours never passes the previous",
          [] (Rig& r) { r.start (contourOf ({ sung (0, ah, 0.8f), sung (1000, ee, 0.5f), sung (1010, oo, 0.2f), sung (1030, ah, 0.9f) })); },
          [] (Rig& r) { r.mouse.dragPath ({ r.at (1010, 0.2f), r.at (400, 0.2f) }, {}, 1); },
          [] (Contour& c) { c.points[2].t = 1000; }, 2, "SSC" },
        { "right click removes a point and selects the one after it", three,
          [] (Rig& r) { r.mouse.click (r.at (1000, 0.5f), rightButton()); },
          [] (Contour& c) { c.removePoint (1); }, 1, "CS" },
        { "right click ends there: the point that slides into the slot is not dragged", three,
          [] (Rig& r) { r.mouse.dragPath ({ r.at (1000, 0.5f), r.at (3000, 0.1f) }, rightButton(), 2); },
          [] (Contour& c) { c.removePoint (1); }, 1, "CS" },
        { "right click on the last point selects the new last one", three,
          [] (Rig& r) { r.mouse.click (r.at (2000, 0.6f), rightButton()); },
          [] (Contour& c) { c.removePoint (2); }, 1, "CS" },
        { "right click on the only point selects it and removes nothing",
          [] (Rig& r) { r.start (contourOf ({ sung (500, ah, 0.8f) })); r.view.selected = -1; },
          [] (Rig& r) { r.mouse.click (r.at (500, 0.8f), rightButton()); }, none, 0, "S" },
        { "right click on empty space does nothing", three,
          [] (Rig& r) { r.mouse.click (r.at (1500, 0.55f), rightButton()); }, none, 2, "" },
        { "double click adds a point with the sound of the sung point before it",
          [] (Rig& r) { r.start (contourOf ({ sung (0, ah, 0.8f), sung (1000, ee, 0.5f), rest (2000, 1) })); },
          [] (Rig& r) { r.mouse.doubleClick (r.at (3000, 0.25f)); },
          [] (Contour& c) { c.insertPoint (added (3000, ee, 0.25f)); }, 3, "CS" },
        { "double click at the far right adds a point at the length", three,
          [] (Rig& r) { r.mouse.doubleClick ({ 1225, r.view.levelToY (0.3f) }); },
          [] (Contour& c) { c.insertPoint (added (6000, oo, 0.3f)); }, 3, "CS" },
        { "double click adds Ah when no sung point comes before",
          [] (Rig& r) { r.start (contourOf ({ rest (0, 1), sung (4000, ee, 0.5f) })); },
          [] (Rig& r) { r.mouse.doubleClick (r.at (1000, 0.7f)); },
          [] (Contour& c) { c.insertPoint (added (1000, ah, 0.7f)); }, 1, "CS" },
        { "a double-clicked time lands on the 1/8 grid",
          [] (Rig& r) { r.start (threePoints()); r.view.contour.grid = 2; r.processor->setContour (r.view.contour); },
          [] (Rig& r) { r.mouse.doubleClick (r.at (3120, 0.9f)); },
          [] (Contour& c) { c.insertPoint (added (3000, oo, 0.9f)); }, 3, "CS" },
        { "double click with 32 points does nothing",
          [] (Rig& r) { r.start (fullContour()); },
          [] (Rig& r) { r.mouse.doubleClick (r.at (5000, 0.3f)); }, none, 0, "" },
        { "double click on a point does nothing", three,
          [] (Rig& r) { r.mouse.doubleClick (r.at (1000, 0.5f)); }, none, 1, "S" },
        { "two quick right clicks remove, and add nothing", three,
          [] (Rig& r) { r.mouse.doubleClick (r.at (1000, 0.5f), rightButton()); },
          [] (Contour& c) { c.removePoint (1); }, 1, "CS" },
        { "in Once mode the flag band holds no markers", three,
          [] (Rig& r) { r.mouse.dragPath ({ r.marker (0), r.marker (2000) }, {}, 1); }, none, 2, "" },
        { "dragging the loop start sets it to 10 ms steps",
          [] (Rig& r) { r.start (threePoints()); r.view.mode = 1; },
          [] (Rig& r) { r.mouse.dragPath ({ r.marker (0), r.marker (1234) }, {}, 1); },
          [] (Contour& c) { c.loopStart = 1230; }, 0, "C" },
        { "the loop start dragged to the left edge is not set",
          [] (Rig& r) { r.start (threePoints()); r.view.contour.loopStart = 1000; r.view.mode = 1; },
          [] (Rig& r) { r.mouse.dragPath ({ r.marker (1000), { 2, 20 } }, {}, 1); },
          [] (Contour& c) { c.loopStart = -1; }, 0, "C" },
        { "the loop end stops 100 ms after the start",
          [] (Rig& r) { r.start (threePoints()); r.view.contour.loopStart = 1000; r.view.mode = 2; },
          [] (Rig& r) { r.mouse.dragPath ({ r.marker (6000), r.marker (1020) }, {}, 1); },
          [] (Contour& c) { c.loopStart = 1000; c.loopEnd = 1100; }, 0, "C" },
        { "the loop end dragged past the length is not set",
          [] (Rig& r) { r.start (threePoints()); r.view.contour.loopEnd = 3000; r.view.mode = 1; },
          [] (Rig& r) { r.mouse.dragPath ({ r.marker (3000), { 1229, 20 } }, {}, 1); },
          [] (Contour& c) { c.loopEnd = -1; }, 0, "C" },
        { "a right click does not grab a loop marker",
          [] (Rig& r) { r.start (threePoints()); r.view.mode = 1; },
          [] (Rig& r) { r.mouse.dragPath ({ r.marker (0), r.marker (2000) }, rightButton(), 1); }, none, 0, "" },
        { "double click on a loop marker unsets it",
          [] (Rig& r) { r.start (threePoints()); r.view.contour.loopStart = 1000; r.view.contour.loopEnd = 3000; r.view.mode = 1; },
          [] (Rig& r) { r.mouse.doubleClick (r.marker (3000)); },
          [] (Contour& c) { c.loopStart = 1000; c.loopEnd = -1; }, 0, "C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        c.setUp (rig);
        // Copied after the setup and before the gesture. The case then applies its edit to the
        // copy, so it has to name every field that should change.
        Contour expected = rig.view.contour;
        c.expectEdit (expected);

        c.gesture (rig);

        // Compares whole contours, so a stray change to another point, a loop marker or the grid
        // fails too.
        EXPECT_TRUE (rig.view.contour == expected);
        EXPECT_EQ (rig.view.selected, c.selected);
        // The left side is a `std::string`, so this compares the letters and not pointers.
        EXPECT_EQ (rig.events, c.events);
        EXPECT_TRUE (rig.processor->getContour() == rig.view.contour) << "the processor has the view's contour";
        // Every gesture ends idle, including those that were refused or whose press removed a
        // point; a leftover index could refer to a point that has since moved to another slot.
        EXPECT_EQ (rig.view.dragMode, 0);
        EXPECT_EQ (rig.view.dragIndex, -1);
    }
}

TEST (ContourViewGestures, ADragKeepsItsModeUntilTheButtonIsReleased)
{
    Rig rig;
    rig.start (threePoints());
    // Needed for the second half: in mode 0 the flag band holds no markers to grab.
    rig.view.mode = 1;

    rig.mouse.down (rig.at (1000, 0.5f));
    // The drag modes are 1 for a point, 2 for the loop start and 3 for the loop end; 0 means no
    // drag.
    EXPECT_EQ (rig.view.dragMode, 1);
    EXPECT_EQ (rig.view.dragIndex, 1);
    rig.mouse.up (rig.at (1000, 0.5f));
    EXPECT_EQ (rig.view.dragMode, 0);

    rig.mouse.down (rig.marker (0));
    EXPECT_EQ (rig.view.dragMode, 2);
    rig.mouse.up (rig.marker (0));
    rig.mouse.down (rig.marker (6000));
    EXPECT_EQ (rig.view.dragMode, 3);
    rig.mouse.up (rig.marker (6000));
    // The S comes from the press on the point. Pressing and releasing without a move hands over no
    // contour, and grabbing a loop marker does not touch the selection.
    EXPECT_EQ (rig.events, "S");
}

TEST (ContourViewGestures, EveryDragStepHandsTheContourOver)
{
    Rig rig;
    rig.start (threePoints());
    rig.mouse.dragPath ({ rig.at (1000, 0.5f), rig.at (1500, 0.5f) }, {}, 4);
    // One S for the press, then SC for each of the four steps. The processor follows the drag
    // while it runs instead of waiting for the release.
    EXPECT_EQ (rig.events, "SSCSCSCSC");
    EXPECT_FLOAT_EQ (rig.processor->getContour().points[1].t, 1500);
}

TEST (ContourViewKeys, DeleteOrBackspaceWithoutModifiersRemoveTheSelectedPoint)
{
    struct Case { int key; int mods; bool used; int countAfter; };
    using juce::KeyPress;
    using juce::ModifierKeys;
    // The command and ctrl modifiers are the same flag on Windows and Linux but differ on macOS,
    // so both rows are needed there. An unused key returns false, which lets JUCE offer it to the
    // parent component.
    const Case cases[] = {
        { KeyPress::deleteKey, 0, true, 2 },
        { KeyPress::backspaceKey, 0, true, 2 },
        { KeyPress::deleteKey, ModifierKeys::shiftModifier, false, 3 },
        { KeyPress::backspaceKey, ModifierKeys::ctrlModifier, false, 3 },
        { KeyPress::deleteKey, ModifierKeys::commandModifier, false, 3 },
        { KeyPress::deleteKey, ModifierKeys::altModifier, false, 3 },
        { 'x', 0, false, 3 },
        { KeyPress::returnKey, 0, false, 3 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.start (threePoints());
        // Removing the first point makes the result visible: the one at 1000 ms slides into slot
        // 0, as checked below.
        rig.view.selected = 0;
        EXPECT_EQ (rig.view.keyPressed (KeyPress (c.key, ModifierKeys (c.mods), 0)), c.used) << c.key << "/" << c.mods;
        EXPECT_EQ (rig.view.contour.count, c.countAfter) << c.key << "/" << c.mods;
        EXPECT_EQ (rig.processor->getContour().count, c.countAfter);
        if (c.countAfter == 2)
        {
            EXPECT_FLOAT_EQ (rig.view.contour.points[0].t, 1000);
            EXPECT_EQ (rig.events, "CS");
        }
    }
}

TEST (ContourViewKeys, DeleteNeverRemovesTheLastPointOrAnUnselectedOne)
{
    Rig rig;
    rig.start (threePoints());
    // No selection, one past the last of three points, and an index beyond the capacity. The key
    // is still reported as used, though nothing is removed and no callback fires.
    for (const int selected : { -1, 3, 40 })
    {
        rig.view.selected = selected;
        EXPECT_TRUE (rig.view.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
        EXPECT_EQ (rig.view.contour.count, 3);
    }
    rig.view.selected = 0;
    // Three points and five presses: the first two remove, with slot 0 staying selected as the
    // next point slides in, and the other three find one point left and do nothing. That leaves
    // Oo, and "CSCS" for the two removals.
    for (int i = 0; i < 5; ++i)
        rig.view.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (rig.view.contour.count, 1);
    EXPECT_EQ (rig.view.contour.points[0].snd, oo);
    EXPECT_EQ (rig.events, "CSCS");
}

// ---- drops ----

struct DropCase
{
    const char* name;
    Contour start;
    juce::var description;
    float t, level;  // where the drop lands
    bool shift;
    std::function<void (Contour&)> expectEdit;
    int selected;
    const char* events;
};

// Puts the alternates on the point at 1000 ms, the one the drop cases aim at. The slots are filled
// in order without a bound check, so the list must not be longer than the point's alternates.
Contour withAlternates (std::initializer_list<Alternate> alternates)
{
    Contour c = threePoints();
    int slot = 0;
    for (const auto& a : alternates)
        c.points[1].alt[slot++] = a;
    return c;
}

TEST (ContourViewDrops, APaletteSoundChangesAPointOrAddsOne)
{
    const auto none = [] (Contour&) {};
    // A drop that is taken fires "CS" even if the contour stays the same; a refused one fires
    // nothing and leaves the selection. With Shift, an alternate that already holds the vowel
    // keeps its chance; otherwise the first slot of chance 0 takes it at 0.3. So among mm 0.2, an
    // empty slot and oo 0.1, Ah goes to slot 1. Rests ignore Shift, and on a point that is a rest
    // Shift is ignored too.
    const DropCase cases[] = {
        { "a vowel on a point becomes its sound", threePoints(), payload ("mm"), 1000, 0.5f, false,
          [] (Contour& c) { c.points[1].snd = mm; c.points[1].lean = leanVowel (mm); }, 1, "CS" },
        { "a rest on a point makes it rest and keeps its vowel", threePoints(), payload ("rest-click"), 1000, 0.5f, false,
          [] (Contour& c) { c.points[1].rest = 3; c.points[1].tight = 0.9f; }, 1, "CS" },
        { "a vowel with Shift becomes the first free alternate at 0.3", threePoints(), payload ("mm"), 1000, 0.5f, true,
          [] (Contour& c) { c.points[1].alt[0] = { mm, 0.3f }; }, 1, "CS" },
        { "the same vowel again with Shift changes nothing", withAlternates ({ { mm, 0.3f } }), payload ("mm"), 1000, 0.5f, true,
          none, 1, "CS" },
        { "an alternate that holds the vowel keeps its chance", withAlternates ({ { mm, 0.2f }, { oo, 0.6f } }), payload ("oo"), 1000, 0.5f, true,
          none, 1, "CS" },
        { "an alternate slot of chance 0 gets 0.3", withAlternates ({ { mm, 0.2f }, { -1, 0.0f }, { oo, 0.1f } }), payload ("ah"), 1000, 0.5f, true,
          [] (Contour& c) { c.points[1].alt[1] = { ah, 0.3f }; }, 1, "CS" },
        { "three other alternates leave the point unchanged", withAlternates ({ { mm, 0.2f }, { oo, 0.2f }, { ah, 0.2f } }), payload ("ay"), 1000, 0.5f, true,
          none, 1, "CS" },
        { "a rest with Shift still makes the point rest", threePoints(), payload ("rest-click"), 1000, 0.5f, true,
          [] (Contour& c) { c.points[1].rest = 3; c.points[1].tight = 0.9f; }, 1, "CS" },
        { "a vowel with Shift on a rest makes it sing",
          contourOf ({ sung (0, ah, 0.8f), rest (1000, 4, 0.5f) }), payload ("mm"), 1000, 0.5f, true,
          [] (Contour& c) { c.points[1].rest = -1; c.points[1].snd = mm; c.points[1].lean = leanVowel (mm); }, 1, "CS" },
        { "a vowel on empty space adds a point there", threePoints(), payload ("mm"), 3000, 0.5f, false,
          [] (Contour& c) { c.insertPoint (added (3000, mm, 0.5f)); }, 3, "CS" },
        { "a vowel with Shift on empty space adds a point too", threePoints(), payload ("mm"), 1500, 0.25f, true,
          [] (Contour& c) { c.insertPoint (added (1500, mm, 0.25f)); }, 2, "CS" },
        { "a Breath on empty space takes the vowel before it and tightness 0.7", threePoints(), payload ("rest-breath"), 1500, 0.25f, false,
          [] (Contour& c) { c.insertPoint (added (1500, ee, 0.25f, 1)); }, 2, "CS" },
        { "a Click on empty space gets tightness 0.9", threePoints(), payload ("rest-click"), 2500, 0.75f, false,
          [] (Contour& c) { c.insertPoint (added (2500, oo, 0.75f, 3)); }, 3, "CS" },
        { "a drop on empty space of a full contour does nothing", fullContour(), payload ("ee"), 5000, 0.25f, false,
          none, 0, "" },
        { "an unknown key after the prefix is ignored", threePoints(), payload ("zz"), 3000, 0.5f, false, none, 0, "" },
        { "a bare key is not the program's own", threePoints(), juce::var ("ee"), 3000, 0.5f, false, none, 0, "" },
        { "the prefix must come first", threePoints(), juce::var ("x-cantrel-sound:ee"), 1000, 0.5f, false, none, 0, "" },
        { "a number is not a sound", threePoints(), juce::var (6), 1000, 0.5f, false, none, 0, "" },
        { "an empty description is not a sound", threePoints(), juce::var(), 1000, 0.5f, false, none, 0, "" },
    };

    juce::Component palette;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.start (c.start);
        // A taken drop selects the point it hit or added, which is never slot 0 in these cases, so
        // a 0 afterwards shows that the drop was refused.
        rig.view.selected = 0;
        Contour expected = c.start;
        c.expectEdit (expected);

        const auto details = dragOf (c.description, rig.at (c.t, c.level), &palette);
        // The enter comes first, as in a real drag, so that known sounds set a hover and the
        // checks below can show that the drop clears it.
        rig.view.itemDragEnter (details);
        {
            // Drag details hold no modifier keys, so the view has to take Shift from the
            // framework's current state. The flags need to be in place just while the drop is
            // handled.
            ScopedModifiers modifiers (c.shift ? juce::ModifierKeys::shiftModifier : 0);
            rig.view.itemDropped (details);
        }

        EXPECT_TRUE (rig.view.contour == expected);
        EXPECT_EQ (rig.view.selected, c.selected);
        EXPECT_EQ (rig.events, c.events);
        EXPECT_TRUE (rig.processor->getContour() == rig.view.contour);
        // The hover goes away whether the drop was taken or refused; a negative position means
        // there is none.
        EXPECT_EQ (rig.view.hoverSound, -1);
        EXPECT_LT (rig.view.hoverPos.x, 0.0f);
    }
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isShiftDown());
}

TEST (ContourViewDrops, OnlyTheProgramsOwnPayloadsAreOfInterest)
{
    ContourView view;
    juce::Component palette;
    // The prefix alone decides, so an unknown key such as "zz" is of interest here and is turned
    // down later, at the drop. The match is exact: upper case or a leading space fails, as do
    // numbers and an empty value.
    const std::pair<juce::var, bool> cases[] = {
        { payload ("ah"), true },        { payload ("rest-breath"), true }, { payload ("zz"), true },
        { juce::var ("ah"), false },     { juce::var ("CANTREL-SOUND:ah"), false },
        { juce::var (" cantrel-sound:ah"), false }, { juce::var (19), false }, { juce::var(), false },
    };
    for (const auto& [description, interested] : cases)
        EXPECT_EQ (view.isInterestedInDragSource (dragOf (description, {}, &palette)), interested) << description.toString();
}

TEST (ContourViewDrops, AHoverFollowsTheDragAndClearsWhenItLeaves)
{
    Rig rig;
    juce::Component palette;
    rig.view.itemDragEnter (dragOf (payload ("rest-breath"), { 300, 120 }, &palette));
    EXPECT_EQ (rig.view.hoverSound, restBreath);
    EXPECT_EQ (rig.view.hoverPos, juce::Point<float> (300, 120));

    // The sound changes along with the position, which shows that each move reads the description
    // again and doesn't rely on what the enter stored.
    rig.view.itemDragMove (dragOf (payload ("rest-click"), { 310, 140 }, &palette));
    EXPECT_EQ (rig.view.hoverSound, restClick);
    EXPECT_EQ (rig.view.hoverPos, juce::Point<float> (310, 140));

    rig.view.itemDragExit (dragOf (payload ("rest-click"), { 310, 140 }, &palette));
    EXPECT_EQ (rig.view.hoverSound, -1);
    EXPECT_EQ (rig.view.hoverPos, juce::Point<float> (-1, -1));
    // Hovering is display state: neither the contour nor the selection is touched.
    EXPECT_EQ (rig.events, "");
}

// ---- odd sizes and values ----

TEST (ContourViewOddInput, AViewWithoutAPlotIgnoresGesturesAndDrops)
{
    juce::Component palette;
    // An empty view, one narrower and lower than the margins, and one that is full width but
    // exactly as high as the margins, 44 + 26 = 70. The last has a plot width of 1186 and a height
    // of 0, so one missing dimension is enough to refuse input.
    for (const auto& size : { juce::Rectangle<int>(), juce::Rectangle<int> (0, 0, 40, 60), juce::Rectangle<int> (0, 0, 1230, 70) })
    {
        Rig rig;
        rig.start (threePoints());
        // Turns the loop markers on, so that the drag from (22, 20), where the start marker of the
        // full-width view would be, has something it could grab.
        rig.view.mode = 1;
        rig.view.setBounds (size);
        const Contour before = rig.view.contour;

        rig.mouse.doubleClick ({ 10, 10 });
        rig.mouse.dragPath ({ { 22, 44 }, { 100, 20 } });
        rig.mouse.dragPath ({ { 22, 20 }, { 100, 20 } });
        rig.view.itemDropped (dragOf (payload ("ee"), { 5, 5 }, &palette));

        EXPECT_TRUE (rig.view.contour == before) << size.toString();
        EXPECT_EQ (rig.events, "") << size.toString();
        EXPECT_EQ (rig.view.dragMode, 0);
        EXPECT_EQ (rig.view.hoverSound, -1);
    }
}

TEST (ContourViewOddInput, ALengthThatIsNotANumberIsNeverUsedForATime)
{
    for (const float length : { std::nanf (""), INFINITY, -INFINITY })
    {
        Rig rig;
        rig.start (threePoints());
        rig.view.lengthMs = length;
        EXPECT_FLOAT_EQ (rig.view.timeToX (3000), 615) << length; // as 6000 ms
        // x 1225 is 17 px right of the plot, past the end, so the new time is the fallback length
        // itself: 6000 ms.
        rig.mouse.doubleClick ({ 1225, rig.view.levelToY (0.5f) });
        // Stops the test here if the point was not added, since the next lines read slot 3.
        ASSERT_EQ (rig.view.contour.count, 4) << length;
        EXPECT_FLOAT_EQ (rig.view.contour.points[3].t, 6000) << length;
        // The point just added at 6000 ms is now the next neighbour, and the 20 ms gap stops this
        // drag at 5980.
        rig.mouse.dragPath ({ rig.at (2000, 0.6f), { 1225, 100 } }, {}, 1);
        EXPECT_TRUE (std::isfinite (rig.view.contour.points[2].t)) << length;
        EXPECT_FLOAT_EQ (rig.view.contour.points[2].t, 5980) << length;
    }
}

TEST (ContourViewOddInput, AddPointIgnoresTimesAndLevelsThatAreNotNumbersAndClampsTheRest)
{
    Rig rig;
    rig.start (threePoints());
    // One bad value is enough to refuse the whole call, with no callback. An infinite time is
    // refused as well, not clamped to the length.
    rig.view.addPoint (ee, std::nanf (""), 0.5f);
    rig.view.addPoint (ee, 100, std::nanf (""));
    rig.view.addPoint (ee, INFINITY, 0.5f);
    EXPECT_EQ (rig.view.contour.count, 3);
    EXPECT_EQ (rig.events, "");

    // Each argument is clamped on its own: sound -7 to 0, -300 ms to 0 and level 1.7 to 1. The new
    // point shares its time with the existing one at 0 ms and goes in after it, at index 1.
    rig.view.addPoint (-7, -300, 1.7f);
    // Sound 99 is clamped to the last palette entry, a rest of kind 10. Like other added rests it
    // carries the vowel of the sung point before it, here Oo from 2000 ms.
    rig.view.addPoint (99, 99999, -2);
    ASSERT_EQ (rig.view.contour.count, 5);
    EXPECT_TRUE (rig.view.contour.points[1] == added (0, 0, 1)) << "sound 0 at 0 ms, level 1";
    EXPECT_TRUE (rig.view.contour.points[4] == added (6000, oo, 0, 10)) << "the last rest kind at the length";
}

} // namespace
} // namespace Cantrel::Ui
