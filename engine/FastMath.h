#pragma once

#include "engine/Angles.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

/** Sine for the per-sample modulation of the effects: within 3e-7 of std::sin for |x| up to
    1000 radians, several times faster, and branch-free. T is float or a vector of floats (the
    compiler's vector extension), which gets the same value in every lane as float does. Always
    inlined, so that it runs at the lane width of its caller's target. */
template <typename T>
[[gnu::always_inline]] inline T fastSinLanes (T x) noexcept
{
    // Reduce to [-pi, pi] in two steps (2 pi split so the product stays exact), then fold
    // [pi/2, pi] onto [0, pi/2] with sin (pi - x) = sin x.
    constexpr float invTwoPi = 0.159154943f;
    constexpr float twoPiHigh = 6.28125f;
    constexpr float twoPiLow = 1.93530717958e-3f;
    using Angles::halfPi;
    using Angles::pi;

    // Nearest whole turn by the float rounding of 1.5 x 2^23, without a library call on the baseline.
    constexpr float roundingBias = 12582912.0f;
    const T turns = (x * invTwoPi + roundingBias) - roundingBias;
    T r = (x - turns * twoPiHigh) - turns * twoPiLow;
    r = r > halfPi ? pi - r : (r < -halfPi ? -pi - r : r);

    // Odd Taylor polynomial to x^11: the first left-out term is below 6e-8 at pi/2.
    const T r2 = r * r;
    const T p = -2.50521084e-8f + r2 * 1.60590438e-10f;
    const T q = 2.75573192e-6f + r2 * p;
    const T s = -1.98412698e-4f + r2 * q;
    const T t = 8.33333333e-3f + r2 * s;
    const T u = -1.66666667e-1f + r2 * t;
    return r + r * r2 * u;
}

inline float fastSin (float x) noexcept { return fastSinLanes (x); }

/** Hyperbolic tangent for the saturation of feedback loops: a rational fit within 1e-6 of
    std::tanh everywhere, exactly -1..1 at the ends, without a library call. T is float or a
    vector of floats, as for fastSinLanes, with the same value in every lane as float. */
template <typename T>
[[gnu::always_inline]] inline T fastTanhLanes (T x) noexcept
{
    // Beyond +-7.9 tanh rounds to +-1 in float. Clamped as std::clamp does.
    constexpr float limit = 7.90531110763549805f;
    T c = x < -limit ? T {} - limit : x;
    c = limit < c ? T {} + limit : c;
    const T c2 = c * c;

    T p = T {} + -2.76076847742355e-16f;
    p = p * c2 + 2.00018790482477e-13f;
    p = p * c2 + -8.60467152213735e-11f;
    p = p * c2 + 5.12229709037114e-08f;
    p = p * c2 + 1.48572235717979e-05f;
    p = p * c2 + 6.37261928875436e-04f;
    p = p * c2 + 4.89352455891786e-03f;
    p = p * c;

    T q = T {} + 1.19825839466702e-06f;
    q = q * c2 + 1.18534705686654e-04f;
    q = q * c2 + 2.26843463243900e-03f;
    q = q * c2 + 4.89352518554385e-03f;

    // Tiny inputs come back unchanged, as tanh x = x to float precision there.
    const T magnitude = c < 0.0f ? -c : c;
    return magnitude < 0.0004f ? c : p / q;
}

inline float fastTanh (float x) noexcept { return fastTanhLanes (x); }

} // namespace Cantrel
