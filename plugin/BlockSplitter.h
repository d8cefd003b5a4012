#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Cantrel
{

/** Cuts a block of n samples at its MIDI events and into chunks of at most maxChunk samples.

    render (start, length) is called for every chunk in order, handle (message) for every event at
    its position (clamped into 0..n), so a chunk never crosses an event and events at one position
    are applied one after the other with nothing rendered between them.
*/
template <typename Render, typename Handle>
void splitBlockAtEvents (const juce::MidiBuffer& midi, int n, int maxChunk, Render&& render, Handle&& handle)
{
    int position = 0;
    const auto renderUntil = [&] (int end) {
        while (position < end)
        {
            const int length = juce::jmin (end - position, maxChunk);
            render (position, length);
            position += length;
        }
    };

    for (const auto metadata : midi)
    {
        renderUntil (juce::jlimit (0, n, metadata.samplePosition));
        handle (metadata.getMessage());
    }
    renderUntil (n);
}

} // namespace Cantrel
