/*
 * Finds the trim that brings a patch to the target level by playing a fixed chord through a
 * private processor. Each rendering feeds the left channel to a meter, and settleTrim turns one or
 * two such readings into a trim.
 */
#include "plugin/LevelMeasurement.h"

#include "model/ParamTable.h"
#include "model/PitchEditing.h"
#include "plugin/CantrelProcessor.h"

#include <cmath>
#include <memory>

namespace Cantrel
{

void ChordMeter::add (const float* left, int numSamples)
{
    // position runs on across calls. The 938 blocks rendered make 240128 samples, and the last 128
    // count towards the peak only.
    for (int i = 0; i < numSamples; ++i, ++position)
    {
        const float x = left[i];
        peak = std::max (peak, std::abs (x));
        if (position >= LevelTest::windowStart && position < LevelTest::windowStart + LevelTest::windowLength)
            sumOfSquares += (double) x * (double) x;
    }
}

ChordLevel ChordMeter::result() const
{
    // Divides by the full window length, so the whole window must have been fed. Silence gives
    // -240 dB, not minus infinity.
    const double rms = std::sqrt (sumOfSquares / (double) LevelTest::windowLength);
    return { (float) (20.0 * std::log10 (rms + 1.0e-12)), peak };
}

ChordLevel renderChordLevel (const Patch& patch, float trimDb)
{
    using namespace LevelTest;

    auto processor = std::make_unique<CantrelProcessor>();
    // applyPatch sets trim from the patch's level, so the test values must follow it.
    processor->applyPatch (patch);
    processor->setParam (ParamIndex::volume, volume);
    processor->setParam (ParamIndex::trim, trimDb);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int note : chordNotes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);

    const juce::ScopedNoDenormals noDenormals;
    ChordMeter meter;
    for (int start = 0; start < renderSamples; start += blockSize)
    {
        processor->processBlock (buffer, midi);
        midi.clear();
        meter.add (buffer.getReadPointer (0), blockSize);
    }
    return meter.result();
}

float settleTrim (const std::function<ChordLevel (float)>& renderAtTrim)
{
    using namespace LevelTest;

    const auto first = renderAtTrim (0.0f);
    float trim = juce::jlimit (-maxTrimDb, maxTrimDb, targetDb - first.levelDb);

    // A first reading of -30 dB with peak 0.4 gives trim 6 and a predicted peak near 0.8; if the
    // second reads -25 dB, the trim becomes 7.
    if (std::pow (10.0f, trim / 20.0f) * first.peak > loudPeak)
    {
        const auto second = renderAtTrim (trim);
        trim = juce::jlimit (-maxTrimDb, maxTrimDb, trim + targetDb - second.levelDb);
    }
    return roundTenth (trim);
}

float measurePatchLevel (Patch& patch)
{
    patch.level = settleTrim ([&patch] (float trimDb) { return renderChordLevel (patch, trimDb); });
    return patch.level;
}

} // namespace Cantrel
