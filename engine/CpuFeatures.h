#pragma once

// Everything the engine knows of the processor it runs on lives here. On x86-64 the renderers
// have eight-wide lanes compiled for AVX2 beside the baseline (SSE2) ones and take them where the
// processor has AVX2; elsewhere only the baseline lanes run, as the compiler's generic vector
// code, with the same arithmetic and so the same bits.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
 #define CANTREL_X86_LANES 1
 #include <immintrin.h>
/** Marks a function built for the eight-wide lanes (AVX2), which only runs where hasWideLanes(). */
 #define CANTREL_WIDE_LANES [[gnu::target ("avx2")]]
#else
 #define CANTREL_X86_LANES 0
 #define CANTREL_WIDE_LANES
#endif

namespace Cantrel
{

/** Whether the processor and the system run AVX2; false on any processor but x86. */
inline bool processorHasAvx2() noexcept
{
#if CANTREL_X86_LANES
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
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

namespace Lanes4
{
typedef float Floats __attribute__ ((vector_size (16)));
typedef std::int64_t Masks2 __attribute__ ((vector_size (16)));

/** Square roots of four floats, correctly rounded as the library's: by the processor's four-lane
    root where there is one that any caller may inline, else lane by lane. */
[[gnu::always_inline]] inline Floats sqrt4 (Floats x) noexcept
{
#if CANTREL_X86_LANES
    return (Floats) _mm_sqrt_ps ((__m128) x);
#else
    Floats r;
    for (int l = 0; l < 4; ++l)
        r[l] = __builtin_sqrtf (x[l]);
    return r;
#endif
}

/** Bit l set where lane l of a mask of two doubles' width is set. */
[[gnu::always_inline]] inline int maskBits2 (Masks2 mask) noexcept
{
#if CANTREL_X86_LANES
    return _mm_movemask_pd ((__m128d) mask);
#else
    return (int) ((std::uint64_t) mask[0] >> 63) | (int) ((std::uint64_t) mask[1] >> 63) << 1;
#endif
}
} // namespace Lanes4

} // namespace Cantrel
