#pragma once

#include "engine/CpuFeatures.h"
#include "engine/LaneMath.h"
#include "engine/Voice.h"

#include <cstdint>

namespace Cantrel::Glottal
{

// The glottal source of a voice's singers in SIMD lanes: phases, pulse shape, excitation and
// aspiration noise. Everything here is inlined into the renderer built for its lane width.

/** A lane group of W singers: their values of one field, as the compiler's vector types. W is 4
    on the x86-64 baseline (SSE2) and 8 where the processor has AVX2. */
using LaneMath::Lanes;

/** PW glottal phases, a register of doubles, with their masks. */
template <int PW>
using PhaseLanes = Lanes<PW>;

/** Bit l set where lane l of a mask of two or four doubles' width is set. */
[[gnu::always_inline]] inline int laneBits (const PhaseLanes<2>::L& mask) noexcept
{
    return Lanes4::maskBits2 (mask);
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

} // namespace Cantrel::Glottal
