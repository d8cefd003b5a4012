#include "engine/Ensemble.h"
#include "support/AllocationCounter.h"
#include "support/SignalMeasures.h"
#include "support/StereoBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Cantrel::Ensemble;
using namespace Cantrel::Test;

namespace
{

struct Settings
{
    int type = Ensemble::chorus;
    float mix = 1.0f, rate = 0.6f, depth = 0.5f;
};

const int allTypes[] = { Ensemble::chorus, Ensemble::ensemble, Ensemble::doubler };

Ensemble preparedEnsemble (double sampleRate)
{
    Ensemble ensemble;
    ensemble.prepare (sampleRate);
    return ensemble;
}

void run (Ensemble& ensemble, juce::AudioBuffer<float>& buffer, const Settings& s, int blockSize = 256)
{
    processInBlocks (buffer, blockSize, [&] (float* l, float* r, int n)
                     { ensemble.process (l, r, n, s.type, s.mix, s.rate, s.depth); });
}

} // namespace

TEST (Ensemble, MixZeroLeavesAudioBitIdentical)
{
    for (const int type : allTypes)
    {
        auto ensemble = preparedEnsemble (48000.0);
        const auto input = stereoNoise (5000, 0.8f, 1);
        auto buffer = input;
        run (ensemble, buffer, { type, 0.0f, 2.0f, 1.0f });
        EXPECT_TRUE (sameSamples (buffer, input)) << type;
    }
}

TEST (Ensemble, MixFadesInOnAnEqualPowerLaw)
{
    // Before any wet signal arrives (the shortest tap is 6 ms), an impulse comes out at the dry
    // gain cos(m pi/4), where the smoothed mix m has moved 0.002 of the way each sample:
    // 1 - 0.998^500 = 63 % after 500 samples.
    for (const int type : allTypes)
        for (const int at : { 0, 249, 499 })
        {
            auto ensemble = preparedEnsemble (48000.0);
            auto buffer = stereoSilence (at + 1);
            buffer.setSample (0, at, 1.0f);
            buffer.setSample (1, at, -0.5f);
            run (ensemble, buffer, { type, 1.0f, 0.6f, 0.5f }, 64);

            const double dry = std::cos ((1.0 - std::pow (0.998, at + 1)) * M_PI / 4.0);
            EXPECT_NEAR (buffer.getSample (0, at), dry, 1e-5) << "type " << type << ", sample " << at;
            EXPECT_NEAR (buffer.getSample (1, at), -0.5 * dry, 1e-5) << "type " << type << ", sample " << at;
        }
}

TEST (Ensemble, WetSignalArrivesWithinEachTypesDelayRange)
{
    // Shortest left delays: Chorus 9 ms, Ensemble 6 ms, Doubler 14 ms; every tap stays below
    // 60 ms at any depth, and the line (a power of two of at least 60 ms) must hold it at every
    // rate. Chorus and Ensemble keep the sides apart; the Doubler leaks each voice to the other.
    const struct { int type; double shortestMs; bool crosses; } cases[] = {
        { Ensemble::chorus, 9.0, false }, { Ensemble::ensemble, 6.0, false }, { Ensemble::doubler, 14.0, true },
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& c : cases)
        {
            auto ensemble = preparedEnsemble (rate);
            auto buffer = stereoSilence ((int) (0.07 * rate));
            buffer.setSample (0, 0, 1.0f);
            run (ensemble, buffer, { c.type, 1.0f, 5.0f, 1.0f });

            const int arrival = firstNonZeroFrom (buffer, 0, 1);
            EXPECT_GE (arrival, (int) (c.shortestMs * rate / 1000.0)) << rate << " Hz, type " << c.type;
            EXPECT_LT (arrival, (int) (0.06 * rate)) << rate << " Hz, type " << c.type;
            EXPECT_EQ (firstNonZeroFrom (buffer, 1, 0) >= 0, c.crosses) << rate << " Hz, type " << c.type;
        }
}

TEST (Ensemble, WetSignalKeepsTheLevelAndWidensAMonoInput)
{
    // A fully wet 440 Hz tone: each type's scale keeps the sum of its taps near the input level
    // (within 3 dB: the taps add with moving phases; seen within 1.7 dB), and different left and right delays make
    // the two sides differ.
    for (const int type : allTypes)
    {
        auto ensemble = preparedEnsemble (48000.0);
        auto buffer = stereoSilence (96000);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = (float) std::sin (2.0 * M_PI * 440.0 * i / 48000.0);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        run (ensemble, buffer, { type, 1.0f, 0.6f, 0.5f });

        const int from = 48000, span = 48000;
        for (int ch = 0; ch < 2; ++ch)
        {
            const double level = 20.0 * std::log10 (rms (buffer.getReadPointer (ch, from), span) / std::sqrt (0.5));
            EXPECT_NEAR (level, 0.0, 3.0) << "type " << type << ", channel " << ch;
        }

        double difference = 0.0;
        for (int i = from; i < from + span; ++i)
            difference += std::abs (buffer.getSample (0, i) - buffer.getSample (1, i));
        EXPECT_GT (difference / span, 0.05) << type;
    }
}

TEST (Ensemble, SwitchingTypeKeepsTheLines)
{
    auto ensemble = preparedEnsemble (48000.0);
    auto buffer = stereoNoise (4800, 0.5f, 2);
    run (ensemble, buffer, { Ensemble::chorus, 1.0f, 0.6f, 0.5f });

    auto after = stereoSilence (480);
    run (ensemble, after, { Ensemble::doubler, 1.0f, 0.6f, 0.5f });
    EXPECT_GT (rms (after, 0), 0.05f);
    EXPECT_GT (rms (after, 1), 0.05f);
}

TEST (Ensemble, NonFiniteInputIsSilencedBeforeItEntersTheLines)
{
    for (const int type : allTypes)
    {
        auto input = stereoNoise (6000, 0.5f, 3);
        auto cleaned = input;
        input.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        input.setSample (1, 2000, std::numeric_limits<float>::infinity());
        input.setSample (0, 3000, -std::numeric_limits<float>::infinity());
        for (const auto& [ch, i] : { std::pair { 0, 100 }, { 1, 2000 }, { 0, 3000 } })
            cleaned.setSample (ch, i, 0.0f);

        auto a = preparedEnsemble (48000.0), b = preparedEnsemble (48000.0);
        run (a, input, { type, 0.7f, 1.0f, 0.8f });
        run (b, cleaned, { type, 0.7f, 1.0f, 0.8f });
        EXPECT_TRUE (sameSamples (input, cleaned)) << type;
    }
}

TEST (Ensemble, BlockSizeDoesNotChangeTheResult)
{
    // Runs past several wraps of the line, so the wrapped write position is exercised too.
    for (const int type : allTypes)
    {
        const auto input = stereoNoise (20000, 0.5f, 4);
        auto reference = input;
        auto ensemble = preparedEnsemble (44100.0);
        const Settings s { type, 0.8f, 3.0f, 0.9f };
        run (ensemble, reference, s, reference.getNumSamples());

        for (const int blockSize : { 1, 128, 999 })
        {
            auto buffer = input;
            auto other = preparedEnsemble (44100.0);
            run (other, buffer, s, blockSize);
            EXPECT_TRUE (sameSamples (buffer, reference)) << "type " << type << ", block " << blockSize;
        }
    }
}

TEST (Ensemble, ResetClearsTheLines)
{
    auto ensemble = preparedEnsemble (48000.0);
    auto buffer = stereoNoise (4800, 0.5f, 5);
    run (ensemble, buffer, {});
    ensemble.reset();

    auto after = stereoSilence (4800);
    run (ensemble, after, {});
    EXPECT_EQ (peak (after, 0), 0.0f);
    EXPECT_EQ (peak (after, 1), 0.0f);
}

TEST (Ensemble, ProcessDoesNotAllocate)
{
    auto ensemble = preparedEnsemble (48000.0);
    auto buffer = stereoNoise (8192, 0.5f, 6);
    AllocationCounter allocations;
    for (const int type : allTypes)
        run (ensemble, buffer, { type, 0.8f, 1.0f, 0.5f }, 512);
    EXPECT_EQ (allocations.allocations(), 0u);
}
