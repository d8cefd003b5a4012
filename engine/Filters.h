#pragma once

#include "engine/Angles.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

/** Two-pole resonator with unity gain at 0 Hz: y = gain x + a1 y1 + a2 y2. */
struct Resonator
{
    float gain = 1.0f, a1 = 0.0f, a2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;

    void clearState() noexcept { y1 = y2 = 0.0f; }

    float process (float x) noexcept
    {
        const float y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/** Band-pass with a 0 dB peak, in transposed form: y = b0 x + s1; s1 = s2 - a1 y; s2 = -b0 x - a2 y. */
struct BandPass
{
    float b0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    void clearState() noexcept { s1 = s2 = 0.0f; }

    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = s2 - a1 * y;
        s2 = -b0 * x - a2 * y;
        return y;
    }
};

/** Coefficients of a resonator at frequency f with bandwidth b (Hz); f is capped at maxFreq. */
inline void designResonator (float& gain, float& a1, float& a2, float f, float b, float sampleRate, float maxFreq) noexcept
{
    using Angles::pi;
    const float r = std::exp (-pi * b / sampleRate);
    a1 = 2.0f * r * std::cos (2.0f * pi * std::min (f, maxFreq) / sampleRate);
    a2 = -r * r;
    gain = 1.0f - a1 - a2;
}

inline void designResonator (Resonator& r, float f, float b, float sampleRate, float maxFreq) noexcept
{
    designResonator (r.gain, r.a1, r.a2, f, b, sampleRate, maxFreq);
}

/** Coefficients of a band-pass at centre f (at least 20 Hz, capped at maxFreq) with quality q
    (at least 0.3). */
inline void designBandPassQ (float& b0, float& a1, float& a2, float f, float q, float sampleRate, float maxFreq) noexcept
{
    using Angles::pi;
    const float w = 2.0f * pi * std::min (std::max (20.0f, f), maxFreq) / sampleRate;
    const float alpha = std::sin (w) / (2.0f * std::max (0.3f, q));
    b0 = alpha / (1.0f + alpha);
    a1 = -2.0f * std::cos (w) / (1.0f + alpha);
    a2 = (1.0f - alpha) / (1.0f + alpha);
}

/** Coefficients of a band-pass at centre f (at least 20 Hz) with width w (at least 10 Hz). */
inline void designBandPass (float& b0, float& a1, float& a2, float f, float width, float sampleRate, float maxFreq) noexcept
{
    const float centre = std::min (std::max (20.0f, f), maxFreq);
    designBandPassQ (b0, a1, a2, centre, centre / std::max (10.0f, width), sampleRate, maxFreq);
}

inline void designBandPass (BandPass& bp, float f, float width, float sampleRate, float maxFreq) noexcept
{
    designBandPass (bp.b0, bp.a1, bp.a2, f, width, sampleRate, maxFreq);
}

} // namespace Cantrel
