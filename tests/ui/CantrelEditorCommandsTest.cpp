// What the editor's buttons, boxes and callbacks do, and how its timer follows the processor.

#include "support/CantrelEditorFixture.h"
#include "support/ScopedTempHome.h"
#include "support/UiTestSupport.h"

#include "model/FactoryPatches.h"
#include "model/ParamTable.h"
#include "model/PatchFile.h"
#include "model/SyllableParser.h"
#include "plugin/RandomPatches.h"
#include "ui/UiHelpers.h"

#include <cmath>
#include <limits>

namespace Cantrel::Test
{
namespace
{
namespace P = ParamIndex;

// Drives the editor through its own controls and callbacks and reads the result from the
// processor, or the other way round. Calling timerCallback() directly stands for one tick, so a
// test decides when the editor has to look at the processor.
class CantrelEditorCommands : public CantrelEditorFixture
{
protected:
    /** A working contour of three sung points with two vibrato regions, handed over as the
        editor would, so that the timer has nothing to adopt. */
    void useThreePointContour()
    {
        // Three syllables give points 0 to 2, which the selection tests below rely on.
        auto contour = parseSyllables ("too may pow", 6000.0f, 0.0f);
        contour.pitch.addRegion ({ 500.0f, 1500.0f, 30.0f, 5.5f });
        contour.pitch.addRegion ({ 2500.0f, 4000.0f, 60.0f, 7.0f });
        contour.loopStart = -1.0f;
        editor.contourView.contour = contour;
        processor.setContour (contour);
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        runMessageLoop (20); // a click arrives as a message
    }

    /** Whether the editor shows the processor's sound: its contour and line, the patch box (the
        current program, or the patch's own name with no item selected), and the parameters the
        timer reads. */
    ::testing::AssertionResult showsTheProcessor()
    {
        const auto contour = processor.getContour();
        const int program = processor.getCurrentProgram();
        const auto name = processor.getPatchName();
        // A name equal to the current program's counts as that program. Any other name is the
        // patch's own, and the box must then have no item selected, which a ComboBox reports as id
        // 0.
        const bool ownName = name != processor.getProgramName (program);
        const bool tempoSync = processor.paramValue (P::echoSync) > 0.5f;
        // Mismatches are gathered instead of returning at the first, so one failure message names
        // all that differ.
        juce::StringArray faults;
        if (editor.contourView.contour != contour || editor.lineEditor.getText() != contour.text)
            faults.add ("contour");
        // Text and id are both compared, because a patch may carry another program's name and the
        // text alone would not show a wrong selection. Ids start at 1, so program 5 is item 6.
        if (editor.patchBox.getText() != name || editor.patchBox.getSelectedId() != (ownName ? 0 : program + 1))
            faults.add ("patch box shows " + editor.patchBox.getText() + " #" + juce::String (editor.patchBox.getSelectedId()));
        if (editor.gridBox.getSelectedId() != contour.grid + 1)
            faults.add ("grid");
        if (editor.contourView.lengthMs != processor.paramValue (P::dur) || editor.contourView.spreadMs != processor.paramValue (P::spreadMs)
            || editor.contourView.mode != (int) processor.paramValue (P::mode))
            faults.add ("length, spread or mode");
        // The tolerance of 0.01 is wider than one step of an alpha kept in a byte, 1/255 or about
        // 0.004.
        if (std::abs (editor.echoTimeKnob->getAlpha() - (tempoSync ? 0.4f : 1.0f)) > 0.01f)
            faults.add ("echo knobs");
        if (! editor.modeChoice->buttons[(int) processor.paramValue (P::mode)]->getToggleState())
            faults.add ("mode row");
        if (faults.isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << faults.joinIntoString (", ").toStdString();
    }

    /** A state block of another instance: a program, then a contour, name and length of its own. */
    juce::MemoryBlock savedSession (int program, const Contour& contour, const juce::String& name)
    {
        CantrelProcessor other;
        // The program has to come first: choosing it brings in its own contour, which would
        // replace one set earlier.
        other.setCurrentProgram (program);
        other.setContour (contour);
        other.setPatchName (name);
        other.setParam (P::dur, 15000.0f);
        juce::MemoryBlock block;
        other.getStateInformation (block);
        return block;
    }

    void setByHost (int index, float value)
    {
        // Goes through the parameter object, as automation does, rather than through the
        // processor's setParam(). The parameter takes a 0..1 value, so the plain value is
        // converted first.
        auto* parameter = processor.parameters.getParameter (paramSpecs()[(size_t) index].id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};

Contour lineContour (const char* text, int grid = 0)
{
    auto contour = parseSyllables (text, 6000.0f, 0.0f);
    // The text is stored here because the editor's line box is compared with it once the contour
    // has been adopted.
    contour.text = text;
    contour.grid = grid;
    return contour;
}

TEST_F (CantrelEditorCommands, AllOffAsksTheProcessorToSilenceEveryVoiceOnce)
{
    // Only the difference is tested, so resets made before this point do not matter.
    const int before = processor.voiceResetCount.load();
    click (editor.allOffButton);
    EXPECT_EQ (processor.voiceResetCount.load(), before + 1);
}

TEST_F (CantrelEditorCommands, TheArrowsStepThroughTheProgramsAndWrapAround)
{
    const int n = processor.getNumPrograms();
    // With two programs, one step back and one step forward from 0 would both land on 1, and the
    // test could not tell the arrows apart.
    ASSERT_GT (n, 2);
    processor.setCurrentProgram (0);
    click (editor.prevButton);
    EXPECT_EQ (processor.getCurrentProgram(), n - 1);
    // Program n - 1 is item n of the box.
    EXPECT_EQ (editor.patchBox.getSelectedId(), n);
    click (editor.nextButton);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    click (editor.nextButton);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (editor.patchBox.getText(), processor.getProgramName (1));
}

TEST_F (CantrelEditorCommands, ThePatchBoxChoosesAProgramAndShowsAPatchsOwnName)
{
    // Item 3 is program 2. The synchronous notification runs the box's handler before the next
    // line reads the processor.
    editor.patchBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurrentProgram(), 2);

    processor.setPatchName ("Evening hum (varied)");
    // Cleared without a notification, so the handler does not run and the test sees only what the
    // tick puts into the box.
    editor.patchBox.setSelectedId (0, juce::dontSendNotification);
    processor.setContour (parseSyllables ("ah", 6000.0f, 0.0f)); // the timer rebuilds the box on a new contour
    editor.timerCallback();
    EXPECT_EQ (editor.patchBox.getText(), "Evening hum (varied)");
    EXPECT_EQ (editor.patchBox.getSelectedId(), 0);
    EXPECT_EQ (processor.getCurrentProgram(), 2); // showing a name chooses nothing
}

TEST_F (CantrelEditorCommands, ToolButtonsRangeBoxAndSnapSetUpThePitchLane)
{
    // Tool 1 goes first, so the check on button 0 shows that choosing one tool releases the other.
    click (editor.toolButtons[1]);
    EXPECT_EQ (editor.pitchLane.tool, 1);
    EXPECT_TRUE (editor.toolButtons[1].getToggleState());
    EXPECT_FALSE (editor.toolButtons[0].getToggleState());
    click (editor.toolButtons[2]);
    EXPECT_EQ (editor.pitchLane.tool, 2);

    // Item ids run from 1 and this table from 0, hence the id - 1 below.
    const float ranges[] = { 200.0f, 700.0f, 1200.0f, 2400.0f };
    for (int id = 1; id <= 4; ++id)
    {
        editor.rangeBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (editor.pitchLane.range, ranges[id - 1]);
    }

    // Switching on gives 25 before anything has been chosen in the box. A threshold of 0 means
    // off, and the box is enabled only while the toggle is on.
    click (editor.stayToggle);
    EXPECT_EQ (editor.pitchLane.stayThreshold, 25.0f);
    EXPECT_TRUE (editor.stayBox.isEnabled());
    // Here the item id is the threshold itself, unlike the range box, whose ids are positions in a
    // list.
    editor.stayBox.setSelectedId (100, juce::sendNotificationSync);
    EXPECT_EQ (editor.pitchLane.stayThreshold, 100.0f);
    click (editor.stayToggle);
    EXPECT_EQ (editor.pitchLane.stayThreshold, 0.0f);
    EXPECT_FALSE (editor.stayBox.isEnabled());
}

TEST_F (CantrelEditorCommands, TheRegionRowsEditTheSelectedRegionOnly)
{
    useThreePointContour();
    editor.pitchLane.selectedRegion = 1;
    // Writing the field tells nobody, so the callback is called by hand to make the rows load
    // region 1, with depth 60 and rate 7.
    editor.pitchLane.onRegionSelect();
    EXPECT_TRUE (editor.depthRow.slider.isEnabled());
    EXPECT_TRUE (editor.removeButton.isEnabled());
    EXPECT_FLOAT_EQ (editor.depthRow.label.getAlpha(), 1.0f);
    EXPECT_DOUBLE_EQ (editor.depthRow.slider.getValue(), 60.0);
    EXPECT_DOUBLE_EQ (editor.rateRow.slider.getValue(), 7.0);

    editor.depthRow.slider.setValue (80.0, juce::sendNotificationSync);
    editor.rateRow.slider.setValue (3.2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getContour().pitch.regions[1].depth, 80.0f);
    EXPECT_FLOAT_EQ (processor.getContour().pitch.regions[1].rate, 3.2f);
    // Region 0 keeps its depth of 30, so the edit went to the selected index and not to the first
    // region.
    EXPECT_FLOAT_EQ (processor.getContour().pitch.regions[0].depth, 30.0f);

    // There are two regions, so the last valid index is 1. The selection callback is not called
    // this time, which leaves the slider enabled, and the slider's own handler has to check the
    // index.
    editor.pitchLane.selectedRegion = 2; // past the last region: nothing to edit
    editor.depthRow.slider.setValue (10.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (editor.contourView.contour.pitch.regions[1].depth, 80.0f);
}

TEST_F (CantrelEditorCommands, RemoveTakesOutTheSelectedRegionAndFlattenEverything)
{
    useThreePointContour();
    editor.pitchLane.selectedRegion = 0;
    editor.pitchLane.onRegionSelect();
    click (editor.removeButton);
    auto handed = processor.getContour();
    ASSERT_EQ (handed.pitch.regionCount, 1);
    // The second region has moved down to index 0, so the depth found there is 60 and not 30.
    EXPECT_FLOAT_EQ (handed.pitch.regions[0].depth, 60.0f);
    EXPECT_EQ (editor.pitchLane.selectedRegion, -1);
    EXPECT_FALSE (editor.removeButton.isEnabled());

    // With no region selected nothing goes, but the contour is still handed over.
    editor.contourView.contour.grid = 3;
    // The button is disabled now and would ignore triggerClick(), so its handler is called
    // directly. The grid value of 3 serves as a marker: finding it in the processor proves the
    // handover took place.
    editor.removeButton.onClick();
    EXPECT_EQ (processor.getContour().pitch.regionCount, 1);
    EXPECT_EQ (processor.getContour().grid, 3);

    // Raising the count is enough to have bend nodes to clear, since the nodes' values play no
    // part in this check.
    editor.contourView.contour.pitch.nodeCount = 2;
    editor.pitchLane.selectedRegion = 0;
    click (editor.flattenButton);
    handed = processor.getContour();
    EXPECT_EQ (handed.pitch.nodeCount, 0);
    EXPECT_EQ (handed.pitch.regionCount, 0);
    EXPECT_EQ (editor.pitchLane.selectedRegion, -1);
    // Flattening drops the selection too, and the region rows have to follow it.
    EXPECT_FALSE (editor.depthRow.slider.isEnabled());
}

TEST_F (CantrelEditorCommands, TheInspectorAndPaletteChangeTheSelectedPoint)
{
    useThreePointContour();
    editor.contourView.selected = 1;
    // The inspector hands back a whole point, so the test changes one field of a copy and passes
    // the copy on.
    auto point = editor.contourView.contour.points[1];
    point.lvl = 0.33f;
    editor.inspector.onChange (point);
    EXPECT_FLOAT_EQ (editor.contourView.contour.points[1].lvl, 0.33f);
    EXPECT_FLOAT_EQ (processor.getContour().points[1].lvl, 0.33f);

    editor.palette.onPick (17); // a breath
    EXPECT_EQ (processor.getContour().points[1].rest, 1);
    // Picking a sound after a breath must also take the rest mark off: rest goes from 1 back to -1
    // while snd becomes 6.
    editor.palette.onPick (6);
    EXPECT_EQ (processor.getContour().points[1].rest, -1);
    EXPECT_EQ (processor.getContour().points[1].snd, 6);

    // Without a valid selection nothing changes.
    const auto before = editor.contourView.contour;
    // With three points the valid indices are 0 to 2. The values tried are no selection, one past
    // the end and far past it.
    for (const int selected : { -1, 3, 40 })
    {
        editor.contourView.selected = selected;
        // A default point differs from the points in use, so writing it to a wrong index would
        // show in the comparison below.
        editor.inspector.onChange (Point());
        editor.palette.onPick (0);
        EXPECT_EQ (editor.contourView.contour, before) << selected;
    }
}

TEST_F (CantrelEditorCommands, ContourEditsAndTheGridBoxHandTheContourOver)
{
    editor.contourView.contour.points[0].lvl = 0.25f;
    // The view edits its contour in place and then calls this, so the test does the same two
    // steps.
    editor.contourView.onChange();
    EXPECT_EQ (processor.getContour(), editor.contourView.contour);

    editor.contourView.contour.pitch.addRegion ({ 0.0f, 100.0f, 20.0f, 5.0f });
    // The lane's bends and regions live in the contour view's contour, but the lane reports
    // through its own callback, which must hand over that same contour.
    editor.pitchLane.onChange();
    EXPECT_EQ (processor.getContour().pitch.regionCount, 1);

    editor.gridBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (processor.getContour().grid, 2);
    // Item 3 is grid 2. The tick must not put the box back to an older value now that the
    // processor holds the new grid.
    editor.timerCallback();
    EXPECT_EQ (editor.gridBox.getSelectedId(), 3);
}

TEST_F (CantrelEditorCommands, DraggingTheLengthKnobStretchesTheContourAndNothingElseDoes)
{
    useThreePointContour();
    processor.setParam (P::dur, 6000.0f);
    // Lets the editor take note of 6000 before the drag, so that the stretch below has a known
    // base.
    editor.timerCallback();
    const auto original = editor.contourView.contour;
    auto& slider = editor.knobs[0]->slider; // "dur", the first knob

    slider.onDragStart();
    EXPECT_TRUE (editor.lengthDragging);
    // Two ticks at different lengths: 6000 to 9000 is a factor of 1.5, and 6000 to 12000 a factor
    // of 2. The result must be 2 overall and not 1.5 x 2.
    processor.setParam (P::dur, 9000.0f);
    editor.timerCallback();
    processor.setParam (P::dur, 12000.0f);
    editor.timerCallback();
    slider.onDragEnd();
    EXPECT_FALSE (editor.lengthDragging);

    const auto handed = processor.getContour();
    for (int i = 0; i < original.count; ++i)
        EXPECT_NEAR (handed.points[i].t, 2.0f * original.points[i].t, 1.0f) << i; // whole ms on each tick
    // The region ended at 4000, so its end has to move along with the points.
    EXPECT_NEAR (handed.pitch.regions[1].t1, 8000.0f, 1.0f);
    // A loop start of -1 marks that there is none. Scaled like a time it would have become -2.
    EXPECT_EQ (handed.loopStart, -1.0f);

    // Automation, a program or typing into the knob moves the length alone.
    processor.setParam (P::dur, 3000.0f);
    editor.timerCallback();
    // Halving the stretched contour would show here. With no drag going on, the length changes and
    // the points stay where they are.
    EXPECT_EQ (processor.getContour(), handed);
}

TEST_F (CantrelEditorCommands, ASlowLengthDragKeepsTheContourInProportion)
{
    useThreePointContour();
    editor.contourView.contour.points[0].t = 30.0f; // near the start, where rounding a small stretch leaves it
    // Odd times such as 1003 and 4507 seldom land on whole milliseconds when stretched, so errors
    // from repeated rounding would show.
    editor.contourView.contour.loopStart = 1003.0f;
    editor.contourView.contour.loopEnd = 4507.0f;
    editor.contourView.contour.pitch.nodes[0] = { 40.0f, 120.0f };
    editor.contourView.contour.pitch.nodeCount = 1;
    // A drag starts from the processor's contour, so the edits above have to be handed over before
    // it begins.
    editor.contourView.onChange();
    processor.setParam (P::dur, 6000.0f);
    editor.timerCallback();
    const auto original = editor.contourView.contour;

    // The knob pulled up by the mouse one pixel at a time, a tick of the timer after every step.
    auto& slider = editor.knobs[0]->slider;
    MouseDriver mouse (slider);
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    // A real press on the slider, so this also checks that the slider's own drag start reaches the
    // editor.
    mouse.down (centre);
    ASSERT_TRUE (editor.lengthDragging);
    for (int pixel = 1; pixel <= 40; ++pixel)
    {
        mouse.drag (centre.translated (0.0f, (float) -pixel));
        editor.timerCallback();
    }
    const float stretched = processor.paramValue (P::dur);
    // The knob must have moved the length by more than a tenth, or the contour would hardly be
    // stretched and the comparison would prove little.
    ASSERT_GT (stretched, 6600.0f);
    auto expected = original;
    // One stretch from the original is what forty ticks must add up to. Stretching the last result
    // each time would lose small steps: 30 ms times 1.01 is 30.3, which rounds back to 30 on each
    // tick, while a total factor of 1.1 should give 33.
    expected.scaleTime (stretched / 6000.0f);
    EXPECT_EQ (processor.getContour(), expected);
    EXPECT_EQ (editor.contourView.contour, expected);

    // Back where it started, the contour is the one the drag began with.
    for (int pixel = 39; pixel >= 0; --pixel)
    {
        // The path back ends at pixel 0, the place of the press, where the length is 6000 again
        // and the factor is 1.
        mouse.drag (centre.translated (0.0f, (float) -pixel));
        editor.timerCallback();
    }
    mouse.up (centre);
    EXPECT_FALSE (editor.lengthDragging);
    EXPECT_FLOAT_EQ (processor.paramValue (P::dur), 6000.0f);
    // Exact equality, because nothing may be left over from the rounding on the way up and down.
    EXPECT_EQ (processor.getContour(), original);
}

TEST_F (CantrelEditorCommands, ALengthDragStretchesTheContourTheProcessorHasWhenItBegins)
{
    processor.setParam (P::dur, 6000.0f);
    editor.timerCallback();
    const auto latest = lineContour ("ah oh ee");
    processor.setContour (latest); // by a host, just before the drag; no tick has brought it yet

    // The start of the drag has to fetch the processor's contour. Stretching the editor's older
    // one would hand it back and overwrite what the host had just set.
    editor.knobs[0]->slider.onDragStart();
    processor.setParam (P::dur, 9000.0f);
    editor.timerCallback();
    editor.knobs[0]->slider.onDragEnd();
    auto expected = latest;
    // 9000 / 6000 is 1.5, applied to the contour set by the host.
    expected.scaleTime (1.5f);
    EXPECT_EQ (processor.getContour(), expected);
}

TEST_F (CantrelEditorCommands, TheTimerFollowsWhatAHostChangesWithinOneTick)
{
    // The first function prepares the state before the editor is brought up to date; the second
    // makes the change that one tick has to pick up.
    struct Case
    {
        const char* what;
        std::function<void()> before, change;
    };
    // The cases that keep the contour matter most: comparing contours finds nothing there, so the
    // editor has to notice the new program, name or parameters by other means.
    const Case cases[] = {
        { "a program change", [] {}, [&] { processor.setCurrentProgram (5); } },
        { "a program change that keeps the contour",
          [&] { processor.setContour (factoryPatches()[9].contour); },
          [&] { processor.setCurrentProgram (9); } },
        { "a rename", [] {}, [&] { processor.setPatchName ("Take 2"); } },
        { "a state restore",
          [] {},
          [&] {
              // The contour, grid, name and length all differ from those of program 0, so each
              // part of the display has something to follow.
              const auto block = savedSession (7, lineContour ("lo la li", 3), "Restored take");
              processor.setStateInformation (block.getData(), (int) block.getSize());
          } },
        { "a state restore that keeps the contour",
          [&] { processor.setContour (lineContour ("mmm ah")); },
          [&] {
              const auto block = savedSession (2, lineContour ("mmm ah"), "Same line, other sound");
              processor.setStateInformation (block.getData(), (int) block.getSize());
          } },
        { "automation",
          [] {},
          [&] {
              setByHost (P::dur, 9000.0f);
              setByHost (P::spreadMs, 700.0f);
              setByHost (P::mode, 2.0f);
              setByHost (P::echoSync, 1.0f);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Puts back a known program, so a contour or name from the previous case is not carried
        // into this one.
        processor.setCurrentProgram (0);
        c.before();
        editor.timerCallback();
        // The editor has to agree with the processor before the change, or a leftover mismatch
        // could be taken for the effect of the change.
        ASSERT_TRUE (showsTheProcessor());

        c.change();
        ASSERT_FALSE (showsTheProcessor()); // or the case would test nothing
        editor.timerCallback();
        EXPECT_TRUE (showsTheProcessor());
    }
}

TEST_F (CantrelEditorCommands, APatchNamedLikeAnotherProgramSelectsNoItemSoThatProgramCanBeChosen)
{
    processor.setCurrentProgram (2);
    const auto otherName = processor.getProgramName (5);
    processor.setPatchName (otherName); // a loaded file that carries a program's name
    editor.timerCallback();
    EXPECT_EQ (editor.patchBox.getText(), otherName);
    // Matching by text alone would have selected item 6 here, although program 2 is still the
    // current one.
    EXPECT_EQ (editor.patchBox.getSelectedId(), 0);

    // A ComboBox sends no notification when the chosen item is already selected. Had the name
    // selected item 6, this choice would do nothing and program 5 could not be reached.
    editor.patchBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_EQ (processor.getContour(), factoryPatches()[5].contour);
    editor.timerCallback();
    EXPECT_EQ (editor.patchBox.getSelectedId(), 6);
}

TEST_F (CantrelEditorCommands, NothingIsAdoptedWhileTheUserDrags)
{
    struct Drag
    {
        const char* what;
        std::function<void()> begin, end;
    };
    auto& lengthSlider = editor.knobs[0]->slider;
    // Each kind of drag is marked in a different place: a field of the view, a field of the lane,
    // and the slider callbacks that set the editor's own flag.
    const Drag drags[] = {
        { "a point in the contour view", [&] { editor.contourView.dragMode = 1; }, [&] { editor.contourView.dragMode = 0; } },
        { "a stroke in the pitch lane", [&] { editor.pitchLane.dragState = 1; }, [&] { editor.pitchLane.dragState = 0; } },
        { "the length knob", [&] { lengthSlider.onDragStart(); }, [&] { lengthSlider.onDragEnd(); } },
    };
    for (const auto& drag : drags)
    {
        SCOPED_TRACE (drag.what);
        // Each round starts from the three-point contour, since the previous one ended with that
        // of program 4.
        useThreePointContour();
        editor.timerCallback();
        const auto working = editor.contourView.contour;

        drag.begin();
        processor.setCurrentProgram (4);
        editor.timerCallback();
        // A second tick, because the first could hold the change back and still record it as seen.
        editor.timerCallback();
        EXPECT_EQ (editor.contourView.contour, working);

        drag.end();
        editor.timerCallback();
        // The change is only put off: the first tick after the drag has to adopt it.
        EXPECT_EQ (editor.contourView.contour, factoryPatches()[4].contour);
    }
}

TEST_F (CantrelEditorCommands, AContourHoldingANotANumberIsAdoptedOnceNotOnEveryTick)
{
    // NaN is not equal to itself, so comparing floats with == would find the same contour
    // different on every tick.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* where;
        std::function<void (Contour&)> spoil;
    };
    // The values sit in different parts of the contour, so a comparison that handles NaN in the
    // points alone would still fail for the others.
    const Case cases[] = {
        { "a point's level", [=] (Contour& c) { c.points[1].lvl = nan; } },
        { "an alternate's chance", [=] (Contour& c) { c.points[0].alt[2].chance = nan; } },
        { "the loop end", [=] (Contour& c) { c.loopEnd = nan; } },
        { "a bend node", [=] (Contour& c) { c.pitch.nodes[0] = { 10.0f, nan }; c.pitch.nodeCount = 1; } },
        { "a vibrato region", [=] (Contour& c) { c.pitch.regions[0].rate = nan; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        auto spoilt = lineContour ("too may pow");
        // Gives the last case a region in use to spoil; one beyond the region count might not be
        // compared at all.
        spoilt.pitch.addRegion ({ 100.0f, 900.0f, 30.0f, 5.0f });
        c.spoil (spoilt);
        processor.setContour (spoilt);
        editor.timerCallback();
        // The contour still has to be taken over once, NaN or not.
        EXPECT_EQ (editor.lineEditor.getText(), "too may pow");

        // Adopting again would put the contour's line back over this.
        editor.lineEditor.setText ("typed", false);
        editor.timerCallback();
        EXPECT_EQ (editor.lineEditor.getText(), "typed");
    }
}

TEST_F (CantrelEditorCommands, SetLineLeavesNoRegionSelectedThatIsGone)
{
    useThreePointContour();
    editor.pitchLane.selectedRegion = 1;
    editor.pitchLane.onRegionSelect();
    ASSERT_TRUE (editor.removeButton.isEnabled());

    editor.lineEditor.setText ("ah oh", false);
    // The new line builds a fresh contour without regions, so the index 1 selected above no longer
    // refers to anything.
    click (editor.setLineButton);
    ASSERT_EQ (processor.getContour().pitch.regionCount, 0);
    EXPECT_EQ (editor.pitchLane.selectedRegion, -1);
    EXPECT_FALSE (editor.removeButton.isEnabled());
    EXPECT_FALSE (editor.depthRow.slider.isEnabled());
    // 0.5 x 255 is 127.5, which a byte cannot hold, so the alpha read back is off by about 0.002.
    EXPECT_NEAR (editor.depthRow.label.getAlpha(), 0.5f, 1.0f / 255.0f); // kept in a byte
}

TEST_F (CantrelEditorCommands, TheTimerAdoptsANewContourUnlessTheUserIsDraggingInTheView)
{
    useThreePointContour();
    // The last of three points. The contour that comes next has only two, so this index will not
    // exist in it.
    editor.contourView.selected = 2;
    auto other = parseSyllables ("ah oh", 6000.0f, 0.0f);
    other.text = "ah oh";

    editor.contourView.dragMode = 1;
    processor.setContour (other);
    editor.timerCallback();
    EXPECT_EQ (editor.contourView.contour.count, 3);

    editor.contourView.dragMode = 0;
    // Also stale after the adoption: the new contour has no regions, and the tick has to clear
    // this as well as the point selection.
    editor.pitchLane.selectedRegion = 1;
    editor.timerCallback();
    EXPECT_EQ (editor.contourView.contour, other);
    // The selection is pulled back to the last point, from 2 to 1, rather than dropped.
    EXPECT_EQ (editor.contourView.selected, other.count - 1);
    EXPECT_EQ (editor.lineEditor.getText(), "ah oh");
    EXPECT_EQ (editor.pitchLane.selectedRegion, -1);
    EXPECT_FALSE (editor.removeButton.isEnabled());

    editor.contourView.selected = -1;
    processor.setContour (parseSyllables ("ee", 6000.0f, 0.0f));
    editor.timerCallback();
    // Adopting a contour also turns "nothing selected" into the first point, so -1 becomes 0.
    EXPECT_EQ (editor.contourView.selected, 0);
}

TEST_F (CantrelEditorCommands, TheEchoKnobThatDoesNotCountIsFaded)
{
    // With tempo sync on, the echo follows the beat knob and the time knob is faded to 0.4. The
    // second half checks that the two swap.
    processor.setParam (P::echoSync, 1.0f);
    editor.timerCallback();
    EXPECT_NEAR (editor.echoTimeKnob->getAlpha(), 0.4f, 1.0f / 255.0f);
    EXPECT_NEAR (editor.echoBeatKnob->getAlpha(), 1.0f, 1.0f / 255.0f);
    processor.setParam (P::echoSync, 0.0f);
    editor.timerCallback();
    EXPECT_NEAR (editor.echoTimeKnob->getAlpha(), 1.0f, 1.0f / 255.0f);
    EXPECT_NEAR (editor.echoBeatKnob->getAlpha(), 0.4f, 1.0f / 255.0f);
}

TEST_F (CantrelEditorCommands, SetLineSpreadsTheSyllablesOverTheLengthWithoutAGrid)
{
    processor.setParam (P::dur, 4000.0f);
    // Brings the length of 4000 to the editor before the line is set.
    editor.timerCallback();
    editor.lineEditor.setText ("too mmmay pow", false);
    click (editor.setLineButton);

    // Built with the same length and a step of 0, which spreads the syllables freely, so the whole
    // contour can be compared at once.
    auto expected = parseSyllables ("too mmmay pow", 4000.0f, 0.0f);
    expected.text = "too mmmay pow";
    EXPECT_EQ (processor.getContour(), expected);
    EXPECT_EQ (processor.getContour().text, "too mmmay pow");
    EXPECT_EQ (editor.contourView.selected, 0);
    // Off the grid the syllables are fitted into the length, so the length itself must not move.
    EXPECT_FLOAT_EQ (processor.paramValue (P::dur), 4000.0f);

    // A blank line changes nothing.
    editor.lineEditor.setText ("   ", false);
    editor.setLineButton.onClick();
    EXPECT_EQ (processor.getContour().text, "too mmmay pow");
}

TEST_F (CantrelEditorCommands, SetLineOnTheGridTakesOneStepASyllableAndLengthensTheContour)
{
    processor.editorTempo = 120.0;
    editor.contourView.contour.grid = 2; // 1/8: 250 ms at 120 bpm
    juce::StringArray syllables;
    // 24 syllables at 250 ms each need 6000 ms, which is where the lengths expected below come
    // from.
    for (int i = 0; i < 24; ++i)
        syllables.add ("la");
    const auto line = syllables.joinIntoString (" ");

    // A length of 3000 is too short and grows to 6000; 9000 already has room and is not cut down.
    for (const auto& [length, after] : { std::pair { 3000.0f, 6000.0f }, { 9000.0f, 9000.0f } })
    {
        processor.setParam (P::dur, length);
        editor.lineEditor.setText (line, false);
        // The Return key in the line box must do what the Set button does.
        editor.lineEditor.onReturnKey();
        const auto handed = processor.getContour();
        // Stops here if there is no second point, since the spacing check reads points[1].
        ASSERT_GT (handed.count, 1);
        EXPECT_EQ (handed.grid, 2);
        EXPECT_FLOAT_EQ (handed.points[1].t - handed.points[0].t, 250.0f);
        EXPECT_FLOAT_EQ (processor.paramValue (P::dur), after) << length;
        // Read without a tick in between: the editor must have noted the new length as part of
        // setting the line.
        EXPECT_FLOAT_EQ (editor.lastLength, after) << length;
    }
}

TEST_F (CantrelEditorCommands, RandomAndVaryMakeANewSoundAndSilenceTheOldOne)
{
    const int before = processor.voiceResetCount.load();
    // Set silently, because only the click on the random button has to read the style.
    editor.styleBox.setSelectedId (6, juce::dontSendNotification); // "Hum"
    click (editor.randomButton);
    EXPECT_EQ (processor.voiceResetCount.load(), before + 1);
    const auto randomName = processor.getPatchName();
    EXPECT_EQ (editor.patchBox.getText(), randomName);

    click (editor.varyButton);
    EXPECT_EQ (processor.voiceResetCount.load(), before + 2);
    // Vary starts from the sound now loaded, so its name is the random patch's name with a suffix.
    EXPECT_EQ (processor.getPatchName(), randomName + " (varied)");
    EXPECT_EQ (editor.patchBox.getText(), processor.getPatchName());
}

TEST_F (CantrelEditorCommands, RandomAndVaryApplyTheLevelledPatchesTheyMakeAndKeepTheVolume)
{
    // What the processor holds after applying a patch on top of this volume.
    const auto appliedTo = [] (const Patch& patch, float volume) {
        // A fresh processor with the same volume gives the expected values, so the test need not
        // know how applyPatch() turns a patch into parameters.
        auto reference = std::make_unique<CantrelProcessor>();
        reference->setParam (P::volume, volume);
        reference->applyPatch (patch);
        return reference;
    };
    const auto expectSameSound = [&] (CantrelProcessor& expected) {
        // Compared exactly, since both processors get the same patch by the same route.
        for (int i = 0; i < numParams; ++i)
            EXPECT_EQ (processor.paramValue (i), expected.paramValue (i)) << paramSpecs()[(size_t) i].id;
        EXPECT_EQ (processor.getPatchName(), expected.getPatchName());
        editor.timerCallback(); // the new contour reaches the editor through the timer
        EXPECT_EQ (editor.contourView.contour, expected.getContour());
    };
    processor.setParam (P::volume, 0.5f);

    editor.styleBox.setSelectedId (6, juce::dontSendNotification); // "Hum"
    // Equal seeds give equal draws, so the editor's button and the call below make the same patch,
    // provided the button draws nothing else first. Item 6 of the style box is style 5.
    editor.random.setSeed (1234);
    juce::Random same (1234);
    const auto random = randomPatch (5, same);
    click (editor.randomButton);
    expectSameSound (*appliedTo (random, 0.5f));
    // The maker's measured level is the trim, to within what keeping it as a 0..1 fraction of its range loses.
    EXPECT_NEAR (processor.paramValue (P::trim), random.level, 1.0e-4f);

    editor.random.setSeed (99);
    // Both generators are seeded again, so the check does not depend on how many numbers the
    // random patch used up.
    same.setSeed (99);
    // Captured before the click, because the click replaces the sound that the variation starts
    // from. The amount of 0.08 has to match what the button uses.
    const auto varied = varyPatch (processor.capturePatch(), same, 0.08f);
    click (editor.varyButton);
    expectSameSound (*appliedTo (varied, 0.5f));
    EXPECT_FLOAT_EQ (processor.paramValue (P::volume), 0.5f);
}

TEST_F (CantrelEditorCommands, LoadAndSaveOpenTheirDialogsAndALoadedPatchShowsInTheBox)
{
    const ScopedTempHome home;
    juce::StringArray titles;
    std::function<void (const juce::File&)> finish;
    // Takes the place of the file dialog: it notes the title, keeps the callback for later and
    // returns no chooser, so no dialog opens and the test decides when a file is picked.
    editor.patchDialogs.launch = [&] (const Ui::PatchDialogs::Request& request, std::function<void (const juce::File&)> done) {
        titles.add (request.title);
        finish = std::move (done);
        return std::unique_ptr<juce::FileChooser>();
    };

    click (editor.saveButton);
    // Each launch overwrites the kept callback, so Load has to be clicked last for the callback
    // used below to be the loading one.
    click (editor.loadButton);
    EXPECT_EQ (titles.joinIntoString ("|"), "Save the patch|Load a Cantrel patch");

    auto patch = factoryPatches()[3];
    // Differs from the factory patch's own name, so the box can only show it if the name came from
    // the file.
    patch.name = "Loaded from a file";
    const auto file = patchesFolder().getChildFile ("Loaded from a file.cantrel");
    ASSERT_TRUE (writePatchFile (patch, file));
    const int before = processor.voiceResetCount.load();
    // Acts as the user picking the file. The patch is applied and shown at once, without a tick,
    // and the voices are silenced once.
    finish (file);
    EXPECT_EQ (processor.getPatchName(), "Loaded from a file");
    EXPECT_EQ (editor.patchBox.getText(), "Loaded from a file");
    EXPECT_EQ (processor.voiceResetCount.load(), before + 1);
}

} // namespace
} // namespace Cantrel::Test
