// The editor's timer, which keeps it in step with the processor, and what its commands do.

#include "ui/CantrelEditor.h"

#include "model/PhoneticTables.h"
#include "model/SyllableParser.h"
#include "plugin/RandomPatches.h"
#include "ui/UiHelpers.h"

#include <algorithm>
#include <cmath>

using namespace Cantrel;
using namespace Cantrel::Ui;

namespace
{
namespace P = ParamIndex;

constexpr float laneRanges[] { 200.0f, 700.0f, 1200.0f, 2400.0f }; // cents, by range box item
} // namespace

void CantrelEditor::timerCallback()
{
    dimEchoKnobs();
    followLengthDrag();
    if (contourView.dragMode == 0)
        adoptProcessorContour();

    const double tempo = cantrelProcessor.editorTempo.load();
    contourView.bpm = std::isfinite (tempo) ? tempo : 120.0;
    gridBox.setSelectedId (juce::jlimit (0, numGridSteps - 1, contourView.contour.grid) + 1, juce::dontSendNotification);
    contourView.lengthMs = parameter (P::dur);
    contourView.spreadMs = parameter (P::spreadMs);
    contourView.mode = (int) roundHalfAway (parameter (P::mode));
    modeChoice->update();
    joinChoice->update();
    cantrelProcessor.readVoiceDisplay (contourView.voiceDisplay);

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
    // patches change the length alone.
    const float length = parameter (P::dur);
    if (lengthDragging && length != lastLength && lastLength > 0.0f)
    {
        contourView.contour.scaleTime (length / lastLength);
        handContourToProcessor();
        showSelectedPoint();
    }
    lastLength = length;
}

void CantrelEditor::adoptProcessorContour()
{
    const auto latest = cantrelProcessor.getContour();
    auto& contour = contourView.contour;
    if (latest == contour)
        return;

    contour = latest;
    contourView.selected = contourView.selected < 0 ? 0 : std::min (contourView.selected, contour.count - 1);
    if (! lineEditor.hasKeyboardFocus (true))
        lineEditor.setText (contour.text, false);
    if (pitchLane.selectedRegion >= contour.pitch.regionCount)
    {
        pitchLane.selectedRegion = -1;
        refreshRegionControls();
    }
    showSelectedPoint();
    refreshPatchBox();
}

//==============================================================================
void CantrelEditor::refreshPatchBox()
{
    patchBox.clear (juce::dontSendNotification);
    const int count = cantrelProcessor.getNumPrograms();
    for (int i = 0; i < count; ++i)
        if (const auto name = cantrelProcessor.getProgramName (i); name.isNotEmpty())
            patchBox.addItem (name, i + 1);

    const int current = cantrelProcessor.getCurrentProgram();
    patchBox.setSelectedId (current + 1, juce::dontSendNotification);

    const auto patchName = cantrelProcessor.getPatchName();
    if (patchName.isNotEmpty() && patchName != cantrelProcessor.getProgramName (current))
        patchBox.setText (patchName, juce::dontSendNotification);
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
    contourView.repaint();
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
    lengthDragging = true;
    lastLength = parameter (P::dur);
}

void CantrelEditor::lengthDragEnded()
{
    lengthDragging = false;
}
