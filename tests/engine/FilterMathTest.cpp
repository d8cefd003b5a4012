#include "engine/FilterMath.h"
#include "engine/Filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>

using namespace Cantrel;

namespace
{
constexpr float fs = 48000.0f;
constexpr float maxFreq = 0.45f * fs;

Resonator resonator (float f, float b) { Resonator r; designResonator (r, f, b, fs, maxFreq); return r; }
BandPass bandPass (float f, float w) { BandPass c; designBandPass (c, f, w, fs, maxFreq); return c; }

// Magnitude of a band-pass design at h: b0 (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2).
float bandPassMagnitude (const BandPass& c, float h)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * 3.141592653589793 * h / fs);
    return (float) std::abs ((double) c.b0 * (1.0 - z1 * z1) / (1.0 + (double) c.a1 * z1 + (double) c.a2 * z1 * z1));
}

// Pole radius of y = ... + a1 y1 + a2 y2 (roots of z^2 - a1 z - a2) and of 1 + a1 z^-1 + a2 z^-2.
double largestPoleRadius (double p, double q) // roots of z^2 + p z + q
{
    const std::complex<double> disc = std::sqrt (std::complex<double> (p * p - 4.0 * q, 0.0));
    return std::max (std::abs ((-p + disc) / 2.0), std::abs ((-p - disc) / 2.0));
}

// Frequency of the largest magnitude on a 0.5 Hz grid around a guess.
float peakOf (float from, float to, const std::function<float (float)>& magnitude)
{
    float best = from, bestMag = -1.0f;
    for (float h = from; h <= to; h += 0.5f)
        if (const float m = magnitude (h); m > bestMag)
            bestMag = m, best = h;
    return best;
}

float runResonatorStep (Resonator c, int samples)
{
    float y = 0.0f;
    for (int i = 0; i < samples; ++i)
        y = c.process (1.0f);
    return y;
}
} // namespace

struct ResonatorCase { float freq, bandwidth; };

class ResonatorDesign : public ::testing::TestWithParam<ResonatorCase> {};

TEST_P (ResonatorDesign, UnityAtDcAndPeakAtItsFrequency)
{
    const auto [freq, bw] = GetParam();
    const auto c = resonator (freq, bw);

    // The design keeps 1 - a1 - a2 exact, so the DC gain is 1 up to the magnitude formula's own
    // rounding; a running filter settles to 1 within float accumulation error.
    EXPECT_NEAR (resonatorResponse (freq, bw, 0.0f, fs, maxFreq), 1.0f, 1.0e-4f);
    EXPECT_NEAR (runResonatorStep (c, 48000), 1.0f, 1.0e-3f);

    // A two-pole peak sits slightly below the pole angle; for these bandwidths the shift is under
    // a tenth of the bandwidth (B^2 / 8F at most for B << F).
    const float peak = peakOf (std::max (1.0f, freq - bw), freq + bw,
                               [&] (float h) { return resonatorResponse (freq, bw, h, fs, maxFreq); });
    EXPECT_NEAR (peak, freq, 0.1f * bw + 0.5f);
    EXPECT_LT (largestPoleRadius (-c.a1, -c.a2), 1.0);
}

INSTANTIATE_TEST_SUITE_P (Formants, ResonatorDesign,
                          ::testing::Values (ResonatorCase { 280, 80 }, ResonatorCase { 730, 130 },
                                             ResonatorCase { 1100, 110 }, ResonatorCase { 2550, 160 },
                                             ResonatorCase { 3350, 250 }, ResonatorCase { 3900, 300 },
                                             ResonatorCase { 12000, 400 }));

TEST (FilterDesign, FrequenciesAreCappedInsideEveryDesign)
{
    const auto capped = resonator (maxFreq, 200.0f);
    const auto above = resonator (30000.0f, 200.0f);
    EXPECT_EQ (above.a1, capped.a1);
    EXPECT_EQ (above.gain, capped.gain);

    for (float centre : { 21600.0f, 24000.0f, 30000.0f, 1.0e9f, std::numeric_limits<float>::infinity() })
    {
        const auto bp = bandPass (centre, 5000.0f);
        const auto ref = bandPass (maxFreq, 5000.0f);
        EXPECT_EQ (bp.a1, ref.a1) << centre;
        EXPECT_LT (largestPoleRadius (bp.a1, bp.a2), 1.0) << centre;
    }
}

TEST (FilterDesign, BandPassPeaksAtZeroDecibelsAtItsCentre)
{
    for (float centre : { 250.0f, 900.0f, 3100.0f, 6400.0f, 15000.0f })
    {
        const auto c = bandPass (centre, 0.5f * centre); // Q 2
        EXPECT_NEAR (bandPassMagnitude (c, centre), 1.0f, 1.0e-4f) << centre;
        EXPECT_LT (bandPassMagnitude (c, centre * 0.25f), 0.5f) << centre;
    }
    // Centre and width floors: 20 Hz and 10 Hz.
    const auto low = bandPass (1.0f, 0.0f);
    const auto floor = bandPass (20.0f, 10.0f);
    EXPECT_EQ (low.b0, floor.b0);
    EXPECT_EQ (low.a1, floor.a1);
}

TEST (FilterDesign, BandPassRunsBoundedAtTheCap)
{
    auto c = bandPass (0.49f * fs, 10.0f);
    float peak = 0.0f;
    unsigned x = 1;
    for (int i = 0; i < 48000; ++i)
    {
        x = x * 1664525u + 1013904223u;
        peak = std::max (peak, std::abs (c.process ((float) (int) x * 4.656613e-10f)));
    }
    EXPECT_LT (peak, 10.0f);
}

TEST (FilterDesign, AntiResonatorHasUnityDcAndItsNotchAtTheZero)
{
    const float zero = 1700.0f, bw = 150.0f;
    const auto res = resonator (zero, bw);
    const auto anti = antiResonatorFrom (res.gain, res.a1, res.a2);
    auto magnitude = [&] (float h)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * 3.141592653589793 * h / fs);
        return (float) std::abs ((double) anti.c0 + (double) anti.c1 * z1 + (double) anti.c2 * z1 * z1);
    };
    EXPECT_NEAR (magnitude (0.0f), 1.0f, 1.0e-5f);
    const float notch = peakOf (1000.0f, 2400.0f, [&] (float h) { return -magnitude (h); });
    EXPECT_NEAR (notch, zero, 0.1f * bw);
    // The notch is the reciprocal of the resonator at the same frequency.
    EXPECT_NEAR (magnitude (zero) * resonatorResponse (zero, bw, zero, fs, maxFreq), 1.0f, 1.0e-2f);
}

TEST (FilterDesign, LowpassCoefficientOpensAtFortyKilohertz)
{
    EXPECT_FLOAT_EQ (lowpassCoefficient (950.0f, fs), 1.0f - std::exp (-6.2831853f * 950.0f / fs));
    EXPECT_EQ (lowpassCoefficient (1.0e6f, fs), lowpassCoefficient (40000.0f, fs));
    EXPECT_GT (lowpassCoefficient (40000.0f, fs), 0.99f);
}

struct FoldCase { float d, lo, hi, expected; };

TEST (FilterDesign, FoldOctaves)
{
    const float inf = std::numeric_limits<float>::infinity();
    const FoldCase cases[] = {
        { 440.0f, 1100.0f, 2200.0f, 1760.0f }, { 1100.0f, 1100.0f, 2200.0f, 1100.0f },
        { 2200.0f, 1100.0f, 2200.0f, 1100.0f }, { 5.0f, 45.0f, 90.0f, 80.0f },
        { 100000.0f, 250.0f, 500.0f, 390.625f }, { 0.0f, 150.0f, 300.0f, 160.0f },
        { inf, 45.0f, 90.0f, 45.0f }, { std::nanf (""), 45.0f, 90.0f, 45.0f },
        { 3.0e38f, 45.0f, 90.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        const float got = foldOctaves (c.d, c.lo, c.hi);
        if (c.expected < 0.0f)
        {
            EXPECT_GE (got, c.lo);
            EXPECT_LT (got, c.hi);
        }
        else
        {
            EXPECT_FLOAT_EQ (got, c.expected) << c.d;
        }
    }
}
