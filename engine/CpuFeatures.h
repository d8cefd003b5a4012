#pragma once

namespace Cantrel
{

/** Whether the processor and the system run AVX2. */
inline bool processorHasAvx2() noexcept
{
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return avx2;
}

namespace Detail
{
inline bool& wideLanesSwitch() noexcept
{
    static bool wide = processorHasAvx2();
    return wide;
}
} // namespace Detail

/** Whether the renderers take their eight-wide lanes, compiled for AVX2 alone, while the rest of
    the library stays at the x86-64 baseline and runs anywhere: where the processor has AVX2,
    unless a test has asked for the baseline lanes. */
inline bool hasWideLanes() noexcept { return Detail::wideLanesSwitch(); }

/** For tests, which compare the two: the baseline lanes, or the wide ones where the processor
    has them. Not while anything renders. */
inline void useWideLanesWherePossible (bool wide) noexcept { Detail::wideLanesSwitch() = wide && processorHasAvx2(); }

} // namespace Cantrel
