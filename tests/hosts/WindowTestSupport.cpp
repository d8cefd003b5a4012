/*
 * Compares the editor's size with what the primary display calls for, drives the pointer through
 * xdotool, and repeats screenshots until the editor passes its checks. Each pointer helper builds
 * one argument list and hands it to a shared runner that waits for the child process. No state is
 * kept between calls.
 */
#include "WindowTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

#ifndef CANTREL_LV2_BUNDLE
 #error "CANTREL_LV2_BUNDLE must name the built Cantrel.lv2 bundle"
#endif

namespace CantrelHostTest
{

juce::Point<int> expectedEditorSize()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Without a display the wanted size is 0 x 0, so a real editor's size fails the check with a
    // message.
    if (display == nullptr)
        return { 0, 0 };
    return editorSizeFor (display->userArea);
}

::testing::AssertionResult hasEditorSize (int width, int height)
{
    const auto wanted = expectedEditorSize();
    if (std::abs (width - wanted.x) <= 1 && std::abs (height - wanted.y) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the editor is " << width << " x " << height << ", wanted "
                                         << wanted.x << " x " << wanted.y << " (within a pixel)";
}

bool xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    // Flags of 0 leave xdotool's output unpiped, so it cannot block on a full pipe while being
    // waited for.
    if (! process.start (command, 0))
        return false;
    return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

void movePointerAway()
{
    xdotool ({ "mousemove", "--sync", "0", "0" });
}

bool clickWithPointer (juce::Point<int> at)
{
    // --sync holds the click back until the pointer has moved.
    return xdotool ({ "mousemove", "--sync", juce::String (at.x), juce::String (at.y), "click", "1" });
}

bool dragWithPointer (juce::Point<int> from, juce::Point<int> to, int steps)
{
    juce::StringArray arguments { "mousemove", "--sync", juce::String (from.x), juce::String (from.y), "mousedown", "1" };
    for (int i = 1; i <= steps; ++i)
    {
        // Multiplying before the integer division lands the last step exactly on the target: 0 to
        // 100 in 6 steps gives 16, 33, 50, 66, 83, 100.
        const auto p = from + (to - from) * i / steps;
        arguments.addArray ({ "sleep", "0.03", "mousemove", "--sync", juce::String (p.x), juce::String (p.y) });
    }
    arguments.addArray ({ "sleep", "0.05", "mouseup", "1" });
    return xdotool (arguments);
}

EditorShot captureWhenShown (const EditorCapture& capture, const juce::String& fileName,
                             std::chrono::milliseconds timeout, const std::function<void()>& pump)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    EditorShot shot;
    for (;;)
    {
        shot = capture();
        // Tested after the capture, so even a zero timeout yields one shot.
        if (editorFaults (shot).isEmpty() || std::chrono::steady_clock::now() >= deadline)
            break;
        pump();
    }
    if (shot.image.isValid())
        saveArtefact (shot.image, fileName);
    return shot;
}

std::string faultText (const juce::StringArray& faults)
{
    return faults.joinIntoString ("\n").toStdString();
}

juce::String lv2SearchPath()
{
    // The built bundle's folder first, then the system's LV2 vocabulary bundles.
    return juce::File (CANTREL_LV2_BUNDLE).getParentDirectory().getFullPathName() + ":/usr/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2";
}

} // namespace CantrelHostTest
