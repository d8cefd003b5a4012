/*
 * Drives a processor off-line: the constructor prepares it once, then render cuts each request
 * into blocks and hands over the MIDI due in each. The running position carries over between
 * calls, so successive renders continue one timeline.
 */
#include "support/ProcessorHarness.h"

namespace Cantrel::Test
{

ProcessorHarness::ProcessorHarness (double rate, int block)
    : sampleRate (rate), blockSize (block), processor (std::make_unique<CantrelProcessor>())
{
    processor->prepareToPlay (sampleRate, blockSize);
    midi.ensureSize (4096);
}

juce::AudioBuffer<float> ProcessorHarness::render (int n, const std::vector<TimedMidi>& events)
{
    juce::AudioBuffer<float> out (2, n);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int start = 0; start < n; start += blockSize)
    {
        const int count = juce::jmin (blockSize, n - start);
        block.setSize (2, count, false, false, true);
        midi.clear();
        for (const auto& e : events)
        {
            // With 512-sample blocks from position 0, an event at 600 gives offset 600 in the
            // first block and is passed over, then 88 in the second.
            const long long offset = e.sample - position;
            if (offset >= 0 && offset < count)
                midi.addEvent (e.message, (int) offset);
        }

        processor->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, count);
        position += count;
    }
    return out;
}

VoiceDisplay ProcessorHarness::display()
{
    VoiceDisplay d;
    processor->readVoiceDisplay (d);
    return d;
}

} // namespace Cantrel::Test
