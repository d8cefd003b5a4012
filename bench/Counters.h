#pragma once

#include <benchmark/benchmark.h>

namespace Cantrel::Bench
{

// Counters are divided by the benchmark's CPU time, which on a machine shared with other builds is
// steadier than the wall clock.

/** Seconds of audio rendered per second of CPU time, from the audio seconds rendered in all
    iterations. */
inline benchmark::Counter realtimeFactor (double audioSeconds)
{
    return benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

/** CPU time per item in nanoseconds, from the number of items processed in all iterations. */
inline benchmark::Counter nanosecondsPer (double items)
{
    return benchmark::Counter (items * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** CPU time per item in milliseconds. */
inline benchmark::Counter millisecondsPer (double items)
{
    return benchmark::Counter (items * 1.0e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace Cantrel::Bench
