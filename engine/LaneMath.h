#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/CpuFeatures.h"

namespace Cantrel
{

/** Elementary functions on the compiler's float vectors, for the control-rate filter designs of a
    voice's singers in SIMD lanes. Branch-free polynomials on reduced arguments, each within about
    one ulp of the library: exp2 and exp within 2.5e-7 relative, sin and cos within 1.2e-7
    absolute for |x| up to 100, log2 within 2.5e-7 of max (1, |log2 x|). Nothing here may
    decide a random draw: the pitch path keeps the library's bits. */
namespace LaneMath
{

/** W lanes of each element type, as the compiler's vector types. */
template <int W>
struct Lanes
{
    typedef float F __attribute__ ((vector_size (W * sizeof (float))));
    typedef std::int32_t I __attribute__ ((vector_size (W * sizeof (std::int32_t))));
    typedef std::uint32_t U __attribute__ ((vector_size (W * sizeof (std::uint32_t))));
    typedef double D __attribute__ ((vector_size (W * sizeof (double))));
    typedef std::int64_t L __attribute__ ((vector_size (W * sizeof (std::int64_t))));
};

template <typename V, typename T>
[[gnu::always_inline]] inline V load (const T* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename V, typename T>
[[gnu::always_inline]] inline void load (V& v, const T* p) noexcept { std::memcpy (&v, p, sizeof v); }

template <typename V, typename T>
[[gnu::always_inline]] inline void store (T* p, const V& v) noexcept { std::memcpy (p, &v, sizeof v); }

/** The integer vector type of the same lanes as the float vector F. */
template <typename F>
using IntOf = decltype ((F {}) < (F {}));

/** Whole number nearest to x, as a float, for |x| below 2^22 (by the rounding of 1.5 x 2^23). */
template <typename F>
[[gnu::always_inline]] inline F roundLanes (F x) noexcept
{
    constexpr float bias = 12582912.0f;
    return (x + bias) - bias;
}

/** 2^n for whole numbers n in -126..127 held as floats. */
template <typename F>
[[gnu::always_inline]] inline F powerOfTwo (F n) noexcept
{
    using I = IntOf<F>;
    return (F) ((__builtin_convertvector (n, I) + 127) << 23);
}

template <typename F>
[[gnu::always_inline]] inline F exp2Lanes (F x) noexcept
{
    x = x < -126.0f ? F {} - 126.0f : x;
    x = x > 126.0f ? F {} + 126.0f : x;
    const F n = roundLanes (x);
    const F f = x - n; // exact, in [-0.5, 0.5]

    // Taylor series of 2^f to the 7th power; the first left-out term is below 6e-9.
    F p = F {} + 1.5252733804e-5f;
    p = p * f + 1.5403530393e-4f;
    p = p * f + 1.3333558146e-3f;
    p = p * f + 9.6181291076e-3f;
    p = p * f + 5.5504108665e-2f;
    p = p * f + 2.4022650696e-1f;
    p = p * f + 6.9314718056e-1f;
    p = p * f + 1.0f;
    return p * powerOfTwo (n);
}

template <typename F>
[[gnu::always_inline]] inline F expLanes (F x) noexcept
{
    x = x < -87.0f ? F {} - 87.0f : x;
    x = x > 87.0f ? F {} + 87.0f : x;
    const F n = roundLanes (x * 1.44269504089f);
    // ln 2 split so that n times its high part is exact.
    const F r = (x - n * 0.693145751953125f) - n * 1.428606765330187e-6f; // |r| <= 0.35

    // Taylor series of e^r to the 7th power; the first left-out term is below 1e-8.
    F p = F {} + 1.9841269841e-4f;
    p = p * r + 1.3888888889e-3f;
    p = p * r + 8.3333333333e-3f;
    p = p * r + 4.1666666667e-2f;
    p = p * r + 1.6666666667e-1f;
    p = p * r + 0.5f;
    p = p * r + 1.0f;
    p = p * r + 1.0f;
    return p * powerOfTwo (n);
}

/** Sine and cosine of the same arguments at once. */
template <typename F>
[[gnu::always_inline]] inline void sinCosLanes (F x, F& sine, F& cosine) noexcept
{
    using I = IntOf<F>;
    const F n = roundLanes (x * 0.636619772368f);
    // pi / 2 split so that n times its high part is exact and the subtraction loses nothing.
    const F r = (x - n * 1.5707855225f) - n * 1.0804334124e-5f; // |r| <= pi / 4 (and a hair)
    const F r2 = r * r;

    // Taylor series: the first left-out terms are below 2e-9.
    F s = F {} + 2.7557319224e-6f;
    s = s * r2 - 1.9841269841e-4f;
    s = s * r2 + 8.3333333333e-3f;
    s = s * r2 - 1.6666666667e-1f;
    s = r + r * r2 * s;

    F c = F {} - 2.7557319224e-7f;
    c = c * r2 + 2.4801587302e-5f;
    c = c * r2 - 1.3888888889e-3f;
    c = c * r2 + 4.1666666667e-2f;
    c = c * r2 - 0.5f;
    c = 1.0f + r2 * c;

    // Quadrant: x = n pi / 2 + r.
    const I q = __builtin_convertvector (n, I) & 3;
    const I swap = (q & 1) != 0;
    const F sinPart = swap ? c : s;
    const F cosPart = swap ? s : c;
    sine = (q & 2) != 0 ? -sinPart : sinPart;
    cosine = ((q + 1) & 2) != 0 ? -cosPart : cosPart;
}

template <typename F>
[[gnu::always_inline]] inline F cosLanes (F x) noexcept
{
    F s, c;
    sinCosLanes (x, s, c);
    return c;
}

/** log2 x for positive, normal x. */
template <typename F>
[[gnu::always_inline]] inline F log2Lanes (F x) noexcept
{
    using I = IntOf<F>;
    const I bits = (I) x;
    I exponent = ((bits >> 23) & 255) - 127;
    F m = (F) ((bits & 0x7fffff) | 0x3f800000); // in [1, 2)
    const I high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    exponent = high ? exponent + 1 : exponent;

    // ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.172; the first left-out term is below 1e-9.
    const F s = (m - 1.0f) / (m + 1.0f);
    const F s2 = s * s;
    F p = F {} + 0.111111111f;
    p = p * s2 + 0.142857143f;
    p = p * s2 + 0.2f;
    p = p * s2 + 0.333333333f;
    p = p * s2 + 1.0f;
    const F lnM = 2.0f * s * p;
    return __builtin_convertvector (exponent, F) + lnM * 1.44269504089f;
}

/** x^y for positive, normal x. */
template <typename F>
[[gnu::always_inline]] inline F powLanes (F x, F y) noexcept
{
    return exp2Lanes (y * log2Lanes (x));
}

/** Square roots: the same bits as the library's, since both round the exact root, but four lanes
    at a time by the processor's root where it has one, instead of lane by lane calls that check
    each for a domain error. */
template <typename F>
[[gnu::always_inline]] inline F sqrtLanes (F x) noexcept
{
    using F4 = Lanes<4>::F;
    static_assert (sizeof (F) % sizeof (F4) == 0, "whole groups of four lanes");
    F r;
    for (size_t first = 0; first < sizeof (F); first += sizeof (F4))
    {
        F4 quarter;
        std::memcpy (&quarter, reinterpret_cast<const char*> (&x) + first, sizeof quarter);
        quarter = Lanes4::sqrt4 (quarter);
        std::memcpy (reinterpret_cast<char*> (&r) + first, &quarter, sizeof quarter);
    }
    return r;
}

template <typename F>
[[gnu::always_inline]] inline F absLanes (F x) noexcept
{
    using I = IntOf<F>;
    return (F) ((I) x & 0x7fffffff);
}

/** floor x with the library's bits, but for the sign of a zero: the truncation, one lower where it
    rounded up, and x itself where it is too large to have a fraction (or not a number). */
template <typename F>
[[gnu::always_inline]] inline F floorLanes (F x) noexcept
{
    using I = IntOf<F>;
    const I small = absLanes (x) < 8388608.0f;
    const F whole = __builtin_convertvector (__builtin_convertvector (small ? x : F {}, I), F);
    return small ? (whole > x ? whole - 1.0f : whole) : x;
}

template <typename F>
[[gnu::always_inline]] inline F minLanes (F a, F b) noexcept { return b < a ? b : a; } // as std::min (a, b)

template <typename F>
[[gnu::always_inline]] inline F maxLanes (F a, F b) noexcept { return a < b ? b : a; } // as std::max (a, b)

template <typename F>
[[gnu::always_inline]] inline F clampLanes (F x, float lo, float hi) noexcept
{
    return x < lo ? F {} + lo : (hi < x ? F {} + hi : x); // as std::clamp
}

} // namespace LaneMath
} // namespace Cantrel
