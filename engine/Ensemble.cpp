#include "engine/Ensemble.h"

#include "engine/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Cantrel
{

namespace
{
constexpr float pi = 3.14159265f;
constexpr float twoPi = 6.28318531f;

constexpr float chorusScale = 0.7071f;
constexpr float ensembleScale = 0.5774f;
constexpr float doublerScale = 0.42f;

// The Doubler's four voices: modulation rate factors, base delays in ms and pans.
constexpr float doublerRates[4] = { 0.71f, 1.13f, 0.89f, 1.31f };
constexpr float doublerBases[4] = { 14.0f, 21.0f, 29.0f, 37.0f };
constexpr float doublerPans[4] = { -0.35f, 0.35f, -0.35f, 0.35f };
constexpr float doublerStartPhases[4] = { 0.0f, 1.7f, 3.1f, 4.6f };

void advance (float& phase, float step) noexcept
{
    phase += step;
    if (phase > twoPi)
        phase -= twoPi;
}

float finiteOrSilence (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

void Ensemble::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;

    const int needed = 8 + (int) (0.06 * newSampleRate);
    int size = 1;
    while (size < needed)
        size *= 2;

    lineL.assign ((size_t) size, 0.0f);
    lineR.assign ((size_t) size, 0.0f);
    mask = size - 1;
    wetCoef = 1.0f - std::exp (-43982.297f / sampleRate); // a one-pole low-pass at 7 kHz
    reset();
}

void Ensemble::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writeIndex = 0;
    phaseA = phaseB = 0.0f;
    wetL = wetR = 0.0f;
    mix = 0.0f;
    std::copy (std::begin (doublerStartPhases), std::end (doublerStartPhases), doublerPhases.begin());
}

float Ensemble::tap (const std::vector<float>& line, float delaySamples) const noexcept
{
    // The sample delaySamples behind the write position, interpolated between its neighbours.
    // Splitting the delay rather than subtracting it from the position keeps the fraction exact.
    const int whole = (int) delaySamples;
    const float fraction = delaySamples - (float) whole;
    const int newer = writeIndex - whole;
    return (1.0f - fraction) * line[(size_t) (newer & mask)] + fraction * line[(size_t) ((newer - 1) & mask)];
}

/** Sines of n phases, four at a time in SIMD lanes. */
template <int n>
void sines (const float (&phases)[n], float (&out)[n]) noexcept
{
    static_assert (n % 4 == 0, "whole lane groups");
    typedef float Four __attribute__ ((vector_size (4 * sizeof (float))));
    for (int i = 0; i < n; i += 4)
    {
        Four x;
        std::memcpy (&x, phases + i, sizeof x);
        const Four y = fastSinLanes (x);
        std::memcpy (out + i, &y, sizeof y);
    }
}

Ensemble::Taps Ensemble::chorusTaps (float omega, float depth, float e) noexcept
{
    advance (phaseA, omega / sampleRate);

    const float u = (depth * 5.5f + 0.5f) * e;
    const float phases[4] = { phaseA, phaseA + pi / 2.0f, phaseA + pi, phaseA + pi + pi / 2.0f };
    float s[4];
    sines (phases, s);

    Taps sum { 0.0f, 0.0f };
    for (int j = 0; j < 2; ++j)
    {
        sum.left += tap (lineL, (s[2 * j] + 1.0f) * u + (2.7f * (float) j + 9.0f) * e);
        sum.right += tap (lineR, (s[2 * j + 1] + 1.0f) * u + (3.3f * (float) j + 9.0f) * e);
    }
    return sum;
}

Ensemble::Taps Ensemble::ensembleTaps (float omega, float depth, float e) noexcept
{
    advance (phaseA, omega / sampleRate);
    advance (phaseB, omega * 9.3f / sampleRate);

    const float A = (depth * 0.35f + 0.05f) * e; // fast shimmer
    const float B = (depth * 3.0f + 0.4f) * e;   // slow sweep
    float phases[12], s[12];
    for (int j = 0; j < 3; ++j)
    {
        const float o = (float) j * twoPi / 3.0f;
        phases[4 * j] = phaseB + o;
        phases[4 * j + 1] = phaseA + o;
        phases[4 * j + 2] = phaseA + o + pi / 3.0f;
        phases[4 * j + 3] = phaseB + o + pi / 3.0f;
    }
    sines (phases, s);

    Taps sum { 0.0f, 0.0f };
    for (int j = 0; j < 3; ++j)
    {
        sum.left += tap (lineL, (s[4 * j] + 1.0f) * A + (s[4 * j + 1] + 1.0f) * B + 6.0f * e);
        sum.right += tap (lineR, (s[4 * j + 2] + 1.0f) * B + 6.0f * e + (s[4 * j + 3] + 1.0f) * A);
    }
    return sum;
}

Ensemble::Taps Ensemble::doublerTaps (float omega, float depth, float e) noexcept
{
    const float t = (depth * 1.6f + 0.2f) * e;
    float phases[8], s[8];
    for (size_t k = 0; k < 4; ++k)
    {
        advance (doublerPhases[k], omega * doublerRates[k] / sampleRate);
        phases[k] = 2.3f * doublerPhases[k] + (float) k;
        phases[k + 4] = doublerPhases[k];
    }
    sines (phases, s);

    Taps sum { 0.0f, 0.0f };
    for (size_t k = 0; k < 4; ++k)
    {
        const float w = 0.3f * s[k] + s[k + 4];
        const float tl = tap (lineL, doublerBases[k] * e + (w + 1.3f) * t);
        const float tr = tap (lineR, (doublerBases[k] + 1.9f) * e + (1.3f - w) * t);

        // Each voice sits on its own side and leaks half of the other side's voice into it.
        const float g = doublerPans[k];
        sum.left += std::max (-g, 0.0f) * tr * 0.5f + (1.0f - g) * tl;
        sum.right += std::max (g, 0.0f) * tl * 0.5f + (1.0f + g) * tr;
    }
    return sum;
}

void Ensemble::process (float* left, float* right, int n, int type, float mixTarget, float rateHz, float depth) noexcept
{
    if (mixTarget <= 0.0f && mix < 0.0001f)
    {
        mix = 0.0f;
        return;
    }

    if (n <= 0 || lineL.empty())
        return;

    const float omega = rateHz * twoPi;
    const float e = sampleRate / 1000.0f;
    const float h = type == chorus ? chorusScale : type == ensemble ? ensembleScale : doublerScale;

    // Once the smoothed mix has settled the gains are the same every sample.
    float gainsMix = -1.0f, dry = 1.0f, wet = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // A non-finite sample would stay in the wet filter for ever; it is silenced.
        const float inL = finiteOrSilence (left[i]);
        const float inR = finiteOrSilence (right[i]);

        mix += (mixTarget - mix) * 0.002f;
        if (mix != gainsMix)
        {
            gainsMix = mix;
            dry = std::cos (mix * pi / 4.0f);
            wet = std::sin (mix * pi / 4.0f);
        }

        lineL[(size_t) (writeIndex & mask)] = inL;
        lineR[(size_t) (writeIndex & mask)] = inR;

        const Taps sum = type == chorus     ? chorusTaps (omega, depth, e)
                         : type == ensemble ? ensembleTaps (omega, depth, e)
                                            : doublerTaps (omega, depth, e);

        wetL += (sum.left * h - wetL) * wetCoef;
        wetR += (sum.right * h - wetR) * wetCoef;
        writeIndex = (writeIndex + 1) & mask;

        left[i] = dry * inL + wet * wetL;
        right[i] = dry * inR + wet * wetR;
    }
}

} // namespace Cantrel
