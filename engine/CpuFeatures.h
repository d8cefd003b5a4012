#pragma once

// Everything the engine knows of the processor it runs on lives here. On x86-64 the renderers
// have eight-wide lanes compiled for AVX2 beside the baseline (SSE2) ones and take them where the
// processor has AVX2; elsewhere only the baseline lanes run, as the compiler's generic vector
// code, with the same arithmetic and so the same bits.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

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

/** The lanes a kernel is built for: the baseline's (four floats, registers of two doubles) or,
    on x86-64, the wide ones compiled for AVX2 (eight floats, registers of four doubles). */
enum class LaneSet
{
    baseline,
    wide
};

/** Floats per lane group, and doubles per register, of a set of lanes. */
template <LaneSet lanes>
constexpr int floatLanes = lanes == LaneSet::wide ? 8 : 4;
template <LaneSet lanes>
constexpr int doubleLanes = lanes == LaneSet::wide ? 4 : 2;

namespace Detail
{
// Numbers and pointers reach a kernel as values, which its loops may keep in registers; a
// reference to one could be written through any store of its type. Objects stay references.
template <typename T>
using KernelArgument = std::conditional_t<std::is_scalar_v<std::remove_reference_t<T>>, std::remove_cv_t<std::remove_reference_t<T>>, T&&>;

template <typename Kernel, typename... Args>
CANTREL_WIDE_LANES decltype (auto) runWideKernel (Args... args) noexcept
{
    return Kernel::template run<LaneSet::wide> (std::forward<Args> (args)...);
}

template <typename Kernel, typename... Args>
decltype (auto) runBaselineKernel (Args... args) noexcept
{
    return Kernel::template run<LaneSet::baseline> (std::forward<Args> (args)...);
}
} // namespace Detail

/** The one place where the lanes are chosen: runs Kernel::run<LaneSet> (args...), built once for
    each set of lanes, in the wide lanes where hasWideLanes() and in the baseline ones elsewhere.
    A kernel's run and what it calls are always inlined, so that they are built for its lanes.
    Numbers and pointers are passed as values: an out-parameter of a kernel is a pointer. */
template <typename Kernel, typename... Args>
[[gnu::always_inline]] inline decltype (auto) runInLanes (Args&&... args) noexcept
{
#if CANTREL_X86_LANES
    if (hasWideLanes())
        return Detail::runWideKernel<Kernel, Detail::KernelArgument<Args>...> (std::forward<Args> (args)...);
#endif
    return Detail::runBaselineKernel<Kernel, Detail::KernelArgument<Args>...> (std::forward<Args> (args)...);
}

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
