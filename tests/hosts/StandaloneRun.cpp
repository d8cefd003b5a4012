/*
 * Runs the standalone program and observes its windows over an X connection, converting between
 * canvas, window and screen positions. waitForWindow() has to succeed first: it stores the window
 * id that the geometry, the shots and close() use. Windows are looked up by process id and title,
 * so another program's window with the same title is not picked up.
 */
#include "StandaloneRun.h"

#ifndef CANTREL_STANDALONE_BINARY
 #error "CANTREL_STANDALONE_BINARY must name the built standalone program"
#endif

namespace CantrelHostTest
{
namespace
{
// JUCE's standalone window draws its own frame: a 26-pixel title bar with the Options button
// and, around a resizable editor, a 4-pixel resizing border.
constexpr int frameBorder = 4;
constexpr int titleBarHeight = 26;
} // namespace

StandaloneRun::StandaloneRun (const juce::String& name)
    : logName (name + ".log"),
      program ({ CANTREL_STANDALONE_BINARY }, artefactFolder().getChildFile (logName).getFullPathName().toStdString())
{
}

XWindowId StandaloneRun::waitForWindow()
{
    window = waitForWindowTitled ("Cantrel", 20s);
    return window;
}

XWindowId StandaloneRun::waitForWindowTitled (const std::string& title, std::chrono::milliseconds timeout)
{
    XWindowId found = 0;
    pollUntil ([&]
    {
        for (auto w : x.visibleClientWindowsOf (program.pid()))
            if (x.title (w) == title)
                found = w;
        // A program that has exited will show no window, so the wait ends early with 0 instead of
        // using up the timeout.
        return found != 0 || ! program.isRunning();
    }, timeout);
    return found;
}

bool StandaloneRun::showsWindowTitled (const std::string& title) const
{
    for (auto w : x.visibleClientWindowsOf (program.pid()))
        if (x.title (w) == title)
            return true;
    return false;
}

juce::Rectangle<int> StandaloneRun::editorArea() const
{
    // A window of 1008 x 734 pixels gives an editor at (4, 30) of 1000 x 700: 1008 - 8 wide and
    // 734 - 8 - 26 high.
    const auto g = geometry();
    return { frameBorder, frameBorder + titleBarHeight, g.width - 2 * frameBorder,
             g.height - 2 * frameBorder - titleBarHeight };
}

EditorShot StandaloneRun::shotWhenShown (const juce::String& fileName)
{
    return captureWhenShown ([this] { return shot(); }, fileName, 15s, [] { juce::Thread::sleep (100); });
}

juce::Point<int> StandaloneRun::onScreen (const EditorShot& s, juce::Point<float> canvasPoint) const
{
    const auto g = geometry();
    // The window's position is read now but the scale comes from the shot, so the shot must be
    // from after the last resize.
    return s.pixelFor (canvasPoint) + juce::Point<int> (g.x, g.y);
}

std::optional<int> StandaloneRun::close()
{
    // This only asks the program to close; if it is still running after 10 s the result is empty,
    // and the destructor of `program` ends it.
    x.requestClose (window);
    return program.waitForExit (10000ms);
}

} // namespace CantrelHostTest
