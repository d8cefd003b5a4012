/*
 * Gives the editor its look in two ways: the constructor fills the colour table that JUCE's stock
 * drawing reads, and the overrides paint buttons, linear sliders and knobs by hand. The
 * hand-painted parts take colours such as forest and bronze straight from the shared constants, so
 * changing the table alone doesn't recolour them. No state is kept between draws. A knob is built
 * from back to front by the helpers, which share one centre and one scale.
 */
#include "ui/LookAndFeel.h"

#include "ui/Colours.h"
#include "ui/UiHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Cantrel::Ui
{

namespace
{
using ColourSetting = std::pair<int, juce::Colour>;

// Set after the text-button colours as well as first, so the text boxes keep them whatever comes between.
const ColourSetting sliderTextBoxColours[] = {
    { juce::Slider::textBoxTextColourId, ink },
    { juce::Slider::textBoxOutlineColourId, clear },
    { juce::Slider::textBoxBackgroundColourId, clear },
};

std::vector<ColourSetting> widgetColours()
{
    return {
        { juce::Label::textColourId, ink },
        { juce::ComboBox::backgroundColourId, parchment.brighter (0.15f) },
        { juce::ComboBox::textColourId, ink },
        { juce::ComboBox::outlineColourId, bronze },
        { juce::ComboBox::arrowColourId, bronze },
        { juce::PopupMenu::backgroundColourId, parchment.brighter (0.2f) },
        { juce::PopupMenu::textColourId, ink },
        { juce::PopupMenu::highlightedBackgroundColourId, forest },
        { juce::PopupMenu::highlightedTextColourId, mint },
        { juce::TextButton::buttonColourId, parchment.brighter (0.1f) },
        { juce::TextButton::buttonOnColourId, forest },
        { juce::TextButton::textColourOffId, ink },
        { juce::TextButton::textColourOnId, mint },
    };
}

std::vector<ColourSetting> laterColours()
{
    // Applied last, so an id that also stood in an earlier list would end up with the value given
    // here.
    return {
        { juce::Slider::textBoxHighlightColourId, amber.withAlpha (0.4f) },
        { juce::ToggleButton::textColourId, ink },
        { juce::ToggleButton::tickColourId, forest },
        { juce::ToggleButton::tickDisabledColourId, bronze },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, lime.withAlpha (0.8f) },
        { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, tan.withAlpha (0.5f) },
        { juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, bronze.withAlpha (0.3f) },
    };
}

// The knob is drawn on a circle of this radius and scaled to the component.
constexpr float knobDesignRadius = 204.0f;

const juce::Colour knobTrack { 0xffeae2d1 };
const juce::Colour knobRim { 0xff1a2030 };
const juce::Colour knobPointer { 0xffe8e2bc };

// Angles are in radians, clockwise from the top, as for the pointer. In a 70-pixel box s is (35 -
// 1) / 204, about 0.167, which gives a stroke of 3 pixels; when s is below 1/9 the 2-pixel minimum
// takes over.
void strokeKnobArc (juce::Graphics& g, float cx, float cy, float s, float from, float to, juce::Colour colour)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, 194.0f * s, 194.0f * s, 0.0f, from, to, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (std::max (2.0f, 18.0f * s), juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));
}

void fillCircle (juce::Graphics& g, float cx, float cy, float radius)
{
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}

// Light at the top left to dark at the bottom right (or the reverse, for the dished cap).
void fillShadedCircle (juce::Graphics& g, float cx, float cy, float radius, juce::Colour from, juce::Colour middle,
                       juce::Colour to)
{
    // The gradient runs between two corners of the square around the circle. These lie outside the
    // circle, which therefore shows only about 15 to 85 percent of the blend.
    juce::ColourGradient gradient (from, cx - radius, cy - radius, to, cx + radius, cy + radius, false);
    gradient.addColour (0.5, middle);
    g.setGradientFill (gradient);
    fillCircle (g, cx, cy, radius);
}

void drawKnobPointer (juce::Graphics& g, float cx, float cy, float s, float angle)
{
    const float w = std::max (1.6f, 8.0f * s);
    juce::Path bar;
    // The bar is built upright, from 42 * s to 165 * s above the origin. It must be rotated before
    // it is moved to the centre, or it would swing around the origin of the drawing area.
    bar.addRoundedRectangle (-w / 2.0f, -165.0f * s, w, 123.0f * s, w / 2.0f);

    // The shadow's offset is in pixels, so it stays a crisp edge on small knobs.
    g.setColour (black.withAlpha (0.3f));
    g.fillPath (bar, juce::AffineTransform::rotation (angle).translated (cx + 0.8f, cy + 1.2f));
    g.setColour (knobPointer);
    g.fillPath (bar, juce::AffineTransform::rotation (angle).translated (cx, cy));
}
} // namespace

LookAndFeel::LookAndFeel()
{
    for (const auto& [id, colour] : sliderTextBoxColours)
        setColour (id, colour);
    for (const auto& [id, colour] : widgetColours())
        setColour (id, colour);
    for (const auto& [id, colour] : sliderTextBoxColours)
        setColour (id, colour);
    for (const auto& [id, colour] : laterColours())
        setColour (id, colour);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it sharp; a
    // button without size gives 0, not a negative width.
    const juce::Rectangle<float> area (0.5f, 0.5f, std::max (0.0f, (float) button.getWidth() - 1.0f),
                                       std::max (0.0f, (float) button.getHeight() - 1.0f));

    // A button that is on takes forest whatever colour was passed in, so its own buttonOnColourId
    // has no effect on the background.
    auto base = button.getToggleState() ? forest : backgroundColour;
    if (shouldDrawButtonAsDown)
        base = base.darker (0.15f);
    else if (shouldDrawButtonAsHighlighted)
        base = base.brighter (0.08f);

    g.setColour (base);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (bronze.withAlpha (0.8f));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A 20-pixel button gets text of size 11; from about 27 pixels up the size stays at 15.
    return uiFont (std::min (15.0f, (float) buttonHeight * 0.55f), juce::Font::bold);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (15.0f);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                    float, juce::Slider::SliderStyle, juce::Slider&)
{
    // sliderPos is the x coordinate of the thumb's centre, not a proportion. Style and range
    // positions are ignored, so this drawing fits a horizontal slider with one value.
    const float left = (float) x;
    const float cy = (float) y + (float) height / 2.0f;

    g.setColour (bronze.withAlpha (0.25f));
    g.fillRoundedRectangle (left, cy - 3.0f, (float) width, 6.0f, 3.0f);

    g.setColour (forest);
    g.fillRoundedRectangle (std::min (sliderPos, left), cy - 3.0f, std::max (0.0f, sliderPos - left), 6.0f, 3.0f);

    const juce::Rectangle<float> thumb (sliderPos - 6.0f, cy - 6.0f, 12.0f, 12.0f);
    g.setColour (parchment.brighter (0.25f));
    g.fillEllipse (thumb);
    g.setColour (bronze);
    g.drawEllipse (thumb, 1.2f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                    juce::Slider&)
{
    const float s = ((float) std::min (width, height) / 2.0f - 1.0f) / knobDesignRadius;
    if (! (s > 0.0f))
        return; // nothing to draw in a box of a pixel or less

    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + (float) height / 2.0f;
    // A NaN would pass through jlimit, whose comparisons are all false for it, and spoil the
    // angles below; it is drawn at the start of the sweep instead.
    const float position = std::isfinite (sliderPosProportional) ? juce::jlimit (0.0f, 1.0f, sliderPosProportional) : 0.0f;
    // With the sweep that Knob sets, 1.25 pi to 2.75 pi, a position of 0.5 gives 2 pi, which is
    // straight up.
    const float a = rotaryStartAngle + position * (rotaryEndAngle - rotaryStartAngle);

    // An arc shorter than this would only draw a round cap at one end.
    constexpr float minimumArc = 0.001f;
    if (rotaryEndAngle - a >= minimumArc)
        strokeKnobArc (g, cx, cy, s, a, rotaryEndAngle, knobTrack);
    if (a - rotaryStartAngle >= minimumArc)
        strokeKnobArc (g, cx, cy, s, rotaryStartAngle, a, amber);

    // The shadow sits slightly below the knob and fades to clear 178 * s from its own centre,
    // before the edge of the circle that carries it, so that edge doesn't show.
    g.setGradientFill (juce::ColourGradient (black.withAlpha (0.35f), cx, cy + 12.0f * s, clear, cx, cy + 190.0f * s, true));
    fillCircle (g, cx, cy + 10.0f * s, 186.0f * s);

    g.setColour (knobRim);
    fillCircle (g, cx, cy, 174.0f * s);

    // Each circle is smaller than the one before, so the rim stays visible as a ring 16 * s wide
    // and this one as a ring 47 * s wide. The pointer comes last because it crosses all three.
    fillShadedCircle (g, cx, cy, 158.0f * s, juce::Colour (0xffa58c4a), juce::Colour (0xff76581d), juce::Colour (0xff3f2b0b));
    fillShadedCircle (g, cx, cy, 111.0f * s, juce::Colour (0xff3c300a), juce::Colour (0xff5f4f19), juce::Colour (0xff97803f));

    drawKnobPointer (g, cx, cy, s, a);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The slider that asks for the box takes ownership of it. Colours set on the box itself win
    // over the slider's text box colours, which the base class copies into it.
    auto* box = juce::LookAndFeel_V4::createSliderTextBox (slider);
    box->setFont (uiFont (12.0f));
    box->setColour (juce::Label::outlineColourId, clear);
    box->setColour (juce::Label::backgroundColourId, clear);
    box->setColour (juce::Label::textColourId, ink);

    // While a value is typed the box is a light field with ink text; the framework's dark scheme
    // would otherwise give the editor its own dark colours.
    const auto field = parchment.brighter (0.2f);
    box->setColour (juce::Label::backgroundWhenEditingColourId, field);
    box->setColour (juce::Label::textWhenEditingColourId, ink);
    box->setColour (juce::Label::outlineWhenEditingColourId, bronze);
    // A Label hands the colours set on it to the editor it opens, which is why TextEditor and
    // caret ids are set on a label here.
    box->setColour (juce::TextEditor::backgroundColourId, field);
    box->setColour (juce::TextEditor::textColourId, ink);
    box->setColour (juce::TextEditor::outlineColourId, bronze);
    box->setColour (juce::TextEditor::focusedOutlineColourId, bronze);
    box->setColour (juce::TextEditor::highlightedTextColourId, ink);
    box->setColour (juce::CaretComponent::caretColourId, ink);
    return box;
}

} // namespace Cantrel::Ui
