#include "engine/CpuFeatures.h"
#include "engine/Limiter.h"
#include "model/SoundCodes.h"
#include "support/ProcessorHarness.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Cantrel;
using Cantrel::Test::ProcessorHarness;

namespace
{
constexpr double rate = 48000.0;
constexpr int second = 48000;

juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

double centsBetween (double a, double b) { return 1200.0 * std::log2 (a / b); }
double dB (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

/** One singer on a sustained "ah", with everything that moves its pitch turned off. */
void steadyUnison (CantrelProcessor& p)
{
    p.setContour (Contour {});
    for (const auto& [index, value] : { std::pair { ParamIndex::choir, (float) ChoirType::men }, { ParamIndex::singers, 1.0f },
                                        { ParamIndex::vibDepth, 0.0f }, { ParamIndex::drift, 0.0f },
                                        { ParamIndex::detune, 0.0f }, { ParamIndex::scoop, 0.0f },
                                        { ParamIndex::pitchVar, 0.0f }, { ParamIndex::lfoSpeed, 0.0f },
                                        { ParamIndex::reverb, 0.0f } })
        p.setParam (index, value);
}

double sungPitch (const juce::AudioBuffer<float>& out, int from, int count)
{
    return Cantrel::Test::pitchHz (out.getReadPointer (0) + from, count, rate, 80.0, 1000.0);
}

TEST (ProcessorSound, HeldA4SingsAt440)
{
    ProcessorHarness h { rate, 512 };
    steadyUnison (*h);
    const auto out = h.render (3 * second, { { 0, on (69) } });

    // Two seconds in, the attack and the breath onset are over; 5 cents is far below a wrong
    // note (100) and well above what the autocorrelation resolves over a second (< 0.1).
    const double hz = sungPitch (out, 2 * second, second);
    EXPECT_NEAR (centsBetween (hz, 440.0), 0.0, 5.0) << hz << " Hz";
}

struct BendCase
{
    int lsb, msb;
    double semitones; // with "bendRange" 2
};

class ProcessorBend : public ::testing::TestWithParam<BendCase> {};

TEST_P (ProcessorBend, PitchWheelExtremesBendByTheRange)
{
    ProcessorHarness straight { rate, 512 }, bent { rate, 512 };
    steadyUnison (*straight);
    steadyUnison (*bent);
    const juce::uint8 wheel[] = { 0xe0, (juce::uint8) GetParam().lsb, (juce::uint8) GetParam().msb };

    const auto a = straight.render (3 * second, { { 0, on (69) } });
    const auto b = bent.render (3 * second, { { 0, on (69) }, { 10, juce::MidiMessage (wheel, 3) } });

    // Both are measured the same way, so the ratio carries no bias; one cent leaves room for the
    // autocorrelation's interpolation only.
    const double cents = centsBetween (sungPitch (b, 2 * second, second), sungPitch (a, 2 * second, second));
    EXPECT_NEAR (cents, 100.0 * GetParam().semitones, 1.0);
}

INSTANTIATE_TEST_SUITE_P (Extremes, ProcessorBend,
                          ::testing::Values (BendCase { 0x7f, 0x7f, 2.0 * 8191.0 / 8192.0 }, BendCase { 0, 0, -2.0 },
                                             BendCase { 0, 0x40, 0.0 }));

TEST (ProcessorSound, FirstFactoryChordIsAudibleBoundedAndDiesAway)
{
    ProcessorHarness h { rate, 512 };
    const float releaseMs = h->parameters.getRawParameterValue ("release")->load();
    const float size = h->parameters.getRawParameterValue ("revSize")->load();

    const auto held = h.render (3 * second, { { 0, on (60) }, { 0, on (64) }, { 0, on (67) } });
    const double heldLevel = Cantrel::Test::rms (held.getReadPointer (0) + 2 * second, second);

    // A chord of the first program is far above silence (an idle choir stays below -120 dBFS;
    // the program opens on a soft hum that already sings near -50 dBFS for one note).
    EXPECT_GT (dB (heldLevel), -55.0);

    const int afterOff = (int) std::ceil ((releaseMs / 1000.0 + 8.0) * rate);
    const auto tail = h.render (afterOff, { { (int) h.position, off (60) }, { (int) h.position, off (64) },
                                            { (int) h.position, off (67) } });

    for (const auto* buffer : { &held, &tail })
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer->getNumSamples(); ++i)
            {
                const float s = buffer->getSample (ch, i);
                ASSERT_TRUE (std::isfinite (s));
                ASSERT_LE (std::abs (s), Limiter::ceiling + 1.0e-4f) << "channel " << ch << " sample " << i;
            }

    // The voices are gone one release after note-off; what remains is the reverb, which falls
    // 60 dB in 7 x size^2 + 0.6 seconds. Over the 8 s tail it falls by 60 x 8 / that, less
    // 10 dB for the reverb's build-up and the released voices' own last samples.
    const double decaySeconds = 7.0 * size * size + 0.6;
    const double expectedFall = 60.0 * 8.0 / decaySeconds - 10.0;
    const double endLevel = Cantrel::Test::rms (tail.getReadPointer (0) + afterOff - second / 10, second / 10);
    EXPECT_LT (dB (endLevel), dB (heldLevel) - expectedFall) << "held " << dB (heldLevel) << " dB";
    EXPECT_EQ (h.display().activeVoices, 0);
}

// Chunks are cut at block ends as well as at events and every 128 samples. The engine advances
// each voice's elapsed time and samples its contour time and arrival spread once per chunk, moves
// the pitch wheel's bend and the speed LFO once per chunk, and renders the voices one after the
// other chunk by chunk from one shared random generator. So the host's block size may change:
// - a lone voice by the float rounding of those per-chunk steps only;
// - overlapping voices by which random draws each one gets (the same noise, dealt differently),
//   never their level, their pitch or the sample at which they start.
double differenceLevel (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            energy += std::pow ((double) a.getSample (ch, i) - b.getSample (ch, i), 2.0);
    return dB (std::sqrt (energy / (2.0 * a.getNumSamples())));
}

class BlockSizeIndependence : public ::testing::TestWithParam<int>
{
protected:
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> renderBoth (const std::vector<Cantrel::Test::TimedMidi>& events)
    {
        ProcessorHarness reference { rate, 128 }, other { rate, GetParam() };
        for (auto* h : { &reference, &other })
            (*h)->setParam (ParamIndex::reverb, 0.0f); // onsets must not hide under an earlier note's tail
        return { reference.render (2 * second, events), other.render (2 * second, events) };
    }
};

TEST_P (BlockSizeIndependence, ALoneVoiceDiffersOnlyByRounding)
{
    const auto [a, b] = renderBoth ({ { 3001, on (60) }, { 40000, off (60) } });
    const double signal = dB (Cantrel::Test::rms (a, 0));
    ASSERT_GT (signal, -80.0);

    // A note started a chunk late or a different random draw would leave a residue near the
    // signal's own level; per-chunk rounding of slow movements stays 60 dB below it.
    EXPECT_LT (differenceLevel (a, b), signal - 60.0) << "signal " << signal << " dB";
    EXPECT_EQ (Cantrel::Test::firstIndexAbove (a.getReadPointer (0), a.getNumSamples(), 0.0f),
               Cantrel::Test::firstIndexAbove (b.getReadPointer (0), b.getNumSamples(), 0.0f));
}

TEST_P (BlockSizeIndependence, OverlappingVoicesKeepTheirLevelAndOnsets)
{
    // A tritone: no partial of one note lands on a partial of the other, so their energies add
    // whatever the singers' phases (a fifth's shared partials would add in random phase).
    const auto [a, b] = renderBoth ({ { 0, on (60) }, { 30017, on (66) }, { 60000, off (60) }, { 80000, off (66) } });

    // From the second note on the draws are dealt differently: its singers' pans, the noise and
    // the slow random movements. Short windows and single channels may then differ by a dB or
    // more while two voices beat; the energy of the whole render over both channels may not.
    const auto energy = [] (const juce::AudioBuffer<float>& x) {
        return std::pow (Cantrel::Test::rms (x, 0), 2.0) + std::pow (Cantrel::Test::rms (x, 1), 2.0);
    };
    EXPECT_NEAR (10.0 * std::log10 (energy (a)), 10.0 * std::log10 (energy (b)), 1.0);

    // The second note enters at the same sample: before it, the two renders are one voice alone.
    juce::AudioBuffer<float> headA (2, 30017), headB (2, 30017);
    for (int ch = 0; ch < 2; ++ch)
    {
        headA.copyFrom (ch, 0, a, ch, 0, 30017);
        headB.copyFrom (ch, 0, b, ch, 0, 30017);
    }
    EXPECT_LT (differenceLevel (headA, headB), dB (Cantrel::Test::rms (headA, 0)) - 60.0);
}

INSTANTIATE_TEST_SUITE_P (HostBlocks, BlockSizeIndependence, ::testing::Values (1, 37, 4096));
} // namespace

namespace
{
// Ratio of two renders of the same notes, sample by sample, where the reference is not tiny.
double ratioAt (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other, int from, int count)
{
    double sum = 0.0;
    int used = 0;
    for (int i = from; i < from + count; ++i)
        if (std::abs (reference.getSample (0, i)) > 1.0e-4f)
        {
            sum += other.getSample (0, i) / reference.getSample (0, i);
            ++used;
        }
    return used > 0 ? sum / used : 0.0;
}

TEST (ProcessorSound, TrimScalesTheOutputInDecibels)
{
    ProcessorHarness plain { rate, 512 }, louder { rate, 512 };
    louder->setParam (ParamIndex::trim, 6.0f);
    const auto a = plain.render (second, { { 0, on (60) } });
    const auto b = louder.render (second, { { 0, on (60) } });

    // Below the limiter's ceiling the chain is linear, so the renders differ by the gain alone.
    ASSERT_LT (Cantrel::Test::peak (b, 0), Limiter::ceiling);
    EXPECT_NEAR (ratioAt (a, b, second / 2, second / 2), std::pow (10.0, 6.0 / 20.0), 1.0e-3);
}

TEST (ProcessorSound, VolumeChangesGlideOver50Ms)
{
    ProcessorHarness steady { rate, 480 }, changed { rate, 480 };
    const auto a1 = steady.render (second, { { 0, on (60) } });
    const auto b1 = changed.render (second, { { 0, on (60) } });
    changed->setParam (ParamIndex::volume, 0.4f); // from the default 0.8: half the gain
    const auto a2 = steady.render (second);
    const auto b2 = changed.render (second);

    const int latency = Limiter::windowForSampleRate (rate);
    const int ramp = (int) std::floor (0.05 * rate);
    EXPECT_NEAR (ratioAt (a1, b1, 0, second), 1.0, 1.0e-6);
    EXPECT_NEAR (ratioAt (a2, b2, latency + ramp / 2 - 10, 20), 0.75, 0.01) << "halfway down the ramp";
    EXPECT_NEAR (ratioAt (a2, b2, latency + ramp + 10, second / 4), 0.5, 1.0e-4) << "after the ramp";
}
/** Two seconds of a seven-note chord, released halfway, with every effect fully on. */
juce::AudioBuffer<float> chordThroughEveryEffect (float ensembleType)
{
    ProcessorHarness h (rate, 256);
    for (const auto& [index, value] : { std::pair { ParamIndex::ensType, ensembleType }, { ParamIndex::ensMix, 1.0f },
                                        { ParamIndex::echoMix, 1.0f }, { ParamIndex::reverb, 1.0f },
                                        { ParamIndex::onset, 7.0f } })
        h->setParam (index, value);
    std::vector<Cantrel::Test::TimedMidi> events;
    for (int note : { 43, 50, 55, 59, 62, 67, 74 })
    {
        events.push_back ({ 0, on (note) });
        events.push_back ({ second, off (note) });
    }
    return h.render (2 * second, events);
}

// Processors without AVX2 run the baseline four-wide code of the voices, the filter designs and
// the effects: through the whole processor it must give the bits of the eight-wide code.
TEST (ProcessorSound, BaselineLanesGiveTheBitsOfTheWideOnes)
{
    if (! processorHasAvx2())
        GTEST_SKIP() << "this processor runs the baseline lanes only";

    for (const float ensembleType : { 0.0f, 1.0f, 2.0f })
    {
        const auto wide = chordThroughEveryEffect (ensembleType);
        useWideLanesWherePossible (false);
        const auto narrow = chordThroughEveryEffect (ensembleType);
        useWideLanesWherePossible (true);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (std::memcmp (wide.getReadPointer (ch), narrow.getReadPointer (ch), sizeof (float) * (size_t) wide.getNumSamples()), 0)
                << "ensemble type " << ensembleType << ", channel " << ch;
            EXPECT_GT (Cantrel::Test::rms (wide.getReadPointer (ch), wide.getNumSamples()), 0.001f) << "silent";
        }
    }
}
} // namespace
