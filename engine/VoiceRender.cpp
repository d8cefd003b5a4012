#include "engine/ChoirEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Cantrel
{

// The per-sample work runs across the singers of a voice. The common path (glottal source,
// aspiration, nasal, formants, low-pass) is written as branch-free steps over the singer arrays
// so that the compiler can run them in SIMD lanes; the rare sources (new glottal periods, trills,
// percussion, frication) run singer by singer, in singer order, because they draw from shared
// generators or need transcendental functions. Each singer's arithmetic is the same either way,
// so the output does not depend on how the loops are laid out.

namespace
{
constexpr float pi = 3.14159265358979f;
constexpr double twoPiDouble = 6.283185307179586;

/** Per-sample values handed from one step to the next, one per singer. */
struct Lanes
{
    alignas (32) double phase[maxSingers];
    alignas (32) double step[maxSingers];  ///< phase increment per sample
    alignas (32) float flow[maxSingers];   ///< glottal flow g
    alignas (32) float source[maxSingers]; ///< the excitation s
    alignas (32) float bypass[maxSingers]; ///< percussion and frication noise v, past the filters
    alignas (32) float out[maxSingers];    ///< the singer's filtered output
};

/** a where the condition holds, else b, as a bit blend: the compiler keeps both sides and the
    loop stays branch-free (a float select may be turned back into a branch). */
inline float blend (bool condition, float a, float b) noexcept
{
    std::uint32_t ia, ib;
    std::memcpy (&ia, &a, sizeof ia);
    std::memcpy (&ib, &b, sizeof ib);
    const std::uint32_t mask = 0u - (std::uint32_t) condition;
    const std::uint32_t bits = (ia & mask) | (ib & ~mask);
    float result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

inline std::uint32_t blend (bool condition, std::uint32_t a, std::uint32_t b) noexcept
{
    const std::uint32_t mask = 0u - (std::uint32_t) condition;
    return (a & mask) | (b & ~mask);
}

/** The glottal flow at phase x: a smoothstep rise over riseLen, a fall along
    1 - h^2 (1.2337 - 0.2337 h^2) over fallLen (ending at exactly 0), then the closed phase. */
inline float glottalFlow (float x, float riseLen, float openLen, float fallLen) noexcept
{
    const float hr = x / riseLen;
    const float rising = (3.0f - 2.0f * hr) * (hr * hr);
    const float hf = (x - riseLen) / fallLen;
    const float hf2 = hf * hf;
    const float falling = 1.0f - hf2 * (1.2337f - 0.2337f * hf2);
    return blend (x < riseLen, rising, blend (x < openLen, falling, 0.0f));
}

inline std::uint32_t advanceNoise (std::uint32_t state) noexcept { return state * 1664525u + 1013904223u; }
inline float noiseValue (std::uint32_t state) noexcept { return (float) (std::int32_t) state * (1.0f / 2147483648.0f); }

inline float runBandPass (BandPassBank& f, int j, float x) noexcept
{
    const float y = f.b0[j] * x + f.s1[j];
    f.s1[j] = f.s2[j] - f.a1[j] * y;
    f.s2[j] = -f.b0[j] * x - f.a2[j] * y;
    return y;
}

inline float runResonator (ResonatorBank& f, int j, float x) noexcept
{
    const float y = f.gain[j] * x + f.a1[j] * f.y1[j] + f.a2[j] * f.y2[j];
    f.y2[j] = f.y1[j];
    f.y1[j] = y;
    return y;
}

/** Glottal pulse and aspiration noise of singer j: the excitation before the filters. Without
    breath in the block no singer draws noise, and the draw is left out. */
template <bool breathing>
inline void sourceStep (SingerBank& s, Lanes& lanes, int j, float pulseGain) noexcept
{
    s.phase[j] = lanes.phase[j];
    const float g = glottalFlow ((float) lanes.phase[j], s.riseLen[j], s.openLen[j], s.fallLen[j]);
    const float src = (g - s.prevPulse[j]) * pulseGain * s.voicedGain[j] * s.shimmerNow[j];
    s.prevPulse[j] = g;
    lanes.flow[j] = g;

    if constexpr (breathing)
    {
        // The generator only advances while the singer breathes.
        const float aspiration = s.aspirationGain[j];
        const bool breathes = aspiration > 0.0f;
        const std::uint32_t next = advanceNoise (s.noiseState[j]);
        const float breath = noiseValue (next) * aspiration;
        s.noiseState[j] = blend (breathes, next, s.noiseState[j]);
        lanes.source[j] = blend (breathes, src + breath, src);
    }
    else
    {
        lanes.source[j] = src;
    }
}

/** Nasal pole and zero (unit pass-throughs when the nasal is off), three formants and the
    low-pass of singer j. */
inline void filterStep (SingerBank& s, Lanes& lanes, int j) noexcept
{
    const float y = runResonator (s.nasalPole, j, lanes.source[j]);
    auto& zero = s.antiResonator;
    const float z = zero.c0[j] * y + zero.c1[j] * zero.x1[j] + zero.c2[j] * zero.x2[j];
    zero.x2[j] = zero.x1[j];
    zero.x1[j] = y;

    const float formed = runResonator (s.formant3, j, runResonator (s.formant2, j, runResonator (s.formant1, j, z)));
    s.lowpassState[j] += (formed - s.lowpassState[j]) * s.lowpassCoef[j];
    lanes.out[j] = s.lowpassState[j];
}

/** Calls step(j) for the sounding singers: all of 0..count-1 as one vectorisable loop, or the
    listed ones while some singers still wait for their entry. */
template <typename Step>
inline void forSounding (bool all, const int* list, int count, Step&& step) noexcept
{
    if (all)
    {
        for (int j = 0; j < count; ++j)
            step (j);
    }
    else
    {
        for (int k = 0; k < count; ++k)
            step (list[k]);
    }
}

/** One sample of the percussion hit of singer j; its level, or 0 before its late start. */
float hitSample (SingerBank& s, int j, float sampleRate) noexcept
{
    const int q = s.hitPos[j]++;
    if (q < 0)
        return 0.0f;

    const float t = (float) q / sampleRate;
    s.noiseState[j] = advanceNoise (s.noiseState[j]);
    const float r = noiseValue (s.noiseState[j]);

    float y = 0.0f, limit = 0.0f;
    switch (s.hitKind[j])
    {
        case 3: // click: one filtered impulse
            y = runBandPass (s.hitFilter, j, q == 0 ? 1.0f : 0.0f);
            limit = 0.04f;
            break;
        case 4: // pop: a 1.5 ms raised-cosine puff through the band-pass
            y = runBandPass (s.hitFilter, j, t < 0.0015f ? 0.5f - 0.5f * std::cos (2.0f * pi * t / 0.0015f) : 0.0f);
            limit = 0.09f;
            break;
        case 5: // kick: a sine falling from 3.5 times its frequency, with a noise click
        {
            double phase = s.hitPhase[j] + (1.0 + 2.5 * std::exp (-(double) t / 0.007)) * (double) s.hitFreq[j] / (double) sampleRate;
            s.hitPhase[j] = phase - std::floor (phase);
            y = (std::sin ((float) (twoPiDouble * s.hitPhase[j])) * std::exp (-t / 0.09f) + (t < 0.002f ? 0.5f * r : 0.0f)) * 0.25f;
            limit = 0.4f;
            break;
        }
        case 6: // hat
            y = std::exp (-t / 0.03f) * std::min (t / 0.0007f, 1.0f) * runBandPass (s.hitFilter, j, r) * 0.6f;
            limit = 0.16f;
            break;
        default: // snare
        {
            const double phase = s.hitPhase[j] + (double) s.hitFreq[j] / (double) sampleRate;
            s.hitPhase[j] = phase - std::floor (phase);
            y = (0.5f * std::sin ((float) (twoPiDouble * s.hitPhase[j])) * std::exp (-t / 0.035f)
                 + std::exp (-t / 0.075f) * runBandPass (s.hitFilter, j, r)) * 0.4f;
            limit = 0.32f;
            break;
        }
    }

    if (t > limit)
        s.hitKind[j] = -1;
    return y * s.hitGain[j];
}

/** Trill, percussion and frication of singer j for one sample. */
void rareSources (SingerBank& s, int j, Lanes& lanes, float sampleRate) noexcept
{
    float source = lanes.source[j];
    float bypass = 0.0f;

    if (s.trillDepth[j] > 0.0f)
    {
        float phase = s.trillPhase[j] + s.trillRate[j];
        if (phase >= 1.0f)
            phase -= 1.0f;
        s.trillPhase[j] = phase;
        const float m = phase < 0.45f ? std::sin (pi * phase / 0.45f) : 0.0f;
        source *= 1.0f - (1.0f - m) * s.trillDepth[j];
    }

    if (s.hitKind[j] >= 0)
        bypass = hitSample (s, j, sampleRate);

    if (s.fricAmount[j] > 0.0f || s.fricLevel[j] > 0.00001f)
    {
        s.noiseState[j] = advanceNoise (s.noiseState[j]);
        const float r1 = noiseValue (s.noiseState[j]);
        s.fricLevel[j] += (s.fricAmount[j] - s.fricLevel[j]) * 0.04f;
        const float e = lanes.flow[j] * s.fricPulse[j] + s.fricBase[j];
        bypass += runBandPass (s.fricFilter, j, r1) * s.fricLevel[j] * 0.13f * (s.fricVoiced[j] ? 0.35f : 1.0f) * e;
        if (s.fricVoiced[j])
        {
            // Breathy voicing, modulated by the pulse.
            s.noiseState[j] = advanceNoise (s.noiseState[j]);
            source += noiseValue (s.noiseState[j]) * s.fricLevel[j] * 0.18f * e;
        }
    }

    lanes.source[j] = source;
    lanes.bypass[j] = bypass;
}

/** Some singer has a trill, a hit or frication noise that the rare step must run this block. */
bool hasRareSources (const SingerBank& s, int count) noexcept
{
    for (int j = 0; j < count; ++j)
        if (s.trillDepth[j] > 0.0f || s.hitKind[j] >= 0 || s.fricAmount[j] > 0.0f || s.fricLevel[j] > 0.00001f)
            return true;
    return false;
}

bool hasWaitingSingers (const SingerBank& s, int count) noexcept
{
    for (int j = 0; j < count; ++j)
        if (s.delaySamples[j] >= 1)
            return true;
    return false;
}
} // namespace

void ChoirEngine::startPeriod (SingerBank& s, int j, double& phase) noexcept
{
    const float u1 = rngVoice.bipolar();
    const float u2 = rngVoice.bipolar();
    const float u3 = rngVoice.bipolar();
    s.shimmerNow[j] = 1.0f + u1 * s.shimmerAmt[j];
    s.jitterNow[j] = 1.0f + u2 * s.jitterAmt[j];
    s.openLen[j] = (1.0f + u3 * 0.35f * s.oqVarAmt[j]) * s.baseOq[j];
    s.riseLen[j] = 0.6f * s.openLen[j];
    s.fallLen[j] = 0.4f * s.openLen[j];

    phase -= 1.0;
    // A pitch above the sample rate steps more than a period at a time: wrap fully.
    if (! (phase < 1.0))
        phase = std::isfinite (phase) ? phase - std::floor (phase) : 0.0;
}

void ChoirEngine::renderVoice (Voice& voice, float* left, float* right, int numSamples)
{
    auto& s = voice.singers;
    const int n = std::clamp (voice.singerCount, 0, maxSingers);
    const float fs = (float) sampleRate;
    const float noiseDivisor = std::sqrt ((float) std::max (1, (n + 1) / 2)); // a voice without singers still divides by 1
    const double base = (double) voice.f0 * std::exp2 ((double) bend / 12.0) / sampleRate;

    Lanes lanes;
    const auto setSteps = [&] (int j)
    {
        lanes.step[j] = (double) s.pitchFactor[j] * base * (double) s.fryFactor[j] * (double) s.jitterNow[j] * (double) s.pitchRatio[j];
    };
    bool rare = false, breathing = false;
    const auto startBlock = [&]
    {
        for (int j = 0; j < n; ++j)
            setSteps (j);
        rare = hasRareSources (s, n);
        breathing = false;
        for (int j = 0; j < n; ++j)
            breathing = breathing || s.aspirationGain[j] > 0.0f;
    };
    startBlock();

    bool waiting = hasWaitingSingers (s, n);
    int list[maxSingers];

    for (int i = 0; i < numSamples; ++i)
    {
        if (voice.blockPos == 0)
        {
            updateVoiceControl (voice);
            startBlock();
        }
        voice.blockPos = (voice.blockPos + 1) % controlBlock;

        if (voice.releasing && voice.releaseHoldMs <= 0.0f)
        {
            voice.level *= voice.releaseDecay;
            if (voice.level < 0.0001f)
            {
                voice.active = false;
                voice.level = 0.0f;
                return;
            }
        }

        // Singers still waiting for their entry are frozen for this sample.
        int count = n;
        const bool all = ! waiting;
        if (waiting)
        {
            count = 0;
            waiting = false;
            for (int j = 0; j < n; ++j)
            {
                if (s.delaySamples[j] >= 1)
                {
                    --s.delaySamples[j];
                    waiting = waiting || s.delaySamples[j] >= 1;
                }
                else
                {
                    list[count++] = j;
                }
            }
        }

        forSounding (all, list, count, [&] (int j) { lanes.phase[j] = s.phase[j] + lanes.step[j]; });

        bool wrapped = false;
        forSounding (all, list, count, [&] (int j) { wrapped = wrapped | ! (lanes.phase[j] < 1.0); });
        if (wrapped)
        {
            // New periods draw their variations from the shared generator, in singer order.
            for (int k = 0; k < count; ++k)
            {
                const int j = all ? k : list[k];
                if (! (lanes.phase[j] < 1.0))
                {
                    startPeriod (s, j, lanes.phase[j]);
                    setSteps (j);
                }
            }
        }

        const float pulseGain = voice.pulseGain;
        if (all && ! breathing)
            for (int j = 0; j < count; ++j)
                sourceStep<false> (s, lanes, j, pulseGain);
        else if (all)
            for (int j = 0; j < count; ++j)
                sourceStep<true> (s, lanes, j, pulseGain);
        else
            forSounding (all, list, count, [&] (int j) { sourceStep<true> (s, lanes, j, pulseGain); });

        if (rare)
            for (int k = 0; k < count; ++k)
                rareSources (s, all ? k : list[k], lanes, fs);

        if (all)
            for (int j = 0; j < count; ++j)
                filterStep (s, lanes, j);
        else
            forSounding (all, list, count, [&] (int j) { filterStep (s, lanes, j); });

        float sumL = 0.0f, sumR = 0.0f, noiseL = 0.0f, noiseR = 0.0f;
        for (int k = 0; k < count; ++k)
        {
            const int j = all ? k : list[k];
            if (s.side[j] != 1)
                sumL += lanes.out[j];
            if (s.side[j] != 0)
                sumR += lanes.out[j];
        }
        if (rare)
        {
            for (int k = 0; k < count; ++k)
            {
                const int j = all ? k : list[k];
                if (s.side[j] != 1)
                    noiseL += lanes.bypass[j];
                if (s.side[j] != 0)
                    noiseR += lanes.bypass[j];
            }
        }

        const float ringL = voice.ringB[0].process (voice.ringA[0].process (sumL));
        float outL = voice.ringBand[0].process (ringL) * voice.ringGain + ringL + noiseL / noiseDivisor;
        const float ringR = voice.ringB[1].process (voice.ringA[1].process (sumR));
        float outR = voice.ringBand[1].process (ringR) * voice.ringGain + ringR + noiseR / noiseDivisor;

        if (voice.noiseGainL > 0.0f || voice.noiseGainR > 0.0f)
        {
            const float nL = rngVoice.bipolar();
            const float nR = rngVoice.bipolar();
            outL += voice.noiseBand[0].process (nL) * voice.noiseGainL;
            outR += voice.noiseBand[1].process (nR) * voice.noiseGainR;
        }

        left[i] += outL * voice.level * voice.gain;
        right[i] += outR * voice.level * voice.gain;
    }
}

} // namespace Cantrel
