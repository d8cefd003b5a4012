#pragma once

#include "engine/ChoirEngine.h"
#include "engine/Echo.h"
#include "engine/Ensemble.h"
#include "engine/Limiter.h"
#include "engine/Reverb.h"
#include "engine/VoiceDisplay.h"
#include "model/Contour.h"
#include "model/ParamTable.h"
#include "model/Patch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

/** The plug-in's audio processor: parameters, programs, host state, MIDI and the block loop. */
class CantrelProcessor : public juce::AudioProcessor
{
public:
    CantrelProcessor();
    ~CantrelProcessor() override;

    const juce::String getName() const override { return "Cantrel"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 8.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The current sound as a patch (every parameter but "volume" and "trim", which is the level). */
    Cantrel::Patch capturePatch();

    /** Makes a patch the current sound; keeps "volume", takes "trim" from the patch's level. */
    void applyPatch (const Cantrel::Patch& patch);

    /** Hands a whole contour to the audio thread. */
    void setContour (const Cantrel::Contour& contour);

    /** A copy of the contour last handed over. */
    Cantrel::Contour getContour();

    /** The audio thread's own copy of the contour; for tests, read on the thread that runs the blocks. */
    const Cantrel::Contour& audioContourForTesting() const { return audioContour; }

    /** The choir engine; for tests and benchmarks, read on the thread that runs the blocks. */
    const Cantrel::ChoirEngine& engineForTesting() const { return engine; }

    /** Sets a host parameter by table row, snapped to its range; a non-finite value means the default. */
    void setParam (int index, float value);

    /** Writes the patch name and the pending contour into the parameter state tree and tells the
        host that the plug-in's state changed. */
    void syncStateTree();

    /** A parameter's current raw value by table row, read as the block loop reads it: a value a
        host made non-finite gives the row's default. An index outside the table gives 0. Any thread. */
    float paramValue (int index) const;

    /** Copies the latest voice snapshot; returns whether any voice is active. */
    bool readVoiceDisplay (Cantrel::VoiceDisplay& out);

    /** The effect of one MIDI message on the engine and the sustain state (audio thread). */
    void handleMidiMessage (const juce::MidiMessage& message);

    /** The name of the current patch. Safe from any thread but the audio thread. */
    juce::String getPatchName() const;

    /** Renames the current patch (after saving it, say) and tells the host. */
    void setPatchName (const juce::String& name);

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    std::atomic<double> editorTempo { 120.0 };
    std::atomic<int> voiceResetCount { 0 };

    /** Look-ahead of the output limiter in samples at a sample rate: what the host is told as latency. */
    static int latencyForSampleRate (double sampleRate);

private:
    void readParameters();
    void takeOverContour();
    void readHostTempo();
    void runOutputChain (float* left, float* right, int numSamples);
    void refreshDisplay (int numSamples);
    float outputGainTarget() const;
    void releaseSustainedNotes();
    float param (int index) const { return paramValues[(size_t) index]; }

    Cantrel::ChoirEngine engine;
    Cantrel::ParamValues paramValues {};
    Cantrel::Ensemble ensemble;
    Cantrel::Echo echo;
    Cantrel::Reverb reverb;
    double hostTempo = 120.0;
    Cantrel::Limiter limiter;
    std::array<std::atomic<float>*, Cantrel::numParams> paramPointers {};

    Cantrel::Contour pendingContour;
    Cantrel::Contour audioContour;
    juce::SpinLock contourLock;
    std::atomic<bool> contourDirty { true };

    Cantrel::VoiceDisplay display {};
    juce::SpinLock displayLock;
    int displayCountdown = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain;

    bool prepared = false; // the effects have no delay storage before the first prepareToPlay

    bool sustainedNotes[128] {};
    bool sustainDown = false;
    std::atomic<int> currentProgram { 0 };
    double sampleRate = 48000.0;
    int lastVoiceReset = 0;

    // Guards the parameter state tree and patchName against state calls that hosts make on
    // threads other than the editor's; never taken by the audio thread.
    mutable juce::CriticalSection stateLock;
    juce::String patchName;
    void storePatchName (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CantrelProcessor)
};
