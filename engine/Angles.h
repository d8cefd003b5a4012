#pragma once

namespace Cantrel::Angles
{

/** pi and its multiples, each the nearest float (or double) to its value. */
constexpr float pi = 3.14159265358979f;
constexpr float halfPi = pi / 2.0f;
constexpr float twoPi = 2.0f * pi;
constexpr double twoPiDouble = 6.283185307179586;

static_assert (halfPi == 1.57079633f && twoPi == 6.28318530717959f, "halving and doubling a float are exact");

} // namespace Cantrel::Angles
