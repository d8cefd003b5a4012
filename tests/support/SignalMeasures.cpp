/*
 * Measures audio sample ranges: peak and RMS level, pitch, the strength of one frequency and the
 * first sample over a threshold. The work is done on raw pointers, and each buffer overload passes
 * one whole channel on. Nothing is kept between calls.
 */
#include "support/SignalMeasures.h"

#include <cmath>
#include <vector>

namespace Cantrel::Test
{

namespace
{
const float* channelData (const juce::AudioBuffer<float>& buffer, int channel) { return buffer.getReadPointer (channel); }
} // namespace

float peak (const float* data, int count)
{
    float p = 0.0f;
    for (int i = 0; i < count; ++i)
        p = std::max (p, std::abs (data[i]));
    return p;
}

float peak (const juce::AudioBuffer<float>& buffer, int channel)
{
    return peak (channelData (buffer, channel), buffer.getNumSamples());
}

float rms (const float* data, int count)
{
    if (count <= 0)
        return 0.0f;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) data[i] * data[i];
    return (float) std::sqrt (sum / count);
}

float rms (const juce::AudioBuffer<float>& buffer, int channel)
{
    return rms (channelData (buffer, channel), buffer.getNumSamples());
}

double pitchHz (const float* data, int count, double sampleRate, double minHz, double maxHz)
{
    // Lags are periods in samples: at 48000 Hz, a range of 100 to 1000 Hz gives lags 48 to 480.
    // The lower limit of 2 keeps minLag - 1 at 1 or more.
    const int minLag = std::max (2, (int) std::floor (sampleRate / maxHz));
    const int maxLag = (int) std::ceil (sampleRate / minHz);
    // Every lag is compared over the same number of samples, and the furthest read, window - 1 +
    // maxLag + 1, lands on the last sample, count - 1.
    const int window = count - maxLag - 1;
    if (window <= 0 || minLag >= maxLag)
        return 0.0;

    // r[lag] for lags minLag-1 .. maxLag+1, so every candidate has both neighbours.
    std::vector<double> r ((size_t) (maxLag + 2), 0.0);
    double energy0 = 0.0;
    for (int i = 0; i < window; ++i)
        energy0 += (double) data[i] * data[i];
    if (energy0 <= 1.0e-20)
        return 0.0;

    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double cross = 0.0, energyLag = 0.0;
        for (int i = 0; i < window; ++i)
        {
            cross += (double) data[i] * data[i + lag];
            energyLag += (double) data[i + lag] * data[i + lag];
        }
        // Dividing by both energies keeps r within -1..1, so a tone that swells or fades does not
        // favour a lag for its loudness.
        r[(size_t) lag] = energyLag > 1.0e-20 ? cross / std::sqrt (energy0 * energyLag) : 0.0;
    }

    // With >= on the left and > on the right, two equal neighbours at the top count as one peak,
    // the later one.
    const auto isPeak = [&r] (int lag) { return r[(size_t) lag] >= r[(size_t) lag - 1] && r[(size_t) lag] > r[(size_t) lag + 1]; };

    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (isPeak (lag))
            best = std::max (best, r[(size_t) lag]);
    if (best <= 0.0)
        return 0.0;

    // A periodic signal also correlates at multiples of its period, so the first peak within 90
    // percent of the best is taken; the best itself might lie an octave or more too low.
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (! isPeak (lag) || r[(size_t) lag] < 0.9 * best)
            continue;

        // A parabola through the three values places the peak between whole lags: 0.8, 1.0, 0.9
        // give 0.5 * -0.1 / -0.3, about 0.17 of a lag later.
        const double a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];
        const double denominator = a - 2.0 * b + c;
        const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
        return sampleRate / (lag + offset);
    }
    return 0.0;
}

double pitchHz (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate, double minHz, double maxHz)
{
    return pitchHz (channelData (buffer, channel), buffer.getNumSamples(), sampleRate, minHz, maxHz);
}

double levelAt (const float* data, int count, double sampleRate, double frequencyHz)
{
    if (count < 2)
        return 0.0;

    const double pi = juce::MathConstants<double>::pi;
    const double coefficient = 2.0 * std::cos (2.0 * pi * frequencyHz / sampleRate);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;

    for (int i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / (count - 1));
        windowSum += w;
        // Goertzel recurrence: two running values give the strength at one frequency without a
        // full transform. The Hann weight w fades both ends to limit leakage from other
        // frequencies.
        const double s = w * data[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }

    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A sums to about A * windowSum / 2 at its own frequency, so this scaling
    // returns A.
    return 2.0 * std::sqrt (std::max (power, 0.0)) / windowSum;
}

double levelAt (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate, double frequencyHz)
{
    return levelAt (channelData (buffer, channel), buffer.getNumSamples(), sampleRate, frequencyHz);
}

int firstIndexAbove (const float* data, int count, float threshold)
{
    for (int i = 0; i < count; ++i)
        if (std::abs (data[i]) > threshold)
            return i;
    return -1;
}

int firstIndexAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
{
    return firstIndexAbove (channelData (buffer, channel), buffer.getNumSamples(), threshold);
}

} // namespace Cantrel::Test
