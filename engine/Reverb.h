#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace Cantrel
{

/** Stereo reverb: eight delay lines in a feedback network mixed by a Householder matrix, each
    line with its own decay gain and one-pole damping. Even lines take and feed the left side,
    odd lines the right. It runs in every block, also at amount 0, so its lines always hold the
    recent past. */
class Reverb
{
public:
    static constexpr int numLines = 8;
    static constexpr int lineSize = 32768;
    static constexpr int maxLength = lineSize - 2; // a read never reaches the sample being written

    /** Allocates the lines for a sample rate in Hz, clears them and sets size 0.6, damping 0.4. */
    void prepare (double sampleRate);

    /** Clears the lines and the damping states; lengths and gains are kept. */
    void reset() noexcept;

    /** Sets the line lengths, decay gains and damping from size 0..1 (decay 0.6 s to 7.6 s) and
        damping 0..1. Takes effect at once, without smoothing; meant to be called once a block. */
    void setup (float size, float damping) noexcept;

    /** Processes n samples of both channels in place; allocates nothing.
        @param amount  wet amount 0..1 on an equal-power law (0 passes the input exactly)
        @param width   0..1: 1 keeps the sides apart, 0 sends each side equally to both */
    void process (float* left, float* right, int n, float amount, float width) noexcept;

    /** Delay of a line in samples, as set by the last setup. */
    int lineLength (int line) const noexcept { return lengths[(std::size_t) line]; }

private:
    // The lines one after another, each followed by a guard that repeats its first samples, so
    // that a run of samples loads at once wherever it starts.
    std::vector<float> lines;
    std::array<int, numLines> lengths {};
    int writeIndex = 0; // the same for every line, kept within the line
    std::array<float, numLines> gains {};
    std::array<float, numLines> damp {};
    float sampleRate = 48000.0f;
    float dampCoef = 0.05f;
    float lastSize = std::numeric_limits<float>::quiet_NaN(); // that the lengths and gains are for
};

} // namespace Cantrel
