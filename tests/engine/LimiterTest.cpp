/*
 * Runs sines, a lone impulse, noise bursts and non-finite samples through the limiter and checks
 * delay, ceiling, gain recovery and allocation. Audio goes through a prepared limiter block by
 * block and is overwritten in place, so a test that compares output with input keeps a copy. A
 * slow reference model with the same gain law pins the output bit for bit.
 */
#include "engine/Limiter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using Cantrel::Limiter;

namespace
{

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (size_t n) : left (n, 0.0f), right (n, 0.0f) {}
};

Limiter preparedLimiter (double sampleRate)
{
    Limiter limiter;
    limiter.prepare (sampleRate);
    return limiter;
}

// The limiter carries its delay and gain from one call to the next, so the blocks act as one
// stream. The last block may be short: 400 samples in blocks of 64 make six full blocks and one of
// 16.
void processInBlocks (Limiter& limiter, Stereo& s, int blockSize)
{
    const int n = (int) s.left.size();
    for (int start = 0; start < n; start += blockSize)
        limiter.process (s.left.data() + start, s.right.data() + start, std::min (blockSize, n - start));
}

Stereo sine (double frequency, double sampleRate, size_t n, float amplitude)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = amplitude * (float) std::sin (2.0 * M_PI * frequency * (double) i / sampleRate);
    return s;
}

float peakFrom (const std::vector<float>& x, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

// The limiter as first drawn: every sample scans the whole peak history. The fast one must give
// exactly the same output.
struct ScanningLimiter
{
    // At 48 kHz the window is 72, so the attack time constant is 14.4 samples and attack is about
    // 0.067. The release time constant is 0.12 s, or 5760 samples.
    explicit ScanningLimiter (double fs)
        : window (Limiter::windowForSampleRate (fs)),
          attack ((float) (1.0 - std::exp (-1.0 / ((double) window / 5.0)))),
          release ((float) std::exp (-1.0 / (fs * 0.12))),
          delayL ((size_t) window), delayR ((size_t) window), peaks ((size_t) window)
    {
    }

    void process (float* l, float* r, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The new peak enters the history before the gain is computed, while the sample itself
            // waits in the delay. The gain thus has a whole window of steps to fall before the
            // loud sample leaves.
            peaks[(size_t) index] = std::max (std::abs (l[i]), std::abs (r[i]));
            const float p = *std::max_element (peaks.begin(), peaks.end());
            const float t = p > 0.891f ? 0.891f / p : 1.0f;
            if (t < gain)
                gain += (t - gain) * attack;
            else
                gain = t + (gain - t) * release;
            // The slot still holds the sample from one window ago; it must be read before the new
            // input overwrites it.
            const float dL = delayL[(size_t) index], dR = delayR[(size_t) index];
            delayL[(size_t) index] = l[i];
            delayR[(size_t) index] = r[i];
            index = (index + 1) % window;
            // The attack only approaches its target, so very loud samples can overshoot. A lone 30
            // would leave at about 30 x (0.0297 + 0.9703 e^-5) = 1.09 and is clamped to 1.
            l[i] = std::clamp (dL * gain, -1.0f, 1.0f);
            r[i] = std::clamp (dR * gain, -1.0f, 1.0f);
        }
    }

    // Declared ahead of the coefficients and buffers, because members are initialised in
    // declaration order and those read it.
    int window;
    float attack, release, gain = 1.0f;
    std::vector<float> delayL, delayR, peaks;
    int index = 0;
};

} // namespace

TEST (Limiter, WindowIsOnePointFiveMillisecondsAtLeastEight)
{
    // 1.5 ms at 22050 Hz is 33.075 samples, giving 33; at 4000 Hz it is 6, which the floor raises
    // to 8.
    const struct { double rate; int window; } cases[] = {
        { 4000.0, 8 }, { 8000.0, 12 }, { 22050.0, 33 }, { 44100.0, 66 },
        { 48000.0, 72 }, { 96000.0, 144 }, { 192000.0, 288 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (Limiter::windowForSampleRate (c.rate), c.window) << c.rate;
        EXPECT_EQ (preparedLimiter (c.rate).getWindow(), c.window) << c.rate;
    }

    // A limiter that was never prepared reports the 48 kHz window.
    EXPECT_EQ (Limiter().getWindow(), 72);
}

TEST (Limiter, QuietSignalIsOnlyDelayedByTheWindow)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto limiter = preparedLimiter (rate);
        const int window = limiter.getWindow();
        // An amplitude of 0.89 stays just under the 0.891 ceiling, so the gain must remain exactly
        // 1 and the comparison can be bit exact.
        const auto input = sine (440.0, rate, 4000, 0.89f);
        auto s = input;
        processInBlocks (limiter, s, 100);

        for (int i = 0; i < window; ++i)
            ASSERT_EQ (s.left[(size_t) i], 0.0f);
        for (size_t i = (size_t) window; i < s.left.size(); ++i)
        {
            ASSERT_EQ (s.left[i], input.left[i - (size_t) window]) << i;
            ASSERT_EQ (s.right[i], input.right[i - (size_t) window]) << i;
        }
    }
}

TEST (Limiter, FullScaleSinePeaksAtTheCeiling)
{
    // 1 kHz at 48 kHz has a sample on every crest; at 100 Hz the gain recovers a little between
    // crests (120 ms release) but is pulled back within the window, so both stay within 0.002.
    for (const double frequency : { 100.0, 1000.0 })
    {
        auto limiter = preparedLimiter (48000.0);
        auto s = sine (frequency, 48000.0, 48000, 1.0f);
        processInBlocks (limiter, s, 256);
        // The first half second is skipped, so the gain has settled before the peak is taken.
        EXPECT_NEAR (peakFrom (s.left, 24000), 0.891f, 0.002f) << frequency;
        EXPECT_NEAR (peakFrom (s.right, 24000), 0.891f, 0.002f) << frequency;
    }
}

TEST (Limiter, LoneLoudSampleLeavesOneWindowLaterAtAbout0912)
{
    // The gain falls for 72 samples towards 0.891 / 4 with a time constant of 14.4 samples:
    // 4 x (0.22275 + 0.77725 e^-5) = 0.912, just raised by one release step. A window / 5 taken in
    // whole numbers (14) would give 0.910, outside the tolerance.
    auto limiter = preparedLimiter (48000.0);
    Stereo s (400);
    s.left[100] = 4.0f;
    processInBlocks (limiter, s, 64);

    for (size_t i = 0; i < s.left.size(); ++i)
        if (i != 172) { ASSERT_EQ (s.left[i], 0.0f) << i; }
    EXPECT_NEAR (s.left[172], 0.912f, 0.0008f);
    EXPECT_EQ (peakFrom (s.right, 0), 0.0f);
}

TEST (Limiter, MatchesAFullScanOfThePeakHistory)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (-1.0f, 1.0f);

    // The two rates cover the minimum window of 8 and the usual 72, shorter and longer than the
    // 37-sample bursts.
    for (const double rate : { 4000.0, 48000.0 })
    {
        Stereo input (20000);
        for (size_t i = 0; i < input.left.size(); ++i)
        {
            // Bursts of varying loudness, so the maximum moves both ways inside the window.
            const float loudness = 0.2f + 3.0f * (float) ((i / 37) % 5) * (float) ((i / 500) % 3);
            input.left[i] = level (random) * loudness;
            input.right[i] = level (random) * loudness * 0.5f;
        }

        auto fast = input;
        auto limiter = preparedLimiter (rate);
        processInBlocks (limiter, fast, 77);

        auto scanned = input;
        ScanningLimiter reference (rate);
        reference.process (scanned.left.data(), scanned.right.data(), (int) scanned.left.size());

        // Vector equality is exact, so even a different rounding of the gain fails. The block size
        // of 77 against one single call also shows that block borders leave no trace.
        ASSERT_EQ (fast.left, scanned.left) << rate;
        ASSERT_EQ (fast.right, scanned.right) << rate;
    }
}

TEST (Limiter, OutputStaysWithinFullScaleAndNonFiniteInputIsSilenced)
{
    auto limiter = preparedLimiter (48000.0);
    auto s = sine (50.0, 48000.0, 2000, 30.0f);
    s.left[500] = std::numeric_limits<float>::quiet_NaN();
    s.right[700] = std::numeric_limits<float>::infinity();
    s.left[900] = -std::numeric_limits<float>::infinity();
    processInBlocks (limiter, s, 128);

    for (size_t i = 0; i < s.left.size(); ++i)
    {
        // Written as a comparison inside ASSERT_TRUE, which is false for NaN, so a NaN that
        // reached the output or stuck in the gain would fail here.
        ASSERT_TRUE (std::abs (s.left[i]) <= 1.0f) << i;
        ASSERT_TRUE (std::abs (s.right[i]) <= 1.0f) << i;
    }
    // Input 500 leaves 72 samples later, at 572; the other two positions follow in the same way.
    EXPECT_EQ (s.left[572], 0.0f);
    EXPECT_EQ (s.right[772], 0.0f);
    EXPECT_EQ (s.left[972], 0.0f);
}

TEST (Limiter, ResetForgetsDelayAndGain)
{
    auto limiter = preparedLimiter (48000.0);
    auto loud = sine (1000.0, 48000.0, 1000, 4.0f);
    // Leaves the delay full and the gain pulled down towards 0.891 / 4 = 0.223, so a leftover of
    // either would alter the quiet sine below.
    processInBlocks (limiter, loud, 128);
    limiter.reset();

    const auto input = sine (440.0, 48000.0, 500, 0.5f);
    auto s = input;
    processInBlocks (limiter, s, 128);
    for (size_t i = 72; i < s.left.size(); ++i)
        ASSERT_EQ (s.left[i], input.left[i - 72]) << i;
}

TEST (Limiter, ProcessDoesNotAllocate)
{
    auto limiter = preparedLimiter (48000.0);
    auto s = sine (1000.0, 48000.0, 4096, 3.0f);

    // Constructed after the limiter and the buffer have their memory, so only processing is
    // counted.
    Cantrel::Test::AllocationCounter allocations;
    processInBlocks (limiter, s, 512);
    EXPECT_EQ (allocations.allocations(), 0u);
}
