#pragma once

#include "model/Pitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace Cantrel::Ui
{

class ContourView;

/** The strip under the contour view on which bends are painted and vibrato regions placed. It
    keeps no curve of its own: it edits the pitch lane of the contour view's working copy. */
class PitchLane : public juce::Component
{
public:
    /** The view whose contour, length and voice snapshot the lane uses; it outlives the lane. */
    explicit PitchLane (ContourView* view);
    ~PitchLane() override;

    juce::Rectangle<float> plotArea() const;
    float centsToY (float cents) const;
    float yToCents (float y) const;
    float timeToX (float timeMs) const;
    float xToTime (float x) const;

    /** The region under an x position and the part hit (0 inside, 1 start edge, 2 end edge);
        region -1 when none. Later regions win. */
    std::pair<int, int> regionAt (float x) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** The pointer readout for a pitch some cents (after the stay and snap rules) from the played
        note, naming the note reached from MIDI note `note` (-1 for none):
        "+7 st, up 5th  ·  G4  (+3 ct)". */
    static juce::String readoutText (float cents, int note);

    int tool = 0;                        ///< 0 Draw, 1 Vibrato, 2 Erase
    float range = 1200.0f;               ///< cents at the top and bottom edges
    float stayThreshold = 0.0f;          ///< cents the pen stays on the note, 0 off
    int selectedRegion = -1;             ///< selected vibrato region, -1 none
    std::function<void()> onChange;      ///< after the curve or a region changed
    std::function<void()> onRegionSelect; ///< the selected region or its depth or rate may have changed
    ContourView* const contourView;
    int dragState = 0;                   ///< 0 none, 1 paint, 2 erase, 3 create, 4 shape, 5 move, 6 start, 7 end
    float lastTime = 0.0f, lastCents = 0.0f;
    float downTime = 0.0f;
    float spanStart = 0.0f, spanEnd = 0.0f;
    juce::Point<float> downPos;
    Pitch before;                        ///< the curve as the current stroke found it
    bool hover = false;
    juce::Point<float> hoverPos;
    float hoverCents = 0.0f;
    int lastNote = -1;                   ///< MIDI note of the focus voice, -1 until one sounded
    VibRegion regionAtDown { 0.0f, 0.0f, 30.0f, 5.5f };

private:
    bool hasPlot() const;
    float laneLength() const;
    float scaleRange() const;
    float readTime (const juce::MouseEvent&) const;
    float readCents (const juce::MouseEvent&) const;
    void showReadout (juce::Point<float> at, float cents);
    void updateCursor (const juce::MouseEvent&);

    void beginRegionGesture (float timeMs, const juce::MouseEvent&);
    bool regionStillDragged() const;
    void abandonRegionDrag();
    void dragRegion (float timeMs, juce::Point<float> at);
    void finishPaintStroke();
    void finishRegionClick();

    float curveValueAt (float timeMs) const;
    void paintScale (juce::Graphics&) const;
    void paintPointMarks (juce::Graphics&) const;
    void paintRegions (juce::Graphics&) const;
    void paintCurve (juce::Graphics&) const;
    void paintArrows (juce::Graphics&) const;
    void rememberFocusNote();
    void paintReadout (juce::Graphics&) const;
    void paintPlayhead (juce::Graphics&) const;
    void paintHint (juce::Graphics&) const;

    /** The selected region as the current drag last left it: a drag writes only while the
        region at the selected index still is this one. */
    VibRegion draggedRegion;
};

} // namespace Cantrel::Ui
