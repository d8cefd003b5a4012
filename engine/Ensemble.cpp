#include "engine/Ensemble.h"

#include "engine/Angles.h"
#include "engine/CpuFeatures.h"
#include "engine/EffectLanes.h"
#include "engine/FastMath.h"
#include "engine/LaneMath.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
using Angles::pi;
using Angles::twoPi;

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

/** Everything a block changes, held in locals while it runs: the stores to the lines and the
    buffers might alias the members, which would then go through memory every sample. */
struct Block
{
    float* lineL;
    float* lineR;
    int mask;
    int writeIndex;
    float phaseA, phaseB;
    float doublerPhases[4];
    float stepA, stepB;
    float doublerSteps[4];
    float smoothed, filteredL, filteredR;
    float coef;
    float mixTarget, depth;
    float e; // samples per ms
    float gainsMix = -1.0f, dry = 1.0f, wet = 0.0f;
};

// The samples run in lane groups: a group writes its input into the lines, steps the modulation
// through its samples, reads all its taps at once, each lane a sample, then filters and mixes
// sample by sample. A tap of lane l reads at least 0 and at most 43.6 ms behind its sample, so
// it reads what it would have read sample by sample as long as the later samples of the group
// have not overwritten that: the lines are longer than the longest delay by more than a group.

/** Lane l reads line delaySamples[l] behind the write position position[l], interpolated between
    its neighbours. Splitting the delay rather than subtracting it from the position keeps the
    fraction exact. The neighbours sit side by side (the guard after the line stands in for its
    first sample), so each lane loads both at once. */
template <typename F>
[[gnu::always_inline]] inline F tapLanes (const float* line, int mask, LaneMath::IntOf<F> position, F delaySamples) noexcept
{
    using I = LaneMath::IntOf<F>;
    const I whole = __builtin_convertvector (delaySamples, I);
    const F fraction = delaySamples - __builtin_convertvector (whole, F);
    F further, nearer;
    EffectLanes::loadPairs (line, (position - whole - 1) & mask, further, nearer);
    return (1.0f - fraction) * nearer + fraction * further;
}

/** The modulation phases of a group's samples, lane by lane; lanes past its samples hold 0. */
template <typename F>
struct GroupPhases
{
    F a {}, b {};
    F doubler[4] {};
};

template <int type, typename F>
[[gnu::always_inline]] inline GroupPhases<F> stepPhases (Block& s, int count) noexcept
{
    GroupPhases<F> p;
    for (int l = 0; l < count; ++l)
    {
        if constexpr (type == Ensemble::doubler)
        {
            for (int k = 0; k < 4; ++k)
            {
                advance (s.doublerPhases[k], s.doublerSteps[k]);
                p.doubler[k][l] = s.doublerPhases[k];
            }
        }
        else
        {
            advance (s.phaseA, s.stepA);
            p.a[l] = s.phaseA;
            if constexpr (type == Ensemble::ensemble)
            {
                advance (s.phaseB, s.stepB);
                p.b[l] = s.phaseB;
            }
        }
    }
    return p;
}

/** The taps of one type for a group, summed side by side in the order the type has always used. */
template <int type, typename F>
[[gnu::always_inline]] inline void tapGroup (const Block& s, const GroupPhases<F>& p, F& sumL, F& sumR) noexcept
{
    using I = LaneMath::IntOf<F>;
    constexpr int width = (int) (sizeof (F) / sizeof (float));
    I position = {};
    for (int l = 0; l < width; ++l)
        position[l] = s.writeIndex + l;
    const float depth = s.depth, e = s.e;

    if constexpr (type == Ensemble::chorus)
    {
        // Left 0, right 0, left 1, right 1, at phaseA, + pi/2, + pi, + pi then + pi/2.
        const float u = (depth * 5.5f + 0.5f) * e;
        sumL += tapLanes (s.lineL, s.mask, position, (fastSinLanes (p.a) + 1.0f) * u + 9.0f * e);
        sumR += tapLanes (s.lineR, s.mask, position, (fastSinLanes (p.a + pi / 2.0f) + 1.0f) * u + 9.0f * e);
        sumL += tapLanes (s.lineL, s.mask, position, (fastSinLanes (p.a + pi) + 1.0f) * u + (2.7f + 9.0f) * e);
        sumR += tapLanes (s.lineR, s.mask, position, (fastSinLanes ((p.a + pi) + pi / 2.0f) + 1.0f) * u + (3.3f + 9.0f) * e);
    }
    else if constexpr (type == Ensemble::ensemble)
    {
        const float A = (depth * 0.35f + 0.05f) * e; // fast shimmer
        const float B = (depth * 3.0f + 0.4f) * e;   // slow sweep
        for (int j = 0; j < 3; ++j)
        {
            const float o = (float) j * twoPi / 3.0f;
            const F sB = fastSinLanes (p.b + o);
            const F sA = fastSinLanes (p.a + o);
            const F sA3 = fastSinLanes (p.a + o + pi / 3.0f);
            const F sB3 = fastSinLanes (p.b + o + pi / 3.0f);
            sumL += tapLanes (s.lineL, s.mask, position, (sB + 1.0f) * A + (sA + 1.0f) * B + 6.0f * e);
            sumR += tapLanes (s.lineR, s.mask, position, (sA3 + 1.0f) * B + 6.0f * e + (sB3 + 1.0f) * A);
        }
    }
    else
    {
        // Each voice sits on its own side and leaks half of the other side's voice into it.
        const float t = (depth * 1.6f + 0.2f) * e;
        for (int k = 0; k < 4; ++k)
        {
            const F phase = p.doubler[k];
            const F w = 0.3f * fastSinLanes (2.3f * phase + (float) k) + fastSinLanes (phase);
            const F tl = tapLanes (s.lineL, s.mask, position, doublerBases[k] * e + (w + 1.3f) * t);
            const F tr = tapLanes (s.lineR, s.mask, position, (doublerBases[k] + 1.9f) * e + (1.3f - w) * t);
            const float g = doublerPans[k];
            sumL += std::max (-g, 0.0f) * tr * 0.5f + (1.0f - g) * tl;
            sumR += std::max (g, 0.0f) * tl * 0.5f + (1.0f + g) * tr;
        }
    }
}

/** Writes a group's input at the write position; the guard keeps a copy of the first sample. */
template <typename F>
[[gnu::always_inline]] inline void writeGroup (float* line, int mask, int writeIndex, F input, int count) noexcept
{
    constexpr int width = (int) (sizeof (F) / sizeof (float));
    if (count == width && writeIndex + width <= mask + 1)
        LaneMath::store (line + writeIndex, input);
    else
        for (int l = 0; l < count; ++l)
            line[(writeIndex + l) & mask] = input[l];
    line[mask + 1] = line[0];
}

/** One group of count samples (at most the lane width) of the buffers. */
template <int type, int width>
[[gnu::always_inline]] inline void runGroup (Block& s, float* left, float* right, int count) noexcept
{
    using F = typename LaneMath::Lanes<width>::F;
    constexpr float scale = type == Ensemble::chorus ? chorusScale : type == Ensemble::ensemble ? ensembleScale : doublerScale;

    // A non-finite sample would stay in the wet filter for ever; it is silenced.
    F inL = {}, inR = {};
    for (int l = 0; l < count; ++l)
    {
        inL[l] = finiteOrSilence (left[l]);
        inR[l] = finiteOrSilence (right[l]);
    }
    writeGroup (s.lineL, s.mask, s.writeIndex, inL, count);
    writeGroup (s.lineR, s.mask, s.writeIndex, inR, count);

    F sumL = {}, sumR = {};
    tapGroup<type> (s, stepPhases<type, F> (s, count), sumL, sumR);
    const F wetL = sumL * scale, wetR = sumR * scale;
    s.writeIndex = (s.writeIndex + count) & s.mask;

    for (int l = 0; l < count; ++l)
    {
        s.smoothed += (s.mixTarget - s.smoothed) * 0.002f;
        // Once the smoothed mix has settled the gains are the same every sample.
        if (s.smoothed != s.gainsMix)
        {
            s.gainsMix = s.smoothed;
            s.dry = std::cos (s.smoothed * pi / 4.0f);
            s.wet = std::sin (s.smoothed * pi / 4.0f);
        }

        s.filteredL += (wetL[l] - s.filteredL) * s.coef;
        s.filteredR += (wetR[l] - s.filteredR) * s.coef;
        left[l] = s.dry * inL[l] + s.wet * s.filteredL;
        right[l] = s.dry * inR[l] + s.wet * s.filteredR;
    }
}

template <int type, int width>
[[gnu::always_inline]] inline void runLanes (Block& block, float* left, float* right, int n) noexcept
{
    Block s = block;
    int i = 0;
    for (; i + width <= n; i += width)
        runGroup<type, width> (s, left + i, right + i, width);
    if (i < n)
        runGroup<type, width> (s, left + i, right + i, n - i);
    block = s;
}

template <int type>
struct EnsembleKernel
{
    template <LaneSet lanes>
    [[gnu::always_inline]] static void run (Block& s, float* left, float* right, int n) noexcept
    {
        runLanes<type, floatLanes<lanes>> (s, left, right, n);
    }
};

template <int type>
void run (Block& s, float* left, float* right, int n) noexcept
{
    runInLanes<EnsembleKernel<type>> (s, left, right, n);
}
} // namespace

void Ensemble::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;

    const int needed = 8 + (int) (0.06 * newSampleRate);
    int size = 1;
    while (size < needed)
        size *= 2;

    lineL.assign ((size_t) size + 1, 0.0f); // and the guard, a copy of the first sample
    lineR.assign ((size_t) size + 1, 0.0f);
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
    Block s { lineL.data(), lineR.data(), mask, writeIndex, phaseA, phaseB,
              { doublerPhases[0], doublerPhases[1], doublerPhases[2], doublerPhases[3] },
              omega / sampleRate, omega * 9.3f / sampleRate, {},
              mix, wetL, wetR, wetCoef, mixTarget,
              std::clamp (depth, 0.0f, 1.0f), // beyond full depth the taps would outrun the lines
              sampleRate / 1000.0f };
    for (int k = 0; k < 4; ++k)
        s.doublerSteps[k] = omega * doublerRates[k] / sampleRate;

    if (type == chorus)
        run<chorus> (s, left, right, n);
    else if (type == ensemble)
        run<ensemble> (s, left, right, n);
    else
        run<doubler> (s, left, right, n);

    writeIndex = s.writeIndex;
    phaseA = s.phaseA;
    phaseB = s.phaseB;
    std::copy (std::begin (s.doublerPhases), std::end (s.doublerPhases), doublerPhases.begin());
    mix = s.smoothed;
    wetL = s.filteredL;
    wetR = s.filteredR;
}

} // namespace Cantrel
