// The editor's timer, which keeps it in step with the processor, and what its commands do.

#include "ui/CantrelEditor.h"

#include "model/PhoneticTables.h"
#include "model/SyllableParser.h"
#include "plugin/RandomPatches.h"
#include "ui/UiHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

using namespace Cantrel;
using namespace Cantrel::Ui;

namespace
{
namespace P = ParamIndex;

constexpr float laneRanges[] { 200.0f, 700.0f, 1200.0f, 2400.0f }; // cents, by range box item

/** Whether two stretches of values hold the same bits. */
template <typename T>
bool sameBits (const T* a, const T* b, int count)
{
    static_assert (std::is_trivially_copyable_v<T>);
    return count <= 0 || std::memcmp (a, b, sizeof (T) * (size_t) count) == 0;
}

bool sameBits (const Contour& a, const Contour& b)
{
    const auto &pa = a.pitch, &pb = b.pitch;
    if (a.count != b.count || a.grid != b.grid || pa.nodeCount != pb.nodeCount || pa.regionCount != pb.regionCount
        || pa.hasNodeBlock() != pb.hasNodeBlock())
        return false;

    const int nodes = pa.hasNodeBlock() ? juce::jlimit (0, Pitch::maxNodes, pa.nodeCount) : 0;
    return sameBits (&a.loopStart, &b.loopStart, 1) && sameBits (&a.loopEnd, &b.loopEnd, 1)
        && sameBits (a.points, b.points, juce::jlimit (0, Contour::maxPoints, a.count))
        && sameBits (pa.nodes.get(), pb.nodes.get(), nodes)
        && sameBits (pa.regions, pb.regions, juce::jlimit (0, Pitch::maxRegions, pa.regionCount));
}

/** Whether the timer may leave the working contour as it is. A value that is not a number never
    equals itself, so a contour holding one also counts as the same when its copy has the same
    bits: it is adopted once, not on every tick. */
bool sameContour (const Contour& a, const Contour& b)
{
    return a == b || sameBits (a, b);
}
} // namespace

void CantrelEditor::timerCallback()
{
    dimEchoKnobs();
    followLengthDrag();
    if (! isUserDragging())
        adoptProcessorContour();
    followProgramAndName();
    followParameters();

    contourView.repaint();
    pitchLane.repaint();
}

void CantrelEditor::dimEchoKnobs()
{
    // The echo follows the tempo or its own time; the knob that does not count is shown faded.
    const bool tempoSync = parameter (P::echoSync) > 0.5f;
    const std::pair<Knob*, float> alphas[] = { { echoTimeKnob, tempoSync ? 0.4f : 1.0f }, { echoBeatKnob, tempoSync ? 1.0f : 0.4f } };
    for (const auto& [knob, alpha] : alphas)
        if (knob != nullptr && std::abs (knob->getAlpha() - alpha) > 0.01f)
            knob->setAlpha (alpha);
}

void CantrelEditor::followLengthDrag()
{
    // Only the user's drag of the Length knob stretches the contour; automation, programs and
    // patches change the length alone. Every tick scales the contour the drag began with, so
    // the rounding to whole milliseconds never adds up, however slowly the knob moves.
    const float length = parameter (P::dur);
    if (lengthDragging && length != lastLength && lengthAtDragStart > 0.0f)
    {
        contourView.contour = contourAtDragStart;
        contourView.contour.scaleTime (length / lengthAtDragStart);
        handContourToProcessor();
        showSelectedPoint();
    }
    lastLength = length;
}

bool CantrelEditor::isUserDragging() const
{
    return contourView.dragMode != 0 || pitchLane.dragState != 0 || lengthDragging;
}

void CantrelEditor::adoptProcessorContour()
{
    const auto latest = cantrelProcessor.getContour();
    auto& contour = contourView.contour;
    if (sameContour (latest, contour))
        return;

    contour = latest;
    contourView.selected = contourView.selected < 0 ? 0 : std::min (contourView.selected, contour.count - 1);
    if (! lineEditor.hasKeyboardFocus (true))
        lineEditor.setText (contour.text, false);
    keepRegionSelection();
    showSelectedPoint();
    refreshPatchBox();
}

void CantrelEditor::followProgramAndName()
{
    // A host's program change or a rename can leave the contour as it was.
    if (cantrelProcessor.getCurrentProgram() != shownProgram || cantrelProcessor.getPatchName() != shownPatchName)
        refreshPatchBox();
}

void CantrelEditor::followParameters()
{
    const double tempo = cantrelProcessor.editorTempo.load();
    contourView.bpm = std::isfinite (tempo) ? tempo : 120.0;
    gridBox.setSelectedId (juce::jlimit (0, numGridSteps - 1, contourView.contour.grid) + 1, juce::dontSendNotification);
    contourView.lengthMs = parameter (P::dur);
    contourView.spreadMs = parameter (P::spreadMs);
    contourView.mode = (int) roundHalfAway (parameter (P::mode));
    modeChoice->update();
    joinChoice->update();
    cantrelProcessor.readVoiceDisplay (contourView.voiceDisplay);
}

void CantrelEditor::keepRegionSelection()
{
    // A region the contour no longer has cannot stay selected; one that stays may have changed.
    if (pitchLane.selectedRegion >= contourView.contour.pitch.regionCount)
        pitchLane.selectedRegion = -1;
    refreshRegionControls();
}

//==============================================================================
void CantrelEditor::refreshPatchBox()
{
    const int current = cantrelProcessor.getCurrentProgram();
    const auto patchName = cantrelProcessor.getPatchName();
    shownProgram = current;
    shownPatchName = patchName;

    // A patch that is not the current program shows its own name with no item selected. The name
    // goes in before the items: the box would select an item of the same text, and choosing that
    // program would then change nothing.
    patchBox.clear (juce::dontSendNotification);
    const bool ownName = patchName.isNotEmpty() && patchName != cantrelProcessor.getProgramName (current);
    if (ownName)
        patchBox.setText (patchName, juce::dontSendNotification);
    addProgramItems();
    if (! ownName)
        patchBox.setSelectedId (current + 1, juce::dontSendNotification);
}

void CantrelEditor::addProgramItems()
{
    const int count = cantrelProcessor.getNumPrograms();
    for (int i = 0; i < count; ++i)
        if (const auto name = cantrelProcessor.getProgramName (i); name.isNotEmpty())
            patchBox.addItem (name, i + 1);
}

void CantrelEditor::refreshRegionControls()
{
    const auto& pitch = contourView.contour.pitch;
    const int r = pitchLane.selectedRegion;
    const bool selected = r >= 0 && r < pitch.regionCount;

    for (auto* row : { &depthRow, &rateRow })
    {
        row->slider.setEnabled (selected);
        row->label.setAlpha (selected ? 1.0f : 0.5f);
    }
    removeButton.setEnabled (selected);

    if (selected)
    {
        const auto& region = pitch.regions[r];
        if (std::isfinite (region.depth))
            depthRow.slider.setValue (region.depth, juce::dontSendNotification);
        if (std::isfinite (region.rate))
            rateRow.slider.setValue (region.rate, juce::dontSendNotification);
    }
}

void CantrelEditor::applyStayThreshold()
{
    const bool on = stayToggle.getToggleState();
    pitchLane.stayThreshold = on ? (float) stayBox.getSelectedId() : 0.0f;
    stayBox.setEnabled (on);
}

//==============================================================================
void CantrelEditor::selectChosenProgram()
{
    const int id = patchBox.getSelectedId();
    if (id >= 1)
        cantrelProcessor.setCurrentProgram (id - 1);
}

void CantrelEditor::stepProgram (int step)
{
    const int count = cantrelProcessor.getNumPrograms();
    if (count <= 0)
        return;
    const int current = juce::jlimit (0, count - 1, cantrelProcessor.getCurrentProgram());
    cantrelProcessor.setCurrentProgram ((current + step % count + count) % count);
    refreshPatchBox();
}

void CantrelEditor::silenceAllVoices()
{
    ++cantrelProcessor.voiceResetCount;
}

void CantrelEditor::applyRandomPatch()
{
    cantrelProcessor.applyPatch (randomPatch (std::max (0, styleBox.getSelectedId() - 1), random));
    ++cantrelProcessor.voiceResetCount;
    refreshPatchBox();
}

void CantrelEditor::applyVariedPatch()
{
    cantrelProcessor.applyPatch (varyPatch (cantrelProcessor.capturePatch(), random, 0.08f));
    ++cantrelProcessor.voiceResetCount;
    refreshPatchBox();
}

void CantrelEditor::loadPatch()
{
    patchDialogs.loadPatch();
}

void CantrelEditor::savePatch()
{
    patchDialogs.savePatch();
}

//==============================================================================
void CantrelEditor::handContourToProcessor()
{
    cantrelProcessor.setContour (contourView.contour);
}

void CantrelEditor::showSelectedPoint()
{
    inspector.showPoint (contourView.contour, contourView.selected);
}

void CantrelEditor::storeEditedPoint (const Point& point)
{
    auto& contour = contourView.contour;
    const int s = contourView.selected;
    if (s < 0 || s >= contour.count)
        return;
    contour.points[s] = point;
    handContourToProcessor();
    contourView.repaint();
    inspector.showPoint (contour, s);
}

void CantrelEditor::giveSelectedPointSound (int soundIndex)
{
    auto& contour = contourView.contour;
    const int s = contourView.selected;
    if (s < 0 || s >= contour.count)
        return;
    setPointSound (contour.points[s], soundIndex);
    handContourToProcessor();
    contourView.repaint();
    inspector.showPoint (contour, s);
}

void CantrelEditor::applyGrid()
{
    contourView.contour.grid = std::max (gridBox.getSelectedId() - 1, 0);
    handContourToProcessor();
    contourView.repaint();
}

void CantrelEditor::setLineFromText()
{
    const auto text = lineEditor.getText();
    if (text.trim().isEmpty())
        return;

    const float length = parameter (P::dur);
    const int grid = juce::jlimit (0, numGridSteps - 1, contourView.contour.grid);
    float span = length, step = 0.0f;
    if (grid > 0)
    {
        // With the grid on, one syllable per step of the host's beat, however long that runs.
        const double tempo = cantrelProcessor.editorTempo.load();
        span = 1.0e9f;
        step = (float) (60000.0 / std::max (std::isfinite (tempo) ? tempo : 120.0, 20.0)) * gridBeats (grid);
    }

    auto contour = parseSyllables (text, span, step);
    if (grid > 0)
    {
        const auto& range = paramSpecs()[P::dur];
        const float end = contour.points[contour.count - 1].t + step;
        if (end > length)
            cantrelProcessor.setParam (P::dur, juce::jlimit (range.minimum, range.maximum, end));
        lastLength = juce::jlimit (range.minimum, range.maximum, std::max (length, end));
    }
    contour.grid = grid;
    contour.text = text;

    contourView.contour = contour;
    contourView.selected = 0;
    handContourToProcessor();
    keepRegionSelection();
    contourView.repaint();
    pitchLane.repaint();
    inspector.showPoint (contourView.contour, 0);
}

//==============================================================================
void CantrelEditor::selectTool (int tool)
{
    pitchLane.tool = tool;
    pitchLane.repaint();
}

void CantrelEditor::applyRange()
{
    const int item = juce::jlimit (0, (int) std::size (laneRanges) - 1, rangeBox.getSelectedId() - 1);
    pitchLane.range = laneRanges[item];
    pitchLane.repaint();
}

void CantrelEditor::flattenPitch()
{
    contourView.contour.pitch = Pitch();
    pitchLane.selectedRegion = -1;
    handContourToProcessor();
    refreshRegionControls();
    pitchLane.repaint();
}

void CantrelEditor::removeSelectedRegion()
{
    contourView.contour.pitch.removeRegion (pitchLane.selectedRegion);
    pitchLane.selectedRegion = -1;
    handContourToProcessor();
    refreshRegionControls();
    pitchLane.repaint();
}

void CantrelEditor::applyToSelectedRegion (const LaneRow& row, const std::function<void (VibRegion&, float)>& apply)
{
    auto& pitch = contourView.contour.pitch;
    const int r = pitchLane.selectedRegion;
    if (r < 0 || r >= pitch.regionCount)
        return;
    apply (pitch.regions[r], (float) row.slider.getValue());
    handContourToProcessor();
    pitchLane.repaint();
}

//==============================================================================
void CantrelEditor::lengthDragStarted()
{
    // The stretch starts from the processor's contour, also one that no tick has brought yet.
    if (contourView.dragMode == 0 && pitchLane.dragState == 0)
        adoptProcessorContour();
    lengthDragging = true;
    lastLength = parameter (P::dur);
    lengthAtDragStart = lastLength;
    contourAtDragStart = contourView.contour;
}

void CantrelEditor::lengthDragEnded()
{
    lengthDragging = false;
}
