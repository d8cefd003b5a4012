#include "plugin/CantrelProcessor.h"

#include <cmath>

using namespace Cantrel;

CantrelProcessor::CantrelProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Cantrel", createLayout())
{
    const auto& specs = paramSpecs();
    for (int i = 0; i < numParams; ++i)
        paramPointers[(size_t) i] = parameters.getRawParameterValue (specs[(size_t) i].id);

    setLatencySamples (latencyForSampleRate (sampleRate));
    readParameters();
}

CantrelProcessor::~CantrelProcessor() = default;

int CantrelProcessor::latencyForSampleRate (double rate)
{
    return juce::jmax (8, (int) std::round (0.0015 * rate));
}

void CantrelProcessor::readParameters()
{
    for (int i = 0; i < numParams; ++i)
        paramValues[(size_t) i] = paramPointers[(size_t) i]->load (std::memory_order_relaxed);
}

void CantrelProcessor::prepareToPlay (double newSampleRate, int)
{
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;

    readParameters();
    {
        const juce::SpinLock::ScopedLockType lock (contourLock);
        audioContour = pendingContour;
        contourDirty = false;
    }

    const int latency = latencyForSampleRate (sampleRate);
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    std::fill (std::begin (sustainedNotes), std::end (sustainedNotes), false);
    sustainDown = false;
}

void CantrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    juce::ignoreUnused (midi);
    buffer.clear();
}

juce::AudioProcessorEditor* CantrelProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

int CantrelProcessor::getNumPrograms() { return 1; }
int CantrelProcessor::getCurrentProgram() { return currentProgram; }
void CantrelProcessor::setCurrentProgram (int) {}
const juce::String CantrelProcessor::getProgramName (int) { return {}; }

void CantrelProcessor::getStateInformation (juce::MemoryBlock&) {}
void CantrelProcessor::setStateInformation (const void*, int) {}

bool CantrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void CantrelProcessor::setParam (int index, float value)
{
    if (index < 0 || index >= numParams)
        return;

    const auto& spec = paramSpecs()[(size_t) index];
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (spec.id));
    if (param == nullptr)
        return;

    if (! std::isfinite (value))
        value = spec.defaultValue;

    const auto& range = param->getNormalisableRange();
    param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
}

Patch CantrelProcessor::capturePatch()
{
    Patch patch;
    patch.name = patchName;
    {
        const juce::SpinLock::ScopedLockType lock (contourLock);
        patch.contour = pendingContour;
    }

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

    for (int i = 0; i < numParams; ++i)
        if (i != ParamIndex::volume)
            setParam (i, specs[(size_t) i].defaultValue);

    // Pairs naming no row can only come from a damaged source; they are skipped.
    for (const auto& pair : patch.params)
        if (pair.index >= 0 && pair.index < numParams)
            setParam (pair.index, pair.value);

    setParam (ParamIndex::volume, volume);
    setParam (ParamIndex::trim, patch.level);
    patchName = patch.name;
    {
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

void CantrelProcessor::syncStateTree() {}
