/*
 * Turns mouse and key input into edits of the contour view's pitch lane, and holds the mapping
 * between pixels and milliseconds or cents that painting shares. A press picks a gesture from the
 * tool and modifiers and keeps it in dragState. Drag events then edit the curve in place, working
 * from values kept at the press or at the previous event, and the release finishes the gesture and
 * clears dragState. Region drags first check that the region they hold is still in the curve,
 * which can change between events. Listeners hear of edits through onChange and onRegionSelect,
 * either of which may be unset.
 */
#include "ui/PitchLane.h"

#include "model/PitchEditing.h"
#include "ui/ContourView.h"

#include <algorithm>
#include <cmath>

namespace Cantrel::Ui
{

namespace
{
constexpr float marginX = 22.0f;
constexpr float marginY = 8.0f;
constexpr float edgeGrabPx = 6.0f;
constexpr float defaultRange = 1200.0f;

// These values are stored as plain ints in the public dragState, so they must match the list
// beside that member. mouseDrag sends every state without its own case to the region code.
enum DragState
{
    noDrag = 0,
    painting = 1,
    erasing = 2,
    creatingRegion = 3,
    shapingRegion = 4,
    movingRegion = 5,
    draggingStart = 6,
    draggingEnd = 7
};

constexpr float newRegionDepth = 30.0f;
constexpr float newRegionRate = 5.5f;
constexpr float maxDepth = 150.0f;
// The floor in cents applies only while a region is being drawn; shaping it later can take the
// depth down to 0.
constexpr float minDrawnDepth = 5.0f;
constexpr float minRate = 2.0f;
constexpr float maxRate = 9.0f;
constexpr float pxPerRateDoubling = 160.0f;
constexpr float minEdgeGapMs = 50.0f;
constexpr float clickRegionMs = 100.0f;
constexpr float clickRegionMinMs = 600.0f;
constexpr float clickRegionShare = 0.15f;

// JUCE treats Ctrl and Cmd as one key on Windows and Linux but as two on macOS, so both are
// tested.
bool isMoveModifier (const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown();
}

// Keeps one decimal, the same precision the region label shows: 5.47 becomes 5.5.
float roundedRate (float rate) { return roundHalfAway (rate * 10.0f) / 10.0f; }
} // namespace

PitchLane::PitchLane (ContourView* view) : contourView (view)
{
    jassert (view != nullptr);
    // Needed for the focus that mouseDown grabs, through which keyPressed gets Delete and
    // Backspace.
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

PitchLane::~PitchLane() = default;

// Geometry ------------------------------------------------------------------------------------

juce::Rectangle<float> PitchLane::plotArea() const
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // Margins come off one at a time with a floor of 0, so a tiny lane gives an empty plot rather
    // than a negative size. A lane of 644 by 116 gives a plot of 600 by 100.
    return { marginX, marginY, std::max (0.0f, std::max (0.0f, w - marginX) - marginX),
             std::max (0.0f, std::max (0.0f, h - marginY) - marginY) };
}

bool PitchLane::hasPlot() const
{
    const auto plot = plotArea();
    return plot.getWidth() > 0.0f && plot.getHeight() > 0.0f;
}

float PitchLane::laneLength() const
{
    // A length that is not a plain positive number maps everything to the lane's left edge.
    const float length = contourView != nullptr ? contourView->lengthMs : 0.0f;
    return std::isfinite (length) && length > 0.0f ? length : 0.0f;
}

float PitchLane::scaleRange() const
{
    return std::isfinite (range) && range > 0.0f ? range : defaultRange;
}

// Zero cents lies in the middle and the range at the edges. With a plot 100 high and a range of
// 1200, 600 cents gives 50 + 8 - 25 = 33.
float PitchLane::centsToY (float cents) const
{
    const float half = plotArea().getHeight() * 0.5f;
    return half + marginY - cents / scaleRange() * half;
}

// Inverse of centsToY, without limits: a pointer above the plot gives more than the range, which
// readCents then clamps.
float PitchLane::yToCents (float y) const
{
    const float half = plotArea().getHeight() * 0.5f;
    if (half <= 0.0f)
        return 0.0f;
    return (half + marginY - y) / half * scaleRange();
}

float PitchLane::timeToX (float timeMs) const
{
    // The divisor is at least 1 ms, so a zero length cannot divide by zero. With a plot 600 wide
    // and a length of 2000 ms, 500 ms lands at 150 + 22 = 172.
    return timeMs / std::max (laneLength(), 1.0f) * plotArea().getWidth() + marginX;
}

float PitchLane::xToTime (float x) const
{
    const float plotW = plotArea().getWidth();
    if (plotW <= 0.0f)
        return 0.0f;
    return (x - marginX) / plotW * laneLength();
}

// Searches from the last region down, as later ones are painted on top. Edges are tested before
// the inside and reach 6 px to both sides; in a region so narrow that both edges are in reach, the
// start wins.
std::pair<int, int> PitchLane::regionAt (float x) const
{
    if (contourView == nullptr)
        return { -1, 0 };

    const Pitch& pitch = contourView->contour.pitch;
    for (int r = std::min (pitch.regionCount, Pitch::maxRegions) - 1; r >= 0; --r)
    {
        const float xs = timeToX (pitch.regions[r].t0);
        const float xe = timeToX (pitch.regions[r].t1);
        if (std::abs (x - xs) < edgeGrabPx)
            return { r, 1 };
        if (std::abs (x - xe) < edgeGrabPx)
            return { r, 2 };
        if (xs < x && x < xe)
            return { r, 0 };
    }
    return { -1, 0 };
}

// Pointer reading -----------------------------------------------------------------------------

float PitchLane::readTime (const juce::MouseEvent& e) const
{
    // Written out rather than jlimit, which asserts when a zero length crosses its bounds.
    return std::max (0.0f, std::min (xToTime (e.position.x), laneLength()));
}

float PitchLane::readCents (const juce::MouseEvent& e) const
{
    const float r = scaleRange();
    float c = std::clamp (yToCents (e.position.y), -r, r);

    if (tool == 0 && stayThreshold > 0.0f)
    {
        // The pen stays on the note within the threshold, then eases out to meet the pointer at 2s.
        const float s = stayThreshold;
        // With a threshold of 50, a pointer at 40 gives 0, at 75 gives 50, and from 100 on the pen
        // follows the pointer exactly, so there is no jump.
        const float size = std::abs (c);
        if (size <= s)
            c = 0.0f;
        else if (size < 2.0f * s)
            c = std::copysign ((size - s) * 2.0f, c);
    }

    // Snapping comes last so that the result is a whole semitone; easing a snapped value could
    // move it off again.
    if (e.mods.isCommandDown())
        c = roundHalfAway (c / 100.0f) * 100.0f;

    return c;
}

void PitchLane::showReadout (juce::Point<float> at, float cents)
{
    hover = true;
    hoverPos = at;
    hoverCents = cents;
    repaint();
}

void PitchLane::updateCursor (const juce::MouseEvent& e)
{
    auto cursor = juce::MouseCursor::CrosshairCursor;
    if (tool == 1)
    {
        const auto [region, part] = regionAt (e.position.x);
        if (region >= 0 && part != 0)
            cursor = juce::MouseCursor::LeftRightResizeCursor;
        else if (region >= 0)
            cursor = isMoveModifier (e.mods) ? juce::MouseCursor::DraggingHandCursor
                                             : juce::MouseCursor::UpDownLeftRightResizeCursor;
    }
    setMouseCursor (cursor);
}

void PitchLane::mouseMove (const juce::MouseEvent& e)
{
    if (tool != 1)
        showReadout (e.position, readCents (e));
    updateCursor (e);
}

void PitchLane::mouseExit (const juce::MouseEvent&)
{
    // A drag goes on outside the lane, so its readout stays.
    if (dragState != noDrag)
        return;
    hover = false;
    repaint();
}

// Gestures ------------------------------------------------------------------------------------

void PitchLane::mouseDown (const juce::MouseEvent& e)
{
    if (contourView == nullptr || ! hasPlot())
        return;

    grabKeyboardFocus();
    const float t = readTime (e);
    const float c = readCents (e);

    // The painted span starts as a single moment and is widened by mouseDrag.
    lastTime = spanStart = spanEnd = downTime = t;
    lastCents = c;
    showReadout (e.position, c);
    downPos = e.position;

    Pitch& curve = contourView->contour.pitch;

    if (tool == 1)
    {
        beginRegionGesture (t, e);
        return;
    }

    if (tool == 2 || e.mods.isAltDown())
    {
        // The press only records the gesture; erasing starts with the first drag event.
        dragState = erasing;
    }
    else
    {
        dragState = painting;
        // Copied before the first node goes in, because finishPaintStroke needs the curve as it
        // was.
        before = curve;
        paintNode (curve, t, t, c);
    }

    if (onChange)
        onChange();
    repaint();
}

void PitchLane::beginRegionGesture (float t, const juce::MouseEvent& e)
{
    Pitch& curve = contourView->contour.pitch;
    const auto [region, part] = regionAt (e.position.x);

    if (region >= 0)
    {
        selectedRegion = region;
        // regionAtDown stays fixed for the whole drag as the base for its sums, while
        // draggedRegion follows each write.
        regionAtDown = draggedRegion = curve.regions[region];
        if (part == 1)
            dragState = draggingStart;
        else if (part == 2)
            dragState = draggingEnd;
        else
            dragState = isMoveModifier (e.mods) ? movingRegion : shapingRegion;
    }
    else
    {
        // A new region starts 1 ms wide and grows with the drag. A negative index means none was
        // added, and the gesture is then dropped.
        selectedRegion = curve.addRegion ({ t, t + 1.0f, newRegionDepth, newRegionRate });
        dragState = selectedRegion >= 0 ? creatingRegion : noDrag;
        if (selectedRegion >= 0)
            draggedRegion = curve.regions[selectedRegion];
    }

    if (onRegionSelect)
        onRegionSelect();
    repaint();
}

// Compares by value as well as by index, since another region may have taken the same slot. This
// works only if each write to the region also updates draggedRegion.
bool PitchLane::regionStillDragged() const
{
    const Pitch& curve = contourView->contour.pitch;
    return selectedRegion >= 0 && selectedRegion < std::min (curve.regionCount, Pitch::maxRegions)
        && curve.regions[selectedRegion] == draggedRegion;
}

void PitchLane::abandonRegionDrag()
{
    // The region went while it was dragged (a new contour, a key): the rest of the drag edits nothing.
    dragState = noDrag;
    selectedRegion = -1;
    if (onRegionSelect)
        onRegionSelect();
    repaint();
}

void PitchLane::mouseDrag (const juce::MouseEvent& e)
{
    if (contourView == nullptr || ! hasPlot())
        return;

    const float t = readTime (e);
    const float c = readCents (e);
    showReadout (e.position, c);

    Pitch& curve = contourView->contour.pitch;

    switch (dragState)
    {
        case noDrag:
            return;
        case painting:
            // lastTime still holds the previous event's time here; it moves on only after the
            // switch.
            paintNode (curve, lastTime, t, c);
            spanStart = std::min (spanStart, t);
            spanEnd = std::max (spanEnd, t);
            break;
        case erasing:
            // The span always runs from the press to the pointer, so dragging from 500 to 800 ms
            // and back to 300 covers both sides of the press.
            eraseSpan (curve, std::min (t, downTime), std::max (t, downTime));
            break;
        default:
            if (! regionStillDragged())
            {
                abandonRegionDrag();
                return;
            }
            dragRegion (t, e.position);
            break;
    }

    lastTime = t;
    lastCents = c;
    if (onChange)
        onChange();
    repaint();
}

// Expects a plot with some height and a valid selectedRegion, both checked by mouseDrag.
void PitchLane::dragRegion (float t, juce::Point<float> at)
{
    VibRegion& region = contourView->contour.pitch.regions[selectedRegion];
    const auto plot = plotArea();
    const float half = plot.getHeight() * 0.5f;
    const float length = laneLength();

    switch (dragState)
    {
        case creatingRegion:
            // Either direction works, and the extra 1 ms keeps the region from being empty:
            // pressed at 500 and dragged to 300, it spans 300 to 501.
            region.t0 = roundHalfAway (std::min (t, downTime));
            region.t1 = roundHalfAway (std::max (t, downTime) + 1.0f);
            // Depth grows with distance from the middle, above or below: halfway to an edge gives
            // 75 cents, and beyond the plot it stops at 150.
            region.depth = roundHalfAway (std::clamp (maxDepth * std::abs (half + marginY - at.y) / half, minDrawnDepth, maxDepth));
            break;
        case shapingRegion:
            // Measured from the press, so rounding does not build up and returning to the press
            // point restores the depth. The full plot height is worth 150 cents.
            region.depth = roundHalfAway (std::clamp (regionAtDown.depth - (at.y - downPos.y) * maxDepth / plot.getHeight(), 0.0f, maxDepth));
            // Each 160 px to the right doubles the rate and to the left halves it: 4.0 becomes 8.0
            // or 2.0, the latter being the lower limit.
            region.rate = roundedRate (std::clamp (regionAtDown.rate * std::exp2 ((at.x - downPos.x) / pxPerRateDoubling), minRate, maxRate));
            break;
        case movingRegion:
        {
            // Written out: once the length has shrunk below the region the bounds cross, and then
            // the region's start stays at 0 rather than leaving the lane on the left.
            const float lowest = -regionAtDown.t0;
            const float highest = length - regionAtDown.t1;
            const float d = std::max (lowest, std::min (t - downTime, highest));
            region.t0 = roundHalfAway (regionAtDown.t0 + d);
            // The end follows the rounded start by the original width, so moving never stretches
            // the region.
            region.t1 = region.t0 + (regionAtDown.t1 - regionAtDown.t0);
            break;
        }
        case draggingStart:
            // Keeps the edges 50 ms apart so they cannot cross: with the end at 700, a pointer at
            // 690 puts the start at 650.
            region.t0 = roundHalfAway (std::min (region.t1 - minEdgeGapMs, t));
            break;
        case draggingEnd:
            region.t1 = roundHalfAway (std::max (region.t0 + minEdgeGapMs, t));
            break;
        default:
            break;
    }

    // Must follow every write, or the next drag event would take the region for a foreign one and
    // abandon the drag.
    draggedRegion = region;

    if (dragState == shapingRegion && onRegionSelect)
        onRegionSelect();
}

void PitchLane::mouseUp (const juce::MouseEvent&)
{
    const int finished = dragState;

    if (contourView != nullptr)
    {
        if (finished == painting)
            finishPaintStroke();
        else if (finished == creatingRegion && regionStillDragged())
            finishRegionClick();
    }

    if (finished != noDrag && onRegionSelect)
        onRegionSelect();

    dragState = noDrag;
    repaint();
}

void PitchLane::finishPaintStroke()
{
    // Anchored even when the stroke covered no time, so a click makes a short blip instead of
    // bending the whole lane (a lone node holds its value to both ends).
    Pitch& curve = contourView->contour.pitch;
    smoothSpan (curve, spanStart, spanEnd);
    anchorSpan (curve, before, spanStart, spanEnd, laneLength());
    if (onChange)
        onChange();
}

// A region under 100 ms counts as a click and gets a useful width: 15% of the lane but at least
// 600 ms, cut at the lane's end. A lane of 2000 ms gives 600, one of 8000 gives 1200.
void PitchLane::finishRegionClick()
{
    VibRegion& region = contourView->contour.pitch.regions[selectedRegion];
    if (region.t1 - region.t0 >= clickRegionMs)
        return;

    const float length = laneLength();
    // A click right at the end would otherwise cut the region before its own start.
    region.t1 = std::max (region.t0, std::min (region.t0 + std::max (length * clickRegionShare, clickRegionMinMs), length));
    draggedRegion = region;
    if (onChange)
        onChange();
}

// Takes only a bare Delete or Backspace with a region selected, whatever the tool; false leaves
// other keys to JUCE's usual handling.
bool PitchLane::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool deleteKey = key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey);
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown());

    if (! deleteKey || ! plain || selectedRegion < 0 || contourView == nullptr)
        return false;

    contourView->contour.pitch.removeRegion (selectedRegion);
    // Cleared before the callbacks run, as the index no longer names the removed region. A drag
    // still under way sees -1 and gives up.
    selectedRegion = -1;
    if (onChange)
        onChange();
    if (onRegionSelect)
        onRegionSelect();
    repaint();
    return true;
}

} // namespace Cantrel::Ui
