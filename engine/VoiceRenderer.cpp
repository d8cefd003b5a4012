#include "engine/VoiceRenderer.h"

#include "engine/CpuFeatures.h"
#include "engine/LaneMath.h"
#include "engine/LaneTranspose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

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
constexpr float pi = 3.14159265358979f;
constexpr double twoPiDouble = 6.283185307179586;

/** A lane group of W singers: their values of one field, as the compiler's vector types. W is 4
    on the x86-64 baseline (SSE2) and 8 where the processor has AVX2. */
using LaneMath::Lanes;

/** PW glottal phases, a register of doubles, with their masks. */
template <int PW>
using PhaseLanes = Lanes<PW>;

/** Bit l set where lane l of a mask of two or four doubles' width is set. */
[[gnu::always_inline]] inline int laneBits (const PhaseLanes<2>::L& mask) noexcept
{
    return _mm_movemask_pd ((__m128d) mask);
}

[[gnu::always_inline]] inline int laneBits (const PhaseLanes<4>::L& mask) noexcept
{
    // By halves: the four-wide instruction could not be inlined into code built for any x86-64.
    const PhaseLanes<2>::L low = __builtin_shufflevector (mask, mask, 0, 1);
    const PhaseLanes<2>::L high = __builtin_shufflevector (mask, mask, 2, 3);
    return laneBits (low) | laneBits (high) << 2;
}

using LaneMath::load;
using LaneMath::store;

inline std::uint32_t advanceNoise (std::uint32_t state) noexcept { return state * 1664525u + 1013904223u; }
inline float noiseValue (std::uint32_t state) noexcept { return (float) (std::int32_t) state * (1.0f / 2147483648.0f); }

inline float runBandPass (BandPassBank& f, int j, float x) noexcept
{
    const float y = f.b0[j] * x + f.s1[j];
    f.s1[j] = f.s2[j] - f.a1[j] * y;
    f.s2[j] = -f.b0[j] * x - f.a2[j] * y;
    return y;
}

/** Phase step per sample of singer j on the voice's base step. */
inline double periodStep (const SingerBank& s, int j, double base) noexcept
{
    return (double) s.pitchFactor[j] * base * (double) s.fryFactor[j] * (double) s.jitterNow[j] * (double) s.pitchRatio[j];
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

    if (t > limit)
        s.hitKind[j] = RestKind::none;
    return y * s.hitGain[j];
}

/** Trill, percussion and frication of singer j for one sample, on its source and bypass noise. */
void rareSources (SingerBank& s, int j, float& source, float flow, float& bypass, float sampleRate) noexcept
{
    bypass = 0.0f;

    if (s.trillDepth[j] > 0.0f)
    {
        float phase = s.trillPhase[j] + s.trillRate[j];
        if (phase >= 1.0f)
            phase -= 1.0f;
        s.trillPhase[j] = phase;
        const float m = phase < 0.45f ? std::sin (pi * phase / 0.45f) : 0.0f;
        source *= 1.0f - (1.0f - m) * s.trillDepth[j];
    }

    if (s.hitKind[j] != RestKind::none)
        bypass = hitSample (s, j, sampleRate);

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

/** Some singer has a trill, a hit or frication noise that the rare step must run this block. */
bool hasRareSources (const SingerBank& s, int count) noexcept
{
    for (int j = 0; j < count; ++j)
        if (s.trillDepth[j] > 0.0f || s.hitKind[j] != RestKind::none || s.fricAmount[j] > 0.0f || s.fricLevel[j] > 0.00001f)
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

/** Advances the glottal phases of the lanes by their steps, PW doubles (a register) at a time, in
    place; singers frozen for their entry stand still. Returns whether some lane has come to a new
    period. The source reads the phases back a register at a time too, so that the stores forward. */
template <int PW, bool frozenLanes>
[[gnu::always_inline]] inline bool advancePhases (SingerBank& s, const double* steps, const std::int32_t* sounding, int lanes) noexcept
{
    using D = typename PhaseLanes<PW>::D;
    using L = typename PhaseLanes<PW>::L;
    using I = typename PhaseLanes<PW>::I;
    L wrapped = {};
    for (int first = 0; first < lanes; first += PW)
    {
        D p, step;
        load (p, s.phase.data() + first);
        load (step, steps + first);
        D next = p + step;
        if constexpr (frozenLanes)
        {
            I on;
            load (on, sounding + first);
            next = __builtin_convertvector (on, L) ? next : p;
        }
        wrapped |= ~(next < 1.0);
        store (s.phase.data() + first, next);
    }
    for (int l = 0; l < PW; ++l)
        if (wrapped[l] != 0)
            return true;
    return false;
}

/** What the glottal source of a lane group reads of its singers, which changes only with a new
    period or a control update. */
template <int W>
struct GlottalParams
{
    using F = typename Lanes<W>::F;
    F riseLen, openLen, voicedGain, shimmer, aspiration, inverseRiseLen, inverseFallLen;

    [[gnu::always_inline]] void read (const SingerBank& s, int first, const float* inverseRise, const float* inverseFall) noexcept
    {
        load (riseLen, s.riseLen.data() + first);
        load (openLen, s.openLen.data() + first);
        load (voicedGain, s.voicedGain.data() + first);
        load (shimmer, s.shimmerNow.data() + first);
        load (aspiration, s.aspirationGain.data() + first);
        load (inverseRiseLen, inverseRise + first);
        load (inverseFallLen, inverseFall + first);
    }
};

/** The glottal flow at phases x: a smoothstep rise over riseLen, a fall along
    1 - h^2 (1.2337 - 0.2337 h^2) over fallLen (ending at exactly 0), then the closed phase. */
template <int W>
[[gnu::always_inline]] inline void glottalFlow (const GlottalParams<W>& p, const typename Lanes<W>::F& x, typename Lanes<W>::F& flow) noexcept
{
    using F = typename Lanes<W>::F;
    const F zero = {};
    const F hr = x * p.inverseRiseLen;
    const F rising = (3.0f - 2.0f * hr) * (hr * hr);
    const F hf = (x - p.riseLen) * p.inverseFallLen;
    const F hf2 = hf * hf;
    const F falling = 1.0f - hf2 * (1.2337f - 0.2337f * hf2);
    flow = x < p.riseLen ? rising : (x < p.openLen ? falling : zero);
}

/** The excitation: the flow's difference from the previous one scaled by the gains, and
    aspiration noise from the lanes' next noise states, drawn where breathes is set. */
template <int W>
[[gnu::always_inline]] inline void glottalExcitation (const GlottalParams<W>& p, const typename Lanes<W>::F& flow,
                                                      const typename Lanes<W>::F& prevPulse, float pulseGain,
                                                      const typename Lanes<W>::U& next, typename Lanes<W>::I& breathes,
                                                      typename Lanes<W>::F& source) noexcept
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    const F zero = {};
    source = (flow - prevPulse) * pulseGain * p.voicedGain * p.shimmer;
    breathes = p.aspiration > 0.0f;
    const F drawn = __builtin_convertvector ((I) next, F) * (1.0f / 2147483648.0f);
    source += breathes ? drawn * p.aspiration : zero;
}

inline constexpr std::uint32_t noiseMultiplier = 1664525u, noiseIncrement = 1013904223u;

/** The glottal source of singers first..first+W-1 at phases x after a flow of prevPulse: the flow,
    the excitation, and the lanes' next noise states. */
template <int W>
[[gnu::always_inline]] inline void glottalLanes (const SingerBank& s, int first, const typename Lanes<W>::F& x,
                                                 const typename Lanes<W>::F& prevPulse, const typename Lanes<W>::U& noise,
                                                 const float* inverseRise, const float* inverseFall, float pulseGain,
                                                 typename Lanes<W>::U& next, typename Lanes<W>::I& breathes,
                                                 typename Lanes<W>::F& flow, typename Lanes<W>::F& source) noexcept
{
    GlottalParams<W> p;
    p.read (s, first, inverseRise, inverseFall);
    glottalFlow<W> (p, x, flow);
    next = noise * noiseMultiplier + noiseIncrement;
    glottalExcitation<W> (p, flow, prevPulse, pulseGain, next, breathes, source);
}

/** The glottal source of singers first..first+W-1 for one sample while some wait for their entry,
    from and back into their state in memory; the waiting singers keep their state. */
template <int W>
[[gnu::always_inline]] inline void glottalSourcesFrozen (SingerBank& s, int first, const std::int32_t* sounding,
                                                         const float* inverseRise, const float* inverseFall, float pulseGain,
                                                         float* flowOut, float* signal) noexcept
{
    typename Lanes<W>::D p;
    typename Lanes<W>::F prevPulse, flow, source;
    typename Lanes<W>::U noise, next;
    typename Lanes<W>::I breathes, on;
    load (p, s.phase.data() + first);
    load (prevPulse, s.prevPulse.data() + first);
    load (noise, s.noiseState.data() + first);
    load (on, sounding + first);
    const typename Lanes<W>::F x = __builtin_convertvector (p, typename Lanes<W>::F);
    glottalLanes<W> (s, first, x, prevPulse, noise, inverseRise, inverseFall, pulseGain, next, breathes, flow, source);

    const typename Lanes<W>::I advance = breathes & on;
    store (s.noiseState.data() + first, advance ? next : noise);
    store (s.prevPulse.data() + first, on ? flow : prevPulse);
    store (flowOut + first, flow);
    store (signal + first, source);
}

/** The recurrent source state of a lane group held in registers from sample to sample: the
    phases (in registers of PW doubles: wider double vectors would be compared lane by lane), the
    noise states and the last flow. In memory every sample, each would wait for its own store to
    come back, a dozen cycles a sample on the longest of them. */
template <int W, int PW>
struct SourceLanes
{
    static constexpr int parts = W / PW;
    typename PhaseLanes<PW>::D phase[parts];
    typename Lanes<W>::U noise;
    typename Lanes<W>::F prevPulse;

    [[gnu::always_inline]] void readPhases (const SingerBank& s, int first) noexcept
    {
        for (int i = 0; i < parts; ++i)
            load (phase[i], s.phase.data() + first + i * PW);
    }

    [[gnu::always_inline]] void writePhases (SingerBank& s, int first) const noexcept
    {
        for (int i = 0; i < parts; ++i)
            store (s.phase.data() + first + i * PW, phase[i]);
    }

    [[gnu::always_inline]] void read (const SingerBank& s, int first) noexcept
    {
        readPhases (s, first);
        load (noise, s.noiseState.data() + first);
        load (prevPulse, s.prevPulse.data() + first);
    }

    [[gnu::always_inline]] void write (SingerBank& s, int first) const noexcept
    {
        writePhases (s, first);
        store (s.noiseState.data() + first, noise);
        store (s.prevPulse.data() + first, prevPulse);
    }

    /** Steps the phases; returns a bit for each lane that has come to a new period. */
    [[gnu::always_inline]] int advance (const double* steps) noexcept
    {
        int bits = 0;
        for (int i = 0; i < parts; ++i)
        {
            typename PhaseLanes<PW>::D step;
            load (step, steps + i * PW);
            phase[i] = phase[i] + step;
            bits |= laneBits (~(phase[i] < 1.0)) << (i * PW);
        }
        return bits;
    }

    /** The phases as floats. */
    [[gnu::always_inline]] void phasesAsFloats (typename Lanes<W>::F& x) const noexcept
    {
        using Part = typename PhaseLanes<PW>::F;
        if constexpr (parts == 1)
        {
            x = __builtin_convertvector (phase[0], typename Lanes<W>::F);
        }
        else
        {
            static_assert (parts == 2);
            const Part low = __builtin_convertvector (phase[0], Part);
            const Part high = __builtin_convertvector (phase[1], Part);
            if constexpr (PW == 2)
                x = __builtin_shufflevector (low, high, 0, 1, 2, 3);
            else
                x = __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
        }
    }
};

/** Four lanes, twice over in eight. */
[[gnu::always_inline]] inline void twice (const Lanes<4>::F& v, Lanes<8>::F& out) noexcept
{
    out = __builtin_shufflevector (v, v, 0, 1, 2, 3, 0, 1, 2, 3);
}

/** Samples k and k + 1 of a group of up to four singers in the eight lanes of one register, when
    neither comes to a new period (lanes 4..7 are sample k + 1, whose previous flow is sample k's):
    the same arithmetic lane by lane as sample after sample. Returns false, having changed
    nothing, where a singer's period ends on either. */
[[gnu::always_inline]] inline bool glottalPair (const SingerBank& s, SourceLanes<4, 4>& l, const double* steps, int singerBits,
                                                const float* inverseRise, const float* inverseFall, float pulseGain,
                                                float* signalNow, float* signalNext) noexcept
{
    using D = PhaseLanes<4>::D;
    using F4 = Lanes<4>::F;
    using U4 = Lanes<4>::U;
    using I8 = Lanes<8>::I;
    using F8 = Lanes<8>::F;
    using U8 = Lanes<8>::U;

    D step;
    load (step, steps);
    const D now = l.phase[0] + step;
    const D next = now + step;
    if (((laneBits (~(now < 1.0)) | laneBits (~(next < 1.0))) & singerBits) != 0)
        return false;

    GlottalParams<4> p4;
    p4.read (s, 0, inverseRise, inverseFall);
    GlottalParams<8> p;
    twice (p4.riseLen, p.riseLen), twice (p4.openLen, p.openLen), twice (p4.voicedGain, p.voicedGain);
    twice (p4.shimmer, p.shimmer), twice (p4.aspiration, p.aspiration);
    twice (p4.inverseRiseLen, p.inverseRiseLen), twice (p4.inverseFallLen, p.inverseFallLen);

    const F4 xNow = __builtin_convertvector (now, F4), xNext = __builtin_convertvector (next, F4);
    const F8 x = __builtin_shufflevector (xNow, xNext, 0, 1, 2, 3, 4, 5, 6, 7);
    F8 flow;
    glottalFlow<8> (p, x, flow);
    const F4 flowNow = __builtin_shufflevector (flow, flow, 0, 1, 2, 3);
    const F8 prevPulse = __builtin_shufflevector (l.prevPulse, flowNow, 0, 1, 2, 3, 4, 5, 6, 7);

    const U4 noiseNow = l.noise * noiseMultiplier + noiseIncrement;
    const U4 noiseNext = noiseNow * noiseMultiplier + noiseIncrement;
    const U8 noise = __builtin_shufflevector (noiseNow, noiseNext, 0, 1, 2, 3, 4, 5, 6, 7);
    I8 breathes;
    F8 source;
    glottalExcitation<8> (p, flow, prevPulse, pulseGain, noise, breathes, source);

    const Lanes<4>::I breathing = __builtin_shufflevector (breathes, breathes, 0, 1, 2, 3);
    l.noise = breathing ? noiseNext : l.noise;
    l.prevPulse = __builtin_shufflevector (flow, flow, 4, 5, 6, 7);
    l.phase[0] = next;
    const F4 sourceNow = __builtin_shufflevector (source, source, 0, 1, 2, 3);
    const F4 sourceNext = __builtin_shufflevector (source, source, 4, 5, 6, 7);
    store (signalNow, sourceNow);
    store (signalNext, sourceNext);
    return true;
}

/** Two-pole resonators of a lane group: y = gain x + a1 y1 + a2 y2. */
template <int W>
struct ResonatorLanes
{
    using F = typename Lanes<W>::F;
    F gain, a1, a2, y1, y2;

    [[gnu::always_inline]] void read (const ResonatorBank& b, int first) noexcept
    {
        load (gain, b.gain.data() + first);
        load (a1, b.a1.data() + first);
        load (a2, b.a2.data() + first);
        load (y1, b.y1.data() + first);
        load (y2, b.y2.data() + first);
    }

    [[gnu::always_inline]] void write (ResonatorBank& b, int first) const noexcept
    {
        store (b.y1.data() + first, y1);
        store (b.y2.data() + first, y2);
    }

    [[gnu::always_inline]] void run (const F& x, F& y) const noexcept { y = gain * x + a1 * y1 + a2 * y2; }
};

/** The filter cascade of singers first..first+W-1 (nasal pole and zero, three formants, low-pass)
    over samples begin..end-1 of the stretch, in place on the signal. With frozen lanes, singers
    waiting for their entry keep their state. */
template <int W, bool frozenLanes, bool nasal = true>
[[gnu::always_inline]] inline void filterLanes (SingerBank& s, RenderScratch& r, int first, int begin, int end) noexcept
{
    using F = typename Lanes<W>::F;
    ResonatorLanes<W> pole, f1, f2, f3;
    pole.read (s.nasalPole, first);
    f1.read (s.formant1, first);
    f2.read (s.formant2, first);
    f3.read (s.formant3, first);

    F c0, c1, c2, x1, x2, lowpass, lowpassCoef;
    load (c0, s.antiResonator.c0.data() + first);
    load (c1, s.antiResonator.c1.data() + first);
    load (c2, s.antiResonator.c2.data() + first);
    load (x1, s.antiResonator.x1.data() + first);
    load (x2, s.antiResonator.x2.data() + first);
    load (lowpass, s.lowpassState.data() + first);
    load (lowpassCoef, s.lowpassCoef.data() + first);

    for (int k = begin; k < end; ++k)
    {
        F x, y, o1, o2, o3;
        load (x, r.signal[k] + first);

        // Nasal pole and zero; when the nasal is off both are unit pass-throughs, which the
        // group skips when none of its singers has the nasal on.
        F z;
        if constexpr (nasal)
        {
            pole.run (x, y);
            z = c0 * y + c1 * x1 + c2 * x2;
        }
        else
        {
            y = z = x;
        }
        f1.run (z, o1);
        f2.run (o1, o2);
        f3.run (o2, o3);
        const F filtered = lowpass + (o3 - lowpass) * lowpassCoef;

        if constexpr (frozenLanes)
        {
            typename Lanes<W>::I on;
            load (on, r.sounding[k] + first);
            pole.y2 = on ? pole.y1 : pole.y2;
            pole.y1 = on ? y : pole.y1;
            x2 = on ? x1 : x2;
            x1 = on ? y : x1;
            f1.y2 = on ? f1.y1 : f1.y2;
            f1.y1 = on ? o1 : f1.y1;
            f2.y2 = on ? f2.y1 : f2.y2;
            f2.y1 = on ? o2 : f2.y1;
            f3.y2 = on ? f3.y1 : f3.y2;
            f3.y1 = on ? o3 : f3.y1;
            lowpass = on ? filtered : lowpass;
        }
        else
        {
            pole.y2 = pole.y1;
            pole.y1 = y;
            x2 = x1;
            x1 = y;
            f1.y2 = f1.y1;
            f1.y1 = o1;
            f2.y2 = f2.y1;
            f2.y1 = o2;
            f3.y2 = f3.y1;
            f3.y1 = o3;
            lowpass = filtered;
        }
        store (r.signal[k] + first, filtered);
    }

    pole.write (s.nasalPole, first);
    f1.write (s.formant1, first);
    f2.write (s.formant2, first);
    f3.write (s.formant3, first);
    store (s.antiResonator.x1.data() + first, x1);
    store (s.antiResonator.x2.data() + first, x2);
    store (s.lowpassState.data() + first, lowpass);
}

/** Whether the nasal pole and zero of singers first..end-1 pass the signal through; the lanes
    past the singers sum to nothing, whatever they hold. */
bool nasalPassesThrough (const SingerBank& s, int first, int end) noexcept
{
    for (int j = first; j < end; ++j)
        if (s.nasalPole.gain[j] != 1.0f || s.nasalPole.a1[j] != 0.0f || s.nasalPole.a2[j] != 0.0f
            || s.antiResonator.c0[j] != 1.0f || s.antiResonator.c1[j] != 0.0f || s.antiResonator.c2[j] != 0.0f)
            return false;
    return true;
}

template <int W>
[[gnu::always_inline]] inline void filterStretchIn (SingerBank& s, RenderScratch& r, int singers, int count) noexcept
{
    for (int first = 0; first < singers; first += W)
    {
        filterLanes<W, true> (s, r, first, 0, r.waitingSamples);
        if (nasalPassesThrough (s, first, std::min (singers, first + W)))
            filterLanes<W, false, false> (s, r, first, r.waitingSamples, count);
        else
            filterLanes<W, false> (s, r, first, r.waitingSamples, count);
    }
}

[[gnu::target ("avx2")]] void filterStretchWide (SingerBank& s, RenderScratch& r, int singers, int count) noexcept
{
    // A voice of at most four singers would leave half of every eight-wide group idle.
    if (singers <= 4)
        filterStretchIn<4> (s, r, singers, count);
    else
        filterStretchIn<8> (s, r, singers, count);
}

void filterStretchNarrow (SingerBank& s, RenderScratch& r, int singers, int count) noexcept
{
    filterStretchIn<4> (s, r, singers, count);
}

/** Which singers sound on each side: -1 where one does, 0 elsewhere and past the last singer. */
struct SideMasks
{
    alignas (32) std::int32_t left[maxSingers] = {};
    alignas (32) std::int32_t right[maxSingers] = {};
};

/** The sums of sample k's outputs (and, with rare sources, bypass noise) on each side, in singer
    order, leaving out the singers still waiting for their entry. */
void mixSample (const RenderScratch& r, const SideMasks& sides, int singers, int k, bool rare, const RingStage::Inputs& out) noexcept
{
    const bool frozen = k < r.waitingSamples;
    float sumL = 0.0f, sumR = 0.0f, noiseL = 0.0f, noiseR = 0.0f;
    for (int j = 0; j < singers; ++j)
    {
        if (frozen && r.sounding[k][j] == 0)
            continue;
        if (sides.left[j] != 0)
        {
            sumL += r.signal[k][j];
            if (rare)
                noiseL += r.bypass[k][j];
        }
        if (sides.right[j] != 0)
        {
            sumR += r.signal[k][j];
            if (rare)
                noiseR += r.bypass[k][j];
        }
    }
    out.mix[k * RingStage::lanes] = sumL;
    out.mix[k * RingStage::lanes + 1] = sumR;
    if (rare)
    {
        out.bypass[k * RingStage::lanes] = noiseL;
        out.bypass[k * RingStage::lanes + 1] = noiseR;
    }
}

/** Adds the values of samples k..k+W-1 of every singer to the sums of its sides, singer by singer
    in singer order, each sample in a lane: the same sums as sample by sample. Adding the +0 of a
    masked-out singer leaves a sum as it is, since a sum that starts at +0 is never -0. */
template <int W>
[[gnu::always_inline]] inline void sumSides (const float (*rows)[maxSingers], int k, const SideMasks& sides, int singers,
                                             float* out) noexcept
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    F sumL = {}, sumR = {};
    for (int first = 0; first < singers; first += W)
    {
        // Rows are 32-byte aligned and groups start at multiples of W, so the loads are aligned;
        // a vector of floats may read floats.
        F columns[W];
        for (int i = 0; i < W; ++i)
            columns[i] = *reinterpret_cast<const F*> (rows[k + i] + first);
        transposeLanes (columns);
        for (int i = 0; i < W; ++i)
        {
            sumL += (F) ((I) columns[i] & sides.left[first + i]);
            sumR += (F) ((I) columns[i] & sides.right[first + i]);
        }
    }
    for (int i = 0; i < W; ++i)
    {
        out[(k + i) * RingStage::lanes] = sumL[i];
        out[(k + i) * RingStage::lanes + 1] = sumR[i];
    }
}

/** The per-side sums of samples 0..count-1: W samples at a time once every singer has entered. */
template <int W>
[[gnu::always_inline]] inline void mixStretchIn (const RenderScratch& r, const SideMasks& sides, int singers, int count, bool rare,
                                                 const RingStage::Inputs& out) noexcept
{
    int k = 0;
    for (; k < std::min (r.waitingSamples, count); ++k)
        mixSample (r, sides, singers, k, rare, out);
    for (; k + W <= count; k += W)
    {
        sumSides<W> (r.signal, k, sides, singers, out.mix);
        if (rare)
            sumSides<W> (r.bypass, k, sides, singers, out.bypass);
    }
    for (; k < count; ++k)
        mixSample (r, sides, singers, k, rare, out);
}

[[gnu::target ("avx2")]] void mixStretchWide (const RenderScratch& r, const SideMasks& sides, int singers, int count, bool rare,
                                              const RingStage::Inputs& out) noexcept
{
    if (singers <= 4)
        mixStretchIn<4> (r, sides, singers, count, rare, out);
    else
        mixStretchIn<8> (r, sides, singers, count, rare, out);
}

void mixStretchNarrow (const RenderScratch& r, const SideMasks& sides, int singers, int count, bool rare,
                       const RingStage::Inputs& out) noexcept
{
    mixStretchIn<4> (r, sides, singers, count, rare, out);
}

/** Runs the filter cascade of every lane group that holds singers over samples 0..count-1. */
void filterStretch (SingerBank& s, RenderScratch& r, int singers, int count) noexcept
{
    if (hasWideLanes())
        filterStretchWide (s, r, singers, count);
    else
        filterStretchNarrow (s, r, singers, count);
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
                    {
                        to.noise[i * RingStage::lanes] = rngVoice.bipolar();
                        to.noise[i * RingStage::lanes + 1] = rngVoice.bipolar();
                    }
                }
                ++k;
                continue;
            }
        }

        if (decaying)
        {
            level *= decay;
            if (level < 0.0001f)
            {
                for (int g = 0; g < G; ++g)
                    lanes[g].write (s, g * W);
                voice.level = level;
                return k;
            }
        }
        to.level[k * RingStage::maxVoices] = level;

        int wrapped = 0;
        for (int g = 0; g < G; ++g)
            wrapped |= lanes[g].advance (steps + g * W) << (g * W);
        if ((wrapped & singerBits) != 0)
        {
            for (int g = 0; g < G; ++g)
                lanes[g].writePhases (s, g * W);
            startPeriodsOf (s, wrapped & singerBits, steps, base, inverseRise, inverseFall);
            for (int g = 0; g < G; ++g)
                lanes[g].readPhases (s, g * W);
        }

        float* signal = r.signal[k];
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
                store (r.flow + g * W, flow); // only the rare sources read it
            store (signal + g * W, source);
        }

        if (rare)
        {
            // The rare sources draw from the singers' noise states in memory.
            for (int g = 0; g < G; ++g)
                store (s.noiseState.data() + g * W, lanes[g].noise);
            for (int j = 0; j < n; ++j)
                rareSources (s, j, signal[j], r.flow[j], r.bypass[k][j], fs);
            for (int g = 0; g < G; ++g)
                load (lanes[g].noise, s.noiseState.data() + g * W);
        }

        if (voiceNoise)
        {
            to.noise[k * RingStage::lanes] = rngVoice.bipolar();
            to.noise[k * RingStage::lanes + 1] = rngVoice.bipolar();
        }
    }

    for (int g = 0; g < G; ++g)
        lanes[g].write (s, g * W);
    voice.level = level;
    return count;
}

[[gnu::target ("avx2")]] int VoiceRenderer::prepareSourcesWide (Voice& voice, int count, bool rare, bool& waiting, double* steps, double base,
                                                             const RingStage::Inputs& out) noexcept
{
    // A voice of at most four singers would leave half of every eight-wide group idle.
    if (voice.singerCount <= 4)
        return prepareSourcesIn<4, 4> (voice, count, rare, waiting, steps, base, out);
    return prepareSourcesIn<8, 4> (voice, count, rare, waiting, steps, base, out);
}

int VoiceRenderer::prepareSourcesNarrow (Voice& voice, int count, bool rare, bool& waiting, double* steps, double base,
                                       const RingStage::Inputs& out) noexcept
{
    return prepareSourcesIn<4, 2> (voice, count, rare, waiting, steps, base, out);
}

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
        const int rendered = hasWideLanes() ? prepareSourcesWide (voice, count, rare, waiting, steps, base, inputs)
                                            : prepareSourcesNarrow (voice, count, rare, waiting, steps, base, inputs);
        filterStretch (s, r, n, rendered);
        if (hasWideLanes())
            mixStretchWide (r, sides, n, rendered, rare, inputs);
        else
            mixStretchNarrow (r, sides, n, rendered, rare, inputs);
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
