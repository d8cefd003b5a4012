#pragma once

// The built standalone program, started as a user starts it on the test's display, and what the
// window tests read from it: its window "Cantrel", where the editor lies in it, screenshots, other
// windows it opens (dialogs), and closing it as a window manager's close button does.

#include "WindowTestSupport.h"

#include <optional>
#include <string>

namespace CantrelHostTest
{

class StandaloneRun
{
public:
    /** Starts the program; its output goes to the artefact `name`.log. */
    explicit StandaloneRun (const juce::String& name);

    /** Waits for the program's window titled "Cantrel"; 0 when none shows within the timeout. */
    XWindowId waitForWindow();

    /** Waits for a window of the program with this title (a dialog); 0 when none shows in time. */
    XWindowId waitForWindowTitled (const std::string& title, std::chrono::milliseconds timeout);

    /** Whether a window of the program with this title shows now. */
    bool showsWindowTitled (const std::string& title) const;

    XWindowGeometry geometry() const { return x.geometry (window); }
    XWindowGeometry geometryOf (XWindowId other) const { return x.geometry (other); }

    /** A window's pixels as the screen shows them. */
    juce::Image imageOf (XWindowId other) const { return toImage (x.capture (other)); }

    /** Where the editor lies in the main window, in window pixels. */
    juce::Rectangle<int> editorArea() const;

    EditorShot shot() const { return { imageOf (window), editorArea() }; }

    /** The editor once it shows, saved as an artefact. */
    EditorShot shotWhenShown (const juce::String& fileName);

    /** The screen point showing a canvas point. */
    juce::Point<int> onScreen (const EditorShot& s, juce::Point<float> canvasPoint) const;

    /** Closes the window as its close button does; the exit status, or nothing while it runs. */
    std::optional<int> close();

    std::string log() const { return program.log(); }

private:
    juce::String logName;
    XDisplayConnection x;
    SpawnedProgram program;
    XWindowId window = 0;
};

} // namespace CantrelHostTest
