#include "ui/Palette.h"

namespace Cantrel::Ui
{

Palette::Palette() { setMouseCursor (juce::MouseCursor::DraggingHandCursor); }

void Palette::paint (juce::Graphics&) {}
void Palette::mouseDown (const juce::MouseEvent&) {}
void Palette::mouseDrag (const juce::MouseEvent&) {}
void Palette::mouseUp (const juce::MouseEvent&) {}

} // namespace Cantrel::Ui
