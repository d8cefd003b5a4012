/*
 * Stateless filter arithmetic: zeros that cancel a resonator, a smoothing coefficient, magnitudes
 * and octave folding. Magnitudes hold only if the ResponsePoint was built at the resonator's own
 * sample rate.
 */
#include "engine/FilterMath.h"

#include "engine/Angles.h"
#include "engine/Filters.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
using Angles::twoPi;
} // namespace

ZeroPair antiResonatorFrom (float gain, float a1, float a2) noexcept
{
    // The three sum to 1 when gain is 1 - a1 - a2; gain must not be zero.
    return { 1.0f / gain, -a1 / gain, -a2 / gain };
}

float lowpassCoefficient (float cutoff, float sampleRate) noexcept
{
    return 1.0f - std::exp (-twoPi * std::min (40000.0f, cutoff) / sampleRate);
}

ResponsePoint ResponsePoint::at (float frequency, float sampleRate, float maxFreq) noexcept
{
    const float w = twoPi * std::min (frequency, maxFreq) / sampleRate;
    return { std::cos (w), std::sin (w), std::cos (2.0f * w), std::sin (2.0f * w) };
}

float resonatorMagnitude (float gain, float a1, float a2, const ResponsePoint& p) noexcept
{
    const float re = 1.0f - a1 * p.cosW - a2 * p.cos2W;
    const float im = a1 * p.sinW + a2 * p.sin2W;
    // The small term keeps the divisor above zero for a pole on the unit circle.
    return std::abs (gain) / std::sqrt (re * re + im * im + 1.0e-12f);
}

float resonatorResponse (float frequency, float bandwidth, float h, float sampleRate, float maxFreq) noexcept
{
    float gain, a1, a2;
    designResonator (gain, a1, a2, frequency, bandwidth, sampleRate, maxFreq);
    return resonatorMagnitude (gain, a1, a2, ResponsePoint::at (h, sampleRate, maxFreq));
}

float foldOctaves (float d, float lo, float hi) noexcept
{
    if (! std::isfinite (d))
        return lo;
    // Zero or a negative value would never double up to lo.
    float x = std::max (10.0f, d);
    while (x < lo)
        x *= 2.0f;
    // Needs hi at least twice lo to stay in range: for 200..400, 900 gives 450, then 225.
    while (x >= hi)
        x *= 0.5f;
    return x;
}

} // namespace Cantrel
