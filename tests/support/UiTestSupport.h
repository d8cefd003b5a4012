#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Cantrel::Test
{

/** Paints a component (and its children) into a fresh ARGB image of its own size, at a scale. */
juce::Image paintToImage (juce::Component& component, float scale = 1.0f);

/** Paints only what a paint callback draws, into an image of the given size: for drawing
    functions and look-and-feel methods tested without a component tree. */
juce::Image paintWith (int width, int height, const std::function<void (juce::Graphics&)>& paint);

/** The pixel at a point of the image, clamped into it. */
juce::Colour pixelAt (const juce::Image& image, int x, int y);

/** Largest per-channel (r, g, b, a) byte difference between two colours. */
int colourDistance (juce::Colour a, juce::Colour b);

/** Synthesised mouse gestures on one component, in its own coordinates. Every event is delivered
    straight to the component's handlers, so no window, peer or display is needed. */
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& target) : component (target) {}

    void down (juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1);
    void drag (juce::Point<float> to, juce::ModifierKeys mods = {});
    void up (juce::Point<float> at, juce::ModifierKeys mods = {});
    void move (juce::Point<float> at, juce::ModifierKeys mods = {});
    void exit (juce::Point<float> at);
    void doubleClick (juce::Point<float> at, juce::ModifierKeys mods = {});
    void wheel (juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {});

    /** down, drags through the points in a few steps each, up at the last one. */
    void dragPath (std::initializer_list<juce::Point<float>> points, juce::ModifierKeys mods = {}, int stepsPerLeg = 4);

    /** A press and release at one place. */
    void click (juce::Point<float> at, juce::ModifierKeys mods = {});

    /** The mouse event the driver would deliver at a point now. */
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks, bool dragged) const;

private:
    juce::Component& component;
    juce::Point<float> downAt;
    juce::Time downTime;
    bool wasDragged = false;
};

/** Modifier sets used by gestures: the left button with optional keys. */
juce::ModifierKeys leftButton (int extraFlags = 0);
juce::ModifierKeys rightButton (int extraFlags = 0);

/** Runs the message loop for a while so asynchronous updates (attachments, repaints) arrive. */
void runMessageLoop (int milliseconds);

} // namespace Cantrel::Test
