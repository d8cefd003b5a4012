#include "engine/VoiceRenderer.h"

#include "engine/CpuFeatures.h"
#include "engine/FilterCascade.h"
#include "engine/GlottalSource.h"
#include "engine/RareSources.h"
#include "engine/SideMix.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

// The singers of a voice run in SIMD lanes. A stretch of samples up to the next control update is
// rendered in three passes: the sources, sample by sample across all singers (new glottal periods
// draw their variations from the shared generator in singer order, so they stay in that order);
// then the filter cascade of each lane group of singers over the whole stretch with its state held
// in registers, which is the hot loop; then the sums of the singers on each side, a lane group of
// samples at a time, which go to the ring stage with those of other voices. Every singer's arithmetic is the
// same in every lane and every pass, and sums run in singer order, so the output does not depend
// on how the work is laid out.

namespace
{
using namespace Glottal;

/** Phase step per sample of singer j on the voice's base step. */
inline double periodStep (const SingerBank& s, int j, double base) noexcept
{
    return (double) s.pitchFactor[j] * base * (double) s.fryFactor[j] * (double) s.jitterNow[j] * (double) s.pitchRatio[j];
}

bool hasWaitingSingers (const SingerBank& s, int count) noexcept
{
    for (int j = 0; j < count; ++j)
        if (s.delaySamples[j] >= 1)
            return true;
    return false;
}

/** One sample of the singers' entries: those still waiting count down and stay frozen. Marks the
    sounding singers (lanes past the singers never sound); returns whether any still waits. */
bool enterSingers (SingerBank& s, int count, std::int32_t* sounding) noexcept
{
    bool waiting = false;
    std::fill (sounding, sounding + maxSingers, 0);
    for (int j = 0; j < count; ++j)
    {
        if (s.delaySamples[j] >= 1)
        {
            --s.delaySamples[j];
            waiting = waiting || s.delaySamples[j] >= 1;
        }
        else
        {
            sounding[j] = -1;
        }
    }
    return waiting;
}
} // namespace

[[gnu::always_inline]] inline void VoiceRenderer::startPeriod (SingerBank& s, int j, double& phase) noexcept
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

template <int W, int PW>
[[gnu::always_inline]] inline int VoiceRenderer::prepareSourcesIn (Voice& voice, int count, bool rare, bool& waiting, double* steps, double base,
                                                                 const RingStage::Inputs& out) noexcept
{
    auto& s = voice.singers;
    auto& r = scratch;
    const int n = std::clamp (voice.singerCount, 0, maxSingers);
    const float fs = (float) rate.sampleRate;
    const bool voiceNoise = voice.noiseGainL > 0.0f || voice.noiseGainR > 0.0f;
    const float pulseGain = voice.pulseGain;
    const int lanes = (n + W - 1) / W * W; // whole lane groups; the lanes past the singers run idle
    r.waitingSamples = 0;

    // The pulse's rise and fall lengths change only with a new period: divide once a period.
    alignas (32) float inverseRise[maxSingers], inverseFall[maxSingers];
    for (int j = 0; j < maxSingers; ++j)
    {
        inverseRise[j] = 1.0f / s.riseLen[j];
        inverseFall[j] = 1.0f / s.fallLen[j];
    }

    // While singers still wait for their entry, the waiting ones are frozen sample by sample.
    int k = 0;
    for (; k < count && waiting; ++k)
    {
        if (voice.releasing && voice.releaseHoldMs <= 0.0f)
        {
            voice.level *= voice.releaseDecay;
            if (voice.level < 0.0001f)
                return k;
        }
        out.level[k * RingStage::maxVoices] = voice.level;

        std::int32_t* sounding = r.sounding[k];
        waiting = enterSingers (s, n, sounding);
        r.waitingSamples = k + 1;

        if (advancePhases<PW, true> (s, steps, sounding, lanes))
            startPeriods (s, n, steps, base, inverseRise, inverseFall);

        float* signal = r.signal[k];
        for (int first = 0; first < lanes; first += W)
            glottalSourcesFrozen<W> (s, first, sounding, inverseRise, inverseFall, pulseGain, r.flow, signal);

        if (rare)
            for (int j = 0; j < n; ++j)
                if (sounding[j] != 0)
                    rareSources (s, j, signal[j], r.flow[j], r.bypass[k][j], fs);

        if (voiceNoise)
        {
            out.noise[k * RingStage::lanes] = rngVoice.bipolar();
            out.noise[k * RingStage::lanes + 1] = rngVoice.bipolar();
        }
    }

    switch (lanes / W)
    {
        case 0: return sourcesInLanes<W, PW, 0> (voice, k, count, rare, steps, base, inverseRise, inverseFall, out);
        case 1: return sourcesInLanes<W, PW, 1> (voice, k, count, rare, steps, base, inverseRise, inverseFall, out);
        case 2: return sourcesInLanes<W, PW, 2> (voice, k, count, rare, steps, base, inverseRise, inverseFall, out);
        default:
            if constexpr (W == 4)
                return lanes / W == 3 ? sourcesInLanes<W, PW, 3> (voice, k, count, rare, steps, base, inverseRise, inverseFall, out)
                                      : sourcesInLanes<W, PW, 4> (voice, k, count, rare, steps, base, inverseRise, inverseFall, out);
            else
                return count;
    }
}

void VoiceRenderer::startPeriods (SingerBank& s, int n, double* steps, double base, float* inverseRise, float* inverseFall) noexcept
{
    int wrapped = 0;
    for (int j = 0; j < n; ++j)
        if (! (s.phase[j] < 1.0))
            wrapped |= 1 << j;
    startPeriodsOf (s, wrapped, steps, base, inverseRise, inverseFall);
}

void VoiceRenderer::startPeriodsOf (SingerBank& s, int singers, double* steps, double base, float* inverseRise, float* inverseFall) noexcept
{
    // New periods draw their variations from the shared generator, in singer order.
    for (; singers != 0; singers &= singers - 1)
    {
        const int j = __builtin_ctz ((unsigned) singers);
        startPeriod (s, j, s.phase[j]);
        steps[j] = periodStep (s, j, base);
        inverseRise[j] = 1.0f / s.riseLen[j];
        inverseFall[j] = 1.0f / s.fallLen[j];
    }
}

namespace
{
/** The voice's two noise draws of sample k, for the ring stage. */
[[gnu::always_inline]] inline void drawVoiceNoise (VoiceRandom& rng, const RingStage::Inputs& to, int k) noexcept
{
    to.noise[k * RingStage::lanes] = rng.bipolar();
    to.noise[k * RingStage::lanes + 1] = rng.bipolar();
}

/** One sample of a released voice's decay; false once its level has died away. */
[[gnu::always_inline]] inline bool decaysOn (float& level, float decay) noexcept
{
    level *= decay;
    return ! (level < 0.0001f);
}

/** Steps the phases of G lane groups one sample; returns the bits of the singers that passed 1. */
template <int W, int PW, int G>
[[gnu::always_inline]] inline int advanceLanes (SourceLanes<W, PW>* lanes, const double* steps) noexcept
{
    int wrapped = 0;
    for (int g = 0; g < G; ++g)
        wrapped |= lanes[g].advance (steps + g * W) << (g * W);
    return wrapped;
}

/** Starts the new periods of singers whose phases passed 1: the lanes' phases go to memory, where
    startPeriods reads and restarts them, and back. */
template <int W, int PW, int G, typename StartPeriods>
[[gnu::always_inline]] inline void restartPeriods (SingerBank& s, SourceLanes<W, PW>* lanes, StartPeriods&& startPeriods) noexcept
{
    for (int g = 0; g < G; ++g)
        lanes[g].writePhases (s, g * W);
    startPeriods();
    for (int g = 0; g < G; ++g)
        lanes[g].readPhases (s, g * W);
}

/** One sample of the glottal sources of G lane groups into signal, and their flows into flows
    when the rare sources will read them. */
template <int W, int PW, int G>
[[gnu::always_inline]] inline void glottalSamples (const SingerBank& s, SourceLanes<W, PW>* lanes, const float* inverseRise,
                                                   const float* inverseFall, float pulseGain, bool rare, float* flows,
                                                   float* signal) noexcept
{
    for (int g = 0; g < G; ++g)
    {
        auto& l = lanes[g];
        typename Lanes<W>::U next;
        typename Lanes<W>::I breathes;
        typename Lanes<W>::F x, flow, source;
        l.phasesAsFloats (x);
        glottalLanes<W> (s, g * W, x, l.prevPulse, l.noise, inverseRise, inverseFall, pulseGain, next, breathes, flow, source);
        l.noise = breathes ? next : l.noise;
        l.prevPulse = flow;
        if (rare)
            store (flows + g * W, flow);
        store (signal + g * W, source);
    }
}

/** One sample of the rare sources of the first n singers, which draw from the singers' noise
    states in memory: the lanes' states go there and back. */
template <int W, int PW, int G>
[[gnu::always_inline]] inline void rareSamples (SingerBank& s, SourceLanes<W, PW>* lanes, int n, float* signal, const float* flows,
                                                float* bypass, float fs) noexcept
{
    for (int g = 0; g < G; ++g)
        store (s.noiseState.data() + g * W, lanes[g].noise);
    for (int j = 0; j < n; ++j)
        rareSources (s, j, signal[j], flows[j], bypass[j], fs);
    for (int g = 0; g < G; ++g)
        load (lanes[g].noise, s.noiseState.data() + g * W);
}
} // namespace

template <int W, int PW, int G>
[[gnu::always_inline]] inline int VoiceRenderer::sourcesInLanes (Voice& voice, int begin, int count, bool rare, double* steps, double base,
                                                               float* inverseRise, float* inverseFall, const RingStage::Inputs& out) noexcept
{
    auto& s = voice.singers;
    auto& r = scratch;
    const int n = std::clamp (voice.singerCount, 0, maxSingers);
    const float fs = (float) rate.sampleRate;
    const bool voiceNoise = voice.noiseGainL > 0.0f || voice.noiseGainR > 0.0f;
    const float pulseGain = voice.pulseGain;

    // Locals, which the stores of the loop cannot alias.
    const RingStage::Inputs to = out;
    const bool decaying = voice.releasing && voice.releaseHoldMs <= 0.0f;
    const float decay = voice.releaseDecay;
    float level = voice.level;
    const int singerBits = (1 << n) - 1;

    SourceLanes<W, PW> lanes[G > 0 ? G : 1];
    for (int g = 0; g < G; ++g)
        lanes[g].read (s, g * W);

    for (int k = begin; k < count; ++k)
    {
        if constexpr (W == 4 && PW == 4 && G == 1)
        {
            // A voice of up to four singers fills a wide register with two samples at once.
            if (! decaying && ! rare && k + 1 < count
                && glottalPair (s, lanes[0], steps, singerBits, inverseRise, inverseFall, pulseGain, r.signal[k], r.signal[k + 1]))
            {
                for (int i = k; i < k + 2; ++i)
                {
                    to.level[i * RingStage::maxVoices] = level;
                    if (voiceNoise)
                        drawVoiceNoise (rngVoice, to, i);
                }
                ++k;
                continue;
            }
        }

        if (decaying && ! decaysOn (level, decay))
        {
            count = k; // the voice stops here
            break;
        }
        to.level[k * RingStage::maxVoices] = level;

        const int wrapped = advanceLanes<W, PW, G> (lanes, steps) & singerBits;
        if (wrapped != 0)
            restartPeriods<W, PW, G> (s, lanes, [&] { startPeriodsOf (s, wrapped, steps, base, inverseRise, inverseFall); });

        float* signal = r.signal[k];
        glottalSamples<W, PW, G> (s, lanes, inverseRise, inverseFall, pulseGain, rare, r.flow, signal);
        if (rare)
            rareSamples<W, PW, G> (s, lanes, n, signal, r.flow, r.bypass[k], fs);
        if (voiceNoise)
            drawVoiceNoise (rngVoice, to, k);
    }

    for (int g = 0; g < G; ++g)
        lanes[g].write (s, g * W);
    voice.level = level;
    return count;
}

struct VoiceRenderer::SourcesKernel
{
    template <LaneSet lanes>
    [[gnu::always_inline]] static int run (VoiceRenderer& renderer, Voice& voice, int count, bool rare, bool* waiting, double* steps,
                                           double base, const RingStage::Inputs& out) noexcept
    {
        // A voice of at most four singers would leave half of every eight-wide group idle.
        if (lanes == LaneSet::wide && voice.singerCount > 4)
            return renderer.prepareSourcesIn<floatLanes<lanes>, doubleLanes<lanes>> (voice, count, rare, *waiting, steps, base, out);
        return renderer.prepareSourcesIn<4, doubleLanes<lanes>> (voice, count, rare, *waiting, steps, base, out);
    }
};

VoiceRenderer::VoiceRenderer (EngineShared& engineShared, SingerControl& singerControl) noexcept
    : shared (engineShared), rate (engineShared.rate), rngVoice (engineShared.rngVoice), control (singerControl)
{
}

void VoiceRenderer::render (float* left, float* right, int numSamples)
{
    ringStage.begin (numSamples);
    for (auto& v : shared.voices)
    {
        if (! v.active)
            continue;
        renderVoice (v, numSamples);
        if (ringStage.isFull())
            ringStage.run (left, right);
    }
    if (! ringStage.isEmpty())
        ringStage.run (left, right);
}

void VoiceRenderer::renderVoice (Voice& voice, int numSamples)
{
    auto& s = voice.singers;
    auto& r = scratch;
    const int n = std::clamp (voice.singerCount, 0, maxSingers);
    const float noiseDivisor = std::sqrt ((float) std::max (1, (n + 1) / 2)); // a voice without singers still divides by 1
    const double base = (double) voice.f0 * std::exp2 ((double) shared.bend / 12.0) / rate.sampleRate;
    const int slot = ringStage.join (voice, noiseDivisor);

    alignas (32) double steps[maxSingers] = {}; // lanes past the singers stand still
    for (int j = 0; j < n; ++j)
        steps[j] = periodStep (s, j, base);

    SideMasks sides;
    for (int j = 0; j < n; ++j)
    {
        sides.left[j] = s.side[j] != sideRight ? -1 : 0;
        sides.right[j] = s.side[j] != sideLeft ? -1 : 0;
    }

    bool rare = hasRareSources (s, n);
    bool waiting = hasWaitingSingers (s, n);

    for (int start = 0; start < numSamples;)
    {
        if (voice.blockPos == 0)
        {
            control.update (voice);
            for (int j = 0; j < n; ++j)
                steps[j] = periodStep (s, j, base);
            rare = hasRareSources (s, n);
        }

        const int count = std::min (numSamples - start, controlBlockSamples - voice.blockPos);
        const auto inputs = ringStage.inputsOf (slot, start);
        const int rendered = runInLanes<SourcesKernel> (*this, voice, count, rare, &waiting, steps, base, inputs);
        filterStretch (s, r, n, rendered);
        mixStretch (r, sides, n, rendered, rare, inputs);
        ringStage.startStretch (slot, start, rare, voice.noiseGainL > 0.0f || voice.noiseGainR > 0.0f);

        if (rendered < count)
        {
            // The released level has died away: the voice stops within this sample.
            ringStage.stop (slot, start + rendered);
            voice.blockPos = (voice.blockPos + rendered + 1) % controlBlockSamples;
            voice.active = false;
            voice.level = 0.0f;
            return;
        }
        voice.blockPos = (voice.blockPos + count) % controlBlockSamples;
        start += count;
    }
}


} // namespace Cantrel
