/*
 * Loads the built VST3 module through JUCE's hosting and drives it offline, without an audio
 * device. Notes and other MIDI wait in one queue at absolute sample positions; render() cuts time
 * into blocks, hands each block its share of the queue and moves the position on, so successive
 * calls continue the same timeline. Parameters, state and programs go through the same hosted
 * instance. Failures to find, load or address something are thrown as std::runtime_error.
 */
#include "Vst3Host.h"

#include "ExpectedParameters.h"

#include <stdexcept>

#ifndef CANTREL_VST3_BINARY
 #error "CANTREL_VST3_BINARY must name the built module's shared library inside Cantrel.vst3"
#endif

namespace CantrelHostTest
{

namespace
{
[[noreturn]] void fail (const juce::String& what) { throw std::runtime_error (what.toStdString()); }

/** The bundle folder a host is pointed at: Cantrel.vst3, three levels above the shared library. */
juce::File moduleBundle()
{
    // A VST3 bundle on Linux is laid out as Cantrel.vst3/Contents/<architecture>/<library>, so the
    // three steps up pass the architecture folder and Contents.
    return juce::File (CANTREL_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}
} // namespace

juce::PluginDescription describeVst3Module()
{
    // The static makes the module be scanned once per process, however many instances the tests
    // create. If the scan throws, the static stays uninitialised and the next call scans again.
    static const juce::PluginDescription description = []
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, moduleBundle().getFullPathName());
        if (found.size() != 1)
            fail ("expected one plug-in in " + moduleBundle().getFullPathName() + ", found " + juce::String (found.size()));
        return *found[0];
    }();
    return description;
}

void pumpMessages (int milliseconds)
{
    // JUCE's dispatch loop has to run on the message thread, so call this from the test's main
    // thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

Vst3Plugin::Vst3Plugin (double sampleRate, int maxBlockLength)
    : rate (sampleRate), maxBlock (maxBlockLength)
{
    juce::VST3PluginFormat format;
    juce::String error;
    instance = format.createInstanceFromDescription (describeVst3Module(), rate, maxBlock, error);
    if (instance == nullptr)
        fail ("the module refused to instantiate: " + error);

    instance->enableAllBuses();
    instance->prepareToPlay (rate, maxBlock);
    // At least two channels at the largest block length: render() can then shrink the buffer for
    // each block without allocating again.
    buffer.setSize (juce::jmax (2, instance->getTotalNumOutputChannels()), maxBlock);
}

Vst3Plugin::~Vst3Plugin()
{
    if (instance != nullptr)
        instance->releaseResources();
}

void Vst3Plugin::midi (juce::int64 frame, const juce::MidiMessage& message)
{
    // Queue positions are ints, which reach about 12 hours at 48 kHz. An event placed before the
    // current position is not lost: render() plays it at the start of the next block.
    pending.addEvent (message, (int) frame);
}

void Vst3Plugin::noteOn (juce::int64 frame, int note, int velocity, int channel)
{
    midi (frame, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity));
}

void Vst3Plugin::noteOff (juce::int64 frame, int note, int channel)
{
    midi (frame, juce::MidiMessage::noteOff (channel, note));
}

Stereo Vst3Plugin::render (juce::int64 numSamples, int blockSize)
{
    // A block size of 0 would never advance the loop, and one above maxBlock would break the limit
    // given to prepareToPlay.
    blockSize = juce::jlimit (1, maxBlock, blockSize);
    Stereo out;
    out.left.reserve ((size_t) numSamples);
    out.right.reserve ((size_t) numSamples);

    for (juce::int64 done = 0; done < numSamples;)
    {
        const int length = (int) juce::jmin<juce::int64> (blockSize, numSamples - done);
        const auto start = (int) renderedSamples;

        juce::MidiBuffer blockMidi;
        // Absolute positions become offsets in the block: with start 512 and length 512, an event
        // at 600 lands at 88, a late one at 100 lands at 0, and one at 1024 waits for the next
        // block.
        for (const auto event : pending)
            if (event.samplePosition < start + length)
                blockMidi.addEvent (event.getMessage(), juce::jmax (0, event.samplePosition - start));
        // Events left in the queue after being played would count as late in the next block and
        // sound again at its start.
        pending.clear (0, start + length);

        // The last block may be shorter than the others. The final argument keeps the existing
        // allocation, and the clear after it keeps the previous block's output from being passed
        // in as input.
        buffer.setSize (buffer.getNumChannels(), length, false, false, true);
        buffer.clear();
        instance->processBlock (buffer, blockMidi);

        const float* left = buffer.getReadPointer (0);
        // With a single channel, the right side repeats the left.
        const float* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
        out.left.insert (out.left.end(), left, left + length);
        out.right.insert (out.right.end(), right, right + length);

        renderedSamples += length;
        done += length;
    }
    return out;
}

juce::AudioProcessorParameter& Vst3Plugin::parameter (const char* id)
{
    const int index = expectedIndexOf (id);
    // An unknown identifier gives a negative index, and JUCE's array returns null for an index
    // past its end, so both cases end in the same exception.
    auto* p = index >= 0 ? instance->getParameters()[index] : nullptr;
    if (p == nullptr)
        fail (juce::String ("no host parameter for ") + id);
    return *p;
}

void Vst3Plugin::setParameterText (const char* id, const juce::String& text)
{
    auto& p = parameter (id);
    p.beginChangeGesture();
    // getValueForText gives the host's normalised value from 0 to 1; the gesture calls around it
    // mark the change as one complete user edit.
    p.setValueNotifyingHost (p.getValueForText (text));
    p.endChangeGesture();
}

juce::MemoryBlock Vst3Plugin::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void Vst3Plugin::restoreState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

std::map<juce::String, float> Vst3Plugin::savedParameterValues()
{
    // JUCE's host wraps the module's component state as base64 in an "IComponent" element; the
    // plug-in's own block inside is JUCE's binary-wrapped XML with one "PARAM" per parameter.
    std::map<juce::String, float> values;
    // The values are read by unwrapping two layers, and if either layer is missing the result is
    // an empty map, which callers can test for.
    const auto hostState = saveState();
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return values;

    juce::MemoryBlock block;
    block.fromBase64Encoding (component->getAllSubText().trim());
    const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (state == nullptr)
        return values;

    // A missing "value" attribute reads as 0, and if an identifier occurs twice the later entry
    // wins.
    for (const auto* param : state->getChildWithTagNameIterator ("PARAM"))
        values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
    return values;
}

juce::StringArray Vst3Plugin::programNames()
{
    juce::StringArray names;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        names.add (instance->getProgramName (i));
    return names;
}

void Vst3Plugin::setProgram (int index)
{
    // The change reaches the module with the next rendered block, so callers render and then pump
    // messages before they read the program's values back.
    instance->setCurrentProgram (index);
}

} // namespace CantrelHostTest
