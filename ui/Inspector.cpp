#include "ui/Inspector.h"

namespace Cantrel::Ui
{

Inspector::Inspector() {}

void Inspector::showPoint (const Contour& contour, int i)
{
    if (i < 0 || i >= contour.count)
        return;
    index = i;
    point = contour.points[i];
}

void Inspector::commitPoint() {}

void Inspector::make (Row&, const juce::String&, double, double, double, std::function<juce::String (double)>) {}

void Inspector::paint (juce::Graphics&) {}
void Inspector::resized() {}

} // namespace Cantrel::Ui
