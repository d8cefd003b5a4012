#pragma once

namespace Cantrel
{

/** Whether the processor and the system run AVX2, asked once: the renderers then take their
    eight-wide lanes, compiled for AVX2 alone, while the rest of the library stays at the
    x86-64 baseline and runs anywhere. */
inline bool hasWideLanes() noexcept
{
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return wide;
}

} // namespace Cantrel
