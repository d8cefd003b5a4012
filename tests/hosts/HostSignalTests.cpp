// The pitch measure the host tests rely on, on signals whose pitch is known: a voiced tone whose
// strongest harmonic is far above its fundamental (as a formant puts it), with and without noise.

#include "HostSignal.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace CantrelHostTest;

namespace
{
Stereo voicedTone (double f0, double rate, double noise, size_t length)
{
    Stereo s;
    uint32_t seed = 1;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / rate;
        double x = 0.0;
        for (int h = 1; h <= 12; ++h)
            x += (h == 4 ? 1.0 : 0.25 / h) * std::sin (2.0 * M_PI * f0 * h * t);  // 4th harmonic dominates
        seed = seed * 1664525u + 1013904223u;
        x += noise * ((double) seed / 4294967296.0 - 0.5);
        s.left.push_back ((float) (0.2 * x));
        s.right.push_back ((float) (0.2 * x));
    }
    return s;
}
} // namespace

TEST (HostSignal, FindsTheFundamentalUnderAStrongUpperHarmonic)
{
    for (const double rate : { 44100.0, 96000.0 })
        for (const double f0 : { 110.0, 220.0, 246.94, 440.0 })
        {
            const auto tone = voicedTone (f0, rate, 0.3, (size_t) (0.5 * rate));
            EXPECT_NEAR (centsBetween (estimatePitch (tone, rate), f0), 0.0, 5.0) << f0 << " Hz at " << rate;
        }
}

TEST (HostSignal, FindsNoPitchInNoise)
{
    const auto noise = voicedTone (220.0, 48000.0, 1.0e6, 24000);  // the tone is buried a hundred dB down
    EXPECT_EQ (estimatePitch (noise, 48000.0), 0.0);
}
