#pragma once

#include "plugin/CantrelProcessor.h"

#include <memory>
#include <vector>

namespace Cantrel::Test
{

/** One MIDI message at an absolute sample position of an off-line render. */
struct TimedMidi
{
    int sample;
    juce::MidiMessage message;
};

/** A processor rendered off-line the way a host drives it: prepared at a sample rate, fed blocks
    of a fixed size with the MIDI that falls inside each block. */
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512);

    CantrelProcessor& operator*() { return *processor; }
    CantrelProcessor* operator->() { return processor.get(); }

    /** Renders n samples from the current position; events are at absolute sample positions
        (counted from the first render) and must lie inside the rendered span to be sent. */
    juce::AudioBuffer<float> render (int n, const std::vector<TimedMidi>& events = {});

    /** Renders n samples and throws them away. */
    void skip (int n) { render (n); }

    /** The voice snapshot after the last block. */
    VoiceDisplay display();

    double sampleRate;
    int blockSize;
    long long position = 0;

private:
    std::unique_ptr<CantrelProcessor> processor;
    juce::MidiBuffer midi;
};

} // namespace Cantrel::Test
