// The choir engine alone, without the processor's output chain: the cost of one singer.

#include "Counters.h"
#include "OfflineRender.h"

#include "model/FactoryPatches.h"

#include <benchmark/benchmark.h>

namespace Cantrel::Bench
{
namespace
{
namespace P = ParamIndex;

/** One voice of 16 singers (SATB, four a section on note 60) singing the first factory patch in a
    loop, so that the control updates keep meeting new sounds. Rendered in 128-sample chunks with
    denormals flushed, as the processor does; the time includes every control update. */
void BM_SingerSample (benchmark::State& state)
{
    const auto& patch = factoryPatches().front();
    auto values = patchParams (patch);
    values[P::choir] = 0.0f;
    values[P::satbPer] = 4.0f;
    values[P::balS] = values[P::balA] = values[P::balT] = values[P::balB] = 1.0f;
    values[P::mode] = 1.0f; // Loop

    juce::ScopedNoDenormals noDenormals;
    auto engine = makeEngine();
    engine->setContour (patch.contour);
    engine->setParameters (values);
    engine->noteOn (60, 0.8f);
    const int singers = engine->totalSingers();

    float left[benchBlockSize], right[benchBlockSize];
    for (int b = 0; b < 375; ++b) // one second, so that every singer has entered
        engine->renderChunk (left, right, benchBlockSize);

    for (auto _ : state)
    {
        engine->renderChunk (left, right, benchBlockSize);
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }

    state.counters["singers"] = singers;
    state.counters["ns_per_singer_sample"] = nanosecondsPer ((double) state.iterations() * benchBlockSize * singers);
}
BENCHMARK (BM_SingerSample);

} // namespace
} // namespace Cantrel::Bench
