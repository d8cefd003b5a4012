#include "engine/Reverb.h"

#include "engine/Angles.h"
#include "engine/CpuFeatures.h"
#include "engine/LaneMath.h"
#include "engine/LaneTranspose.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Cantrel
{

namespace
{
// Line lengths at 44100 Hz for a size factor of 1; mutually prime so echoes do not pile up.
constexpr int lineBases[Reverb::numLines] = { 1031, 1327, 1523, 1871, 2053, 2311, 2539, 2803 };

using Angles::halfPi;

constexpr int numLines = Reverb::numLines;
constexpr int lineSize = Reverb::lineSize;
constexpr int mask = lineSize - 1;
constexpr int guard = 8; // at least the widest lane group
constexpr int lineStride = lineSize + guard;

/** What a block keeps while it runs, in locals: the stores to the lines and the buffers might
    alias the members. */
struct Network
{
    float* lines; // line k at k * lineStride, followed by its guard
    int lengths[numLines];
    float gains[numLines];
    float damp[numLines];
    int writeIndex;
    int shortest;
    float dampCoef;
    float dry, wet, direct, cross;
};

// The samples run in lane groups. A group reads each line's run of samples in one load, turns
// the runs round so that each lane is a line, runs the damping of the lines side by side sample
// by sample, turns them back and mixes, feeds and outputs its samples in lanes: the same
// arithmetic in the same order as sample by sample, the sums across the lines included. A group
// is never longer than the shortest line, so all its reads lie before its writes.

/** Writes count samples from start on; the guard follows when the first samples change. */
template <typename F>
[[gnu::always_inline]] inline void storeRun (float* line, int start, const F& run, int count) noexcept
{
    constexpr int width = (int) (sizeof (F) / sizeof (float));
    if (count == width && start + width <= lineSize)
        LaneMath::store (line + start, run);
    else
        for (int l = 0; l < count; ++l)
            line[(start + l) & mask] = run[l];
    if (start < guard || start + count > lineSize)
        std::copy (line, line + guard, line + lineSize);
}

/** A non-finite sample would circulate in the network for ever; it is silenced. */
template <typename F>
[[gnu::always_inline]] inline F loadFinite (const float* buffer, int count) noexcept
{
    constexpr int width = (int) (sizeof (F) / sizeof (float));
    F x {};
    if (count == width)
        x = LaneMath::load<F> (buffer);
    else
        for (int l = 0; l < count; ++l)
            x[l] = buffer[l];
    return x - x == 0.0f ? x : F {}; // infinities and NaN give NaN
}

/** One group of count samples (at most the lane width and the shortest line) of the buffers. */
template <int width>
[[gnu::always_inline]] inline void runGroup (Network& s, float* left, float* right, int count) noexcept
{
    using F = typename LaneMath::Lanes<width>::F;
    constexpr int lineGroups = numLines / width;

    const F inL = loadFinite<F> (left, count);
    const F inR = loadFinite<F> (right, count);

    // Row k: line k's samples; turned round, row g * width + j: lines g * width.. at sample j.
    F y[numLines];
    for (int k = 0; k < numLines; ++k)
        y[k] = LaneMath::load<F> (s.lines + k * lineStride + ((s.writeIndex - s.lengths[k]) & mask));
    for (int g = 0; g < lineGroups; ++g)
        transposeLanes (y + g * width);

    const float coef = s.dampCoef, keep = 1.0f - s.dampCoef;
    for (int g = 0; g < lineGroups; ++g)
    {
        F damp = LaneMath::load<F> (s.damp + g * width);
        const F gain = LaneMath::load<F> (s.gains + g * width);
        for (int j = 0; j < count; ++j)
        {
            damp = keep * y[g * width + j] + coef * damp;
            y[g * width + j] = damp * gain;
        }
        LaneMath::store (s.damp + g * width, damp);
    }
    for (int g = 0; g < lineGroups; ++g)
        transposeLanes (y + g * width);

    F sum = F {} + y[0];
    for (int k = 1; k < numLines; ++k)
        sum += y[k];

    // Householder feedback: subtracting a quarter of the sum is orthogonal, so the network
    // loses energy only through the line gains and the damping.
    const F m = sum * 0.25f;
    const F xL = inL * 0.35f, xR = inR * 0.35f;
    for (int k = 0; k < numLines; ++k)
        storeRun (s.lines + k * lineStride, s.writeIndex, (k % 2 == 0 ? xL : xR) + (y[k] - m), count);
    s.writeIndex = (s.writeIndex + count) & mask;

    const F tL = (((y[0] + y[2]) + y[4]) + y[6]) * 0.5f;
    const F tR = (((y[1] + y[3]) + y[5]) + y[7]) * 0.5f;
    const F outL = (s.direct * tL + s.cross * tR) * s.wet + s.dry * inL;
    const F outR = (s.direct * tR + s.cross * tL) * s.wet + s.dry * inR;
    if (count == width)
    {
        LaneMath::store (left, outL);
        LaneMath::store (right, outR);
    }
    else
    {
        for (int l = 0; l < count; ++l)
        {
            left[l] = outL[l];
            right[l] = outR[l];
        }
    }
}

template <int width>
[[gnu::always_inline]] inline void runLanes (Network& network, float* left, float* right, int n) noexcept
{
    Network s = network;
    int i = 0;
    // Whole groups with their length known here, so that the lanes stay in registers.
    if (s.shortest >= width)
        for (; i + width <= n; i += width)
            runGroup<width> (s, left + i, right + i, width);

    const int longest = std::max (1, std::min (width, s.shortest));
    for (int count; i < n; i += count)
    {
        count = std::min (longest, n - i);
        runGroup<width> (s, left + i, right + i, count);
    }
    network = s;
}

struct ReverbKernel
{
    template <LaneSet lanes>
    [[gnu::always_inline]] static void run (Network& s, float* left, float* right, int n) noexcept
    {
        runLanes<floatLanes<lanes>> (s, left, right, n);
    }
};
} // namespace

void Reverb::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    lastSize = std::numeric_limits<float>::quiet_NaN();
    lines.assign ((size_t) (numLines * lineStride), 0.0f);
    reset();
    setup (0.6f, 0.4f);
}

void Reverb::reset() noexcept
{
    std::fill (lines.begin(), lines.end(), 0.0f);
    writeIndex = 0;
    damp.fill (0.0f);
}

void Reverb::setup (float size, float damping) noexcept
{
    dampCoef = 0.8f * damping + 0.05f;

    // Called every block, mostly with an unchanged size: the eight powers are worth skipping.
    if (size == lastSize)
        return;
    lastSize = size;

    const float z = (1.3f * size + 0.35f) * sampleRate / 44100.0f;
    const float decaySamples = sampleRate * (7.0f * size * size + 0.6f);

    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        lengths[k] = std::min ((int) (z * (float) lineBases[k]), maxLength);
        // Falls by 60 dB after circulating for the decay time, whatever the line's length.
        gains[k] = std::pow (10.0f, -3.0f * (float) lengths[k] / decaySamples);
    }
}

void Reverb::process (float* left, float* right, int n, float amount, float width) noexcept
{
    if (lines.empty())
        return;

    Network s {};
    s.lines = lines.data();
    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        s.lengths[k] = lengths[k];
        s.gains[k] = gains[k];
        s.damp[k] = damp[k];
    }
    s.writeIndex = writeIndex;
    s.shortest = *std::min_element (lengths.begin(), lengths.end());
    s.dampCoef = dampCoef;
    s.dry = std::cos (amount * halfPi);
    s.wet = std::sin (amount * halfPi);
    s.direct = 0.5f + width / 2.0f;
    s.cross = 0.5f - width / 2.0f;

    runInLanes<ReverbKernel> (s, left, right, n);

    writeIndex = s.writeIndex;
    std::copy (s.damp, s.damp + numLines, damp.begin());
}

} // namespace Cantrel
