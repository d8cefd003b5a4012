#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CantrelProcessor;

namespace Cantrel::Ui
{

/** A brass rotary knob with its caption above, bound to one parameter by its table index. */
class Knob : public juce::Component, private juce::Slider::Listener
{
public:
    Knob (CantrelProcessor& processor, int index);
    ~Knob() override;

    void resized() override;

    juce::Slider slider;
    juce::Label label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    void sliderValueChanged (juce::Slider*) override;

    float defaultValue;
};

/** A row of text buttons, one per item of a choice parameter, the current item lit. */
class Choice : public juce::Component
{
public:
    /** An empty list of texts stands for the parameter's own choices. */
    Choice (CantrelProcessor& processor, int index, const juce::StringArray& texts);

    /** Lights the button of the parameter's current item; the editor's timer calls it. */
    void update();

    void resized() override;

    CantrelProcessor& processor;
    int index;
    juce::OwnedArray<juce::TextButton> buttons;
};

/** A caption on the left and a combo box listing a choice parameter's items. */
class Menu : public juce::Component
{
public:
    Menu (CantrelProcessor& processor, int index);
    ~Menu() override;

    void resized() override;

    juce::Label label;
    juce::ComboBox box;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
};

} // namespace Cantrel::Ui
