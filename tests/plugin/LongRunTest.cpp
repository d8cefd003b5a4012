// Ten minutes of seeded random playing, rendered off-line: notes, the pedal, bends, controllers
// 120 and 123, program changes, contour hand-offs and voice resets. Nothing may go non-finite or
// past the final clip, no voice may hang on once everything is released, and the same fixed
// passage (a chord, its release and a long decaying tail) may not cost much more CPU time after
// the ten minutes than before them: denormal numbers in a decaying state slow a CPU down by tens
// of times, while timing noise between two runs of the same work stays far below the ratio allowed.
// A release-build test only: under AddressSanitizer ten minutes of audio take too long.

#include "model/FactoryPatches.h"
#include "support/ProcessorHarness.h"
#include "support/RandomSound.h"
#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace Cantrel;

namespace
{

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Seeded random playing, one block of MIDI at a time, with host-side events between blocks. */
class RandomPlayer
{
public:
    RandomPlayer (CantrelProcessor& processor, int seed) : processor (processor), rng (Test::testRandom (seed)) {}

    /** MIDI for the next block of n samples; may first change the program, the contour or ask for a voice reset. */
    void nextBlock (juce::MidiBuffer& midi, int n, double blockSeconds)
    {
        midi.clear();
        hostEvents (blockSeconds);

        // About one note start a second, each held a quarter to three seconds.
        if (rng.nextDouble() < blockSeconds)
        {
            const int note = 36 + rng.nextInt (49);
            midi.addEvent (juce::MidiMessage::noteOn (1 + rng.nextInt (16), note, (juce::uint8) (1 + rng.nextInt (127))), rng.nextInt (n));
            held.push_back ({ note, 0.25 + 2.75 * rng.nextDouble() });
        }
        for (auto it = held.begin(); it != held.end();)
        {
            it->second -= blockSeconds;
            if (it->second > 0.0)
            {
                ++it;
                continue;
            }
            midi.addEvent (rng.nextBool() ? juce::MidiMessage::noteOff (1, it->first) : juce::MidiMessage::noteOn (1, it->first, (juce::uint8) 0),
                           rng.nextInt (n));
            it = held.erase (it);
        }

        sometimes (0.5, blockSeconds, [&] { midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, rng.nextBool() ? 127 : 0), rng.nextInt (n)); });
        sometimes (4.0, blockSeconds, [&] { midi.addEvent (juce::MidiMessage::pitchWheel (1, rng.nextInt (16384)), rng.nextInt (n)); });
        sometimes (0.05, blockSeconds, [&] { midi.addEvent (juce::MidiMessage::controllerEvent (1, rng.nextBool() ? 120 : 123, 0), rng.nextInt (n)); });
        sometimes (0.05, blockSeconds, [&] { midi.addEvent (juce::MidiMessage::programChange (1, rng.nextInt (128)), rng.nextInt (n)); });
        sometimes (0.2, blockSeconds, [&] { midi.addEvent (juce::MidiMessage::controllerEvent (1, rng.nextInt (128), rng.nextInt (128)), rng.nextInt (n)); });
    }

    /** MIDI that lets go of everything: every held note off, the pedal up, all notes off. */
    void releaseAll (juce::MidiBuffer& midi)
    {
        midi.clear();
        for (const auto& [note, left] : held)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        held.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 1);
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 2);
    }

private:
    void hostEvents (double blockSeconds)
    {
        sometimes (1.0 / 45.0, blockSeconds, [&] { processor.setCurrentProgram (rng.nextInt (processor.getNumPrograms())); });
        sometimes (1.0 / 20.0, blockSeconds, [&] { processor.setContour (Test::randomContour (rng, 500.0f + 9500.0f * rng.nextFloat())); });
        sometimes (1.0 / 60.0, blockSeconds, [&] { ++processor.voiceResetCount; });
    }

    template <typename Action>
    void sometimes (double perSecond, double blockSeconds, Action&& action)
    {
        if (rng.nextDouble() < perSecond * blockSeconds)
            action();
    }

    CantrelProcessor& processor;
    juce::Random rng;
    std::vector<std::pair<int, double>> held;
};

/** Renders blocks and checks every sample; reports the first bad one. */
class Renderer
{
public:
    Renderer (CantrelProcessor& processor, int block) : processor (processor), buffer (2, block) { midi.ensureSize (1024); }

    bool render()
    {
        processor.processBlock (buffer, midi);
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (const float x = buffer.getSample (ch, i); ! std::isfinite (x) || std::abs (x) > 1.0f)
                {
                    ADD_FAILURE() << "sample " << blocks * buffer.getNumSamples() + i << " of channel " << ch << " is " << x;
                    return false;
                }
        ++blocks;
        return true;
    }

    /** The same passage every time: program 0 and a fixed contour after a voice reset, a chord
        held for five seconds, then fifteen seconds of release and decay. Returns its CPU time. */
    double fixedPassage (double rate)
    {
        processor.setCurrentProgram (0);
        processor.setContour (factoryPatches()[3].contour);
        const int perSecond = (int) (rate / buffer.getNumSamples());
        const double begin = threadCpuSeconds();
        for (int b = 0; b < 20 * perSecond; ++b)
        {
            if (b == 0)
                for (const int note : { 48, 55, 64, 72 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (b == 5 * perSecond)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            if (! render())
                return 0.0;
        }
        return threadCpuSeconds() - begin;
    }

    CantrelProcessor& processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long long blocks = 0;
};

} // namespace

TEST (LongRun, TenMinutesOfRandomPlaying)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int blocksPerMinute = (int) (60.0 * rate / block);
    constexpr int minutes = 10;

    Cantrel::Test::ProcessorHarness harness (rate, block);
    auto& processor = *harness;
    RandomPlayer player (processor, 2024);
    Renderer renderer (processor, block);

    renderer.fixedPassage (rate); // warms caches and allocations up
    const double before = renderer.fixedPassage (rate);
    ASSERT_GT (before, 0.0);

    std::vector<double> minuteCost;
    for (int minute = 0; minute < minutes; ++minute)
    {
        const double begin = threadCpuSeconds();
        for (int b = 0; b < blocksPerMinute; ++b)
        {
            player.nextBlock (renderer.midi, block, block / rate);
            ASSERT_TRUE (renderer.render());
        }
        minuteCost.push_back (threadCpuSeconds() - begin);
    }

    // Everything let go of, with every effect on so that the tail has lines and filters to decay:
    // the voices end after twice the longest release (-80 dB) and a margin.
    for (const auto& [index, value] : { std::pair { ParamIndex::reverb, 0.8f }, { ParamIndex::revSize, 0.5f }, { ParamIndex::echoMix, 0.5f },
                                        { ParamIndex::echoFb, 0.6f }, { ParamIndex::echoSync, 0.0f }, { ParamIndex::ensMix, 0.5f } })
        processor.setParam (index, value);
    player.releaseAll (renderer.midi);
    const auto renderSeconds = [&] (double seconds) {
        const double begin = threadCpuSeconds();
        for (int b = 0; b < (int) (seconds * rate / block); ++b)
            if (! renderer.render())
                return -1.0;
        return threadCpuSeconds() - begin;
    };
    ASSERT_GE (renderSeconds (11.0), 0.0);
    Cantrel::VoiceDisplay display;
    processor.readVoiceDisplay (display);
    EXPECT_EQ (display.activeVoices, 0) << "voices still sound 11 s after everything was released";

    // Only the effects run now, at the same cost per sample whatever their values, unless those
    // fall into the denormal range (below 1e-38): with this reverb some 30 s after the voices end.
    // (Some processors hardly slow down on denormals; on those this cannot fail.)
    const double decaying = renderSeconds (10.0) / 10.0;
    const double deep = renderSeconds (40.0) / 40.0;
    ASSERT_GE (decaying, 0.0);
    ASSERT_GE (deep, 0.0);
    EXPECT_LT (deep, 3.0 * decaying) << "a second of the effects' tail cost " << decaying << " s while it decayed and "
                                     << deep << " s deep in its decay: denormal numbers";

    const double after = renderer.fixedPassage (rate);
    EXPECT_LT (after, 3.0 * before) << "the same passage cost " << before << " s of CPU time before the run and " << after
                                    << " s after it: something slows down as the run goes on";

    std::printf ("fixed passage: %.3f s before, %.3f s after; tail: %.4f s a second decaying, %.4f s deep in the decay; minutes of random playing:",
                 before, after, decaying, deep);
    for (const double c : minuteCost)
        std::printf (" %.3f", c);
    std::printf (" s\n");
}
