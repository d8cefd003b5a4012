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
    void pushPeak (float peak) noexcept;

    std::vector<float> delayL, delayR;

    // Running maximum of the last `window` peaks: a monotonic queue in a ring of `window` slots,
    // values falling from front to back, each stamped with the delay position it arrived at. It
    // gives exactly the maximum of a full scan of the window at an amortised constant cost.
    std::vector<float> queueValues;
    std::vector<int> queueStamps;
    int queueFront = 0;
    int queueSize = 0;

    int window = 72;
    int index = 0;
    float gain = 1.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
};

} // namespace Cantrel
