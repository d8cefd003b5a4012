/*
 * Renders blocks on the test's own thread while a second thread repeats one kind of message-thread
 * work as fast as it can. Each test supplies that work as a function of a running counter. Beyond
 * the checks inside the work, every rendered sample must be finite.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Cantrel;

namespace
{
// The message thread's side of the processor (snapshot reads, parameter changes, the on-screen
// keyboard) runs on a second thread while the audio thread renders; the sanitizer build with
// ThreadSanitizer runs these (every suite named *Threads) to prove that what crosses threads is
// synchronised.
class RenderThreads : public ::testing::Test
{
protected:
    // By default this renders 600 blocks of 128 samples, 1.6 seconds of audio at 48 kHz.
    template <typename MessageThreadWork>
    void renderWhile (MessageThreadWork&& work, int blocks = 600)
    {
        std::atomic<bool> stop { false };
        std::thread other ([&] {
            int i = 0;
            while (! stop.load())
                work (i++);
        });

        juce::AudioBuffer<float> block (2, 128);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (b % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 30, (juce::uint8) 90), 5);
            // Releases the note started 20 blocks before: block 40 starts 48 + 10, and block 60
            // releases 48 + 40 % 30, the same 58.
            if (b % 40 == 20)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (b - 20) % 30), 9);
            harness->processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
        }

        // Must come before the join, which would otherwise wait for ever on the loop above.
        stop = true;
        other.join();
    }

    Cantrel::Test::ProcessorHarness harness { 48000.0, 128 };
};

TEST_F (RenderThreads, VoiceSnapshotReadsWhileRendering)
{
    // Atomic because the second thread sets it.
    std::atomic<int> seenActive { 0 };
    renderWhile ([&] (int) {
        VoiceDisplay d;
        if (harness->readVoiceDisplay (d))
        {
            ASSERT_LE (d.activeVoices, 24);
            ASSERT_LE (d.positionCount, 24);
            ASSERT_LE (d.singerCount, 16);
            seenActive = 1;
        }
    });
    EXPECT_EQ (seenActive.load(), 1) << "the snapshot should have shown the notes being played";
}

TEST_F (RenderThreads, ParameterChangesWhileRendering)
{
    renderWhile ([&] (int i) {
        const int index = i % numParams;
        const auto& entry = paramSpecs()[(size_t) index];
        // The fraction moves in hundredths and reaches both ends of the range: i = 1 gives 0.37
        // and i = 3 gives 0.10.
        harness->setParam (index, entry.minimum + (entry.maximum - entry.minimum) * (float) ((i * 37) % 101) / 100.0f);
    });
}

TEST_F (RenderThreads, OnScreenKeyboardWhileRendering)
{
    renderWhile ([&] (int i) {
        const int note = 40 + i % 40;
        if (i % 2 == 0)
            harness->keyboardState.noteOn (1, note, 0.7f);
        else
            harness->keyboardState.noteOff (1, note - 1, 0.0f);
    });
}

TEST_F (RenderThreads, ContourHandOffAndVoiceResetsWhileRendering)
{
    renderWhile ([&] (int i) {
        Contour c;
        Point p;
        p.t = (float) (i % 5000);
        p.snd = i % 16;
        c.insertPoint (p);
        c.text = juce::String ("la ") + juce::String (i);
        harness->setContour (c);
        if (i % 100 == 0)
            ++harness->voiceResetCount;
        // Reads back on the thread that set the contour, while the audio thread may be taking it
        // over.
        ASSERT_GE (harness->getContour().count, 1);
    });
}
} // namespace
