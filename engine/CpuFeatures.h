#pragma once

namespace Cantrel
{

/** Whether the processor and the system run AVX2. */
inline bool processorHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}

namespace Detail
{
// Set when the library loads, so that the audio thread only ever reads it: a function's static
// would be set on first use behind a guard that another thread may have to wait for.
inline bool wideLanes = processorHasAvx2();
} // namespace Detail

/** Whether the renderers take their eight-wide lanes, compiled for AVX2 alone, while the rest of
    the library stays at the x86-64 baseline and runs anywhere: where the processor has AVX2,
    unless a test has asked for the baseline lanes. */
inline bool hasWideLanes() noexcept { return Detail::wideLanes; }

/** For tests, which compare the two: the baseline lanes, or the wide ones where the processor
    has them. Not while anything renders. */
inline void useWideLanesWherePossible (bool wide) noexcept { Detail::wideLanes = wide && processorHasAvx2(); }

} // namespace Cantrel
