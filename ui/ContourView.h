#pragma once

#include "engine/VoiceDisplay.h"
#include "model/Contour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace Cantrel
{
class Timeline;
}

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

    /** The plot inside the view, in view pixels: 22 px margins left and right, 44 at the top
        for the loop flags, 26 at the bottom for the time labels. */
    juce::Rectangle<float> plotArea() const;
    /** A contour time (ms) to an x position (view pixels), and back; xToTime does not clamp. */
    float timeToX (float timeMs) const;
    float xToTime (float x) const;
    /** A strength (0 at the plot's bottom, 1 at its top) to a y position (view pixels), and back. */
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

private:
    /** The length in ms the mappings use: lengthMs when it is a finite number of at least 1 ms. */
    float safeLength() const;
    /** One beat of the host tempo in ms (at least 20 bpm; 120 when the tempo is not a number). */
    float beatMs() const;
    /** False when the view is too small to map positions to times and levels. */
    bool hasPlotArea() const;
    /** Points in use, kept within the contour's slots. */
    int pointCount() const;
    /** Where point i is drawn and hit: its time across, its drawn level up. */
    juce::Point<float> pointPosition (int index) const;
    /** Index of the last point at or before a time, -1 when none; sungOnly skips rests. */
    int lastPointAtOrBefore (float timeMs, bool sungOnly) const;

    void selectSegmentAt (juce::Point<float> position);
    void dragLoopMarker (juce::Point<float> position);
    void dragPoint (juce::Point<float> position);
    void dropOnPoint (int index, int soundIndex, bool asAlternate);
    void fireChange();
    void fireSelect();

    /** Everything the layers under the drop target and the voices are drawn from, but the size. */
    struct LayerInputs
    {
        Point points[Contour::maxPoints];
        int count = 0;
        float loopStart = 0.0f, loopEnd = 0.0f;
        int grid = 0;
        float lengthMs = 0.0f, spreadMs = 0.0f;
        double bpm = 0.0;
        int mode = 0, selected = 0;
        bool voicesActive = false;
        std::uint8_t focusAlternates[VoiceDisplay::maxAlternates] = {};

        bool operator== (const LayerInputs&) const;
    };
    LayerInputs currentLayerInputs() const;

    void paintContourLayers (juce::Graphics&, const Timeline&);
    void drawContourLayers (juce::Graphics&, const Timeline&) const;
    void paintBackground (juce::Graphics&) const;
    void paintTimeAxis (juce::Graphics&) const;
    void paintBeatGrid (juce::Graphics&) const;
    void paintLevelGuides (juce::Graphics&) const;
    void paintLoopOrHint (juce::Graphics&) const;
    void paintLoopMarker (juce::Graphics&, float x, float direction, const juce::String& text) const;
    void paintSpreadBars (juce::Graphics&) const;
    void paintLevelCurve (juce::Graphics&, const Timeline&) const;
    void paintPoints (juce::Graphics&) const;
    void paintSoundingRest (juce::Graphics&, int index) const;
    void paintQuietRest (juce::Graphics&, int index) const;
    void paintSungPoint (juce::Graphics&, int index) const;
    void paintAlternates (juce::Graphics&, int index, juce::Colour base) const;
    void paintDropTarget (juce::Graphics&) const;
    void paintVoices (juce::Graphics&, const Timeline&) const;

    juce::Image background;        ///< the panel and its glow in device pixels
    float backgroundScale = 0.0f;  ///< device pixels per view pixel of both images
    juce::Image layers;            ///< the contour's layers over the background, as last drawn
    LayerInputs layersDrawnFrom;   ///< what they were drawn from
};

} // namespace Cantrel::Ui
