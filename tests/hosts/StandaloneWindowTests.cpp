// The built standalone program, started as a user starts it, on a display of its own: its window
// shows the editor at its size for the screen, a knob follows a real pointer drag, the resize
// corner keeps the editor's proportions, and the window closes when asked.

#include "StandaloneRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

using namespace CantrelHostTest;

namespace
{
void expectAspectRatioKept (juce::Rectangle<int> editor)
{
    const float heightForWidth = (float) editor.getWidth() * canvasHeight / canvasWidth;
    EXPECT_NEAR ((float) editor.getHeight(), heightForWidth, 1.0f) << editor.toString();
}
} // namespace

TEST (StandaloneWindow, ShowsTheEditorSizedForTheScreenAndClosesWhenAsked)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run through scripts/with-display.sh";
    StandaloneRun app ("standalone-opens");
    ASSERT_NE (app.waitForWindow(), 0u) << "no window titled Cantrel\n" << app.log();
    movePointerAway();

    pollUntil ([&] { return hasEditorSize (app.editorArea().getWidth(), app.editorArea().getHeight()); }, 5s);
    EXPECT_TRUE (hasEditorSize (app.editorArea().getWidth(), app.editorArea().getHeight()));

    const auto shot = app.shotWhenShown ("standalone-editor.png");
    const auto faults = editorFaults (shot);
    EXPECT_TRUE (faults.isEmpty()) << faultText (faults);

    const auto status = app.close();
    ASSERT_TRUE (status.has_value()) << "still running 10 s after its window was asked to close";
    EXPECT_EQ (*status, 0) << app.log();
}

TEST (StandaloneWindow, KnobDraggedUpWithThePointerTurnsItsArc)
{
    StandaloneRun app ("standalone-knob");
    ASSERT_NE (app.waitForWindow(), 0u) << app.log();
    movePointerAway();

    const auto before = app.shotWhenShown ("standalone-knob-before.png");
    ASSERT_TRUE (editorFaults (before).isEmpty()) << faultText (editorFaults (before));
    const auto endBefore = knobArcEnd (before, movementKnob);
    EXPECT_NEAR (endBefore, 0.5f, 0.02f);

    // Up by 60 pixels is 60 / scale canvas units of a 250-unit full sweep: 0.3 at a scale of 0.8.
    const auto centre = app.onScreen (before, { movementKnob.x + 36.0f, movementKnob.y + 41.5f });
    const int up = 60;
    ASSERT_TRUE (dragWithPointer (centre, centre.translated (0, -up))) << "xdotool failed";
    movePointerAway();
    const float expectedEnd = endBefore + (float) up / before.scale() / 250.0f;

    // The drag's last position decides the value; a busy machine may show the steps before it.
    EditorShot after;
    pollUntil ([&] { after = app.shot(); return std::abs (knobArcEnd (after, movementKnob) - expectedEnd) <= 0.03f; }, 5s);
    saveArtefact (after.image, "standalone-knob-after.png");
    EXPECT_NEAR (knobArcEnd (after, movementKnob), expectedEnd, 0.03f);
    const auto faults = knobArcFaults (after, movementKnob, knobArcEnd (after, movementKnob));
    EXPECT_TRUE (faults.isEmpty()) << faultText (faults);
}

TEST (StandaloneWindow, ResizeCornerKeepsTheProportionsAndScalesTheWholePanel)
{
    StandaloneRun app ("standalone-resize");
    ASSERT_NE (app.waitForWindow(), 0u) << app.log();
    movePointerAway();

    const auto before = app.shotWhenShown ("standalone-resize-before.png");
    ASSERT_TRUE (editorFaults (before).isEmpty()) << faultText (editorFaults (before));

    // The editor's resize corner is its bottom-right 15 pixels; pulled up and left, a little
    // flatter than the editor, so that the constrainer has to mend the height.
    const auto corner = app.onScreen (before, { canvasWidth, canvasHeight }).translated (-5, -5);
    ASSERT_TRUE (dragWithPointer (corner, corner.translated (-300, -190))) << "xdotool failed";
    movePointerAway();

    // Settled once the size has stayed the same for a while: the drag's steps come one by one.
    const int narrower = before.editor.getWidth() - 250;
    auto editor = app.editorArea();
    pollUntil ([&]
    {
        juce::Thread::sleep (200);
        const auto now = app.editorArea();
        const bool settled = now == editor && now.getWidth() < narrower;
        editor = now;
        return settled;
    }, 5s);
    EXPECT_LT (editor.getWidth(), narrower) << "the corner drag did not resize the editor";
    EXPECT_GE (editor.getWidth(), 850);
    expectAspectRatioKept (editor);

    const auto after = app.shotWhenShown ("standalone-resized.png");
    const auto faults = editorFaults (after);
    EXPECT_TRUE (faults.isEmpty()) << "at " << after.editor.toString() << ":\n" << faultText (faults);
}
