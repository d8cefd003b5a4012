#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Cantrel::Test
{

/** Largest absolute sample value; 0 for an empty signal. */
float peak (const float* data, int count);
float peak (const juce::AudioBuffer<float>& buffer, int channel);

/** Root mean square of the samples; 0 for an empty signal. */
float rms (const float* data, int count);
float rms (const juce::AudioBuffer<float>& buffer, int channel);

/** Fundamental frequency in Hz by normalised autocorrelation over lags for minHz..maxHz, refined
    by parabolic interpolation around the chosen lag. Picks the shortest lag whose correlation
    comes within 10 % of the best one, so a clean periodic signal is not read an octave low.
    Returns 0 for silence or when nothing in the range correlates. */
double pitchHz (const float* data, int count, double sampleRate, double minHz = 50.0, double maxHz = 2000.0);
double pitchHz (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate,
                double minHz = 50.0, double maxHz = 2000.0);

/** Amplitude of the component at a frequency (Goertzel over a Hann window, normalised so that a
    sine of amplitude A at that frequency reads A). Far components leak little; a component within
    two bins (2 x sampleRate / count) still adds to the reading. */
double levelAt (const float* data, int count, double sampleRate, double frequencyHz);
double levelAt (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate, double frequencyHz);

/** Index of the first sample whose absolute value exceeds the threshold, or -1. */
int firstIndexAbove (const float* data, int count, float threshold);
int firstIndexAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold);

} // namespace Cantrel::Test
