// The editor on the message thread it shares with the host: opening it, painting it whole, and
// one timer tick while the choir sings.

#include "OfflineRender.h"

#include "model/FactoryPatches.h"
#include "ui/CantrelEditor.h"

#include <benchmark/benchmark.h>

#include <numeric>

namespace Cantrel::Bench
{
namespace
{

/** Paints the editor as its window would, into an image of the editor's size, within a clip. */
void paintEditor (CantrelEditor& editor, juce::Image& image, const juce::RectangleList<int>& clip)
{
    juce::Graphics g (image);
    g.reduceClipRegion (clip);
    editor.paintEntireComponent (g, true);
}

/** Construction, picture decoding included (argument 0) or with the picture already in JUCE's
    image cache from an earlier opening (argument 1). */
void BM_EditorOpen (benchmark::State& state)
{
    factoryPatches();
    CantrelProcessor processor;
    const bool pictureCached = state.range (0) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (! pictureCached)
            juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();

        auto editor = std::make_unique<CantrelEditor> (processor);
        benchmark::DoNotOptimize (editor.get());

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.SetLabel (pictureCached ? "picture cached" : "picture decoded");
}
BENCHMARK (BM_EditorOpen)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

/** The whole editor at 1360 x 844 (a large screen), painted again as on an expose: the picture's
    scaled copy is already made. */
void BM_EditorPaint (benchmark::State& state)
{
    CantrelProcessor processor;
    CantrelEditor editor (processor);
    editor.setSize (1360, 844);
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    const juce::RectangleList<int> whole (editor.getLocalBounds());
    paintEditor (editor, image, whole);

    for (auto _ : state)
        paintEditor (editor, image, whole);
}
BENCHMARK (BM_EditorPaint)->Unit (benchmark::kMillisecond);

/** The first paint of a newly opened editor, which also scales the picture to the window. */
void BM_EditorFirstPaint (benchmark::State& state)
{
    CantrelProcessor processor;
    juce::Image image (juce::Image::RGB, 1360, 844, true);
    const juce::RectangleList<int> whole (image.getBounds());
    for (auto _ : state)
    {
        state.PauseTiming();
        auto editor = std::make_unique<CantrelEditor> (processor);
        editor->setSize (1360, 844);
        state.ResumeTiming();

        paintEditor (*editor, image, whole);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorFirstPaint)->Unit (benchmark::kMillisecond);

/** One timer tick while 24 voices sound: the tick itself, then the repaint of what it marks as
    moving (the contour view and the pitch lane) as the window would do it. */
void BM_EditorTick (benchmark::State& state)
{
    OfflineRender render;
    std::vector<int> notes (24);
    std::iota (notes.begin(), notes.end(), 48);
    render.playNotes (notes, 0.8f);
    render.renderSeconds (1.0);

    CantrelEditor editor (render.processor());
    editor.setSize (1360, 844);
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    juce::RectangleList<int> moving;
    for (auto* c : std::initializer_list<juce::Component*> { &editor.contourView, &editor.pitchLane })
        moving.add (editor.getLocalArea (c, c->getLocalBounds()));
    paintEditor (editor, image, moving);

    for (auto _ : state)
    {
        editor.timerCallback();
        paintEditor (editor, image, moving);
    }
    state.counters["voices"] = editor.contourView.voiceDisplay.positionCount;
}
BENCHMARK (BM_EditorTick)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Cantrel::Bench
