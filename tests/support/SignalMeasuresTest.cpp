#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Cantrel::Test;

namespace
{
constexpr double rate = 48000.0;

std::vector<float> sine (double hz, float amplitude, int count, double phase = 0.0)
{
    std::vector<float> s ((size_t) count);
    for (int i = 0; i < count; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate + phase);
    return s;
}

// A pulse-like tone rich in harmonics, whose second harmonic is stronger than its fundamental:
// the case where a naive autocorrelation peak picker jumps an octave.
std::vector<float> harmonicTone (double hz, int count)
{
    std::vector<float> s ((size_t) count, 0.0f);
    for (int h = 1; h <= 8; ++h)
    {
        const float a = h == 2 ? 1.0f : 0.5f / (float) h;
        const auto partial = sine (hz * h, a, count, 0.3 * h);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] += partial[i];
    }
    return s;
}
} // namespace

TEST (SignalMeasures, PeakAndRmsOfASine)
{
    const auto s = sine (1000.0, 0.5f, 4800);
    EXPECT_NEAR (peak (s.data(), (int) s.size()), 0.5f, 1.0e-4f);
    // A whole number of cycles: RMS is exactly amplitude / sqrt 2, up to float rounding.
    EXPECT_NEAR (rms (s.data(), (int) s.size()), 0.5f / std::sqrt (2.0f), 1.0e-5f);
    EXPECT_EQ (peak (s.data(), 0), 0.0f);
    EXPECT_EQ (rms (s.data(), 0), 0.0f);
}

TEST (SignalMeasures, BufferFormsReadTheNamedChannel)
{
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    buffer.setSample (1, 100, -0.25f);
    EXPECT_EQ (peak (buffer, 0), 0.0f);
    EXPECT_EQ (peak (buffer, 1), 0.25f);
    EXPECT_NEAR (rms (buffer, 1), 0.25f / std::sqrt (480.0f), 1.0e-7f);
    EXPECT_EQ (firstIndexAbove (buffer, 0, 0.1f), -1);
    EXPECT_EQ (firstIndexAbove (buffer, 1, 0.1f), 100);
    EXPECT_EQ (firstIndexAbove (buffer, 1, 0.25f), -1); // strictly above
}

TEST (SignalMeasures, PitchOfSinesIsSubCent)
{
    // Parabolic interpolation on a 48 kHz lag grid: well inside 1 cent for these frequencies.
    for (double hz : { 82.4, 220.0, 261.63, 440.0, 997.0, 1760.0 })
    {
        const auto s = sine (hz, 0.3f, 9600);
        const double measured = pitchHz (s.data(), (int) s.size(), rate);
        EXPECT_NEAR (1200.0 * std::log2 (measured / hz), 0.0, 1.0) << hz;
    }
}

TEST (SignalMeasures, PitchIsNotFooledByAStrongSecondHarmonic)
{
    const auto s = harmonicTone (150.0, 9600);
    EXPECT_NEAR (pitchHz (s.data(), (int) s.size(), rate), 150.0, 1.0);
}

TEST (SignalMeasures, PitchOfSilenceOrTooShortASignalIsZero)
{
    const std::vector<float> silence (9600, 0.0f);
    EXPECT_EQ (pitchHz (silence.data(), (int) silence.size(), rate), 0.0);
    const auto shortTone = sine (100.0, 0.3f, 500); // shorter than the longest lag
    EXPECT_EQ (pitchHz (shortTone.data(), (int) shortTone.size(), rate), 0.0);
}

TEST (SignalMeasures, LevelAtReadsEachComponentOfAMix)
{
    auto s = sine (500.0, 0.4f, 9600);
    const auto other = sine (2345.6, 0.1f, 9600, 1.0);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += other[i];

    // 5 Hz bins: 500 Hz sits on a bin; 2345.6 Hz is 0.12 bin off, where the Hann window reads
    // about 1 % low (it would be 15 % low at half a bin).
    EXPECT_NEAR (levelAt (s.data(), (int) s.size(), rate, 500.0), 0.4, 0.02);
    EXPECT_NEAR (levelAt (s.data(), (int) s.size(), rate, 2345.6), 0.1, 0.005);
    // Far from both components the sidelobes are below -60 dB of the louder one.
    EXPECT_LT (levelAt (s.data(), (int) s.size(), rate, 1200.0), 0.4 * 1.0e-3);
}
