#pragma once

// A small VST3 host on JUCE's own VST3 hosting: it finds the built module, instantiates it as a
// DAW would, plays MIDI at sample offsets, renders blocks and handles state and programs.

#include "HostSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>

namespace CantrelHostTest
{

/** The module's description as a plug-in scan reads it. */
juce::PluginDescription describeVst3Module();

/** One instance of the plug-in, prepared at a sample rate. MIDI is queued at absolute sample
    positions counted from the instance's first rendered sample. */
class Vst3Plugin
{
public:
    explicit Vst3Plugin (double sampleRate, int maxBlockLength = 4096);
    ~Vst3Plugin();

    juce::AudioPluginInstance& processor() { return *instance; }

    void midi (juce::int64 frame, const juce::MidiMessage& message);
    void noteOn (juce::int64 frame, int note, int velocity = 100, int channel = 1);
    void noteOff (juce::int64 frame, int note, int channel = 1);

    /** Renders samples in blocks of at most blockSize and returns the stereo output. */
    Stereo render (juce::int64 numSamples, int blockSize = 512);

    /** The host parameter at a row of the parameter table (they come first, in table order). */
    juce::AudioProcessorParameter& parameter (const char* id);

    /** Sets a parameter as a host does from typed text (a choice takes its item's name). */
    void setParameterText (const char* id, const juce::String& text);

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

    /** The plain parameter values inside the plug-in's own saved state, by identifier; empty when
        it saves none. JUCE's VST3 hosting does not carry values that the plug-in changes itself
        (as a program change does) back into its parameter objects, so this is how a test reads
        what the plug-in really holds. */
    std::map<juce::String, float> savedParameterValues();

    juce::StringArray programNames();
    void setProgram (int index);

    juce::int64 position() const { return renderedSamples; }
    double sampleRate() const { return rate; }

private:
    double rate;
    int maxBlock;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer pending;  // positions are absolute frames
    juce::int64 renderedSamples = 0;
};

/** Runs the message loop for a while, so that what the plug-in posts to it gets delivered. */
void pumpMessages (int milliseconds = 20);

} // namespace CantrelHostTest
