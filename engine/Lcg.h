#pragma once

#include <cstdint>

namespace Cantrel
{

/** A linear congruential generator on a 32-bit state (arithmetic modulo 2^32).

    The engine's sound depends on the exact sequence of draws, so every draw advances the state
    once and reads the new state.
*/
template <std::uint32_t multiplier, std::uint32_t increment>
struct Lcg
{
    std::uint32_t state;

    std::uint32_t next() noexcept
    {
        state = state * multiplier + increment;
        return state;
    }

    /** A draw in [-1, 1): state / 2^31 - 1, computed in double and rounded to float. */
    float bipolar() noexcept { return (float) ((double) next() / 2147483648.0 - 1.0); }

    /** A bipolar draw mapped to [0, 1]. */
    float unipolar() noexcept { return (bipolar() + 1.0f) * 0.5f; }

    /** A draw in [0, 1) from the top 24 bits of the state. */
    float fraction() noexcept { return (float) (next() >> 8) * (1.0f / 16777216.0f); }
};

/** Voice and singer draws, per-period jitter and control-rate randomness. */
using VoiceRandom = Lcg<1664525u, 1013904223u>;

/** Start phases of the singers and the seeds of their noise generators. */
using PhaseRandom = Lcg<22695477u, 1u>;

/** The choice of alternate sounds. */
using AlternateRandom = Lcg<1664525u, 1013904223u>;

} // namespace Cantrel
