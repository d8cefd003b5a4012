#include "engine/SingerControl.h"

#include "engine/Angles.h"
#include "engine/CpuFeatures.h"
#include "engine/LaneMath.h"
#include "engine/LaneTranspose.h"

namespace Cantrel
{

// The filters and gains of a voice's singers are designed together, each singer in a SIMD lane,
// with the polynomial exp, exp2, cos and log2 of LaneMath instead of the library's: the
// coefficients then differ from a singer-by-singer design by float rounding only (a few parts in
// 10^7). None of this draws from the random generator or moves a pitch, so the draws stay in
// place. Lanes past the voice's last singer are computed but never written.

namespace
{
using namespace LaneMath;

using Angles::pi;
using Angles::twoPi;
constexpr int numShapedValues = FormantSet::iLevel + 1; ///< logF1 .. level, what the design reads

struct DesignInputs
{
    float sampleRate, maxFreq, life;
    int singers;
    int lanes; ///< the singers rounded up to whole groups of eight, the lanes the designs read
    alignas (32) float shaped[numShapedValues][maxSingers]; ///< the singers' shaped values, in lanes
    alignas (32) std::int32_t normalise[maxSingers];        ///< -1: the loudness normaliser runs
    alignas (32) std::int32_t force[maxSingers];            ///< -1: it takes its value at once
    alignas (32) std::int32_t nasalOn[maxSingers];          ///< out: -1 where the nasal sounds
};

template <typename F>
struct ResonatorDesign
{
    F gain, a1, a2;
};

/** As designResonator, lane by lane. */
template <typename F>
[[gnu::always_inline]] inline ResonatorDesign<F> resonatorLanes (F frequency, F bandwidth, const DesignInputs& in) noexcept
{
    const F r = expLanes (-pi * bandwidth / in.sampleRate);
    ResonatorDesign<F> d;
    d.a1 = 2.0f * r * cosLanes (twoPi * minLanes (frequency, F {} + in.maxFreq) / in.sampleRate);
    d.a2 = -r * r;
    d.gain = 1.0f - d.a1 - d.a2;
    return d;
}

/** As resonatorMagnitude, at the analysis frequency whose w and 2w have these sines and cosines. */
template <typename F>
[[gnu::always_inline]] inline F magnitudeLanes (const ResonatorDesign<F>& d, F sinW, F cosW, F sin2W, F cos2W) noexcept
{
    const F re = 1.0f - d.a1 * cosW - d.a2 * cos2W;
    const F im = d.a1 * sinW + d.a2 * sin2W;
    return absLanes (d.gain) / sqrtLanes (re * re + im * im + 1.0e-12f);
}

/** The strongest of the first three harmonics of f through the second and first formants and
    the nasal pole and zero. */
template <typename F>
[[gnu::always_inline]] inline F strongestHarmonic (F f, const ResonatorDesign<F>& f1, const ResonatorDesign<F>& f2,
                                                   const ResonatorDesign<F>& pole, const ResonatorDesign<F>& zero,
                                                   const DesignInputs& in) noexcept
{
    F strongest = {};
    for (int i = 1; i <= 3; ++i)
    {
        const F w = twoPi * minLanes ((float) i * f, F {} + in.maxFreq) / in.sampleRate;
        F sinW, cosW, sin2W, cos2W;
        sinCosLanes (w, sinW, cosW);
        sinCosLanes (2.0f * w, sin2W, cos2W);
        const F through = magnitudeLanes (f2, sinW, cosW, sin2W, cos2W) * magnitudeLanes (f1, sinW, cosW, sin2W, cos2W)
                        * magnitudeLanes (pole, sinW, cosW, sin2W, cos2W)
                        / maxLanes (magnitudeLanes (zero, sinW, cosW, sin2W, cos2W), F {} + 1.0e-6f);
        strongest = maxLanes (strongest, through);
    }
    return strongest;
}

/** The singers' shaped values into lanes, four values of four singers at a time. The lanes past
    the voice's last singer take whatever those singers last held; no design writes them back. */
void transposeShaped (const SingerBank& s, DesignInputs& in) noexcept
{
    static_assert (FormantSet::numValues == 16 && numShapedValues <= 16, "four blocks of four values");
    for (int first = 0; first < in.lanes; first += 4)
        for (int block = 0; block * 4 < numShapedValues; ++block)
        {
            Lanes<4>::F v[4];
            for (int l = 0; l < 4; ++l)
                load (v[l], reinterpret_cast<const float*> (&s.shaped[first + l]) + 4 * block);
            transposeLanes (v);
            for (int i = 0; i < 4 && 4 * block + i < numShapedValues; ++i)
                store (in.shaped[4 * block + i] + first, v[i]);
        }
}

template <typename F, typename T>
[[gnu::always_inline]] inline F field (const PerSinger<T>& values, int first) noexcept
{
    return load<F> (values.data() + first);
}

/** Writes the lanes of the voice's singers; the others keep their values. */
template <typename F, typename I>
[[gnu::always_inline]] inline void put (PerSinger<float>& values, int first, I live, F x) noexcept
{
    const F old = load<F> (values.data() + first);
    store (values.data() + first, live ? x : old);
}

template <typename F, typename I>
[[gnu::always_inline]] inline void putResonator (ResonatorBank& bank, int first, I live, const ResonatorDesign<F>& d) noexcept
{
    put (bank.gain, first, live, d.gain);
    put (bank.a1, first, live, d.a1);
    put (bank.a2, first, live, d.a2);
}

/** The design of singers first..first+W-1. */
template <int W>
[[gnu::always_inline]] inline void designLanes (SingerBank& s, DesignInputs& in, int first) noexcept
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;

    I live;
    for (int l = 0; l < W; ++l)
        live[l] = first + l < in.singers ? -1 : 0;

    const F f = field<F> (s.sungPitch, first);
    const F beta = field<F> (s.breathLevel, first);

    const F f1 = maxLanes (1.12f * f, exp2Lanes (load<F> (in.shaped[FormantSet::iLogF1] + first)));
    const F f2 = maxLanes (f1 + 200.0f, exp2Lanes (load<F> (in.shaped[FormantSet::iLogF2] + first)));
    const F f3 = maxLanes (f2 + 250.0f, exp2Lanes (load<F> (in.shaped[FormantSet::iLogF3] + first)));
    const F v = clampLanes (load<F> (in.shaped[FormantSet::iLevel] + first), 0.0f, 1.2f);

    const F b1 = 0.08f * f + load<F> (in.shaped[FormantSet::iBw1] + first) + 50.0f * beta + 40.0f * (1.0f - minLanes (v, F {} + 1.0f));
    const F b2 = 0.05f * f + load<F> (in.shaped[FormantSet::iBw2] + first) + 30.0f * beta;
    const F b3 = load<F> (in.shaped[FormantSet::iBw3] + first);

    const auto formant1 = resonatorLanes (f1, b1, in);
    const auto formant2 = resonatorLanes (f2, b2, in);
    putResonator (s.formant1, first, live, formant1);
    putResonator (s.formant2, first, live, formant2);
    putResonator (s.formant3, first, live, resonatorLanes (f3, b3, in));

    // The zero moves from the pole to the sound's nasal zero with the nasal amount.
    const F a = clampLanes (load<F> (in.shaped[FormantSet::iNasal] + first), 0.0f, 1.0f);
    const F pole = maxLanes (1.05f * f, 270.0f * exp2Lanes (field<F> (s.formantScale, first) / 2.0f));
    const F zero = a == 0.0f ? pole : pole * powLanes (exp2Lanes (load<F> (in.shaped[FormantSet::iLogNasalZero] + first)) / pole, a);
    const auto poleDesign = resonatorLanes (pole, F {} + 100.0f, in);
    // Without a nasal amount the zero sits on the pole with the pole's bandwidth.
    bool anyNasal = false;
    for (int l = 0; l < W; ++l)
        anyNasal = anyNasal || a[l] != 0.0f;
    const auto zeroDesign = anyNasal ? resonatorLanes (zero, 100.0f * a + 100.0f, in) : poleDesign;

    // When the nasal is off both filters are unit pass-throughs, which still shift their histories
    // with the input, so switching the nasal on later starts from the recent signal.
    const I nasalOn = a > 0.002f;
    const F one = F {} + 1.0f, none = {};
    putResonator (s.nasalPole, first, live, ResonatorDesign<F> { nasalOn ? poleDesign.gain : one,
                                                                 nasalOn ? poleDesign.a1 : none,
                                                                 nasalOn ? poleDesign.a2 : none });
    put (s.antiResonator.c0, first, live, nasalOn ? 1.0f / zeroDesign.gain : one);
    put (s.antiResonator.c1, first, live, nasalOn ? -zeroDesign.a1 / zeroDesign.gain : none);
    put (s.antiResonator.c2, first, live, nasalOn ? -zeroDesign.a2 / zeroDesign.gain : none);
    store (in.nasalOn + first, nasalOn);

    const F cutoff = exp2Lanes (load<F> (in.shaped[FormantSet::iLogLowpass] + first));
    put (s.lowpassCoef, first, live, 1.0f - expLanes (-twoPi * minLanes (F {} + 40000.0f, cutoff) / in.sampleRate));

    const I normalise = load<I> (in.normalise + first) & live;
    bool anyNormalise = false;
    for (int l = 0; l < W; ++l)
        anyNormalise = anyNormalise || normalise[l] != 0;
    if (anyNormalise)
    {
        const F strongest = strongestHarmonic (f, formant1, formant2, poleDesign, zeroDesign, in);
        const F upper = f > 250.0f ? powLanes (250.0f / f, F {} + 0.6f) : one;
        const F g = powLanes (130.0f / maxLanes (F {} + 40.0f, f), F {} + 0.25f)
                  * minLanes (one, sqrtLanes (6.0f / maxLanes (F {} + 1.0e-6f, strongest))) * upper * (1.0f - 0.58f * a);
        const F norm = field<F> (s.harmonicNorm, first);
        const I force = load<I> (in.force + first);
        put (s.harmonicNorm, first, normalise, force ? g : norm + (g - norm) * 0.3f);
    }

    const F fryFactor = field<F> (s.fryFactor, first);
    const F fry = fryFactor < 1.0f ? 1.0f / sqrtLanes (fryFactor) : one;
    const F gain = load<F> (in.shaped[FormantSet::iGain] + first);
    const F gate = field<F> (s.voicingGate, first);
    const F attack = field<F> (s.attackGain, first);
    const F balance = field<F> (s.balance, first);
    const F voicing = maxLanes (none, load<F> (in.shaped[FormantSet::iVoicing] + first));
    put (s.voicedGain, first, live,
         voicing * (v * sqrtLanes (v)) * (1.0f + 0.17f * in.life * field<F> (s.walk[1], first)) * gain
             * field<F> (s.harmonicNorm, first) * attack * field<F> (s.flutter, first) * balance
             / (field<F> (s.laneFactor, first) * field<F> (s.pitchRatio, first)) * gate
             * (1.0f + 0.35f * field<F> (s.glottalAttack, first)) * fry);
    put (s.aspirationGain, first, live,
         maxLanes (none, load<F> (in.shaped[FormantSet::iAspiration] + first)) * 0.12f * gain * gate
             + field<F> (s.breathNoise, first) * 0.025f * attack * balance);
}

template <int W>
[[gnu::always_inline]] inline void designAll (SingerBank& s, DesignInputs& in) noexcept
{
    for (int first = 0; first < in.singers; first += W)
        designLanes<W> (s, in, first);
}

struct DesignKernel
{
    template <LaneSet lanes>
    [[gnu::always_inline]] static void run (SingerBank& s, DesignInputs& in) noexcept
    {
        // A voice of at most four singers would leave half of every eight-wide group idle.
        if (lanes == LaneSet::wide && in.singers > 4)
            designAll<floatLanes<lanes>> (s, in);
        else
            designAll<4> (s, in);
    }
};
} // namespace

void SingerControl::designSingerFilters (Voice& voice) noexcept
{
    auto& s = voice.singers;
    DesignInputs in; // every lane the designs read is written below: clearing it all cost more
    in.sampleRate = (float) rate.sampleRate;
    in.maxFreq = rate.maxFreq;
    in.life = param (ParamIndex::life);
    in.singers = std::clamp (voice.singerCount, 0, maxSingers);
    in.lanes = std::min (maxSingers, (in.singers + 7) / 8 * 8);

    transposeShaped (s, in);
    for (int j = 0; j < in.singers; ++j)
    {
        // The loudness normaliser runs every fourth update, and at once after the note's start.
        in.normalise[j] = s.normForce[j] || s.normCounter[j] % 4 == 0 ? -1 : 0;
        in.force[j] = s.normForce[j] ? -1 : 0;
        s.normCounter[j] = (s.normCounter[j] + 1) % 4;
        s.normForce[j] = false;
    }
    for (int j = in.singers; j < in.lanes; ++j)
        in.normalise[j] = in.force[j] = 0;

    runInLanes<DesignKernel> (s, in);

    for (int j = 0; j < in.singers; ++j)
        s.nasalOn[j] = in.nasalOn[j] != 0;
}

} // namespace Cantrel
