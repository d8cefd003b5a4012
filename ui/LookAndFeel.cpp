#include "ui/LookAndFeel.h"

namespace Cantrel::Ui
{

LookAndFeel::LookAndFeel() = default;

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& c, bool h, bool d)
{
    juce::LookAndFeel_V4::drawButtonBackground (g, b, c, h, d);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& b, int h) { return juce::LookAndFeel_V4::getTextButtonFont (b, h); }
juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox& b) { return juce::LookAndFeel_V4::getComboBoxFont (b); }
juce::Font LookAndFeel::getLabelFont (juce::Label& l) { return l.getFont(); }

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int w, int h, float pos, float minPos, float maxPos,
                                    juce::Slider::SliderStyle style, juce::Slider& s)
{
    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, w, h, pos, minPos, maxPos, style, s);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float pos, float start, float end,
                                    juce::Slider& s)
{
    juce::LookAndFeel_V4::drawRotarySlider (g, x, y, w, h, pos, start, end, s);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& s) { return juce::LookAndFeel_V4::createSliderTextBox (s); }

} // namespace Cantrel::Ui
