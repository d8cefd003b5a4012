/*
 * Runs a processor faster than real time, with no audio device. Queued notes wait in one MIDI
 * buffer until the next render call, whose first block takes them all at sample 0.
 */
#include "OfflineRender.h"

#include <cmath>

namespace Cantrel::Bench
{

OfflineRender::OfflineRender (int blockSize)
    : proc (std::make_unique<CantrelProcessor>()), buffer (2, blockSize)
{
    proc->prepareToPlay (benchSampleRate, blockSize);
    midi.ensureSize (4096);
}

void OfflineRender::playNotes (const std::vector<int>& notes, float velocity)
{
    // The floor is 1 because a note-on of velocity 0 means note-off; 0.8 gives 101.6, so 102.
    const auto v = (juce::uint8) juce::jlimit (1, 127, (int) std::lround (velocity * 127.0f));
    for (const int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, v), 0);
}

void OfflineRender::render (int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        proc->processBlock (buffer, midi);
        // Otherwise the next block would be handed the same notes again.
        midi.clear();
    }
}

void OfflineRender::renderSeconds (double seconds)
{
    // Half a second is 187.5 blocks of 128 samples, so 188 are rendered.
    render ((int) std::ceil (seconds * benchSampleRate / blockSize()));
}

ParamValues patchParams (const Patch& patch)
{
    auto values = defaultParamValues();
    for (const auto& pair : patch.params)
        if (pair.index >= 0 && pair.index < numParams)
            values[(size_t) pair.index] = sanitiseParamValue (pair.index, pair.value);
    values[ParamIndex::trim] = patch.level;
    return values;
}

std::unique_ptr<ChoirEngine> makeEngine()
{
    auto engine = std::make_unique<ChoirEngine>();
    engine->prepare (benchSampleRate);
    return engine;
}

const std::vector<int>& measurementChord()
{
    static const std::vector<int> chord { 48, 55, 60, 64 };
    return chord;
}

} // namespace Cantrel::Bench
