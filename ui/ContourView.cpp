/*
 * Turns mouse presses, drags, keys and palette drops into edits of the contour, through mappings
 * between view pixels and milliseconds or levels. A press looks for a loop marker first, then a
 * point, then the level curve; a marker or point found goes into dragMode, which mouseDrag acts on
 * and mouseUp clears. Edits write straight into the contour, then fire the callbacks and ask for a
 * repaint. The pixel-to-value mappings divide by the plot size, so the handlers check hasPlotArea
 * before using them.
 */
#include "ui/ContourView.h"

#include "model/PhoneticTables.h"
#include "model/Timeline.h"
#include "ui/UiHelpers.h"

#include <algorithm>
#include <cmath>

namespace Cantrel::Ui
{

namespace
{
constexpr float marginLeft = 22.0f;
constexpr float marginRight = 22.0f;
constexpr float marginTop = 44.0f;
constexpr float marginBottom = 26.0f;
constexpr float hitRadius = 14.0f;
constexpr float lineHitDistance = 12.0f;
constexpr float markerHitDistance = 14.0f;
// Overlaps the reach of high points: a point at level 1 sits at y 44 and is hit from just below y
// 30, so down to 36 both can match. The mouse handlers ask for the marker first.
constexpr float markerBandBottom = 36.0f;
constexpr float neighbourGapMs = 20.0f;
constexpr float shortestLoopMs = 100.0f;
constexpr float loopStepMs = 10.0f;
constexpr float freeStepMs = 10.0f;
constexpr float alternateChance = 0.3f;

float roundToHundredths (float x) { return std::round (x * 100.0f) / 100.0f; }

/** The palette sound a drag carries, or -1 for anything that is not one of the program's own. */
int draggedSound (const juce::DragAndDropTarget::SourceDetails& details)
{
    const auto text = details.description.toString();
    if (! text.startsWith (soundDragPrefix()))
        return -1;
    return soundIndexFromName (text.substring (soundDragPrefix().length()));
}

// Rests 0 to 2 sit on the plot's bottom line whatever their lvl holds, and dragging them changes
// the time alone. Higher rest numbers keep a level like sung points.
bool isQuietRest (const Point& p) { return p.rest >= 0 && p.rest <= 2; }
} // namespace

ContourView::ContourView() { setWantsKeyboardFocus (true); }

ContourView::~ContourView()
{
    onChange = nullptr;
    onSelect = nullptr;
}

// ---- geometry ----

float ContourView::safeLength() const
{
    // The finite test has to come first, because std::max (NaN, 1.0f) returns the NaN. The result
    // is at least 1, so timeToX can divide by it.
    return std::isfinite (lengthMs) ? std::max (lengthMs, 1.0f) : Timeline::defaultLength;
}

float ContourView::beatMs() const
{
    const double tempo = std::isfinite (bpm) ? bpm : 120.0;
    // 120 bpm gives 500 ms; the floor of 20 bpm caps a beat at 3000 ms and keeps zero or negative
    // tempos out of the division.
    return (float) (60000.0 / std::max (tempo, 20.0));
}

juce::Rectangle<float> ContourView::plotArea() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Margins are taken off one at a time and stop at zero: a view 40 px wide leaves 18, then 0
    // rather than -4.
    return { marginLeft, marginTop, std::max (0.0f, std::max (0.0f, w - marginLeft) - marginRight),
             std::max (0.0f, std::max (0.0f, h - marginTop) - marginBottom) };
}

bool ContourView::hasPlotArea() const
{
    const auto area = plotArea();
    return area.getWidth() > 0.0f && area.getHeight() > 0.0f;
}

float ContourView::timeToX (float timeMs) const
{
    return timeMs / safeLength() * plotArea().getWidth() + marginLeft;
}

float ContourView::xToTime (float x) const
{
    return (x - marginLeft) / plotArea().getWidth() * safeLength();
}

float ContourView::levelToY (float level) const
{
    const float plotH = plotArea().getHeight();
    return marginTop + plotH - plotH * level;
}

float ContourView::yToLevel (float y) const
{
    const float plotH = plotArea().getHeight();
    return (marginTop + plotH - y) / plotH;
}

int ContourView::pointCount() const { return std::clamp (contour.count, 0, Contour::maxPoints); }

juce::Point<float> ContourView::pointPosition (int index) const
{
    const Point& p = contour.points[index];
    return { timeToX (p.t), levelToY (isQuietRest (p) ? 0.0f : p.lvl) };
}

int ContourView::lastPointAtOrBefore (float timeMs, bool sungOnly) const
{
    int found = -1;
    // Scans to the end instead of stopping at the first match, so of several points at the same
    // time the one with the highest index wins.
    for (int i = 0; i < pointCount(); ++i)
        if (contour.points[i].t <= timeMs && (! sungOnly || contour.points[i].rest < 0))
            found = i;
    return found;
}

std::pair<float, float> ContourView::loopRange() const
{
    const float length = safeLength();
    // A negative or non-finite start means unset and reads as 0. In a 6000 ms contour a stored
    // 5950 becomes 5900, leaving room for the shortest loop.
    const float start = std::isfinite (contour.loopStart) && contour.loopStart >= 0.0f
                            ? std::min (length - shortestLoopMs, contour.loopStart)
                            : 0.0f;
    const float end = contour.loopEnd;
    if (! std::isfinite (end) || end < 0.0f)
        return { start, length };
    // With a start of 5900, a stored end of 5950 is shown as 6000. The stored value itself stays
    // as it was.
    if (end < start + shortestLoopMs)
        return { start, start + shortestLoopMs };
    return { start, std::min (length, end) };
}

float ContourView::snapTime (float timeMs) const
{
    // Without a grid 1234 ms becomes 1230; with a 250 ms step 380 becomes 500. The result can fall
    // past the contour's end, so addPoint and dragPoint clamp after snapping.
    const float step = contour.grid <= 0 ? freeStepMs : beatMs() * gridBeats (std::min (contour.grid, 6));
    return std::round (timeMs / step) * step;
}

int ContourView::loopMarkerAt (juce::Point<float> position) const
{
    if (mode == 0 || position.y > markerBandBottom)
        return -1;
    const auto [start, end] = loopRange();
    const float toStart = std::abs (timeToX (start) - position.x);
    const float toEnd = std::abs (timeToX (end) - position.x);
    if (toStart > markerHitDistance && toEnd > markerHitDistance)
        return -1;
    // On a short loop both markers can be in reach. The nearer one wins, and a tie goes to the
    // start.
    return toEnd < toStart ? 1 : 0;
}

int ContourView::pointAt (juce::Point<float> position) const
{
    int nearest = -1;
    float nearestDistance = hitRadius;
    for (int i = 0; i < pointCount(); ++i)
    {
        const float d = pointPosition (i).getDistanceFrom (position);
        // Starting from hitRadius makes one comparison do both jobs: a point exactly 14 px away is
        // a miss, and between equally near points the lower index stays.
        if (d < nearestDistance)
        {
            nearest = i;
            nearestDistance = d;
        }
    }
    return nearest;
}

// ---- edits ----

void ContourView::fireChange()
{
    if (onChange)
        onChange();
}

void ContourView::fireSelect()
{
    if (onSelect)
        onSelect();
}

void ContourView::addPoint (int soundIndex, float timeMs, float level)
{
    // std::clamp lets a NaN through, so it has to be stopped here before it reaches the contour.
    if (! std::isfinite (timeMs) || ! std::isfinite (level))
        return;

    const int sound = std::clamp (soundIndex, 0, firstRestSound + numRestKinds - 1);
    Point p;
    // In a 5900 ms contour with a 500 ms step, 5800 snaps to 6000 and is then pulled back to 5900.
    // Clamping first would leave the point outside.
    p.t = std::min (std::max (snapTime (timeMs), 0.0f), safeLength());
    p.lvl = roundToHundredths (std::clamp (level, 0.0f, 1.0f));

    if (sound < firstRestSound)
    {
        p.snd = sound;
        p.rest = -1;
        p.lean = leanVowel (sound);
    }
    else
    {
        // A rest takes over the sound of the last sung point before it, or keeps the default when
        // there is none. The curve's colour reads snd from rests too.
        const int sung = lastPointAtOrBefore (p.t, true);
        p.snd = sung >= 0 ? contour.points[sung].snd : p.snd;
        p.rest = sound - firstRestSound;
        p.tight = p.rest <= 2 ? 0.7f : 0.9f;
    }

    // A negative index means the point was not stored; the selection then stays put and no
    // callback fires.
    const int index = contour.insertPoint (p);
    if (index < 0)
        return;
    selected = index;
    fireChange();
    fireSelect();
    repaint();
}

void ContourView::removeSelectedPoint()
{
    if (pointCount() < 2 || selected < 0 || selected >= pointCount())
        return;
    contour.removePoint (selected);
    // The index now names the point that followed the removed one. After removing the last of
    // four, 3 becomes 2.
    selected = std::min (selected, pointCount() - 1);
    fireChange();
    fireSelect();
    repaint();
}

// ---- mouse ----

void ContourView::mouseDown (const juce::MouseEvent& e)
{
    if (isShowing())
        grabKeyboardFocus();
    if (! hasPlotArea())
        return;

    const auto p = e.position;
    const int marker = loopMarkerAt (p);
    if (marker >= 0 && ! e.mods.isRightButtonDown())
    {
        dragMode = marker == 0 ? 2 : 3;
        return;
    }

    const int hit = pointAt (p);
    if (e.mods.isRightButtonDown())
    {
        // A right click only ever removes: it never goes on into a drag of the point that
        // slides into the removed one's slot.
        if (hit < 0)
            return;
        selected = hit;
        // removeSelectedPoint would return silently for the last point, so the new selection is
        // announced here.
        if (pointCount() < 2)
        {
            fireSelect();
            repaint();
            return;
        }
        removeSelectedPoint();
        return;
    }

    if (hit >= 0)
    {
        selected = hit;
        dragMode = 1;
        dragIndex = hit;
        fireSelect();
        repaint();
        return;
    }

    selectSegmentAt (p);
}

void ContourView::selectSegmentAt (juce::Point<float> position)
{
    const float t = xToTime (position.x);
    const int from = lastPointAtOrBefore (t, false);
    if (from < 0)
        return;

    Timeline timeline;
    timeline.build (contour, safeLength(), mode);
    // The distance is measured straight up or down at the pointer's own x, not to the closest spot
    // on the curve. A hit selects the point at or before that time.
    if (std::abs (levelToY (timeline.levelAt (t)) - position.y) < lineHitDistance)
    {
        selected = from;
        fireSelect();
        repaint();
    }
}

void ContourView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 0 || ! hasPlotArea())
        return;
    if (dragMode == 1)
        dragPoint (e.position);
    else
        dragLoopMarker (e.position);
}

void ContourView::dragLoopMarker (juce::Point<float> position)
{
    const float length = safeLength();
    const auto [start, end] = loopRange();
    // Markers move in 10 ms steps even when a beat grid is set.
    const float b = std::round (xToTime (position.x) / loopStepMs) * loopStepMs;

    if (dragMode == 2)
    {
        // With the end at 3000, dragging the start to 2950 leaves it at 2900. A start at 0 is
        // stored as -1, which loopRange reads back as 0.
        contour.loopStart = b < 0.0f ? 0.0f : std::min (end - shortestLoopMs, b);
        if (contour.loopStart <= 0.0f)
            contour.loopStart = -1.0f;
    }
    else
    {
        contour.loopEnd = b < start + shortestLoopMs ? start + shortestLoopMs : std::min (length, b);
        // An end at the contour's length is stored as unset, so it follows the length when that
        // changes later.
        if (contour.loopEnd >= length)
            contour.loopEnd = -1.0f;
    }
    fireChange();
    repaint();
}

void ContourView::dragPoint (juce::Point<float> position)
{
    // Pressing Delete during a drag can leave dragIndex past the last point.
    if (dragIndex < 0 || dragIndex >= pointCount())
        return;

    const bool first = dragIndex == 0;
    const bool last = dragIndex == pointCount() - 1;
    const float before = first ? 0.0f : contour.points[dragIndex - 1].t;
    const float after = last ? safeLength() : contour.points[dragIndex + 1].t;

    // Between neighbours at 1000 and 1500 the point may move from 1020 to 1480. The first point
    // may reach 0 and the last the full length, without a gap.
    float lo = first ? 0.0f : before + neighbourGapMs;
    float hi = last ? after : after - neighbourGapMs;
    if (lo > hi)
    {
        // Neighbours closer than the usual gap: the point stays between them, never past one.
        lo = before;
        // std::clamp needs lo <= hi. When the length is now shorter than the previous point's
        // time, say 6000 against 7000, both limits become 7000.
        hi = std::max (before, after);
    }

    Point& p = contour.points[dragIndex];
    // The limits are applied after snapping, so a point pushed against a neighbour can rest off
    // the grid.
    p.t = std::clamp (snapTime (xToTime (position.x)), lo, hi);
    if (! isQuietRest (p))
        p.lvl = roundToHundredths (std::clamp (yToLevel (position.y), 0.0f, 1.0f));

    fireSelect();
    fireChange();
    repaint();
}

void ContourView::mouseUp (const juce::MouseEvent&)
{
    dragMode = 0;
    dragIndex = -1;
}

void ContourView::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Two quick right clicks are two removals, never an added point.
    if (e.mods.isRightButtonDown() || ! hasPlotArea())
        return;

    const auto p = e.position;
    const int marker = loopMarkerAt (p);
    // A double click on a marker unsets that end, so the loop reaches the contour's edge again.
    if (marker >= 0)
    {
        (marker == 0 ? contour.loopStart : contour.loopEnd) = -1.0f;
        fireChange();
        repaint();
        return;
    }

    if (pointAt (p) >= 0)
        return;

    const float t = std::clamp (xToTime (p.x), 0.0f, safeLength());
    const int sung = lastPointAtOrBefore (t, true);
    // The new point repeats the sound of the last sung point before it; sound 6 stands in when
    // there is none.
    addPoint (sung >= 0 ? contour.points[sung].snd : 6, t, std::clamp (yToLevel (p.y), 0.0f, 1.0f));
}

bool ContourView::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code != juce::KeyPress::deleteKey && code != juce::KeyPress::backspaceKey)
        return false;
    const auto mods = key.getModifiers();
    // Returning false lets JUCE offer the key to the parent components, so combinations with a
    // modifier stay available to them.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
        return false;
    removeSelectedPoint();
    return true;
}

// ---- palette drops ----

bool ContourView::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith (soundDragPrefix());
}

void ContourView::itemDragEnter (const SourceDetails& details) { itemDragMove (details); }

void ContourView::itemDragMove (const SourceDetails& details)
{
    hoverSound = draggedSound (details);
    hoverPos = details.localPosition.toFloat();
    repaint();
}

void ContourView::itemDragExit (const SourceDetails&)
{
    hoverPos = { -1.0f, -1.0f };
    hoverSound = -1;
    repaint();
}

void ContourView::itemDropped (const SourceDetails& details)
{
    const int sound = draggedSound (details);
    hoverPos = { -1.0f, -1.0f };
    hoverSound = -1;
    if (sound < 0 || ! hasPlotArea())
    {
        repaint();
        return;
    }

    const auto p = details.localPosition.toFloat();
    const int hit = pointAt (p);
    if (hit >= 0)
    {
        // SourceDetails carries no modifier keys, so Shift is read at the moment of the drop.
        dropOnPoint (hit, sound, juce::ModifierKeys::currentModifiers.isShiftDown());
        return;
    }

    addPoint (sound, std::clamp (xToTime (p.x), 0.0f, safeLength()), std::clamp (yToLevel (p.y), 0.0f, 1.0f));
    // addPoint repaints only when the contour had room; the hover mark must go either way.
    repaint();
}

void ContourView::dropOnPoint (int index, int soundIndex, bool asAlternate)
{
    Point& p = contour.points[index];
    // An alternate needs a vowel dropped on a sung point. With Shift held, a rest, or a drop onto
    // a rest, still replaces the point's sound.
    if (asAlternate && soundIndex < firstRestSound && p.rest < 0)
    {
        for (auto& alternate : p.alt)
        {
            // Takes the first slot that is free or already holds this sound. A chance above zero
            // is kept; otherwise it starts at 0.3.
            if (alternate.snd < 0 || alternate.snd == soundIndex)
            {
                alternate.snd = soundIndex;
                if (alternate.chance <= 0.0f)
                    alternate.chance = alternateChance;
                break;
            }
        }
    }
    else
    {
        setPointSound (p, soundIndex);
    }

    selected = index;
    fireChange();
    fireSelect();
    repaint();
}

} // namespace Cantrel::Ui
