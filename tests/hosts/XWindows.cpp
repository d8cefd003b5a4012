/*
 * Finds, measures, captures and closes X windows over one Xlib connection. Calls that touch a
 * window set up an ErrorTrap first, which compares an error count shared by the whole file before
 * and after the requests; the handler that raises the count is installed when a connection opens.
 * Searches walk the window tree below a starting window and keep what passes the property and
 * visibility tests. An open display is a precondition of every query.
 */
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <functional>

namespace CantrelHostTest
{

namespace
{
// A window can vanish between any two calls (a program closing, a toolkit replacing a window);
// Xlib's default handler would end the test for that, so errors are counted and the call's result
// treated as empty instead.
int xErrors = 0;
// Xlib ignores the returned value; what matters is that the handler returns instead of exiting.
int countError (Display*, XErrorEvent*) { ++xErrors; return 0; }

// Saving the count at the start, instead of resetting it, lets traps overlap without hiding errors
// from each other.
struct ErrorTrap
{
    Display* display;
    int before;
    explicit ErrorTrap (Display* d) : display (d), before (xErrors) {}
    // Errors arrive asynchronously. XSync waits until the server has handled every request sent so
    // far; without it a late error would be missed here and blamed on a later trap.
    bool failed() { XSync (display, False); return xErrors != before; }
};

std::vector<XWindowId> childrenOf (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<XWindowId> result;
    // A vanished window makes XQueryTree return 0, and a childless one leaves the list null; both
    // give an empty result.
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        result.assign (children, children + count);
        XFree (children);
    }
    return result;
}

// Goes depth first, a parent before its children, and never visits the starting window. A window
// that vanishes midway has no children to report, so its branch just ends.
void forEachDescendant (Display* display, Window window, const std::function<void (Window)>& visit)
{
    for (auto child : childrenOf (display, window))
    {
        visit (child);
        forEachDescendant (display, child, visit);
    }
}

bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes {};
    // IsViewable also requires every ancestor to be mapped; a mapped window inside an unmapped one
    // does not count.
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool hasProperty (Display* display, Window window, const char* name)
{
    // With True the atom is looked up but not created. None means the server has no such name, so
    // no window can carry the property.
    const auto atom = XInternAtom (display, name, True);
    if (atom == None)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    // A length of 0 asks for the type without the contents. The call succeeds for an absent
    // property too, so the type has to be checked as well.
    const auto status = XGetWindowProperty (display, window, atom, 0, 0, False, AnyPropertyType,
                                            &type, &format, &items, &remaining, &data);
    if (data != nullptr)
        XFree (data);
    return status == Success && type != None;
}

long cardinalProperty (Display* display, Window window, const char* name, long fallback)
{
    const auto atom = XInternAtom (display, name, True);
    if (atom == None)
        return fallback;

    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    long value = fallback;
    // Reads one 32-bit unit. A property of another type returns no items, which leaves the
    // fallback in place.
    if (XGetWindowProperty (display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                            &remaining, &data) == Success
        && data != nullptr && format == 32 && items == 1)
        value = *reinterpret_cast<long*> (data);  // Xlib hands 32-bit items over as longs
    if (data != nullptr)
        XFree (data);
    return value;
}

/** Spreads a channel mask's bits to 0..255. */
std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit for the loop below to stop at.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    // Mask 0xf800 gives shift 11 and maximum 31, so a field of 16 becomes 16 * 255 / 31 = 131. An
    // 8-bit field has maximum 255 and passes through unchanged.
    const auto maximum = mask >> shift;
    return (std::uint32_t) (((pixel & mask) >> shift) * 255u / maximum);
}
} // namespace

XDisplayConnection::XDisplayConnection()
{
    display = XOpenDisplay (nullptr);
    // The handler applies to the whole process, not just to this connection.
    if (display != nullptr)
        XSetErrorHandler (countError);
}

XDisplayConnection::~XDisplayConnection()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

XWindowGeometry XDisplayConnection::screen() const
{
    const auto number = DefaultScreen (display);
    return { 0, 0, DisplayWidth (display, number), DisplayHeight (display, number) };
}

std::vector<XWindowId> XDisplayConnection::visibleClientWindowsOf (int pid) const
{
    std::vector<XWindowId> found;
    ErrorTrap trap (display);
    forEachDescendant (display, DefaultRootWindow (display), [&] (Window window)
    {
        // The window manager sets WM_STATE on the client windows it manages, which rules out its
        // own frames and a program's inner windows. The fallback of -1 matches no real process id.
        if (hasProperty (display, window, "WM_STATE")
            && cardinalProperty (display, window, "_NET_WM_PID", -1) == pid
            && isViewable (display, window))
            found.push_back (window);
    });
    // The result is dropped on purpose: a window lost during the walk should not discard the
    // others. The call still settles pending errors before the trap ends.
    trap.failed();
    return found;
}

std::vector<XWindowId> XDisplayConnection::viewableDescendantsWithProperty (XWindowId ancestor,
                                                                            const char* property) const
{
    std::vector<XWindowId> found;
    ErrorTrap trap (display);
    forEachDescendant (display, ancestor, [&] (Window window)
    {
        if (hasProperty (display, window, property) && isViewable (display, window))
            found.push_back (window);
    });
    trap.failed();
    return found;
}

XWindowGeometry XDisplayConnection::geometry (XWindowId window) const
{
    ErrorTrap trap (display);
    XWindowAttributes attributes {};
    Window child = 0;
    int x = 0, y = 0;
    // The attributes' own x and y are relative to the parent, which may be a window manager's
    // frame, so the window's origin is translated to the root window instead.
    const bool ok = XGetWindowAttributes (display, window, &attributes) != 0
                    && XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) != 0;
    if (trap.failed() || ! ok)
        return {};
    return { x, y, attributes.width, attributes.height };
}

XPixels XDisplayConnection::capture (XWindowId window) const
{
    ErrorTrap trap (display);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable
        || trap.failed())
        return {};

    auto* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                             AllPlanes, ZPixmap);
    // The window can still go between the check above and XGetImage, so the trap is asked again,
    // and an image that did arrive is freed before giving up.
    if (trap.failed() || image == nullptr)
    {
        if (image != nullptr)
            XDestroyImage (image);
        return {};
    }

    XPixels pixels;
    pixels.width = image->width;
    pixels.height = image->height;
    pixels.argb.resize ((size_t) pixels.width * (size_t) pixels.height);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto p = XGetPixel (image, x, y);
            // Rows are packed without padding: in a 4 pixel wide image, x = 1, y = 2 lands at
            // index 9.
            pixels.argb[(size_t) y * (size_t) pixels.width + (size_t) x] =
                0xff000000u | channel (p, image->red_mask) << 16 | channel (p, image->green_mask) << 8
                | channel (p, image->blue_mask);
        }
    XDestroyImage (image);
    return pixels;
}

std::string XDisplayConnection::title (XWindowId window) const
{
    ErrorTrap trap (display);
    std::string result;
    XTextProperty text {};
    const auto netName = XInternAtom (display, "_NET_WM_NAME", True);
    // _NET_WM_NAME is tried first; WM_NAME is read only when that gives no value.
    if ((netName != None && XGetTextProperty (display, window, &text, netName) != 0 && text.value != nullptr)
        || (XGetWMName (display, window, &text) != 0 && text.value != nullptr))
    {
        result.assign (reinterpret_cast<const char*> (text.value), text.nitems);
        XFree (text.value);
    }
    trap.failed();
    return result;
}

bool XDisplayConnection::requestClose (XWindowId window) const
{
    ErrorTrap trap (display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    // XSendEvent only queues the message; the sync inside failed() delivers it and brings back any
    // error. True means the request was sent, not that the window has closed.
    return ! trap.failed();
}

} // namespace CantrelHostTest
