/*
 * Adds a singer's occasional sounds, one sample per call: a trill that gates the source, a
 * percussion hit and frication noise. The trill and the breath of voiced frication act on source;
 * the hit and the main frication noise go to bypass. State lives in the bank at index j, and hit
 * and frication draw from the same noise state, so the order of the steps decides which random
 * values each gets.
 */
#include "engine/RareSources.h"

#include "engine/Angles.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
using Angles::pi;
using Angles::twoPiDouble;

inline std::uint32_t advanceNoise (std::uint32_t state) noexcept { return state * 1664525u + 1013904223u; }
inline float noiseValue (std::uint32_t state) noexcept { return (float) (std::int32_t) state * (1.0f / 2147483648.0f); }

// Transposed direct form II with no middle feed-forward term and b2 = -b0; s1 takes the old s2, so
// it must be updated first.
inline float runBandPass (BandPassBank& f, int j, float x) noexcept
{
    const float y = f.b0[j] * x + f.s1[j];
    f.s1[j] = f.s2[j] - f.a1[j] * y;
    f.s2[j] = -f.b0[j] * x - f.a2[j] * y;
    return y;
}

/** One sample of the percussion hit of singer j; its level, or 0 before its late start. */
float hitSample (SingerBank& s, int j, float sampleRate) noexcept
{
    // A negative position is a delay: from -3, three calls give 0 and the fourth plays sample 0.
    const int q = s.hitPos[j]++;
    if (q < 0)
        return 0.0f;

    const float t = (float) q / sampleRate;
    s.noiseState[j] = advanceNoise (s.noiseState[j]);
    const float r = noiseValue (s.noiseState[j]);

    float y = 0.0f, limit = 0.0f;
    switch (s.hitKind[j])
    {
        case RestKind::click: // one filtered impulse
            y = runBandPass (s.hitFilter, j, q == 0 ? 1.0f : 0.0f);
            limit = 0.04f;
            break;
        case RestKind::pop: // a 1.5 ms raised-cosine puff through the band-pass
            y = runBandPass (s.hitFilter, j, t < 0.0015f ? 0.5f - 0.5f * std::cos (2.0f * pi * t / 0.0015f) : 0.0f);
            limit = 0.09f;
            break;
        case RestKind::kick: // a sine falling from 3.5 times its frequency, with a noise click
        {
            double phase = s.hitPhase[j] + (1.0 + 2.5 * std::exp (-(double) t / 0.007)) * (double) s.hitFreq[j] / (double) sampleRate;
            s.hitPhase[j] = phase - std::floor (phase);
            y = (std::sin ((float) (twoPiDouble * s.hitPhase[j])) * std::exp (-t / 0.09f) + (t < 0.002f ? 0.5f * r : 0.0f)) * 0.25f;
            limit = 0.4f;
            break;
        }
        case RestKind::hat:
            y = std::exp (-t / 0.03f) * std::min (t / 0.0007f, 1.0f) * runBandPass (s.hitFilter, j, r) * 0.6f;
            limit = 0.16f;
            break;
        default: // RestKind::snare
        {
            const double phase = s.hitPhase[j] + (double) s.hitFreq[j] / (double) sampleRate;
            s.hitPhase[j] = phase - std::floor (phase);
            y = (0.5f * std::sin ((float) (twoPiDouble * s.hitPhase[j])) * std::exp (-t / 0.035f)
                 + std::exp (-t / 0.075f) * runBandPass (s.hitFilter, j, r)) * 0.4f;
            limit = 0.32f;
            break;
        }
    }

    // The sample past the limit still sounds; the next call skips the hit. The kick's envelope is
    // then near 1 %, exp (-0.4 / 0.09).
    if (t > limit)
        s.hitKind[j] = RestKind::none;
    return y * s.hitGain[j];
}

/** Trill, percussion and frication of singer j for one sample, on its source and bypass noise. */
} // namespace

void rareSources (SingerBank& s, int j, float& source, float flow, float& bypass, float sampleRate) noexcept
{
    bypass = 0.0f;

    if (s.trillDepth[j] > 0.0f)
    {
        float phase = s.trillPhase[j] + s.trillRate[j];
        if (phase >= 1.0f)
            phase -= 1.0f;
        s.trillPhase[j] = phase;
        // Half a sine over the first 45 % of the cycle, shut for the rest: at depth 1 the shut
        // part silences the source, at 0.5 it halves it.
        const float m = phase < 0.45f ? std::sin (pi * phase / 0.45f) : 0.0f;
        source *= 1.0f - (1.0f - m) * s.trillDepth[j];
    }

    if (s.hitKind[j] != RestKind::none)
        bypass = hitSample (s, j, sampleRate);

    // The level test lets the noise fade once the amount is 0: losing 4 % a sample, a level of 1
    // needs about 280 samples.
    if (s.fricAmount[j] > 0.0f || s.fricLevel[j] > 0.00001f)
    {
        s.noiseState[j] = advanceNoise (s.noiseState[j]);
        const float r1 = noiseValue (s.noiseState[j]);
        s.fricLevel[j] += (s.fricAmount[j] - s.fricLevel[j]) * 0.04f;
        const float e = flow * s.fricPulse[j] + s.fricBase[j];
        bypass += runBandPass (s.fricFilter, j, r1) * s.fricLevel[j] * 0.13f * (s.fricVoiced[j] ? 0.35f : 1.0f) * e;
        if (s.fricVoiced[j])
        {
            // Breathy voicing, modulated by the pulse.
            s.noiseState[j] = advanceNoise (s.noiseState[j]);
            source += noiseValue (s.noiseState[j]) * s.fricLevel[j] * 0.18f * e;
        }
    }
}

bool hasRareSources (const SingerBank& s, int count) noexcept
{
    // These tests must match the branches of rareSources, or a singer with something to run would
    // be reported as having nothing. A hit still waiting counts, as its kind is set.
    for (int j = 0; j < count; ++j)
        if (s.trillDepth[j] > 0.0f || s.hitKind[j] != RestKind::none || s.fricAmount[j] > 0.0f || s.fricLevel[j] > 0.00001f)
            return true;
    return false;
}

} // namespace Cantrel
