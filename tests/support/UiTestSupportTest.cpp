/*
 * Checks the mouse driver and the painting helpers against a small component that writes the mouse
 * callbacks it gets into a string and paints a known two-colour pattern.
 */
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace Cantrel::Test
{
namespace
{

struct Recorder : juce::Component
{
    juce::String log;
    void mouseDown (const juce::MouseEvent& e) override { log << "down " << e.x << "," << e.y << (e.mods.isRightButtonDown() ? " right" : "") << ";"; }
    void mouseDrag (const juce::MouseEvent& e) override { log << "drag " << e.x << "," << e.y << " from " << e.getMouseDownX() << ";"; }
    void mouseUp (const juce::MouseEvent& e) override { log << "up " << e.x << "," << e.y << (e.mouseWasDraggedSinceMouseDown() ? " dragged" : "") << ";"; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); g.setColour (juce::Colours::blue); g.fillRect (10, 0, 10, 10); }
};

TEST (UiTestSupport, MouseGesturesReachTheComponentInItsCoordinates)
{
    Recorder r;
    r.setBounds (0, 0, 100, 50);
    MouseDriver mouse (r);
    // Two steps for the single leg put the first drag halfway, at 15,10. The press position must
    // stay 5 in both drags.
    mouse.dragPath ({ { 5, 5 }, { 25, 15 } }, {}, 2);
    EXPECT_EQ (r.log, "down 5,5;drag 15,10 from 5;drag 25,15 from 5;up 25,15 dragged;");

    r.log.clear();
    mouse.click ({ 7, 8 }, rightButton());
    EXPECT_EQ (r.log, "down 7,8 right;up 7,8;");
}

TEST (UiTestSupport, PaintingReadsBackAtScale)
{
    Recorder r;
    r.setBounds (0, 0, 40, 20);
    const auto image = paintToImage (r, 2.0f);
    ASSERT_EQ (image.getWidth(), 80);
    EXPECT_EQ (pixelAt (image, 5, 5), juce::Colours::red);
    // At scale 2 the blue rectangle covers x 20 to 40 and y 0 to 20, so 25,5 is inside it and
    // 25,25 is below it.
    EXPECT_EQ (pixelAt (image, 25, 5), juce::Colours::blue);
    EXPECT_EQ (pixelAt (image, 25, 25), juce::Colours::red);
    // Red differs by 1 and green by 0x3a - 0x30 = 10; the largest difference counts, not the sum.
    EXPECT_EQ (colourDistance (juce::Colour (0x10203040), juce::Colour (0x10213a40)), 10);
}

} // namespace
} // namespace Cantrel::Test
