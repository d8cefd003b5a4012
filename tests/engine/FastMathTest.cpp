#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Cantrel;

namespace
{
/** Largest difference from the reference over evenly spaced points of [from, to]. */
template <typename Fast, typename Exact>
double worstError (Fast fast, Exact exact, double from, double to, int points)
{
    double worst = 0.0;
    for (int i = 0; i <= points; ++i)
    {
        const auto x = (float) (from + (to - from) * i / points);
        worst = std::max (worst, std::abs ((double) fast (x) - exact ((double) x)));
    }
    return worst;
}
} // namespace

// The effects' modulation reads delay lines at positions of up to a few hundred samples times the
// sine: 3e-7 of error moves a tap by about 1e-4 of a sample.
TEST (FastMath, SineFollowsTheLibraryOverTheEffectsPhaseRange)
{
    EXPECT_LT (worstError (fastSin, [] (double x) { return std::sin (x); }, -20.0, 20.0, 400001), 3.0e-7);
    EXPECT_LT (worstError (fastSin, [] (double x) { return std::sin (x); }, 900.0, 1000.0, 100001), 3.0e-7);
    EXPECT_EQ (fastSin (0.0f), 0.0f);
}

// The ensemble takes its sines four at a time in SIMD lanes; its sound must not depend on that.
TEST (FastMath, SineInLanesGivesTheSameBitsAsOneByOne)
{
    typedef float Four __attribute__ ((vector_size (4 * sizeof (float))));
    for (int i = 0; i < 100000; i += 4)
    {
        Four x;
        for (int l = 0; l < 4; ++l)
            x[l] = -30.0f + 0.00061f * (float) (i + l) * (float) (1 + l);
        const Four y = fastSinLanes (x);
        for (int l = 0; l < 4; ++l)
            ASSERT_EQ (y[l], fastSin (x[l])) << x[l];
    }
}

// The echo's feedback saturates through tanh; a difference of 1e-6 is 120 dB below the signal.
TEST (FastMath, TanhFollowsTheLibraryAndStaysInsideUnity)
{
    EXPECT_LT (worstError (fastTanh, [] (double x) { return std::tanh (x); }, -12.0, 12.0, 480001), 1.0e-6);
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    for (const float x : { 8.0f, 50.0f, 1.0e30f, INFINITY })
    {
        EXPECT_LE (fastTanh (x), 1.0f) << x;
        EXPECT_GE (fastTanh (-x), -1.0f) << x;
        EXPECT_GT (fastTanh (x), 0.9999f) << x;
    }
}
