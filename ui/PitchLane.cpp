#include "ui/PitchLane.h"

#include "ui/ContourView.h"

namespace Cantrel::Ui
{

PitchLane::PitchLane (ContourView* view) : contourView (view)
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

PitchLane::~PitchLane() = default;

juce::Rectangle<float> PitchLane::plotArea() const { return getLocalBounds().toFloat(); }
float PitchLane::centsToY (float) const { return 0.0f; }
float PitchLane::yToCents (float) const { return 0.0f; }
float PitchLane::timeToX (float) const { return 0.0f; }
float PitchLane::xToTime (float) const { return 0.0f; }
std::pair<int, int> PitchLane::regionAt (float) const { return { -1, 0 }; }

void PitchLane::mouseMove (const juce::MouseEvent&) {}
void PitchLane::mouseExit (const juce::MouseEvent&) {}
void PitchLane::mouseDown (const juce::MouseEvent&) {}
void PitchLane::mouseDrag (const juce::MouseEvent&) {}
void PitchLane::mouseUp (const juce::MouseEvent&) {}
void PitchLane::paint (juce::Graphics&) {}
bool PitchLane::keyPressed (const juce::KeyPress&) { return false; }

} // namespace Cantrel::Ui
