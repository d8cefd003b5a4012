// Each output stage alone on a stereo block, with its mix fully on.

#include "Counters.h"
#include "OfflineRender.h"

#include "engine/Echo.h"
#include "engine/Ensemble.h"
#include "engine/Limiter.h"
#include "engine/Reverb.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace Cantrel::Bench
{
namespace
{
/** A stereo block of a loud, busy test signal; the limiter sees peaks above its threshold. */
struct TestBlock
{
    TestBlock()
    {
        for (int i = 0; i < benchBlockSize; ++i)
        {
            source[0][i] = 1.2f * std::sin (0.031f * (float) i) + 0.3f * std::sin (0.47f * (float) i);
            source[1][i] = 1.2f * std::cos (0.029f * (float) i) - 0.3f * std::sin (0.53f * (float) i);
        }
    }

    /** A fresh copy of the source, so that feedback never drifts the signal between iterations. */
    void refill() noexcept
    {
        std::copy (std::begin (source[0]), std::end (source[0]), left);
        std::copy (std::begin (source[1]), std::end (source[1]), right);
    }

    float source[2][benchBlockSize];
    float left[benchBlockSize], right[benchBlockSize];
};

/** Runs one stage on the block for every iteration; the time includes refilling the block
    (256 copied floats, a small fraction of any stage). */
void runStage (benchmark::State& state, const std::function<void (float*, float*, int)>& stage)
{
    juce::ScopedNoDenormals noDenormals;
    TestBlock block;
    for (int warm = 0; warm < 400; ++warm) // past the smoothed mix's fade-in
    {
        block.refill();
        stage (block.left, block.right, benchBlockSize);
    }

    for (auto _ : state)
    {
        block.refill();
        stage (block.left, block.right, benchBlockSize);
        benchmark::DoNotOptimize (block.left);
        benchmark::DoNotOptimize (block.right);
    }
    state.counters["ns_per_sample"] = nanosecondsPer ((double) state.iterations() * benchBlockSize);
}

void ensembleCase (benchmark::State& state, int type)
{
    Ensemble ensemble;
    ensemble.prepare (benchSampleRate);
    runStage (state, [&] (float* l, float* r, int n) { ensemble.process (l, r, n, type, 1.0f, 0.6f, 0.5f); });
}

void echoCase (benchmark::State& state)
{
    Echo echo;
    echo.prepare (benchSampleRate);
    runStage (state, [&] (float* l, float* r, int n) { echo.process (l, r, n, 1.0f, 375.0f, 0.35f, 0.5f, 1.0f); });
}

void reverbCase (benchmark::State& state)
{
    Reverb reverb;
    reverb.prepare (benchSampleRate);
    runStage (state, [&] (float* l, float* r, int n)
    {
        reverb.setup (0.82f, 0.45f); // once a block, as the processor does
        reverb.process (l, r, n, 0.8f, 0.9f);
    });
}

void limiterCase (benchmark::State& state)
{
    Limiter limiter;
    limiter.prepare (benchSampleRate);
    runStage (state, [&] (float* l, float* r, int n) { limiter.process (l, r, n); });
}

const bool registered = [] {
    benchmark::RegisterBenchmark ("BM_Effects/Chorus", ensembleCase, (int) Ensemble::chorus);
    benchmark::RegisterBenchmark ("BM_Effects/Ensemble", ensembleCase, (int) Ensemble::ensemble);
    benchmark::RegisterBenchmark ("BM_Effects/Doubler", ensembleCase, (int) Ensemble::doubler);
    benchmark::RegisterBenchmark ("BM_Effects/Echo", echoCase);
    benchmark::RegisterBenchmark ("BM_Effects/Reverb", reverbCase);
    benchmark::RegisterBenchmark ("BM_Effects/Limiter", limiterCase);
    return true;
}();

} // namespace
} // namespace Cantrel::Bench
