#pragma once

#include "support/SignalMeasures.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>

namespace Cantrel::Test
{

/** A cleared two-channel buffer of n samples. */
inline juce::AudioBuffer<float> stereoSilence (int n)
{
    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();
    return buffer;
}

/** Two channels of seeded white noise, uniform in -amplitude..amplitude. */
inline juce::AudioBuffer<float> stereoNoise (int n, float amplitude, int seed)
{
    juce::Random random (seed);
    auto buffer = stereoSilence (n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

/** First sample at or after `from` that is not exactly zero, or -1. */
inline int firstNonZeroFrom (const juce::AudioBuffer<float>& buffer, int channel, int from)
{
    const int found = firstIndexAbove (buffer.getReadPointer (channel, from), buffer.getNumSamples() - from, 0.0f);
    return found < 0 ? -1 : from + found;
}

/** Runs an in-place stereo process (left, right, count) over the buffer in blocks of at most
    blockSize samples, as a host's block loop would. */
template <typename Process>
void processInBlocks (juce::AudioBuffer<float>& buffer, int blockSize, Process&& process)
{
    const int n = buffer.getNumSamples();
    for (int start = 0; start < n; start += blockSize)
        process (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), std::min (blockSize, n - start));
}

/** Whether both channels hold the same samples (compared as values). */
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < 2; ++ch)
        if (! std::equal (a.getReadPointer (ch), a.getReadPointer (ch) + a.getNumSamples(), b.getReadPointer (ch)))
            return false;
    return true;
}

} // namespace Cantrel::Test
