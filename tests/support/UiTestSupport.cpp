/*
 * Renders components into images and feeds hand-built mouse events to a component's handlers, so
 * that interface code can be tested without a window. The mouse driver holds the place and time of
 * the last press and whether the pointer has moved since. A press resets these, a drag updates the
 * last, and the events built afterwards carry them, so a gesture has to begin with a press.
 * Clicks, double clicks and drag paths are put together from the same press, drag and release
 * steps. Updates that are posted rather than made at once need the message loop to run before a
 * test can see them.
 */
#include "support/UiTestSupport.h"

#include <algorithm>
#include <cmath>

namespace Cantrel::Test
{

juce::Image paintToImage (juce::Component& component, float scale)
{
    // Rounded up so that a partly covered last pixel is kept: 33 wide at scale 1.5 is 49.5, so 50.
    // An empty component still gets a 1 x 1 image.
    const int w = std::max (1, (int) std::ceil ((float) component.getWidth() * scale));
    const int h = std::max (1, (int) std::ceil ((float) component.getHeight() * scale));
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // The flag ignores the component's own alpha, so a faded component is painted at full
    // strength.
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image paintWith (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, std::max (1, width), std::max (1, height), true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (juce::jlimit (0, image.getWidth() - 1, x), juce::jlimit (0, image.getHeight() - 1, y));
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()) });
}

juce::ModifierKeys leftButton (int extraFlags)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extraFlags);
}

juce::ModifierKeys rightButton (int extraFlags)
{
    return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | extraFlags);
}

juce::MouseEvent MouseDriver::event (juce::Point<float> at, juce::ModifierKeys mods, int clicks, bool dragged) const
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The target is both event component and originator, so positions need no conversion.
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &component, &component, juce::Time::getCurrentTime(), downAt, downTime, clicks, dragged);
}

void MouseDriver::down (juce::Point<float> at, juce::ModifierKeys mods, int clicks)
{
    // A press without a button becomes a left press; a right button passed in stays as it is.
    if (! mods.isAnyMouseButtonDown())
        mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    downAt = at;
    downTime = juce::Time::getCurrentTime();
    wasDragged = false;
    component.mouseDown (event (at, mods, clicks, false));
}

void MouseDriver::drag (juce::Point<float> to, juce::ModifierKeys mods)
{
    if (! mods.isAnyMouseButtonDown())
        mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    // Once set, this holds until the next press: a drag away and back to the start still counts as
    // dragged.
    wasDragged = wasDragged || to.getDistanceFrom (downAt) > 0.0f;
    component.mouseDrag (event (to, mods, 1, wasDragged));
}

void MouseDriver::up (juce::Point<float> at, juce::ModifierKeys mods)
{
    // The framework's mouse-up carries the buttons that were down, like a real release.
    if (! mods.isAnyMouseButtonDown())
        mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    component.mouseUp (event (at, mods, 1, wasDragged));
}

void MouseDriver::move (juce::Point<float> at, juce::ModifierKeys mods)
{
    component.mouseMove (event (at, mods, 0, false));
}

void MouseDriver::exit (juce::Point<float> at)
{
    component.mouseExit (event (at, {}, 0, false));
}

void MouseDriver::doubleClick (juce::Point<float> at, juce::ModifierKeys mods)
{
    // One press with a click count of 2, its release, then the double-click callback; the first
    // click of the pair is not sent.
    down (at, mods, 2);
    up (at, mods);
    if (! mods.isAnyMouseButtonDown())
        mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    component.mouseDoubleClick (event (at, mods, 2, false));
}

void MouseDriver::wheel (juce::Point<float> at, float deltaY, juce::ModifierKeys mods)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    component.mouseWheelMove (event (at, mods, 0, false), details);
}

void MouseDriver::dragPath (std::initializer_list<juce::Point<float>> points, juce::ModifierKeys mods, int stepsPerLeg)
{
    if (points.size() == 0)
        return;
    auto previous = *points.begin();
    down (previous, mods);
    for (auto it = points.begin() + 1; it != points.end(); ++it)
    {
        // The last step has fraction 1 and so lands on the point itself. From 5,5 to 25,15 in two
        // steps the drags go to 15,10 and 25,15.
        for (int step = 1; step <= std::max (1, stepsPerLeg); ++step)
            drag (previous + (*it - previous) * ((float) step / (float) std::max (1, stepsPerLeg)), mods);
        previous = *it;
    }
    up (previous, mods);
}

void MouseDriver::click (juce::Point<float> at, juce::ModifierKeys mods)
{
    down (at, mods);
    up (at, mods);
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace Cantrel::Test
