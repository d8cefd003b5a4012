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

    /** Bounds of tab 0..2 in the palette's pixels. */
    juce::Rectangle<int> tabBounds (int tab) const;

    /** Bounds of a sound's tile in the shown tab; a sound the tab lacks sits at the first tile. */
    juce::Rectangle<int> tileBounds (int soundIndex) const;

    /** The sound whose tile in the shown tab holds a position, or -1 (gaps, tabs, below the rows). */
    int soundAt (juce::Point<int> position) const;

    /** The drag description of a sound: the shared prefix and the sound's key. */
    static juce::String dragDescription (int soundIndex);

    /** The 70 by 26 pixel picture that follows the mouse while a sound is dragged. */
    static juce::Image dragImage (int soundIndex);

    std::function<void (int soundIndex)> onPick; ///< a tile clicked without dragging
    int group = 0;                               ///< the tab shown, 0..2
    int pressed = -1;                            ///< sound index of the tile held down, -1 none
    bool dragging = false;                       ///< the held press has turned into a drag

private:
    int tabAt (juce::Point<int> position) const;
    void paintTab (juce::Graphics&, int tab) const;
    void paintTile (juce::Graphics&, int soundIndex) const;
    void startSoundDrag();
};

} // namespace Cantrel::Ui
