// A palette drag through JUCE's own drag and drop, without a window. JUCE starts a drag only while
// one of the desktop's mouse sources holds a button down, and a source learns of buttons only from
// a window's peer, so the palette's parent gets a stand-in peer (below) and the mouse events go in
// through it, as a window system would send them. The drag image still lives on the desktop: with
// an X display it is a real window, without one JUCE's windowless peer.

#include "ui/Palette.h"

#include "support/UiTestSupport.h"
#include "ui/UiHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace Cantrel::Ui
{
namespace
{

/** A peer that is only a rectangle on the screen. Its native handle is that of a real hidden
    window, so the mouse cursor JUCE sets on it is valid when an X display exists (and 0 when
    none does, where JUCE makes no X calls). */
class StandInPeer : public juce::ComponentPeer
{
public:
    StandInPeer (juce::Component& component, int styleFlags, void* nativeHandle)
        : juce::ComponentPeer (component, styleFlags), handle (nativeHandle) {}

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return handle; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    void* handle;
    juce::Rectangle<int> bounds;
};

/** The editor's part in a drag: the container the palette finds among its parents. */
struct Window : juce::Component, juce::DragAndDropContainer
{
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new StandInPeer (*this, styleFlags, nativeHandle);
    }

    void* nativeHandle = nullptr;
};

/** The contour view's part: takes what carries the sound prefix and keeps what was dropped. It
    hides the drag image while over it, so the drop ends without the framework's fade, which needs
    a real window. */
struct SoundTarget : juce::Component, juce::DragAndDropTarget
{
    bool isInterestedInDragSource (const SourceDetails& details) override
    {
        return details.description.toString().startsWith (soundDragPrefix());
    }
    bool shouldDrawDragImageWhenOver() override { return false; }
    void itemDragEnter (const SourceDetails&) override { ++enters; }
    void itemDropped (const SourceDetails& details) override { drops.add (details.description.toString()); }

    juce::StringArray drops;
    int enters = 0;
};

struct PaletteDrag : ::testing::Test
{
    PaletteDrag()
    {
        hidden.setBounds (0, 0, 8, 8);
        hidden.addToDesktop (0);
        window.nativeHandle = hidden.getPeer()->getNativeHandle();

        window.setBounds (0, 0, 500, 300);
        palette.setBounds (10, 10, 178, 257);
        target.setBounds (250, 10, 200, 200);
        window.addAndMakeVisible (palette);
        window.addAndMakeVisible (target);
        window.addToDesktop (0);
        window.setVisible (true);
        palette.onPick = [this] (int sound) { picks.push_back (sound); };
        send ({ 5, 5 }, false);
    }

    ~PaletteDrag() override
    {
        if (buttonDown)
            send ({ 5, 5 }, false);
        waitForTheDragToEnd();
    }

    /** A mouse event at a position in the window, with the left button down or up. */
    void send (juce::Point<float> at, bool down)
    {
        buttonDown = down;
        const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    /** Presses at a point and moves in steps of 2 pixels along x to another, button held. */
    void pressAndMove (juce::Point<float> from, juce::Point<float> to)
    {
        send (from, false);
        send (from, true);
        const int steps = std::max (1, juce::roundToInt (from.getDistanceFrom (to) / 2.0f));
        for (int s = 1; s <= steps; ++s)
            send (from + (to - from) * ((float) s / (float) steps), true);
    }

    juce::Point<float> tileCentre (int sound) const
    {
        return (palette.tileBounds (sound).getCentre() + palette.getPosition()).toFloat();
    }

    /** JUCE removes the drag image on a timer once the button is up. */
    void waitForTheDragToEnd()
    {
        for (int i = 0; i < 100 && window.isDragAndDropActive(); ++i)
            Cantrel::Test::runMessageLoop (20);
    }

    juce::Component hidden;
    Window window;
    Palette palette;
    SoundTarget target;
    std::vector<int> picks;
    bool buttonDown = false;
};

TEST_F (PaletteDrag, CarriesTheSoundsKeyOntoTheTargetAndPicksNothing)
{
    struct Case { int tab, sound; const char* description; };
    const Case cases[] = { { 0, 6, "cantrel-sound:ah" },          { 0, 0, "cantrel-sound:mm" },
                           { 0, 17, "cantrel-sound:rest-breath" }, { 1, 15, "cantrel-sound:ohoo" },
                           { 2, 19, "cantrel-sound:rest-click" },  { 2, 26, "cantrel-sound:rest-fry" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        target.drops.clear();
        const auto tab = (palette.tabBounds (c.tab).getCentre() + palette.getPosition()).toFloat();
        send (tab, true);
        send (tab, false);
        ASSERT_EQ (palette.group, c.tab);

        pressAndMove (tileCentre (c.sound), { 300, 60 });
        EXPECT_TRUE (palette.dragging);
        EXPECT_TRUE (window.isDragAndDropActive());
        EXPECT_EQ (window.getCurrentDragDescription().toString(), juce::String (c.description));

        send ({ 302, 60 }, false);
        EXPECT_EQ (target.drops, juce::StringArray (c.description));
        EXPECT_TRUE (picks.empty());
        EXPECT_FALSE (palette.dragging);
        EXPECT_EQ (palette.pressed, -1);
        waitForTheDragToEnd();
        EXPECT_FALSE (window.isDragAndDropActive());
    }
}

TEST_F (PaletteDrag, APressMovedLessThanFourPixelsIsAClick)
{
    const auto ah = tileCentre (6);
    pressAndMove (ah, ah + juce::Point<float> (3.0f, 0.0f));
    EXPECT_FALSE (palette.dragging);
    EXPECT_FALSE (window.isDragAndDropActive());
    send (ah + juce::Point<float> (3.0f, 0.0f), false);
    EXPECT_EQ (picks, std::vector<int> { 6 });
    EXPECT_TRUE (target.drops.isEmpty());
    EXPECT_EQ (target.enters, 0);
}

} // namespace
} // namespace Cantrel::Ui
