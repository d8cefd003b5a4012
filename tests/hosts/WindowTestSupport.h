#pragma once

// Shared steps of the window tests: the display they run on, the editor size to expect on it,
// xdotool for real pointer input, and waiting for a window to show the editor.

#include "EditorChecks.h"
#include "SpawnedProgram.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace CantrelHostTest
{

using namespace std::chrono_literals;

/** The editor's size on this display's main screen. */
juce::Point<int> expectedEditorSize();

/** Whether a window's editor area has the editor's size for the screen. 1360 × 844 (0.8 of the
    canvas, truncated) is not exactly of the fixed 1700 : 1056 ratio (844.8), so a host that sets
    the size through the editor's constrainer gets one side rounded by a pixel (1360 × 845 in the
    standalone and jalv, 1359 × 844 in JUCE's VST3 hosting): one pixel is allowed, no more. */
::testing::AssertionResult hasEditorSize (int width, int height);

/** Runs xdotool with these arguments and waits for it; true when it succeeded. */
bool xdotool (const juce::StringArray& arguments);

/** Moves the pointer to the screen's top-left corner, so that nothing shows a hover state. */
void movePointerAway();

/** Moves the pointer to a screen point and clicks the left button there. */
bool clickWithPointer (juce::Point<int> at);

/** Presses the left button at one screen point, moves in steps to another and releases it. */
bool dragWithPointer (juce::Point<int> from, juce::Point<int> to, int steps = 6);

/** A fresh screenshot of where the editor lies in a window: the window's pixels and the editor's
    rectangle inside them. Empty when the window is gone. */
using EditorCapture = std::function<EditorShot()>;

/** Captures until the editor shows (no faults) or `timeout` passes; the last capture, which is
    also saved as the artefact `fileName`. Waiting covers the first paint after a window maps,
    which a loaded machine may delay. `pump` runs between captures (a message loop, or a sleep). */
EditorShot captureWhenShown (const EditorCapture& capture, const juce::String& fileName,
                             std::chrono::milliseconds timeout, const std::function<void()>& pump);

/** The faults of a shot joined for a test message. */
std::string faultText (const juce::StringArray& faults);

/** An LV2_PATH on which a host finds the built bundle. */
juce::String lv2SearchPath();

} // namespace CantrelHostTest
