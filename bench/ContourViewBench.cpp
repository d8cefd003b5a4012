// The contour view painted as the editor's timer repaints it while a full choir sings: its editor
// size, 32 points of every kind with alternates, a loop, the beat grid, 24 voices and 16 singers.

#include "model/PhoneticTables.h"
#include "ui/ContourView.h"

#include <benchmark/benchmark.h>

namespace Cantrel::Bench
{
namespace
{
void fillBusyView (Ui::ContourView& view)
{
    view.setBounds (0, 0, 1230, 328);
    view.lengthMs = 6000;
    view.mode = 1;
    view.selected = 5;

    Contour& c = view.contour;
    c.count = 0;
    for (int i = 0; i < Contour::maxPoints; ++i)
    {
        Point p;
        p.t = (float) i * 180.0f;
        p.snd = i % numVowels;
        p.lvl = 0.3f + 0.6f * (float) ((i * 7) % 10) / 10.0f;
        p.curve = i % numCurves;
        p.cons = i % 3 == 0 ? (i % (numConsonants - 1)) + 1 : 0;
        p.consLen = 1.0f + (float) (i % 3);
        p.tight = 0.4f;
        if (i % 4 == 3)
            p.rest = i % numRestKinds;
        p.rep = p.rest >= 3 && p.rest <= 7 ? 2 : 0;
        if (i % 2 == 0)
        {
            p.alt[0] = { (i + 3) % numVowels, 0.3f };
            p.alt[1] = { (i + 5) % numVowels, 0.2f };
        }
        c.insertPoint (p);
    }
    c.loopStart = 1200;
    c.loopEnd = 4800;
    c.grid = 2;

    auto& shown = view.voiceDisplay;
    shown.activeVoices = VoiceDisplay::maxPositions;
    shown.focusPosition = 2500;
    shown.positionCount = VoiceDisplay::maxPositions;
    for (int i = 0; i < VoiceDisplay::maxPositions; ++i)
    {
        shown.positions[i] = 200.0f + 230.0f * (float) i;
        shown.isFocus[i] = i == 10;
    }
    shown.singerCount = VoiceDisplay::maxSingerPositions;
    for (int i = 0; i < VoiceDisplay::maxSingerPositions; ++i)
    {
        shown.singerPositions[i] = 2450.0f + 8.0f * (float) i;
        shown.singerSections[i] = i % 4;
    }
    for (int i = 0; i < VoiceDisplay::maxAlternates; ++i)
        shown.focusAlternates[i] = (std::uint8_t) (i % 3);
}

/** A timer tick's repaint while the choir sings: the voices have moved, the contour has not. */
void BM_ContourViewPaintWhileSinging (benchmark::State& state)
{
    Ui::ContourView view;
    fillBusyView (view);
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);

    float advance = 0.0f;
    for (auto _ : state)
    {
        advance = advance > 1000.0f ? 0.0f : advance + 33.0f;
        view.voiceDisplay.focusPosition = 2500.0f + advance;
        for (int i = 0; i < VoiceDisplay::maxSingerPositions; ++i)
            view.voiceDisplay.singerPositions[i] = 2450.0f + advance + 8.0f * (float) i;
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_ContourViewPaintWhileSinging)->Unit (benchmark::kMillisecond);

/** A repaint after an edit, as while a point is dragged: everything is drawn afresh. */
void BM_ContourViewPaintAfterEdit (benchmark::State& state)
{
    Ui::ContourView view;
    fillBusyView (view);
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);

    for (auto _ : state)
    {
        auto& dragged = view.contour.points[view.selected];
        dragged.lvl = dragged.lvl > 0.5f ? 0.3f : 0.7f;
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_ContourViewPaintAfterEdit)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Cantrel::Bench
