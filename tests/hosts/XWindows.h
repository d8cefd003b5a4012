#pragma once

// What the window tests need from the X server, in plain Xlib: finding a program's windows, their
// geometry, a screenshot of one, and asking one to close as a window manager's close button does.
// Kept apart from JUCE, whose headers clash with Xlib's macros.

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace CantrelHostTest
{

/** An X window id (Xlib's `Window`). */
using XWindowId = unsigned long;

/** A window's size and its top-left corner on the screen, in screen pixels. */
struct XWindowGeometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** A screenshot: width × height pixels, row by row, each 0xffRRGGBB. */
struct XPixels
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

/** One connection to the display named by $DISPLAY; every call fails softly (empty result) when a
    window vanishes under it, as windows of a program being closed do. */
class XDisplayConnection
{
public:
    XDisplayConnection();
    ~XDisplayConnection();
    XDisplayConnection (const XDisplayConnection&) = delete;
    XDisplayConnection& operator= (const XDisplayConnection&) = delete;

    bool isOpen() const { return display != nullptr; }

    /** The screen's size in pixels. */
    XWindowGeometry screen() const;

    /** Top-level client windows (those the window manager manages) of a process, found by the
        _NET_WM_PID that toolkits set, which are mapped and viewable. */
    std::vector<XWindowId> visibleClientWindowsOf (int pid) const;

    /** Viewable windows inside `ancestor` (not itself) that carry the named property; JUCE marks
        each of its windows with _XEMBED_INFO, which tells a plug-in's window inside a host's. */
    std::vector<XWindowId> viewableDescendantsWithProperty (XWindowId ancestor, const char* property) const;

    /** Size and screen position; all zero when the window no longer exists. */
    XWindowGeometry geometry (XWindowId window) const;

    /** The window's pixels as the screen shows them (its child windows included); empty when it
        is gone or not viewable. */
    XPixels capture (XWindowId window) const;

    /** The window's WM_NAME or _NET_WM_NAME; empty when it has none. */
    std::string title (XWindowId window) const;

    /** Sends WM_DELETE_WINDOW, as a window manager's close button does. */
    bool requestClose (XWindowId window) const;

private:
    ::_XDisplay* display = nullptr;
};

} // namespace CantrelHostTest
