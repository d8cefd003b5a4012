#include "ui/ContourView.h"

namespace Cantrel::Ui
{

ContourView::ContourView() { setWantsKeyboardFocus (true); }
ContourView::~ContourView() = default;

void ContourView::removeSelectedPoint() {}
void ContourView::addPoint (int, float, float) {}
int ContourView::pointAt (juce::Point<float>) const { return -1; }
int ContourView::loopMarkerAt (juce::Point<float>) const { return -1; }
std::pair<float, float> ContourView::loopRange() const { return { 0.0f, lengthMs }; }
float ContourView::snapTime (float t) const { return t; }
juce::Rectangle<float> ContourView::plotArea() const { return getLocalBounds().toFloat(); }
float ContourView::timeToX (float) const { return 0.0f; }
float ContourView::xToTime (float) const { return 0.0f; }
float ContourView::levelToY (float) const { return 0.0f; }
float ContourView::yToLevel (float) const { return 0.0f; }

void ContourView::mouseDown (const juce::MouseEvent&) {}
void ContourView::mouseDrag (const juce::MouseEvent&) {}
void ContourView::mouseUp (const juce::MouseEvent&) {}
void ContourView::mouseDoubleClick (const juce::MouseEvent&) {}
void ContourView::paint (juce::Graphics&) {}
bool ContourView::keyPressed (const juce::KeyPress&) { return false; }

bool ContourView::isInterestedInDragSource (const SourceDetails&) { return false; }
void ContourView::itemDragEnter (const SourceDetails&) {}
void ContourView::itemDragMove (const SourceDetails&) {}
void ContourView::itemDragExit (const SourceDetails&) {}
void ContourView::itemDropped (const SourceDetails&) {}

} // namespace Cantrel::Ui
