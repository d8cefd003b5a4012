#pragma once

#include <vector>

namespace Cantrel
{

/** Stereo look-ahead peak limiter: holds the output below 0.891 (about -1 dBFS) and finally
    clips it to -1..1. The output is the input delayed by the look-ahead window, so the gain has
    already been falling for up to a window's length when a peak leaves the delay. */
class Limiter
{
public:
    /** Peak level the gain holds the signal to (about -1 dB), before the final clip to -1..1. */
    static constexpr float ceiling = 0.891f;

    /** Look-ahead in samples at a sample rate in Hz: 1.5 ms to the nearest sample, at least 8.
        The processor reports it to the host as its latency. */
    static int windowForSampleRate (double sampleRate) noexcept;

    /** Sets the window and coefficients for a sample rate in Hz and allocates the delay. */
    void prepare (double sampleRate);

    /** Clears the delay and the peak history; the gain returns to 1. */
    void reset() noexcept;

    /** Limits n samples of both channels in place; allocates nothing. */
    void process (float* left, float* right, int n) noexcept;

    /** Current look-ahead in samples (72 until prepared). */
    int getWindow() const noexcept { return window; }

private:
    std::vector<float> delayL, delayR;

    // Running maximum of the last `window` peaks, exactly that of a full scan, in a few steps a
    // sample: the window at ring position t spans positions 0..t of the current round of the
    // ring and t + 1.. of the last. So the peaks of a round are kept as they arrive, in
    // `maxima`, with their maximum so far in `roundMax`; at the end of the round they become,
    // from the back, the maxima from each position to the end, which the next round reads at
    // t + 1 just before its own peak replaces them at t.
    std::vector<float> maxima;
    float roundMax = 0.0f;

    int window = 72;
    int index = 0;
    float gain = 1.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
};

} // namespace Cantrel
