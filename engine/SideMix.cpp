#include "engine/SideMix.h"

#include "engine/CpuFeatures.h"
#include "engine/LaneMath.h"
#include "engine/LaneTranspose.h"

#include <algorithm>

namespace Cantrel
{

namespace
{
using LaneMath::Lanes;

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

struct MixKernel
{
    template <LaneSet lanes>
    [[gnu::always_inline]] static void run (const RenderScratch& r, const SideMasks& sides, int singers, int count, bool rare,
                                            const RingStage::Inputs& out) noexcept
    {
        if (lanes == LaneSet::wide && singers > 4)
            mixStretchIn<floatLanes<lanes>> (r, sides, singers, count, rare, out);
        else
            mixStretchIn<4> (r, sides, singers, count, rare, out);
    }
};
} // namespace

void mixStretch (const RenderScratch& r, const SideMasks& sides, int singers, int count, bool rare,
                 const RingStage::Inputs& out) noexcept
{
    runInLanes<MixKernel> (r, sides, singers, count, rare, out);
}

} // namespace Cantrel
