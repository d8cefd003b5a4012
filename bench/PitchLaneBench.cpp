// The pitch lane's share of the editor's timer tick: one repaint of a lane at its full load.

#include "ui/ContourView.h"
#include "ui/PitchLane.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace Cantrel::Bench
{
namespace
{

/** A lane at the editor's size holding every node and region it can: a bend wandering over the
    whole range in 2048 nodes, 16 regions side by side, a sounding voice and the readout shown. */
void BM_PitchLanePaint (benchmark::State& state)
{
    Ui::ContourView view;
    view.lengthMs = 6000.0f;
    Pitch& pitch = view.contour.pitch;
    for (int i = 0; i < Pitch::maxNodes; ++i)
        pitch.nodes[i] = { 6000.0f * (float) i / (float) Pitch::maxNodes, 1400.0f * std::sin ((float) i * 0.01f) };
    pitch.nodeCount = Pitch::maxNodes;
    for (int r = 0; r < Pitch::maxRegions; ++r)
        pitch.addRegion ({ 375.0f * (float) r, 375.0f * (float) r + 350.0f, 40.0f, 5.5f });
    view.voiceDisplay.activeVoices = 1;
    view.voiceDisplay.focusFrequency = 440.0f;
    view.voiceDisplay.focusPosition = 2500.0f;

    Ui::PitchLane lane (&view);
    lane.setBounds (0, 0, 1224, 128);
    lane.selectedRegion = 3;
    lane.hover = true;
    lane.hoverPos = { 1150.0f, 60.0f };
    lane.hoverCents = 703.0f;

    juce::Image image (juce::Image::ARGB, lane.getWidth(), lane.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        lane.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (600, 64));
    }
}
BENCHMARK (BM_PitchLanePaint)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Cantrel::Bench
