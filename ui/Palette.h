#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Cantrel::Ui
{

/** The panel of sound tiles in three tabs. A click picks a sound for the selected point; a drag
    carries it onto the contour view. */
class Palette : public juce::Component
{
public:
    Palette();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void (int soundIndex)> onPick; ///< a tile clicked without dragging
    int group = 0;                               ///< the tab shown, 0..2
    int pressed = -1;                            ///< sound index of the tile held down, -1 none
    bool dragging = false;                       ///< the held press has turned into a drag
};

} // namespace Cantrel::Ui
