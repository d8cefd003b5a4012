/*
 * Plays MIDI into a complete processor block by block and judges note handling by how many voices
 * the display reports as active afterwards. Within one test the renders share a harness, so a
 * render carries on from the state and sample position the last one left. Event positions count
 * from the harness's first sample, which is why later events are placed relative to
 * harness.position. The allocation test calls processBlock itself and counts the memory operations
 * inside the call.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace Cantrel;
using Cantrel::Test::ProcessorHarness;

namespace
{
constexpr double rate = 48000.0;
constexpr int second = 48000;

juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }
// Controller 64 is the sustain pedal in MIDI; 127 and 0 are the two ends of its range.
juce::MidiMessage pedal (bool down) { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); }
juce::MidiMessage controller (int number) { return juce::MidiMessage::controllerEvent (1, number, 0); }

// Short release so that a released voice frees its slot well within a second.
struct BlockLoopTest : ::testing::Test
{
    BlockLoopTest() { (*harness).setParam (ParamIndex::release, 50.0f); }

    // Renders on from the current position, then reads the count. The display is a snapshot
    // refreshed at intervals, so a render shorter than one interval may still report an older
    // count.
    int activeAfter (int samples, const std::vector<Cantrel::Test::TimedMidi>& events = {})
    {
        harness.render (samples, events);
        return harness.display().activeVoices;
    }

    // Members are built before the constructor body runs, so the release time can be set there.
    ProcessorHarness harness { rate, 480 };
};

TEST_F (BlockLoopTest, NoteOffWithPedalDownWaitsForThePedal)
{
    EXPECT_EQ (activeAfter (second, { { 0, pedal (true) }, { 10, on (60) }, { 4800, off (60) } }), 1);
    EXPECT_EQ (activeAfter (second), 1) << "the pedal holds the released note";
    // Two renders of 48000 samples have passed, so the pedal rises at sample 96000.
    EXPECT_EQ (activeAfter (second, { { (int) harness.position, pedal (false) } }), 0);
}

TEST_F (BlockLoopTest, NoteOffAfterPedalUpReleasesAtOnce)
{
    harness.render (second, { { 0, pedal (true) }, { 100, pedal (false) }, { 200, on (60) } });
    EXPECT_EQ (activeAfter (second, { { (int) harness.position, off (60) } }), 0);
}

TEST_F (BlockLoopTest, RestruckSustainedNoteIsNotReleasedByThePedal)
{
    // The note-off at 100 leaves the note to the pedal, and the strike at 200 puts its key down
    // again. Lifting the pedal may end only what the first strike left, so exactly one voice
    // stays.
    harness.render (second, { { 0, pedal (true) }, { 10, on (60) }, { 100, off (60) }, { 200, on (60) } });
    EXPECT_EQ (activeAfter (second, { { (int) harness.position, pedal (false) } }), 1);
}

class AllNotesOffTest : public BlockLoopTest, public ::testing::WithParamInterface<int> {};

TEST_P (AllNotesOffTest, ReleasesEveryVoiceAndForgetsSustainedNotesButKeepsThePedal)
{
    // Note 60 is held by its key and note 64 by the pedal alone, so both kinds of held voice exist
    // when the controller arrives.
    harness.render (second, { { 0, pedal (true) }, { 10, on (60) }, { 20, on (64) }, { 30, off (64) } });
    EXPECT_EQ (activeAfter (second, { { (int) harness.position, controller (GetParam()) } }), 0);

    // The pedal is still down: a new note's note-off is still deferred.
    const int now = (int) harness.position;
    // Had the controller lifted the pedal too, this note-off would end the voice and the count
    // would be 0.
    EXPECT_EQ (activeAfter (second, { { now, on (67) }, { now + 100, off (67) } }), 1);
}

// In MIDI 120 is All Sound Off and 123 is All Notes Off; both must pass the same test.
INSTANTIATE_TEST_SUITE_P (Controllers, AllNotesOffTest, ::testing::Values (120, 123));

TEST_F (BlockLoopTest, VoiceResetStopsEveryVoiceAtTheNextBlock)
{
    harness.render (second, { { 0, on (60) }, { 0, on (64) }, { 0, on (67) } });
    ASSERT_EQ (harness.display().activeVoices, 3);

    // Held voices would stay active; the snapshot refreshes every 1200 samples at 48 kHz.
    harness->voiceResetCount += 3; // several requests between two blocks act once
    // 2400 samples span two refreshes, so the count read here was taken after the reset.
    EXPECT_EQ (activeAfter (2400), 0) << "no release tail";

    EXPECT_EQ (activeAfter (2400, { { (int) harness.position, on (62) } }), 1) << "notes after the reset start normally";
}

TEST_F (BlockLoopTest, DataBytesAbove127AreIgnored)
{
    // Cut to seven bits, 0xc8 would turn into the playable note 72, and 0xc0 below into controller
    // 64, the pedal.
    const juce::uint8 badNote[] = { 0x90, 0xc8, 0x64 };
    const juce::uint8 badOff[] = { 0x80, 0xff, 0x00 };
    const juce::uint8 badPedal[] = { 0xb0, 0xc0, 0x7f };
    harness.render (second, { { 0, juce::MidiMessage (badNote, 3) }, { 10, juce::MidiMessage (badOff, 3) },
                              { 20, juce::MidiMessage (badPedal, 3) } });
    EXPECT_EQ (harness.display().activeVoices, 0);
}

TEST_F (BlockLoopTest, ZeroLengthBlockLeavesTheOnScreenKeyboardQueue)
{
    harness->keyboardState.noteOn (1, 60, 0.8f);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    harness->processBlock (empty, midi);
    // Draining the queue into a block without samples would show up here as events in the buffer.
    EXPECT_TRUE (midi.isEmpty());

    EXPECT_EQ (activeAfter (second), 1) << "the queued key reaches the next real block";
}

TEST_F (BlockLoopTest, BypassStillHonoursReleases)
{
    harness.render (4800, { { 0, on (60) }, { 0, on (64) } });

    juce::AudioBuffer<float> block (2, 480);
    juce::MidiBuffer midi;
    midi.addEvent (off (60), 0);
    // This comes before the note-on at 2, so it cannot be what silences note 70.
    midi.addEvent (controller (123), 1);
    midi.addEvent (on (70), 2); // a note-on while bypassed starts nothing
    harness->processBlockBypassed (block, midi);

    EXPECT_EQ (activeAfter (second), 0);
}

struct FixedTempoHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
    double bpm = 120.0;
};

TEST_F (BlockLoopTest, HostTempoIsClampedAndNonsenseIsIgnored)
{
    FixedTempoHead head;
    harness->setPlayHead (&head);

    // The order matters: 1000 is clamped to 400, and the three nonsense values after it must leave
    // that 400 standing.
    const struct { double given, expected; } cases[] = {
        { 90.0, 90.0 }, { 10.0, 20.0 }, { 1000.0, 400.0 },
        { std::numeric_limits<double>::quiet_NaN(), 400.0 }, // keeps the last tempo
        { std::numeric_limits<double>::infinity(), 400.0 },
        { -5.0, 400.0 },
    };
    for (const auto& c : cases)
    {
        head.bpm = c.given;
        harness.render (480);
        EXPECT_DOUBLE_EQ (harness->editorTempo.load(), c.expected) << "host tempo " << c.given;
    }
    // The head is local to this test while the harness outlives it, so the pointer has to be
    // cleared first.
    harness->setPlayHead (nullptr);
}

TEST_F (BlockLoopTest, NoTempoFromAnyHostMeans120)
{
    harness.render (480);
    EXPECT_DOUBLE_EQ (harness->editorTempo.load(), 120.0);
}

TEST (BlockLoopAllocation, ProcessBlockAllocatesNothing)
{
    ProcessorHarness harness { rate, 256 };
    Contour contour;
    Point later;
    later.t = 1500.0f;
    contour.insertPoint (later);
    harness.render (second, { { 0, on (60) } }); // warm up: first-use statics

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    for (int b = 0; b < 400; ++b)
    {
        midi.clear();
        switch (b % 8)
        {
            // Strikes 48, 56 and 64 in turn. Case 3 releases each note 11 blocks later: block 8
            // starts 56, and block 19 gives 48 + (19 + 13) % 24 = 56.
            case 0: midi.addEvent (on (48 + b % 24), 3); break;
            case 1: midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 997) % 16384), 17); break;
            case 2: midi.addEvent (pedal (b % 16 == 2), 40); break;
            case 3: midi.addEvent (off (48 + (b + 13) % 24), 100); break;
            case 4: midi.addEvent (controller (b % 16 == 4 ? 123 : 120), 0); break;
            default: break;
        }

        // Message-thread work between blocks is allowed to allocate; only the block is counted.
        if (b % 50 == 5)
            harness->setContour (contour);
        if (b % 30 == 7)
            harness->setParam (ParamIndex::vibDepth, (float) (b % 60));
        if (b % 97 == 9)
            ++harness->voiceResetCount;

        // Made anew after the set-up above, so the counts cover this one call. Frees count as well
        // as allocations, so a replaced contour must not be released inside the block either.
        Cantrel::Test::AllocationCounter counter;
        harness->processBlock (block, midi);
        ASSERT_EQ (counter.allocations(), 0u) << "block " << b;
        ASSERT_EQ (counter.deallocations(), 0u) << "block " << b;
    }
}
} // namespace
