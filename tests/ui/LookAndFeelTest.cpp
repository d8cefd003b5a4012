#include "ui/LookAndFeel.h"

#include "support/UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/UiHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Cantrel::Ui
{
namespace
{
using Cantrel::Test::colourDistance;
using Cantrel::Test::paintWith;
using Cantrel::Test::pixelAt;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float knobStart = 1.25f * pi;
constexpr float knobEnd = 2.75f * pi;

// Antialiasing and premultiplied storage move a fully covered pixel by at most a byte or two.
constexpr int solidTolerance = 2;

TEST (LookAndFeelColours, EveryIdTheEditorSets)
{
    LookAndFeel lf;
    const std::pair<int, juce::uint32> table[] = {
        { juce::Slider::textBoxTextColourId, 0xff3a2a10 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::Label::textColourId, 0xff3a2a10 },
        { juce::ComboBox::backgroundColourId, 0xffd8d0bc },
        { juce::ComboBox::textColourId, 0xff3a2a10 },
        { juce::ComboBox::outlineColourId, 0xff6d4c18 },
        { juce::ComboBox::arrowColourId, 0xff6d4c18 },
        { juce::PopupMenu::backgroundColourId, 0xffdad2bf },
        { juce::PopupMenu::textColourId, 0xff3a2a10 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff2d3a26 },
        { juce::PopupMenu::highlightedTextColourId, 0xffd2ffd9 },
        { juce::TextButton::buttonColourId, 0xffd7ceb9 },
        { juce::TextButton::buttonOnColourId, 0xff2d3a26 },
        { juce::TextButton::textColourOffId, 0xff3a2a10 },
        { juce::TextButton::textColourOnId, 0xffd2ffd9 },
        { juce::Slider::textBoxHighlightColourId, 0x66b58112 },
        { juce::ToggleButton::textColourId, 0xff3a2a10 },
        { juce::ToggleButton::tickColourId, 0xff2d3a26 },
        { juce::ToggleButton::tickDisabledColourId, 0xff6d4c18 },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, 0xccd9ff7a },
        { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, 0x80a9916a },
        { juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, 0x4c6d4c18 },
    };
    for (const auto& [id, argb] : table)
        EXPECT_EQ (lf.findColour (id).getARGB(), argb) << std::hex << "colour id 0x" << id;
}

TEST (LookAndFeelColours, KeyboardShadowKeepsTheFrameworkDefault)
{
    // The up/down buttons' colour must not land on the id that means the key shadow.
    LookAndFeel lf;
    juce::LookAndFeel_V4 framework;
    EXPECT_EQ (lf.findColour (juce::MidiKeyboardComponent::shadowColourId),
               framework.findColour (juce::MidiKeyboardComponent::shadowColourId));
    EXPECT_NE (lf.findColour (juce::MidiKeyboardComponent::shadowColourId).getARGB(), 0x4c6d4c18u);
}

TEST (LookAndFeelColours, OtherIdsKeepTheDarkScheme)
{
    LookAndFeel lf;
    juce::LookAndFeel_V4 framework;
    for (const int id : { (int) juce::ResizableWindow::backgroundColourId, (int) juce::TextEditor::backgroundColourId,
                          (int) juce::ScrollBar::thumbColourId, (int) juce::AlertWindow::backgroundColourId })
        EXPECT_EQ (lf.findColour (id), framework.findColour (id)) << std::hex << id;
}

TEST (LookAndFeelFonts, ButtonComboAndLabel)
{
    LookAndFeel lf;
    juce::TextButton button;
    const std::pair<int, float> heights[] = { { 10, 5.5f }, { 20, 11.0f }, { 27, 14.85f }, { 28, 15.0f }, { 60, 15.0f } };
    for (const auto& [buttonHeight, fontHeight] : heights)
    {
        const auto font = lf.getTextButtonFont (button, buttonHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), fontHeight) << buttonHeight;
        EXPECT_TRUE (font.isBold());
    }

    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 15.0f);
    EXPECT_FALSE (lf.getComboBoxFont (box).isBold());

    juce::Label label;
    label.setFont (uiFont (17.0f, juce::Font::italic));
    EXPECT_EQ (lf.getLabelFont (label), label.getFont());
}

TEST (LookAndFeelFonts, DefaultTypefaceIsTheInstalledSans)
{
    // The setup script installs DejaVu; another default sans (a new fonts package) changes every
    // text width in the editor, so it should fail here first.
    for (const int style : { (int) juce::Font::plain, (int) juce::Font::bold })
    {
        const auto typeface = uiFont (12.0f, style).getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), juce::String ("DejaVu Sans"));
        EXPECT_EQ (typeface->getStyle(), juce::String (style == juce::Font::bold ? "Bold" : "Book"));
    }
}

// A rotary slider carrying the editor's look and feel, the way an editor's child gets it.
struct SliderWithLook
{
    SliderWithLook()
    {
        slider.setLookAndFeel (&lf);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 15);
        slider.setBounds (0, 0, 72, 70);
    }
    ~SliderWithLook() { slider.setLookAndFeel (nullptr); }

    juce::Label& textBox()
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        throw std::runtime_error ("slider has no text box");
    }

    LookAndFeel lf;
    juce::Slider slider;
};

TEST (SliderTextBox, PlainTwelveInkOnClear)
{
    SliderWithLook s;
    auto& box = s.textBox();
    EXPECT_FLOAT_EQ (box.getFont().getHeight(), 12.0f);
    EXPECT_FALSE (box.getFont().isBold());
    EXPECT_EQ (box.findColour (juce::Label::textColourId), ink);
    EXPECT_EQ (box.findColour (juce::Label::backgroundColourId), clear);
    EXPECT_EQ (box.findColour (juce::Label::outlineColourId), clear);
}

TEST (SliderTextBox, TypingShowsInkOnALightField)
{
    SliderWithLook s;
    s.slider.showTextBox();
    auto* editor = s.textBox().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    const auto field = parchment.brighter (0.2f);
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), field);
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), ink);
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightedTextColourId), ink);
    EXPECT_EQ (editor->findColour (juce::TextEditor::outlineColourId), bronze);
    EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), bronze);
    EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), ink);

    // Painted, the field is what shows behind the text, not the dark scheme's background.
    editor->setText ("", false);
    const auto image = Cantrel::Test::paintToImage (*editor);
    EXPECT_LE (colourDistance (pixelAt (image, editor->getWidth() / 2, editor->getHeight() / 2), field), solidTolerance);
    s.slider.hideTextBox (true);
}

// A text button of 60 x 24 whose background is drawn straight by the look and feel.
juce::Image paintButton (bool toggled, juce::Colour passed, bool highlighted, bool down)
{
    LookAndFeel lf;
    juce::TextButton button;
    button.setSize (60, 24);
    button.setToggleState (toggled, juce::dontSendNotification);
    return paintWith (60, 24, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, passed, highlighted, down); });
}

TEST (ButtonBackground, FillFollowsToggleDownAndHover)
{
    const auto passed = parchment.brighter (0.1f);
    const auto red = juce::Colour (0xffc03030);
    struct Case { const char* name; bool toggled; juce::Colour passed; bool highlighted, down; juce::Colour fill; };
    const Case cases[] = {
        { "plain", false, passed, false, false, passed },
        { "hover", false, passed, true, false, passed.brighter (0.08f) },
        { "down", false, passed, true, true, passed.darker (0.15f) },
        { "toggled ignores the passed colour", true, red, false, false, forest },
        { "toggled and down", true, red, false, true, forest.darker (0.15f) },
        { "toggled and hover", true, red, true, false, forest.brighter (0.08f) },
    };
    for (const auto& c : cases)
    {
        const auto image = paintButton (c.toggled, c.passed, c.highlighted, c.down);
        EXPECT_LE (colourDistance (pixelAt (image, 30, 12), c.fill), solidTolerance) << c.name;

        // Column 0 holds half the fill (its edge is at 0.5) under the whole 1-pixel outline.
        const auto edge = c.fill.withMultipliedAlpha (0.5f).overlaidWith (bronze.withAlpha (0.8f));
        EXPECT_LE (colourDistance (pixelAt (image, 0, 12), edge), 3) << c.name;
    }
}

TEST (ButtonBackground, ZeroSizeButtonDrawsNothing)
{
    LookAndFeel lf;
    juce::TextButton button;
    const auto image = paintWith (4, 4, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, ink, true, true); });
    EXPECT_EQ (pixelAt (image, 2, 2).getAlpha(), 0);
}

juce::Image paintLinear (float sliderPos)
{
    LookAndFeel lf;
    juce::Slider slider;
    return paintWith (220, 20, [&] (juce::Graphics& g) {
        lf.drawLinearSlider (g, 10, 0, 200, 20, sliderPos, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    });
}

TEST (LinearSlider, TrackValueBarAndThumb)
{
    const auto track = bronze.withAlpha (0.25f);
    const auto image = paintLinear (110.0f);
    EXPECT_LE (colourDistance (pixelAt (image, 60, 10), forest), solidTolerance);                       // bar, left of the thumb
    EXPECT_LE (colourDistance (pixelAt (image, 180, 10), track), solidTolerance);                       // track only
    EXPECT_LE (colourDistance (pixelAt (image, 110, 10), parchment.brighter (0.25f)), solidTolerance);  // thumb
    EXPECT_EQ (pixelAt (image, 60, 15).getAlpha(), 0);   // below the 6-pixel track
    EXPECT_EQ (pixelAt (image, 110, 17).getAlpha(), 0);  // below the 12-pixel thumb
}

TEST (LinearSlider, ThumbLeftOfTheTrackDrawsNoBar)
{
    const auto image = paintLinear (-30.0f);
    for (const int x : { 12, 40, 120 })
        EXPECT_LE (colourDistance (pixelAt (image, x, 10), bronze.withAlpha (0.25f)), solidTolerance) << x;
}

juce::Image paintKnob (int width, int height, float position)
{
    LookAndFeel lf;
    juce::Slider slider;
    return paintWith (width, height, [&] (juce::Graphics& g) {
        lf.drawRotarySlider (g, 0, 0, width, height, position, knobStart, knobEnd, slider);
    });
}

const juce::Colour cream (0xffeae2d1);

// The pixel at a rotary angle (0 up, clockwise) and a distance from a knob's centre.
juce::Colour pixelAtAngle (const juce::Image& image, float cx, float cy, float radius, float angle)
{
    return pixelAt (image, (int) std::floor (cx + radius * std::sin (angle)), (int) std::floor (cy - radius * std::cos (angle)));
}

// The pixel on the track circle of a knob drawn into 72 x 55.
juce::Colour arcPixel (const juce::Image& image, float angle)
{
    return pixelAtAngle (image, 36.0f, 27.5f, 194.0f * 26.5f / 204.0f, angle);
}

TEST (RotaryKnob, ParameterKnobArcAtQuarterPositions)
{
    // The editor's knob area: 72 x 55, s = 26.5 / 204, track radius 25.2 and stroke 2.34 pixels.
    // The samples sit on the stroke's centre line where it runs along a pixel row or column (left,
    // top, right), so each sampled pixel is fully covered, and clear of the drop shadow.
    const float left = 1.5f * pi, top = 2.0f * pi, right = 2.5f * pi;
    struct Case { float position; juce::Colour atLeft, atTop, atRight; };
    const Case cases[] = { { 0.0f, cream, cream, cream },  { 0.25f, amber, cream, cream },
                           { 0.75f, amber, amber, cream }, { 1.0f, amber, amber, amber } };
    for (const auto& c : cases)
    {
        const auto image = paintKnob (72, 55, c.position);
        EXPECT_LE (colourDistance (arcPixel (image, left), c.atLeft), solidTolerance) << c.position;
        EXPECT_LE (colourDistance (arcPixel (image, top), c.atTop), solidTolerance) << c.position;
        EXPECT_LE (colourDistance (arcPixel (image, right), c.atRight), solidTolerance) << c.position;
    }
}

// Pixels of at least half coverage whose colour is within a few bytes of the given one. No other
// layer of the knob comes that close to the cream track or the amber arc (the pointer, nearest to
// cream, is 21 bytes away; the body, nearest to amber, 45).
int countNear (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() >= 128 && colourDistance (p.withAlpha (1.0f), colour) <= 8)
                ++count;
    return count;
}

TEST (RotaryKnob, NoAmberAtMinimumNoTrackAtMaximum)
{
    // Near the ends of the sweep an arc of under a thousandth of a radian would still leave its
    // round caps as a dot. 0.0002 of the 1.5 pi sweep is 0.00094 radians.
    for (const float nearEnd : { 0.0f, 0.0002f })
    {
        const auto atMinimum = paintKnob (72, 55, nearEnd);
        const auto atMaximum = paintKnob (72, 55, 1.0f - nearEnd);
        EXPECT_EQ (countNear (atMinimum, amber), 0) << nearEnd;
        EXPECT_GT (countNear (atMinimum, cream), 100) << nearEnd;
        EXPECT_EQ (countNear (atMaximum, cream), 0) << nearEnd;
        EXPECT_GT (countNear (atMaximum, amber), 100) << nearEnd;
    }
}

TEST (RotaryKnob, LayersAtDesignSize)
{
    // 410 x 410 gives s = 1: every radius is in pixels. Centre (205, 205); the gradients run along
    // the main diagonal, so points on the other diagonal take their middle stops.
    const auto image = paintKnob (410, 410, 0.5f);
    struct Case { const char* name; int x, y; juce::Colour colour; };
    const Case cases[] = {
        { "rim, 166 left", 39, 205, juce::Colour (0xff1a2030) },
        { "body middle stop, 130 up-right", 297, 113, juce::Colour (0xff76581d) },
        { "cap middle stop, 60 up-right", 247, 163, juce::Colour (0xff5f4f19) },
        { "body 150 towards its light end", 99, 99,
          juce::Colour (0xffa58c4a).interpolatedWith (juce::Colour (0xff76581d), 1.0f - 150.0f / (158.0f * std::sqrt (2.0f))) },
        { "cap 80 towards its dark end", 148, 148,
          juce::Colour (0xff3c300a).interpolatedWith (juce::Colour (0xff5f4f19), 1.0f - 80.0f / (111.0f * std::sqrt (2.0f))) },
        { "pointer, straight up at 100", 203, 105, juce::Colour (0xffe8e2bc) },
        { "corner, outside everything", 5, 5, clear },
    };
    // A gradient changes by up to about 3 bytes per pixel here; sampling a pixel's corner for its
    // centre adds at most that.
    for (const auto& c : cases)
        EXPECT_LE (colourDistance (pixelAt (image, c.x, c.y), c.colour), 3) << c.name;
}

TEST (RotaryKnob, PointerFollowsThePosition)
{
    // At the minimum the pointer lies along 5 pi / 4 (lower left); the top holds only the cap.
    const auto image = paintKnob (410, 410, 0.0f);
    EXPECT_LE (colourDistance (pixelAtAngle (image, 205.0f, 205.0f, 100.0f, knobStart), juce::Colour (0xffe8e2bc)), solidTolerance);
    EXPECT_GT (colourDistance (pixelAt (image, 205, 105), juce::Colour (0xffe8e2bc)), 60);
}

TEST (RotaryKnob, PointerShadowIsOffsetInPixels)
{
    // Straight up at s = 1 the pointer covers x 201..209 and its shadow 201.8..209.8: column 209
    // is 0.8 shadow over the cap, column 210 cap alone. The cap's gradient runs along the diagonal.
    const auto image = paintKnob (410, 410, 0.5f);
    const auto capAt = [] (float x, float y) {
        const float t = 0.5f + ((x - 205.0f) + (y - 205.0f)) / 2.0f / (2.0f * 111.0f);
        return juce::Colour (0xff3c300a).interpolatedWith (juce::Colour (0xff5f4f19), t / 0.5f);
    };
    EXPECT_LE (colourDistance (pixelAt (image, 210, 105), capAt (210.5f, 105.5f)), 3);
    EXPECT_LE (colourDistance (pixelAt (image, 209, 105), capAt (209.5f, 105.5f).overlaidWith (black.withAlpha (0.24f))), 3);
}

TEST (RotaryKnob, ShadowShowsBelowTheRim)
{
    // Straight below, between the rim (174) and the shadow's edge, no arc is drawn: only the shadow,
    // black fading from alpha 0.35 at (205, 217) to nothing 178 pixels further.
    const auto image = paintKnob (410, 410, 0.5f);
    const float distance = 381.5f - 217.0f;
    const auto expected = black.withAlpha (0.35f).interpolatedWith (clear, distance / 178.0f);
    const auto pixel = pixelAt (image, 205, 381);
    EXPECT_GT (pixel.getAlpha(), 0);
    EXPECT_NEAR ((int) pixel.getAlpha(), (int) expected.getAlpha(), 2);
}

TEST (RotaryKnob, DegenerateBoxesAndPositionsDrawSafely)
{
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 1, 40 }, { 2, 2 } })
        paintKnob (w, h, 0.5f);
    const auto image = paintKnob (72, 55, std::nanf (""));
    // A non-finite position draws the knob at its minimum: a cream track at the top.
    EXPECT_LE (colourDistance (arcPixel (image, 2.0f * pi), cream), solidTolerance);
}

} // namespace
} // namespace Cantrel::Ui
