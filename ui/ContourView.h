#pragma once

#include "engine/VoiceDisplay.h"
#include "model/Contour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace Cantrel::Ui
{

/** The large dark display on which the contour is edited: points over time against strength,
    the level curve, the loop, the beat grid and where the voices sing now. It owns the editor's
    working copy of the contour; every edit fires onChange. */
class ContourView : public juce::Component, public juce::DragAndDropTarget
{
public:
    ContourView();
    ~ContourView() override;

    /** Removes the selected point; the last point is never removed. */
    void removeSelectedPoint();

    /** Adds a point of sound 0..26 at a time (ms, snapped) and level 0..1, and selects it. */
    void addPoint (int soundIndex, float timeMs, float level);

    /** Index of the nearest point within 14 px of a position, or -1. */
    int pointAt (juce::Point<float> position) const;

    /** 0 for the loop start marker, 1 for the end marker near a position, or -1. */
    int loopMarkerAt (juce::Point<float> position) const;

    /** The loop as shown, in ms: at least 100 ms long, inside the contour. */
    std::pair<float, float> loopRange() const;

    /** A time in ms snapped to the grid (or to 10 ms without one). */
    float snapTime (float timeMs) const;

    juce::Rectangle<float> plotArea() const;
    float timeToX (float timeMs) const;
    float xToTime (float x) const;
    float levelToY (float level) const;
    float yToLevel (float y) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    Contour contour;                 ///< the editor's working copy
    float lengthMs = 6000.0f;        ///< contour length used for all mapping and drawing
    float spreadMs = 600.0f;         ///< arrival spread, for drawing only
    double bpm = 120.0;              ///< host tempo
    int mode = 0;                    ///< 0 Once, 1 Loop, 2 Back and forth
    int selected = 0;                ///< index of the selected point
    VoiceDisplay voiceDisplay;       ///< latest copy of the processor's voice snapshot
    std::function<void()> onChange;  ///< after every change of the contour made by the view
    std::function<void()> onSelect;  ///< when the selection or the selected point changed
    int dragMode = 0;                ///< 0 none, 1 a point, 2 loop start marker, 3 loop end marker
    int dragIndex = -1;              ///< the point being dragged
    juce::Point<float> hoverPos { -1.0f, -1.0f }; ///< where a palette sound hovers; x < 0 none
    int hoverSound = -1;             ///< the hovering sound, -1 none
};

} // namespace Cantrel::Ui
