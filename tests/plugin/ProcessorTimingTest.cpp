// The processor's timing checked to the sample where its rules give exact counts: how often the
// editor's voice snapshot is refreshed, and the synced echo's delay from the host's tempo.

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace Cantrel;
using Cantrel::Test::ProcessorHarness;

namespace
{
juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
} // namespace

TEST (ProcessorTiming, VoiceSnapshotIsRefreshedEveryFortiethOfASecondWhateverTheBlockSize)
{
    // The first block refreshes at once and rearms the countdown to rate / 40 samples (truncated);
    // a note struck in the second block shows first after block k, the one that runs it out:
    // 1 + ceil (countdown / block).
    const struct { double rate; int block; int showsAfter; } cases[] = {
        { 48000.0, 64, 20 },  // 1200 = 18.75 blocks
        { 48000.0, 100, 13 }, // 1200 = 12 blocks exactly: 0 counts as run out
        { 44100.0, 256, 6 },  // 1102 = 4.3 blocks
        { 96000.0, 2400, 2 }, // 2400 = 1 block
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz, blocks of " + std::to_string (c.block));
        ProcessorHarness harness (c.rate, c.block);
        harness.render (c.block);
        harness.render (c.block, { { c.block, on (60) } });
        for (int k = 2; k < c.showsAfter; ++k)
        {
            EXPECT_EQ (harness.display().activeVoices, 0) << "after block " << k;
            harness.render (c.block);
        }
        EXPECT_EQ (harness.display().activeVoices, 1) << "after block " << c.showsAfter;
    }
}

namespace
{
struct TempoHead : juce::AudioPlayHead
{
    explicit TempoHead (double b) : bpm (b) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
    double bpm;
};

/** The lag of a short note's echo, heard alone: default sound, reverb and ensemble off, echo fully
    wet without feedback, the note over long before its echo comes. The lag is where the echo best
    matches the note, searched within 2000 samples of the expected one. */
int echoDelayHeard (TempoHead* head, int beatItem, int expected)
{
    ProcessorHarness harness (48000.0, 512);
    harness->applyPatch (Patch());
    harness->setPlayHead (head);
    const std::pair<int, float> settings[] = {
        { ParamIndex::reverb, 0.0f }, { ParamIndex::ensMix, 0.0f }, { ParamIndex::echoMix, 1.0f },
        { ParamIndex::echoFb, 0.0f }, { ParamIndex::echoSync, 1.0f }, { ParamIndex::echoBeat, (float) beatItem },
        { ParamIndex::attack, 5.0f }, { ParamIndex::release, 50.0f },
    };
    for (const auto& [index, value] : settings)
        harness->setParam (index, value);

    const int noteLength = 4800;
    const auto out = harness.render (expected + 3 * 48000, { { 0, on (60) }, { noteLength, juce::MidiMessage::noteOff (1, 60) } });
    harness->setPlayHead (nullptr);

    const float* left = out.getReadPointer (0);
    const int span = noteLength + 9600; // the note with its release
    int best = -1;
    double bestScore = 0.0;
    for (int lag = expected - 2000; lag <= expected + 2000; ++lag)
    {
        double score = 0.0;
        for (int i = 0; i < span; ++i)
            score += (double) left[i] * left[i + lag];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}
} // namespace

TEST (ProcessorTiming, SyncedEchoTimeComesFromTheClampedHostTempo)
{
    // Quarter notes (item 5) last 60000 / tempo ms. The echo's tone and DC filters shift its best
    // match by a few samples at most; a wrong tempo or beat moves it by thousands.
    TempoHead ninety (90.0), tooSlow (10.0);
    EXPECT_NEAR (echoDelayHeard (&ninety, 5, 32000), 32000, 4);   // 666.67 ms
    EXPECT_NEAR (echoDelayHeard (&tooSlow, 3, 108000), 108000, 4); // 20 bpm: 3000 ms x 0.75 beats (1/8D)
    EXPECT_NEAR (echoDelayHeard (nullptr, 5, 24000), 24000, 4);   // no host tempo: 120 bpm
}
