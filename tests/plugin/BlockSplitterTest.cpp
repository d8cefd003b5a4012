/*
 * Runs the block splitter on small MIDI buffers and records its two callbacks as one list of
 * strings, so a case checks chunk lengths, event order and how the two interleave all at once.
 */
#include "plugin/BlockSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct SplitCase
{
    const char* name;
    int blockSize;
    std::vector<int> eventPositions;
    std::vector<std::string> expected; // "r<start>+<length>" for a chunk, "e<note>" for an event
};

std::vector<std::string> split (const SplitCase& c)
{
    juce::MidiBuffer midi;
    // Notes count up from 60, so the log tells events apart even at one position.
    for (size_t i = 0; i < c.eventPositions.size(); ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (int) i, 0.5f), c.eventPositions[i]);

    std::vector<std::string> log;
    Cantrel::splitBlockAtEvents (
        midi, c.blockSize, 128,
        [&] (int start, int length) { log.push_back ("r" + std::to_string (start) + "+" + std::to_string (length)); },
        [&] (const juce::MidiMessage& m) { log.push_back ("e" + std::to_string (m.getNoteNumber())); });
    return log;
}

class BlockSplitterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P (BlockSplitterTest, CutsAtEventsAndIntoChunksOfAtMost128)
{
    EXPECT_EQ (split (GetParam()), GetParam().expected);
}

// In the first case 412 samples remain after the event at 100: three chunks of 128 and one of 28.
// An event at 900 in a block of 50 is still delivered, after the last chunk.
INSTANTIATE_TEST_SUITE_P (
    Cases, BlockSplitterTest,
    ::testing::Values (
        SplitCase { "NoteAt100Of512", 512, { 100 }, { "r0+100", "e60", "r100+128", "r228+128", "r356+128", "r484+28" } },
        SplitCase { "NoEvents300", 300, {}, { "r0+128", "r128+128", "r256+44" } },
        SplitCase { "TwoEventsSamePosition", 64, { 10, 10 }, { "r0+10", "e60", "e61", "r10+54" } },
        SplitCase { "EventAtStart", 128, { 0 }, { "e60", "r0+128" } },
        SplitCase { "EventBeyondBlockCountsAsEnd", 50, { 900 }, { "r0+50", "e60" } },
        SplitCase { "OneSampleBlock", 1, {}, { "r0+1" } },
        SplitCase { "EmptyBlock", 0, {}, {} }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
