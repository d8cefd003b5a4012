#include "engine/CpuFeatures.h"
#include "engine/Reverb.h"
#include "support/AllocationCounter.h"
#include "support/SignalMeasures.h"
#include "support/StereoBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Cantrel::Reverb;
using namespace Cantrel::Test;

namespace
{

Reverb preparedReverb (double sampleRate, float size = 0.82f, float damping = 0.4f)
{
    Reverb reverb;
    reverb.prepare (sampleRate);
    reverb.setup (size, damping);
    return reverb;
}

void run (Reverb& reverb, juce::AudioBuffer<float>& buffer, float amount, float width = 0.9f, int blockSize = 256)
{
    processInBlocks (buffer, blockSize, [&] (float* l, float* r, int n) { reverb.process (l, r, n, amount, width); });
}

} // namespace

TEST (Reverb, LineLengthsFollowSizeAndSampleRate)
{
    const struct { double rate; float size; int lengths[Reverb::numLines]; } cases[] = {
        { 48000.0, 0.82f, { 1589, 2045, 2347, 2883, 3164, 3561, 3913, 4320 } },
        { 44100.0, 1.0f, { 1701, 2189, 2512, 3087, 3387, 3813, 4189, 4624 } },
        { 44100.0, 0.0f, { 360, 464, 533, 654, 718, 808, 888, 981 } },
    };
    for (const auto& c : cases)
    {
        const auto reverb = preparedReverb (c.rate, c.size);
        for (int k = 0; k < Reverb::numLines; ++k)
            EXPECT_EQ (reverb.lineLength (k), c.lengths[k]) << c.rate << " Hz, size " << c.size << ", line " << k;
    }

    EXPECT_EQ (preparedReverb (192000.0, 1.0f).lineLength (7), 20135);
    EXPECT_EQ (preparedReverb (384000.0, 1.0f).lineLength (7), Reverb::maxLength);
    EXPECT_EQ (preparedReverb (384000.0, 1.0f).lineLength (0), 14812);
}

TEST (Reverb, AmountZeroPassesTheInputExactlyWhileTheLinesFill)
{
    auto reverb = preparedReverb (48000.0);
    const auto input = stereoNoise (10000, 0.7f, 1);
    auto buffer = input;
    run (reverb, buffer, 0.0f);
    EXPECT_TRUE (sameSamples (buffer, input));

    // Raised afterwards, the tail of what passed is heard at once.
    auto after = stereoSilence (64);
    run (reverb, after, 1.0f);
    EXPECT_GT (peak (after.getReadPointer (0), 1), 0.01f);
    EXPECT_GT (peak (after.getReadPointer (1), 1), 0.01f);
}

TEST (Reverb, FirstReflectionsOfALeftImpulse)
{
    // Line 0 (1589 samples) brings the first reflection back on the left. The right lines first
    // carry energy after it has passed line 1 (1589 + 2045); until then the right output holds
    // only the cross share of the left, which a width of 1 removes.
    for (const float width : { 1.0f, 0.9f })
    {
        auto reverb = preparedReverb (48000.0);
        auto buffer = stereoSilence (5000);
        buffer.setSample (0, 0, 1.0f);
        run (reverb, buffer, 1.0f, width);

        EXPECT_EQ (firstNonZeroFrom (buffer, 0, 1), 1589) << width;
        EXPECT_EQ (firstNonZeroFrom (buffer, 1, 0), width == 1.0f ? 1589 + 2045 : 1589) << width;
    }
}

TEST (Reverb, TailFallsSixtyDecibelsInTheDecayTime)
{
    // Size 0.82 gives a decay time of 48000 x (7 x 0.82^2 + 0.6) samples, about 5.3 s. The damping
    // takes more from high frequencies on every pass, so the measure uses a 150 Hz burst, where
    // even the least damping costs less than 0.01 dB a pass; what is left of the tolerance covers
    // the beating of the network's modes inside the 0.2 s windows.
    juce::ScopedNoDenormals noDenormals;
    const double rate = 48000.0;
    const int decay = (int) (rate * (7.0 * 0.82 * 0.82 + 0.6));
    auto reverb = preparedReverb (rate, 0.82f, 0.0f);
    auto buffer = stereoSilence (decay + 48000);
    for (int i = 0; i < 2400; ++i)
        buffer.setSample (0, i, (float) std::sin (2.0 * M_PI * 150.0 * i / rate));
    run (reverb, buffer, 1.0f, 1.0f, 512);

    const int from = 9600, span = 9600;
    const float early = rms (buffer.getReadPointer (0, from), span);
    const float late = rms (buffer.getReadPointer (0, from + decay), span);
    const double drop = 20.0 * std::log10 (late / early);
    EXPECT_NEAR (drop, -60.0, 1.5);
}

TEST (Reverb, NonFiniteInputIsSilencedBeforeItEntersTheLines)
{
    auto input = stereoNoise (20000, 0.5f, 3);
    auto cleaned = input;
    input.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 2000, std::numeric_limits<float>::infinity());
    input.setSample (0, 3000, -std::numeric_limits<float>::infinity());
    for (const auto& [ch, i] : { std::pair { 0, 100 }, { 1, 2000 }, { 0, 3000 } })
        cleaned.setSample (ch, i, 0.0f);

    auto a = preparedReverb (48000.0), b = preparedReverb (48000.0);
    run (a, input, 0.7f);
    run (b, cleaned, 0.7f);
    EXPECT_TRUE (sameSamples (input, cleaned));
}

TEST (Reverb, BlockSizeDoesNotChangeTheResult)
{
    // The lines run in lane groups that a block's end may cut short; any block length gives the
    // same samples, also past the end of the lines (80000 samples).
    const auto input = stereoNoise (80000, 0.5f, 4);
    auto reference = input;
    auto reverb = preparedReverb (44100.0, 0.5f, 0.3f);
    run (reverb, reference, 0.6f, 0.9f, reference.getNumSamples());

    for (const int blockSize : { 1, 100, 4096 })
    {
        auto buffer = input;
        auto other = preparedReverb (44100.0, 0.5f, 0.3f);
        run (other, buffer, 0.6f, 0.9f, blockSize);
        EXPECT_TRUE (sameSamples (buffer, reference)) << blockSize;
    }
}

// Processors without AVX2 run the lines four by four: it must give the same bits as the eight
// lanes this machine runs. At 200 Hz the shortest line (6 samples) is shorter than a group.
TEST (Reverb, BaselineLanesGiveTheBitsOfTheWideOnes)
{
    if (! Cantrel::processorHasAvx2())
        GTEST_SKIP() << "this processor runs the baseline lanes only";

    const auto input = stereoNoise (40000, 0.5f, 7);
    for (const double rate : { 48000.0, 200.0 })
    {
        for (const int blockSize : { 7, 256 })
        {
            auto wide = input;
            auto reverb = preparedReverb (rate);
            run (reverb, wide, 0.7f, 0.9f, blockSize);

            auto narrow = input;
            Cantrel::useWideLanesWherePossible (false);
            auto other = preparedReverb (rate);
            run (other, narrow, 0.7f, 0.9f, blockSize);
            Cantrel::useWideLanesWherePossible (true);

            EXPECT_TRUE (sameSamples (wide, narrow)) << rate << " Hz, blocks of " << blockSize;
            EXPECT_GT (rms (wide.getReadPointer (0) + 20000, 20000), 0.01f) << rate << " Hz";
        }
    }
}

TEST (Reverb, ResetSilencesTheTail)
{
    auto reverb = preparedReverb (48000.0);
    auto buffer = stereoNoise (5000, 0.5f, 5);
    run (reverb, buffer, 1.0f);
    reverb.reset();

    auto after = stereoSilence (10000);
    run (reverb, after, 1.0f);
    EXPECT_EQ (peak (after, 0), 0.0f);
    EXPECT_EQ (peak (after, 1), 0.0f);
}

TEST (Reverb, ProcessAndSetupDoNotAllocate)
{
    auto reverb = preparedReverb (48000.0);
    auto buffer = stereoNoise (8192, 0.5f, 6);
    AllocationCounter allocations;
    processInBlocks (buffer, 512, [&] (float* l, float* r, int n)
                     {
                         reverb.setup (0.82f, 0.3f);
                         reverb.process (l, r, n, 0.8f, 0.9f);
                     });
    EXPECT_EQ (allocations.allocations(), 0u);
}
