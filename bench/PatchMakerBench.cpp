#include "engine/PatchMaker.h"
#include "model/FactoryPatches.h"
#include "model/ParamTable.h"
#include "plugin/LevelMeasurement.h"
#include "plugin/RandomPatches.h"

#include <benchmark/benchmark.h>

using namespace Cantrel;

namespace
{
/** Runs make () once per iteration and reports the wall-clock milliseconds per patch, the time a
    user waits after a click. */
template <typename Make>
void timePatches (benchmark::State& state, Make&& make)
{
    double totalMs = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        benchmark::DoNotOptimize (make());
        totalMs += juce::Time::getMillisecondCounterHiRes() - start;
    }
    state.counters["ms_per_patch"] = benchmark::Counter (totalMs, benchmark::Counter::kAvgIterations);
}

void randomPatchBench (benchmark::State& state, int style)
{
    juce::Random random (0x5eed + style);
    timePatches (state, [&] { return randomPatch (style, random); });
}

/** Singers a note of the patch starts with: four sections of "satbPer" for SATB, else "singers". */
float singersPerNote (const Patch& patch)
{
    auto values = defaultParamValues();
    for (const auto& pair : patch.params)
        values[(size_t) pair.index] = pair.value;
    return values[ParamIndex::choir] == 0.0f ? 4.0f * values[ParamIndex::satbPer] : values[ParamIndex::singers];
}

/** The factory patch that starts the most singers, with the most reverb among those. */
const Patch& heaviestFactoryPatch()
{
    const Patch* heaviest = &factoryPatches().front();
    for (const auto& patch : factoryPatches())
        if (singersPerNote (patch) > singersPerNote (*heaviest))
            heaviest = &patch;
    return *heaviest;
}

void BM_LevelMeasurement (benchmark::State& state)
{
    auto patch = heaviestFactoryPatch();
    state.SetLabel (patch.name.toStdString());
    timePatches (state, [&] { return measurePatchLevel (patch); });
}

void BM_MakeRandomPatch (benchmark::State& state)
{
    juce::Random random (0x5eed);
    for (auto _ : state)
        benchmark::DoNotOptimize (makeRandomPatch ((int) state.range (0), random));
}

const bool registered = [] {
    for (int style = 0; style < randomStyles().size(); ++style)
    {
        const auto name = "BM_RandomPatch/" + randomStyles()[style].replaceCharacter (' ', '_');
        benchmark::RegisterBenchmark (name.toRawUTF8(), randomPatchBench, style)->Unit (benchmark::kMillisecond);
    }
    return true;
}();
} // namespace

BENCHMARK (BM_LevelMeasurement)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MakeRandomPatch)->DenseRange (1, 8)->Unit (benchmark::kMicrosecond);
