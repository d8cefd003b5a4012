/*
 * Turns MIDI into stereo audio: events drive the choir engine, whose output passes through
 * ensemble, echo, reverb, a smoothed gain and a limiter. Each block works from one snapshot of the
 * parameters, so its chunks and effects agree on their values. Contours reach the audio thread
 * through pendingContour and a dirty flag under a spin lock, and voice snapshots come back under a
 * second one. While rendering, the audio thread only tries these two locks, so a busy editor
 * delays a hand-over and not the block. Blocks stay silent until prepareToPlay has run.
 */
#include "plugin/CantrelProcessor.h"

#include "model/FactoryPatches.h"
#include "plugin/BlockSplitter.h"
#include "plugin/ParameterLayout.h"
#include "ui/CantrelEditor.h"

#include <cmath>

using namespace Cantrel;

CantrelProcessor::CantrelProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Cantrel", createLayout())
{
    // The raw value pointers are looked up by id once and kept. This has to come before
    // readParameters and applyPatch, which both read through them.
    const auto& specs = paramSpecs();
    for (int i = 0; i < numParams; ++i)
        paramPointers[(size_t) i] = parameters.getRawParameterValue (specs[(size_t) i].id);

    setLatencySamples (latencyForSampleRate (sampleRate));
    readParameters();

    // A new instance starts with the first factory patch. Its contour stays marked as pending
    // until prepareToPlay copies it.
    applyPatch (factoryPatches().front());
}

CantrelProcessor::~CantrelProcessor() = default;

int CantrelProcessor::latencyForSampleRate (double rate)
{
    return Limiter::windowForSampleRate (rate);
}

float CantrelProcessor::paramValue (int index) const
{
    if (index < 0 || index >= numParams)
        return 0.0f;
    // A host can push a NaN through a parameter's normalised value; the row's default stands in.
    const float v = paramPointers[(size_t) index]->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : paramSpecs()[(size_t) index].defaultValue;
}

void CantrelProcessor::readParameters()
{
    for (int i = 0; i < numParams; ++i)
        paramValues[(size_t) i] = paramValue (i);
}

void CantrelProcessor::prepareToPlay (double newSampleRate, int)
{
    // A host that reports no usable rate keeps the last one rather than filling the engine with NaN.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    readParameters();
    engine.setParameters (paramValues);
    engine.prepare (sampleRate);
    {
        // The copy is made whether or not the flag is set, so the engine has its contour before
        // the first block.
        const juce::SpinLock::ScopedLockType lock (contourLock);
        audioContour.copySoundFrom (pendingContour);
        contourDirty = false;
    }
    engine.setContour (audioContour);

    ensemble.prepare (sampleRate);
    echo.prepare (sampleRate);
    reverb.prepare (sampleRate);
    limiter.prepare (sampleRate);

    const int latency = latencyForSampleRate (sampleRate);
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    // Gain changes ramp over 50 ms, 2400 samples at 48 kHz. Starting at the target keeps playback
    // from opening with a fade.
    outputGain.reset ((int) std::floor (0.05 * sampleRate));
    outputGain.setCurrentAndTargetValue (outputGainTarget());

    std::fill (std::begin (sustainedNotes), std::end (sustainedNotes), false);
    sustainDown = false;
    prepared = true;
}

void CantrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Cleared before the checks below, so a block that is given up comes out silent; its MIDI
    // events are dropped with it.
    buffer.clear();

    const int n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() < 2 || ! prepared)
        return;

    // Merges notes queued in keyboardState into midi, so it must run before the block is split at
    // its events.
    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    // Other threads only raise the count. Several requests between two blocks therefore end in a
    // single silencing, done here on the audio thread.
    const int resetRequest = voiceResetCount.load();
    if (resetRequest != lastVoiceReset)
    {
        lastVoiceReset = resetRequest;
        engine.silenceAll();
        std::fill (std::begin (sustainedNotes), std::end (sustainedNotes), false);
    }

    readParameters();
    engine.setParameters (paramValues);
    takeOverContour();
    readHostTempo();

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    // Events change the engine between chunks, so a note starts at its own sample and not at the
    // block's start. The effects then run once over the finished block.
    splitBlockAtEvents (
        midi, n, ChoirEngine::controlBlock,
        [&] (int start, int length) { engine.renderChunk (left + start, right + start, length); },
        [this] (const juce::MidiMessage& m) { handleMidiMessage (m); });

    runOutputChain (left, right, n);
    refreshDisplay (n);
}

void CantrelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Releases still arrive while bypassed, so that no voice is left hanging when the host un-bypasses.
    buffer.clear();
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        // A note-on with velocity 0 counts as a note-off here. A pedal-up also releases the notes
        // the pedal was holding.
        if (message.isNoteOff() || message.isSustainPedalOff() || message.isAllNotesOff() || message.isAllSoundOff())
            handleMidiMessage (message);
    }
}

void CantrelProcessor::takeOverContour()
{
    if (! contourDirty.load())
        return;

    // If another thread holds the lock, the flag stays set and the next block tries again.
    // Clearing it under the lock means a contour stored just after the copy is not missed.
    const juce::SpinLock::ScopedTryLockType lock (contourLock);
    if (! lock.isLocked())
        return;

    // The audio copy never holds the syllable text, so no string is ever released on this thread.
    audioContour.copySoundFrom (pendingContour);
    contourDirty = false;
    engine.setContour (audioContour);
}

void CantrelProcessor::readHostTempo()
{
    // Without a usable tempo from the host, the last known one stays in force, at first 120.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                if (std::isfinite (*bpm) && *bpm > 0.0)
                    hostTempo = juce::jlimit (20.0, 400.0, *bpm);

    engine.setTempo (hostTempo > 1.0 ? hostTempo : 120.0);
    editorTempo.store (hostTempo);
}

void CantrelProcessor::handleMidiMessage (const juce::MidiMessage& m)
{
    // Every message acted on here is three bytes long; shorter ones are ignored.
    if (m.getRawDataSize() < 3)
        return;
    const auto* data = m.getRawData();

    if (m.isNoteOnOrOff())
    {
        // Hosts hand over raw bytes; a data byte above 127 must never index the note arrays.
        const int note = data[1];
        if (note > 127)
            return;

        // JUCE reports a note-on with velocity 0 as a note-off, so it takes the release branches.
        if (m.isNoteOn())
        {
            // A note struck again under the pedal loses its pending release; otherwise pedal-up
            // would end it while its key is still down.
            sustainedNotes[note] = false;
            engine.noteOn (note, (float) juce::jmin (127, (int) data[2]) / 127.0f);
        }
        else if (sustainDown)
            sustainedNotes[note] = true;
        else
            engine.noteOff (note);
        return;
    }

    if (m.isPitchWheel())
    {
        // Two 7-bit halves make 0..16383 with the centre at 8192. Data bytes 0 and 96 give 12288,
        // half the bend range upwards.
        const int value = (data[2] & 0x7f) * 128 + (data[1] & 0x7f);
        engine.setBendTarget (juce::jlimit (-1.0f, 1.0f, (float) (value - 8192) / 8192.0f) * param (ParamIndex::bendRange));
        return;
    }

    if (! m.isController())
        return;

    const int controller = data[1];
    const int value = data[2];
    if (controller == 64)
    {
        sustainDown = value >= 64;
        if (! sustainDown)
            releaseSustainedNotes();
    }
    else if (controller == 120 || controller == 123)
    {
        // The pedal state is left as it is, so keys released later are still held if the pedal is
        // down.
        engine.allNotesOff();
        std::fill (std::begin (sustainedNotes), std::end (sustainedNotes), false);
    }
}

void CantrelProcessor::releaseSustainedNotes()
{
    for (int note = 0; note < 128; ++note)
    {
        if (sustainedNotes[note])
        {
            sustainedNotes[note] = false;
            engine.noteOff (note);
        }
    }
}

float CantrelProcessor::outputGainTarget() const
{
    // With volume 0.8 and trim 0 dB the gain is 0.4; a trim of 20 dB makes it 4.
    return param (ParamIndex::volume) * 0.5f * std::pow (10.0f, param (ParamIndex::trim) / 20.0f);
}

void CantrelProcessor::runOutputChain (float* left, float* right, int n)
{
    ensemble.process (left, right, n, (int) param (ParamIndex::ensType), param (ParamIndex::ensMix),
                      param (ParamIndex::ensRate), param (ParamIndex::ensDepth));

    // A synced echo uses the tempo readHostTempo stored earlier in this block.
    const float echoMs = param (ParamIndex::echoSync) > 0.5f ? Echo::syncedTime (hostTempo, (int) param (ParamIndex::echoBeat))
                                                              : param (ParamIndex::echoTime);
    echo.process (left, right, n, param (ParamIndex::echoMix), echoMs, param (ParamIndex::echoFb),
                  param (ParamIndex::echoTone), param (ParamIndex::echoPing));

    reverb.setup (param (ParamIndex::revSize), 1.0f - param (ParamIndex::revTone));
    reverb.process (left, right, n, param (ParamIndex::reverb) * 0.8f, 0.9f);

    outputGain.setTargetValue (outputGainTarget());
    for (int i = 0; i < n; ++i)
    {
        // Taken once per sample pair: a call per channel would run the ramp at double speed and
        // give the two sides different gains.
        const float g = outputGain.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }

    // Runs after the gain, so it also catches peaks raised by volume and trim.
    limiter.process (left, right, n);
}

void CantrelProcessor::refreshDisplay (int n)
{
    displayCountdown -= n;
    if (displayCountdown > 0)
        return;

    // At 48 kHz this is 1200 samples, so blocks of 256 refresh the display every fifth block. A
    // failed try skips the snapshot until the next turn.
    displayCountdown = (int) (sampleRate / 40.0);
    const juce::SpinLock::ScopedTryLockType lock (displayLock);
    if (lock.isLocked())
        engine.fillDisplay (display);
}

bool CantrelProcessor::readVoiceDisplay (VoiceDisplay& out)
{
    const juce::SpinLock::ScopedLockType lock (displayLock);
    out = display;
    return out.activeVoices > 0;
}

juce::AudioProcessorEditor* CantrelProcessor::createEditor()
{
    return new CantrelEditor (*this);
}

bool CantrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void CantrelProcessor::setParam (int index, float value)
{
    if (index < 0 || index >= numParams)
        return;

    const auto& entry = paramSpecs()[(size_t) index];
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (entry.id));
    if (param == nullptr)
        return;

    if (! std::isfinite (value))
        value = entry.defaultValue;

    const auto& range = param->getNormalisableRange();
    // The host interface takes 0..1, so the value in the parameter's own units is snapped first
    // and then mapped.
    param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
}

Patch CantrelProcessor::capturePatch()
{
    Patch patch;
    patch.name = getPatchName();
    {
        const juce::SpinLock::ScopedLockType lock (contourLock);
        patch.contour = pendingContour;
    }

    // Volume is left out because it does not belong to the patch; trim travels as the level below.
    for (int i = 0; i < numParams; ++i)
        if (i != ParamIndex::volume && i != ParamIndex::trim)
            patch.params.push_back ({ i, paramPointers[(size_t) i]->load() });

    patch.level = paramPointers[ParamIndex::trim]->load();
    return patch;
}

void CantrelProcessor::applyPatch (const Patch& patch)
{
    const float volume = paramPointers[ParamIndex::volume]->load();
    const auto& specs = paramSpecs();

    // Defaults go in first, so rows the patch does not name keep nothing of the previous sound.
    for (int i = 0; i < numParams; ++i)
        if (i != ParamIndex::volume)
            setParam (i, specs[(size_t) i].defaultValue);

    // Pairs naming no row can only come from a damaged source; they are skipped.
    for (const auto& pair : patch.params)
        if (pair.index >= 0 && pair.index < numParams)
            setParam (pair.index, pair.value);

    // Set after the pairs, so a pair naming volume or trim has no lasting effect.
    setParam (ParamIndex::volume, volume);
    setParam (ParamIndex::trim, patch.level);
    storePatchName (patch.name);
    {
        // The lock must be released before syncStateTree, which takes it again through getContour;
        // a juce::SpinLock is not re-entrant.
        const juce::SpinLock::ScopedLockType lock (contourLock);
        pendingContour = patch.contour;
        contourDirty = true;
    }
    syncStateTree();
}

void CantrelProcessor::setContour (const Contour& contour)
{
    {
        const juce::SpinLock::ScopedLockType lock (contourLock);
        pendingContour = contour;
        contourDirty = true;
    }
    syncStateTree();
}

Contour CantrelProcessor::getContour()
{
    const juce::SpinLock::ScopedLockType lock (contourLock);
    return pendingContour;
}

