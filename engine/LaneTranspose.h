#pragma once

namespace Cantrel
{

/** Turns as many rows as a vector has lanes (4 or 8 floats, the compiler's vector types) into
    their columns, in place: lane c of row r trades places with lane r of row c. */
template <typename F>
[[gnu::always_inline]] inline void transposeLanes (F* m) noexcept
{
    constexpr int W = (int) (sizeof (F) / sizeof (float));
    if constexpr (W == 4)
    {
        const F t0 = __builtin_shufflevector (m[0], m[1], 0, 4, 1, 5);
        const F t1 = __builtin_shufflevector (m[0], m[1], 2, 6, 3, 7);
        const F t2 = __builtin_shufflevector (m[2], m[3], 0, 4, 1, 5);
        const F t3 = __builtin_shufflevector (m[2], m[3], 2, 6, 3, 7);
        m[0] = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
        m[1] = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
        m[2] = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
        m[3] = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
    }
    else
    {
        static_assert (W == 8);
        // Within each half as for four, then the halves.
        // __builtin_shufflevector takes constant lane indices in both gcc (12+) and clang.
        F t[8], u[8];
        for (int i = 0; i < 8; i += 2)
        {
            t[i] = __builtin_shufflevector (m[i], m[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[i + 1] = __builtin_shufflevector (m[i], m[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        for (int i = 0; i < 8; i += 4)
        {
            u[i] = __builtin_shufflevector (t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[i + 1] = __builtin_shufflevector (t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            u[i + 2] = __builtin_shufflevector (t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            u[i + 3] = __builtin_shufflevector (t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }
        for (int i = 0; i < 4; ++i)
        {
            m[i] = __builtin_shufflevector (u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            m[i + 4] = __builtin_shufflevector (u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}

} // namespace Cantrel
