#include "ui/ParameterWidgets.h"

#include "plugin/CantrelProcessor.h"
#include "ui/UiHelpers.h"

#include <algorithm>
#include <cmath>

namespace Cantrel::Ui
{

namespace
{
const ParamSpec& rowOf (int index)
{
    return paramSpecs()[(size_t) juce::jlimit (0, numParams - 1, index)];
}

// The editor's section titles already name the group, so these knobs drop it from their captions.
juce::String knobCaption (int index)
{
    using namespace ParamIndex;
    switch (index)
    {
        case velSpeed:  return "Velocity";
        case speedVar:  return "Variation";
        case vibDepth:  return "Depth";
        case vibRate:   return "Rate";
        case vibDelay:  return "Delay";
        case reverb:    return "Mix";
        case ensType:   return "Type";
        case ensMix:    return "Mix";
        case ensRate:   return "Rate";
        case ensDepth:  return "Depth";
        case echoSync:  return "Sync";
        case echoTime:  return "Time";
        case echoBeat:  return "Beat";
        case echoFb:    return "Feedback";
        case echoTone:  return "Tone";
        case echoPing:  return "Ping-pong";
        case echoMix:   return "Mix";
        case revSize:   return "Size";
        case revTone:   return "Tone";
        case trim:      return "Patch level";
        default:        return rowOf (index).name;
    }
}

// A 270-degree sweep from lower left through the top to lower right.
constexpr float knobStartAngle = juce::MathConstants<float>::pi * 1.25f;
constexpr float knobEndAngle = juce::MathConstants<float>::pi * 2.75f;
} // namespace

Knob::Knob (CantrelProcessor& processor, int index) : defaultValue (rowOf (index).defaultValue)
{
    const auto& row = rowOf (index);

    label.setText (knobCaption (index), juce::dontSendNotification);
    label.setMinimumHorizontalScale (0.75f);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (uiFont (11.5f, juce::Font::bold));
    addAndMakeVisible (label);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 15);
    slider.setRotaryParameters (knobStartAngle, knobEndAngle, true);
    addAndMakeVisible (slider);

    if (processor.parameters.getParameter (row.id) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters,
                                                                                             row.id, slider);

    // The attachment installs its own text functions and double-click value; ours go on afterwards.
    // Typed text goes through the table's parser for every row: a choice row shown as a knob then
    // takes an item's name in any case or its number, where the framework would pick item 0 for
    // anything it does not know.
    slider.textFromValueFunction = [index] (double value) { return formatParamValue (index, (float) value); };
    slider.valueFromTextFunction = [index] (const juce::String& text) { return (double) parseParamText (index, text); };
    slider.setDoubleClickReturnValue (true, row.defaultValue, juce::ModifierKeys::altModifier);
    slider.updateText();
    slider.addListener (this);
}

Knob::~Knob()
{
    attachment.reset();
    slider.removeListener (this);
}

void Knob::sliderValueChanged (juce::Slider*)
{
    // A host's NaN arrives through the attachment; show the default the block loop uses in its
    // place, without writing it back, so the knob can still be dragged.
    if (! std::isfinite (slider.getValue()))
        slider.setValue (defaultValue, juce::dontSendNotification);
}

void Knob::resized()
{
    const int captionHeight = std::min (getHeight(), 14);
    label.setBounds (0, 0, getWidth(), captionHeight);
    slider.setBounds (0, captionHeight, getWidth(), getHeight() - captionHeight);
}

Choice::Choice (CantrelProcessor& p, int i, const juce::StringArray& texts) : processor (p), index (i)
{
    const auto* ownChoices = rowOf (index).choices;
    const auto items = texts.isEmpty() && ownChoices != nullptr ? *ownChoices : texts;

    for (int item = 0; item < items.size(); ++item)
    {
        auto* button = buttons.add (std::make_unique<juce::TextButton> (items[item]));
        button->setClickingTogglesState (false);
        button->onClick = [this, item] {
            processor.setParam (index, (float) item);
            update();
        };
        addAndMakeVisible (button);
    }

    update();
}

void Choice::update()
{
    // Halves go up (away from zero), like the block loop's reading of a choice.
    const float value = std::round (processor.paramValue (index));
    for (int item = 0; item < buttons.size(); ++item)
        buttons[item]->setToggleState (value == (float) item, juce::dontSendNotification);
}

void Choice::resized()
{
    const int slotWidth = getWidth() / std::max (1, buttons.size());
    auto area = getLocalBounds();
    for (auto* button : buttons)
        button->setBounds (area.removeFromLeft (slotWidth).reduced (2, 0));
}

Menu::Menu (CantrelProcessor& processor, int index)
{
    const auto& row = rowOf (index);

    label.setText (row.name, juce::dontSendNotification);
    label.setFont (uiFont (13.0f, juce::Font::bold));
    addAndMakeVisible (label);

    if (row.choices != nullptr)
        box.addItemList (*row.choices, 1);
    addAndMakeVisible (box);

    if (processor.parameters.getParameter (row.id) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters,
                                                                                               row.id, box);
}

Menu::~Menu()
{
    attachment.reset();
}

void Menu::resized()
{
    const int captionWidth = std::min (getWidth(), 64);
    label.setBounds (0, 0, captionWidth, getHeight());
    box.setBounds (captionWidth, 2, getWidth() - captionWidth, std::max (0, getHeight() - 4));
}

} // namespace Cantrel::Ui
