#pragma once

#include "engine/LaneMath.h"

#include <cstring>

namespace Cantrel::EffectLanes
{

template <int width>
struct PairsOf
{
    typedef double D __attribute__ ((vector_size (width * sizeof (float))));
};

/** Lane l of first gets line[at[l]] and of second line[at[l] + 1], both with one load: for the
    interpolated taps of the delay lines, whose neighbours sit side by side. */
template <typename F>
[[gnu::always_inline]] inline void loadPairs (const float* line, LaneMath::IntOf<F> at, F& first, F& second) noexcept
{
    constexpr int width = (int) (sizeof (F) / sizeof (float));
    using Pairs = typename PairsOf<width>::D;
    Pairs low, high;
    for (int l = 0; l < width / 2; ++l)
    {
        // Through a scalar: clang takes no address of a vector's element.
        double pair;
        std::memcpy (&pair, line + at[l], sizeof pair);
        low[l] = pair;
        std::memcpy (&pair, line + at[l + width / 2], sizeof pair);
        high[l] = pair;
    }
    if constexpr (width == 4)
    {
        first = __builtin_shufflevector ((F) low, (F) high, 0, 2, 4, 6);
        second = __builtin_shufflevector ((F) low, (F) high, 1, 3, 5, 7);
    }
    else
    {
        first = __builtin_shufflevector ((F) low, (F) high, 0, 2, 4, 6, 8, 10, 12, 14);
        second = __builtin_shufflevector ((F) low, (F) high, 1, 3, 5, 7, 9, 11, 13, 15);
    }
}

/** Transposes a square of lanes in place, as many rows as lanes: lane c of row r trades places
    with lane r of row c. */
template <typename F>
[[gnu::always_inline]] inline void transposeSquare (F* rows) noexcept
{
    constexpr int width = (int) (sizeof (F) / sizeof (float));
    if constexpr (width == 4)
    {
        const F t0 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
        const F t1 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
        const F t2 = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
        const F t3 = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);
        rows[0] = __builtin_shufflevector (t0, t1, 0, 1, 4, 5);
        rows[1] = __builtin_shufflevector (t0, t1, 2, 3, 6, 7);
        rows[2] = __builtin_shufflevector (t2, t3, 0, 1, 4, 5);
        rows[3] = __builtin_shufflevector (t2, t3, 2, 3, 6, 7);
    }
    else
    {
        // Pairs of rows interleaved, then pairs of pairs, within each half; then the halves swapped.
        F t[8], u[8];
        for (int p = 0; p < 8; p += 2)
        {
            t[p] = __builtin_shufflevector (rows[p], rows[p + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[p + 1] = __builtin_shufflevector (rows[p], rows[p + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        for (int q = 0; q < 8; q += 4)
            for (int h = 0; h < 2; ++h)
            {
                u[q + 2 * h] = __builtin_shufflevector (t[q + h], t[q + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
                u[q + 2 * h + 1] = __builtin_shufflevector (t[q + h], t[q + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            }
        for (int r = 0; r < 4; ++r)
        {
            rows[r] = __builtin_shufflevector (u[r], u[r + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            rows[r + 4] = __builtin_shufflevector (u[r], u[r + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}

} // namespace Cantrel::EffectLanes
