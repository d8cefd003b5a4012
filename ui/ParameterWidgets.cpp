#include "ui/ParameterWidgets.h"

#include "plugin/CantrelProcessor.h"

namespace Cantrel::Ui
{

Knob::Knob (CantrelProcessor&, int)
{
    addAndMakeVisible (label);
    addAndMakeVisible (slider);
}

Knob::~Knob() { attachment.reset(); }

void Knob::resized()
{
    const int c = std::min (getHeight(), 14);
    label.setBounds (0, 0, getWidth(), c);
    slider.setBounds (0, c, getWidth(), getHeight() - c);
}

Choice::Choice (CantrelProcessor& p, int i, const juce::StringArray&) : processor (p), index (i) {}

void Choice::update() {}

void Choice::resized() {}

Menu::Menu (CantrelProcessor&, int)
{
    addAndMakeVisible (label);
    addAndMakeVisible (box);
}

Menu::~Menu() { attachment.reset(); }

void Menu::resized() {}

} // namespace Cantrel::Ui
