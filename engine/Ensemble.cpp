#include "engine/Ensemble.h"

#include "engine/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

namespace
{
typedef std::int32_t FourInts __attribute__ ((vector_size (4 * sizeof (std::int32_t))));

// Vectors are built from values in registers: loading a vector of floats just stored one by one
// would wait for the stores, which cannot be forwarded to it.
Ensemble::Four splat (float x) noexcept { return Ensemble::Four {} + x; }

Ensemble::Four fromArray (const float (&x)[4]) noexcept { return Ensemble::Four { x[0], x[1], x[2], x[3] }; }
Ensemble::Four fromArray (const std::array<float, 4>& x) noexcept { return Ensemble::Four { x[0], x[1], x[2], x[3] }; }
} // namespace

[[gnu::always_inline]] inline float Ensemble::tap (const float* line, float delaySamples) const noexcept
{
    // The sample delaySamples behind the write position, interpolated between its neighbours.
    // Splitting the delay rather than subtracting it from the position keeps the fraction exact.
    const int whole = (int) delaySamples;
    const float fraction = delaySamples - (float) whole;
    const int newer = writeIndex - whole;
    return (1.0f - fraction) * line[newer & mask] + fraction * line[(newer - 1) & mask];
}

[[gnu::always_inline]] inline Ensemble::Four Ensemble::taps (const float* const (&lines)[4], Four delaySamples) const noexcept
{
    // As tap, lane by lane.
    const FourInts whole = __builtin_convertvector (delaySamples, FourInts);
    const Four fraction = delaySamples - __builtin_convertvector (whole, Four);
    const FourInts newer = writeIndex - whole;
    const FourInts at = newer & mask, before = (newer - 1) & mask;
    const Four nearer { lines[0][at[0]], lines[1][at[1]], lines[2][at[2]], lines[3][at[3]] };
    const Four further { lines[0][before[0]], lines[1][before[1]], lines[2][before[2]], lines[3][before[3]] };
    return (1.0f - fraction) * nearer + fraction * further;
}

[[gnu::always_inline]] inline Ensemble::Taps Ensemble::chorusTaps (Motion& m, float depth, float e) const noexcept
{
    advance (m.phaseA, m.stepA);
    const float phaseA = m.phaseA;

    // Lanes: left 0, right 0, left 1, right 1, at phaseA, + pi/2, + pi, + pi then + pi/2.
    const float u = (depth * 5.5f + 0.5f) * e;
    const Four phases = (splat (phaseA) + Four { 0.0f, pi / 2.0f, pi, pi }) + Four { 0.0f, 0.0f, 0.0f, pi / 2.0f };
    const Four offsets = Four { 9.0f, 9.0f, 2.7f + 9.0f, 3.3f + 9.0f } * e;
    const float* const lines[4] = { lineL.data(), lineR.data(), lineL.data(), lineR.data() };
    const Four t = taps (lines, (fastSinLanes (phases) + 1.0f) * u + offsets);

    Taps sum { 0.0f, 0.0f };
    for (int j = 0; j < 2; ++j)
    {
        sum.left += t[2 * j];
        sum.right += t[2 * j + 1];
    }
    return sum;
}

[[gnu::always_inline]] inline Ensemble::Taps Ensemble::ensembleTaps (Motion& m, float depth, float e) const noexcept
{
    advance (m.phaseA, m.stepA);
    advance (m.phaseB, m.stepB);

    // Sines in lanes, taps one by one: quicker here than gathering the taps into lanes.
    const float A = (depth * 0.35f + 0.05f) * e; // fast shimmer
    const float B = (depth * 3.0f + 0.4f) * e;   // slow sweep
    float phases[12], s[12];
    for (int j = 0; j < 3; ++j)
    {
        const float o = (float) j * twoPi / 3.0f;
        phases[4 * j] = m.phaseB + o;
        phases[4 * j + 1] = m.phaseA + o;
        phases[4 * j + 2] = m.phaseA + o + pi / 3.0f;
        phases[4 * j + 3] = m.phaseB + o + pi / 3.0f;
    }
    for (int i = 0; i < 12; i += 4)
    {
        const Four y = fastSinLanes (Four { phases[i], phases[i + 1], phases[i + 2], phases[i + 3] });
        std::memcpy (s + i, &y, sizeof y);
    }

    Taps sum { 0.0f, 0.0f };
    for (int j = 0; j < 3; ++j)
    {
        sum.left += tap (lineL.data(), (s[4 * j] + 1.0f) * A + (s[4 * j + 1] + 1.0f) * B + 6.0f * e);
        sum.right += tap (lineR.data(), (s[4 * j + 2] + 1.0f) * B + 6.0f * e + (s[4 * j + 3] + 1.0f) * A);
    }
    return sum;
}

[[gnu::always_inline]] inline Ensemble::Taps Ensemble::doublerTaps (Motion& m, float depth, float e) const noexcept
{
    // Lane k: voice k.
    const float t = (depth * 1.6f + 0.2f) * e;
    m.doublerPhases += m.doublerSteps;
    m.doublerPhases = m.doublerPhases > twoPi ? m.doublerPhases - twoPi : m.doublerPhases;
    const Four phases = m.doublerPhases;

    const Four w = 0.3f * fastSinLanes (2.3f * phases + Four { 0.0f, 1.0f, 2.0f, 3.0f }) + fastSinLanes (phases);
    const Four bases = fromArray (doublerBases);
    const float* l = lineL.data();
    const float* r = lineR.data();
    const Four tl = taps ({ l, l, l, l }, bases * e + (w + 1.3f) * t);
    const Four tr = taps ({ r, r, r, r }, (bases + 1.9f) * e + (1.3f - w) * t);

    // Each voice sits on its own side and leaks half of the other side's voice into it.
    const Four g = fromArray (doublerPans);
    const Four zero = {};
    const Four toLeft = (-g > zero ? -g : zero) * tr * 0.5f + (1.0f - g) * tl;
    const Four toRight = (g > zero ? g : zero) * tl * 0.5f + (1.0f + g) * tr;

    Taps sum { 0.0f, 0.0f };
    for (int k = 0; k < 4; ++k)
    {
        sum.left += toLeft[k];
        sum.right += toRight[k];
    }
    return sum;
}

template <int type>
[[gnu::always_inline]] inline void Ensemble::run (float* left, float* right, int n, Motion& m, float mixTarget, float depth) noexcept
{
    const float e = sampleRate / 1000.0f;
    const float h = type == chorus ? chorusScale : type == ensemble ? ensembleScale : doublerScale;

    // The state that changes every sample runs in locals: the stores to the lines and the
    // buffers might alias the members, which would then go through memory every sample.
    float smoothed = mix, filteredL = wetL, filteredR = wetR;
    const float coef = wetCoef;

    // Once the smoothed mix has settled the gains are the same every sample.
    float gainsMix = -1.0f, dry = 1.0f, wet = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // A non-finite sample would stay in the wet filter for ever; it is silenced.
        const float inL = finiteOrSilence (left[i]);
        const float inR = finiteOrSilence (right[i]);

        smoothed += (mixTarget - smoothed) * 0.002f;
        if (smoothed != gainsMix)
        {
            gainsMix = smoothed;
            dry = std::cos (smoothed * pi / 4.0f);
            wet = std::sin (smoothed * pi / 4.0f);
        }

        lineL[(size_t) (writeIndex & mask)] = inL;
        lineR[(size_t) (writeIndex & mask)] = inR;

        Taps sum;
        if constexpr (type == chorus)
            sum = chorusTaps (m, depth, e);
        else if constexpr (type == ensemble)
            sum = ensembleTaps (m, depth, e);
        else
            sum = doublerTaps (m, depth, e);

        filteredL += (sum.left * h - filteredL) * coef;
        filteredR += (sum.right * h - filteredR) * coef;
        writeIndex = (writeIndex + 1) & mask;

        left[i] = dry * inL + wet * filteredL;
        right[i] = dry * inR + wet * filteredR;
    }

    mix = smoothed;
    wetL = filteredL;
    wetR = filteredR;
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
    Motion m { phaseA, phaseB, fromArray (doublerPhases), omega / sampleRate, omega * 9.3f / sampleRate,
               omega * fromArray (doublerRates) / sampleRate };
    if (type == chorus)
        run<chorus> (left, right, n, m, mixTarget, depth);
    else if (type == ensemble)
        run<ensemble> (left, right, n, m, mixTarget, depth);
    else
        run<doubler> (left, right, n, m, mixTarget, depth);

    phaseA = m.phaseA;
    phaseB = m.phaseB;
    for (int k = 0; k < 4; ++k)
        doublerPhases[(size_t) k] = m.doublerPhases[k];
}

} // namespace Cantrel
