#include "engine/Echo.h"
#include "support/AllocationCounter.h"
#include "support/SignalMeasures.h"
#include "support/StereoBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Cantrel::Echo;
using namespace Cantrel::Test;

namespace
{

struct Settings
{
    float mix = 1.0f, timeMs = 375.0f, feedback = 0.5f, tone = 1.0f, pingPong = 1.0f;
};

Echo preparedEcho (double sampleRate)
{
    Echo echo;
    echo.prepare (sampleRate);
    return echo;
}

void run (Echo& echo, juce::AudioBuffer<float>& buffer, const Settings& s, int blockSize = 256)
{
    processInBlocks (buffer, blockSize, [&] (float* l, float* r, int n)
                     { echo.process (l, r, n, s.mix, s.timeMs, s.feedback, s.tone, s.pingPong); });
}

} // namespace

TEST (Echo, MixZeroLeavesAudioBitIdentical)
{
    auto echo = preparedEcho (48000.0);
    const auto input = stereoNoise (5000, 0.8f, 1);
    auto buffer = input;
    run (echo, buffer, { 0.0f, 375.0f, 0.9f, 0.5f, 1.0f });
    EXPECT_TRUE (sameSamples (buffer, input));
}

TEST (Echo, PingPongSendsTheMonoSumLeftThenRight)
{
    // 375 ms at 48 kHz is 18000 samples; the repeat crosses to the right line and returns one
    // delay later.
    auto echo = preparedEcho (48000.0);
    auto buffer = stereoSilence (40000);
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    run (echo, buffer, {});

    EXPECT_EQ (firstNonZeroFrom (buffer, 0, 1), 18000);
    EXPECT_EQ (firstNonZeroFrom (buffer, 1, 1), 36000);
    EXPECT_GT (buffer.getSample (0, 18000), 0.5f); // tanh(1) through the 14.4 kHz tone filter
}

TEST (Echo, WithoutPingPongEachSideEchoesItself)
{
    auto echo = preparedEcho (48000.0);
    auto buffer = stereoSilence (20000);
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, -1.0f);
    Settings s;
    s.pingPong = 0.0f;
    run (echo, buffer, s);

    EXPECT_EQ (firstNonZeroFrom (buffer, 0, 1), 18000);
    EXPECT_EQ (firstNonZeroFrom (buffer, 1, 1), 18000);
    EXPECT_GT (buffer.getSample (0, 18000), 0.5f);
    EXPECT_LT (buffer.getSample (1, 18000), -0.5f);
}

TEST (Echo, TempoSyncedTimes)
{
    const struct { double tempo; int item; float ms; } cases[] = {
        { 120.0, 5, 500.0f },     // a quarter note
        { 90.0, 5, 666.6667f },
        { 20.0, 5, 3000.0f },
        { 120.0, 0, 125.0f },     // a sixteenth
        { 120.0, 1, 166.6667f },  // an eighth triplet
        { 120.0, 9, 2000.0f },    // a bar
        { 120.0, 12, 2000.0f },   // items beyond the list are the last one
        { 120.0, -3, 125.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (Echo::syncedTime (c.tempo, c.item), c.ms, 0.001f) << c.tempo << " bpm, item " << c.item;

    auto echo = preparedEcho (48000.0);
    auto buffer = stereoSilence (30000);
    buffer.setSample (0, 0, 1.0f);
    Settings s;
    s.timeMs = Echo::syncedTime (120.0, 5);
    run (echo, buffer, s);
    EXPECT_EQ (firstNonZeroFrom (buffer, 0, 1), 24000);
}

TEST (Echo, LongTimesSoundAtTheLongestDelayTheLineHolds)
{
    // The line holds 2.6 s plus 8 samples; the delay stops 4 short of its end.
    const struct { double rate; int delay; } cases[] = { { 48000.0, 124804 }, { 192000.0, 499204 } };
    for (const auto& c : cases)
    {
        auto echo = preparedEcho (c.rate);
        auto buffer = stereoSilence (c.delay + 10);
        buffer.setSample (0, 0, 1.0f);
        Settings s;
        s.timeMs = 12000.0f;
        run (echo, buffer, s, 4096);
        EXPECT_EQ (firstNonZeroFrom (buffer, 0, 1), c.delay) << c.rate;
    }
}

TEST (Echo, ChangingTheTimeGlidesWithAnEightyMillisecondTimeConstant)
{
    // From 18000 to 24000 samples with a 3840-sample time constant, an impulse sent at the change
    // meets the delay at t = 24000 - 6000 e^(-t / 3840), about 23988.4: it starts on sample 23988
    // (interpolated). A jump would bring it back at 24000.
    auto echo = preparedEcho (48000.0);
    Settings s;
    s.pingPong = 0.0f;
    s.feedback = 0.0f;
    auto before = stereoSilence (512);
    run (echo, before, s);

    auto buffer = stereoSilence (30000);
    buffer.setSample (1, 0, 1.0f);
    s.timeMs = 500.0f;
    run (echo, buffer, s);
    EXPECT_NEAR (firstNonZeroFrom (buffer, 1, 1), 23988, 1);
}

TEST (Echo, FadingOutCutsTheTailAndStartsAgainFromSilence)
{
    auto echo = preparedEcho (48000.0);
    auto buffer = stereoSilence (1000);
    buffer.setSample (0, 0, 1.0f);
    run (echo, buffer, {});

    Settings off;
    off.mix = 0.0f;
    auto fading = stereoSilence (6000); // the smoothed mix falls below 0.0001 after about 4600
    run (echo, fading, off);

    auto after = stereoSilence (40000);
    run (echo, after, {});
    EXPECT_EQ (peak (after, 0), 0.0f);
    EXPECT_EQ (peak (after, 1), 0.0f);
}

TEST (Echo, HighFeedbackStaysBounded)
{
    // tanh holds the lines within -1..1; the wet signal is a filtered line read (at most about 2)
    // times 1.2, so loud input at the highest feedback cannot run away.
    auto echo = preparedEcho (48000.0);
    auto buffer = stereoNoise (48000 * 4, 20.0f, 2);
    buffer.clear (48000, buffer.getNumSamples() - 48000);
    Settings s;
    s.feedback = 0.95f;
    s.timeMs = 50.0f;
    run (echo, buffer, s);

    const int tail = 48000 * 3;
    EXPECT_LE (peak (buffer.getReadPointer (0, 48000), tail), 2.4f);
    EXPECT_LE (peak (buffer.getReadPointer (1, 48000), tail), 2.4f);
    EXPECT_GT (peak (buffer.getReadPointer (0, 48000 * 3), 48000), 0.01f); // still repeating
}

TEST (Echo, NonFiniteInputIsSilencedBeforeItEntersTheLoop)
{
    auto input = stereoNoise (60000, 0.5f, 3);
    auto cleaned = input;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (int k = 0; k < 3; ++k)
    {
        input.setSample (k % 2, 1000 + 700 * k, bad[k]);
        cleaned.setSample (k % 2, 1000 + 700 * k, 0.0f);
    }

    Settings s;
    s.feedback = 0.9f;
    s.timeMs = 100.0f;
    auto a = preparedEcho (48000.0), b = preparedEcho (48000.0);
    run (a, input, s);
    run (b, cleaned, s);
    EXPECT_TRUE (sameSamples (input, cleaned));
}

TEST (Echo, BlockSizeDoesNotChangeTheResult)
{
    const auto input = stereoNoise (20000, 0.5f, 4);
    auto reference = input;
    auto echo = preparedEcho (44100.0);
    Settings s;
    s.timeMs = 123.4f;
    s.pingPong = 0.6f;
    run (echo, reference, s, (int) reference.getNumSamples());

    for (const int blockSize : { 1, 64, 333 })
    {
        auto buffer = input;
        auto other = preparedEcho (44100.0);
        run (other, buffer, s, blockSize);
        EXPECT_TRUE (sameSamples (buffer, reference)) << blockSize;
    }
}

TEST (Echo, ProcessDoesNotAllocate)
{
    auto echo = preparedEcho (48000.0);
    auto buffer = stereoNoise (8192, 0.5f, 5);
    AllocationCounter allocations;
    run (echo, buffer, {}, 512);
    Settings off;
    off.mix = 0.0f;
    run (echo, buffer, off, 512);
    EXPECT_EQ (allocations.allocations(), 0u);
}
