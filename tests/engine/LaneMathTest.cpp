/*
 * Sweeps the four-lane math functions over fixed ranges against the double-precision library and
 * checks the exponentials at extreme exponents. A table supplies the range, reference and
 * tolerance of a sweep, and one loop keeps the worst error it meets.
 */
#include "engine/LaneMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Cantrel::LaneMath;

namespace
{
using F = Lanes<4>::F;

struct Case
{
    const char* name;
    float lo, hi;
    std::function<F (F)> lanes;
    std::function<double (double)> exact;
    bool relative; ///< else the error is measured against max (1, |exact|)
    double tolerance;
};

// The bounds the header promises: about one float rounding step of the result, which is what
// the filter designs may differ by from the library's functions.
TEST (LaneMath, ElementaryFunctionsStayWithinARoundingStep)
{
    const Case cases[] = {
        { "exp2", -20.0f, 20.0f, [] (F x) { return exp2Lanes (x); }, [] (double x) { return std::exp2 (x); }, true, 2.5e-7 },
        { "exp", -10.0f, 3.0f, [] (F x) { return expLanes (x); }, [] (double x) { return std::exp (x); }, true, 2.5e-7 },
        { "sin", -100.0f, 100.0f, [] (F x) { F s, c; sinCosLanes (x, s, c); return s; }, [] (double x) { return std::sin (x); }, false, 1.2e-7 },
        { "cos", -100.0f, 100.0f, [] (F x) { return cosLanes (x); }, [] (double x) { return std::cos (x); }, false, 1.2e-7 },
        { "log2", 1.0e-3f, 1.0e5f, [] (F x) { return log2Lanes (x); }, [] (double x) { return std::log2 (x); }, false, 2.5e-7 },
        { "pow", 0.01f, 20.0f, [] (F x) { return powLanes (x, F {} + 0.6f); }, [] (double x) { return std::pow (x, 0.6); }, true, 1.0e-6 },
        { "sqrt", 0.0f, 50.0f, [] (F x) { return sqrtLanes (x); }, [] (double x) { return (double) std::sqrt ((float) x); }, false, 0.0 },
    };

    constexpr int steps = 200000;
    for (const auto& c : cases)
    {
        double worst = 0.0;
        for (int i = 0; i < steps; i += 4)
        {
            F x;
            // The grid starts at lo and stops one step short of hi: for exp2 the step is 40 /
            // 200000 = 0.0002, so the last point is 19.9998.
            for (int l = 0; l < 4; ++l)
                x[l] = c.lo + (c.hi - c.lo) * (float) (i + l) / (float) steps;
            const F y = c.lanes (x);
            for (int l = 0; l < 4; ++l)
            {
                // The reference takes the float that the lane really holds, so rounding of the
                // grid point does not count as error.
                const double exact = c.exact ((double) x[l]);
                // The floor of 1 avoids dividing by almost nothing where sin or log2 crosses zero.
                const double error = std::abs ((double) y[l] - exact) / (c.relative ? std::abs (exact) : std::max (1.0, std::abs (exact)));
                worst = std::max (worst, error);
            }
        }
        // A tolerance of 0, as for sqrt, can pass only with "less or equal".
        EXPECT_LE (worst, c.tolerance) << c.name;
    }
}

TEST (LaneMath, ExtremeExponentsStayFinite)
{
    const F big = exp2Lanes (F {} + 1000.0f), small = expLanes (F {} - 1000.0f);
    for (int l = 0; l < 4; ++l)
    {
        // 2^1000 is far beyond the float range, so the exponent has to be limited.
        EXPECT_TRUE (std::isfinite (big[l]));
        EXPECT_GE (small[l], 0.0f);
        EXPECT_LT (small[l], 1.0e-37f);
    }
}
} // namespace
