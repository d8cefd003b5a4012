// Whole-processor cases: what a host pays per block, and what building a processor costs.

#include "Counters.h"
#include "OfflineRender.h"

#include "model/FactoryPatches.h"

#include <benchmark/benchmark.h>

#include <numeric>

namespace Cantrel::Bench
{
namespace
{
namespace P = ParamIndex;

double secondsOf (benchmark::State& state, int blockSize)
{
    return (double) state.iterations() * blockSize / benchSampleRate;
}

/** The heaviest load the engine can be given: 24 held notes in SATB with four singers a section.
    The first six notes take the budget of 96 at 16 singers each; every later note still gets one
    singer per section, so notes 48 to 71 (all with four sections) hold 6 x 16 + 18 x 4 = 168
    singers. Every effect is fully on; the argument is the ensemble type. */
void BM_FullLoad (benchmark::State& state)
{
    OfflineRender render;
    const float ensembleType = (float) state.range (0);
    for (const auto& [index, value] : { std::pair { P::choir, 0.0f }, { P::satbPer, 4.0f }, { P::balS, 1.0f },
                                        { P::balA, 1.0f }, { P::balT, 1.0f }, { P::balB, 1.0f },
                                        { P::ensType, ensembleType }, { P::ensMix, 1.0f }, { P::echoMix, 1.0f },
                                        { P::reverb, 1.0f } })
        render.setParam (index, value);
    render.render (1);

    std::vector<int> notes (24);
    std::iota (notes.begin(), notes.end(), 48);
    render.playNotes (notes, 0.8f);
    render.renderSeconds (1.0); // every singer has entered

    const int singers = render.processor().engineForTesting().totalSingers();
    for (auto _ : state)
        render.render (1);

    state.SetLabel (ensTypeChoices()[(int) ensembleType].toStdString());
    state.counters["singers"] = singers;
    state.counters["realtime_factor"] = realtimeFactor (secondsOf (state, render.blockSize()));
}
BENCHMARK (BM_FullLoad)->DenseRange (0, 2);

/** One of the first ten factory patches as it ships, with the level measurement's four-note chord held. */
void BM_TypicalPatch (benchmark::State& state)
{
    const auto& patch = factoryPatches()[(size_t) state.range (0)];
    OfflineRender render;
    render.applyPatch (patch);
    render.render (1);
    render.playNotes (measurementChord(), 0.8f);
    render.renderSeconds (0.5);

    for (auto _ : state)
        render.render (1);

    state.SetLabel (patch.name.toStdString());
    state.counters["realtime_factor"] = realtimeFactor (secondsOf (state, render.blockSize()));
}
BENCHMARK (BM_TypicalPatch)->DenseRange (0, 9);

/** A processor built from nothing; the factory patches, built once per program run, are ready. */
void BM_ProcessorConstruction (benchmark::State& state)
{
    factoryPatches();
    for (auto _ : state)
    {
        auto processor = std::make_unique<CantrelProcessor>();
        benchmark::DoNotOptimize (processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    state.counters["ms"] = millisecondsPer ((double) state.iterations());
}
BENCHMARK (BM_ProcessorConstruction)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Cantrel::Bench
