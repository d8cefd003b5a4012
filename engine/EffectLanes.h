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

} // namespace Cantrel::EffectLanes
