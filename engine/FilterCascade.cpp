#include "engine/FilterCascade.h"

#include "engine/CpuFeatures.h"
#include "engine/LaneMath.h"

#include <algorithm>

namespace Cantrel
{

namespace
{
using LaneMath::Lanes;
using LaneMath::load;
using LaneMath::store;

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

struct FilterKernel
{
    template <LaneSet lanes>
    [[gnu::always_inline]] static void run (SingerBank& s, RenderScratch& r, int singers, int count) noexcept
    {
        // A voice of at most four singers would leave half of every eight-wide group idle.
        if (lanes == LaneSet::wide && singers > 4)
            filterStretchIn<floatLanes<lanes>> (s, r, singers, count);
        else
            filterStretchIn<4> (s, r, singers, count);
    }
};

} // namespace

void filterStretch (SingerBank& s, RenderScratch& r, int singers, int count) noexcept
{
    runInLanes<FilterKernel> (s, r, singers, count);
}

} // namespace Cantrel
