#include "engine/Reverb.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
// Line lengths at 44100 Hz for a size factor of 1; mutually prime so echoes do not pile up.
constexpr int lineBases[Reverb::numLines] = { 1031, 1327, 1523, 1871, 2053, 2311, 2539, 2803 };

constexpr float halfPi = 1.57079633f;
} // namespace

void Reverb::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    for (auto& line : lines)
        line.assign ((size_t) lineSize, 0.0f);
    reset();
    setup (0.6f, 0.4f);
}

void Reverb::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex.fill (0);
    damp.fill (0.0f);
}

void Reverb::setup (float size, float damping) noexcept
{
    const float z = (1.3f * size + 0.35f) * sampleRate / 44100.0f;
    const float decaySamples = sampleRate * (7.0f * size * size + 0.6f);

    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        lengths[k] = std::min ((int) (z * (float) lineBases[k]), maxLength);
        // Falls by 60 dB after circulating for the decay time, whatever the line's length.
        gains[k] = std::pow (10.0f, -3.0f * (float) lengths[k] / decaySamples);
    }

    dampCoef = 0.8f * damping + 0.05f;
}

void Reverb::process (float* left, float* right, int n, float amount, float width) noexcept
{
    if (lines[0].empty())
        return;

    const float dry = std::cos (amount * halfPi);
    const float wet = std::sin (amount * halfPi);
    const float direct = 0.5f + width / 2.0f;
    const float cross = 0.5f - width / 2.0f;

    for (int i = 0; i < n; ++i)
    {
        // A non-finite sample would circulate in the network for ever; it is silenced.
        const float inL = std::isfinite (left[i]) ? left[i] : 0.0f;
        const float inR = std::isfinite (right[i]) ? right[i] : 0.0f;

        std::array<float, numLines> y;
        float sum = 0.0f;
        for (size_t k = 0; k < (size_t) numLines; ++k)
        {
            const float r = lines[k][(size_t) ((writeIndex[k] - lengths[k]) & mask)];
            damp[k] = (1.0f - dampCoef) * r + dampCoef * damp[k];
            y[k] = damp[k] * gains[k];
            sum += y[k];
        }

        // Householder feedback: subtracting a quarter of the sum is orthogonal, so the network
        // loses energy only through the line gains and the damping.
        const float m = sum * 0.25f;
        for (size_t k = 0; k < (size_t) numLines; ++k)
        {
            const float x = (k % 2 == 0) ? inL : inR;
            lines[k][(size_t) (writeIndex[k] & mask)] = x * 0.35f + (y[k] - m);
            ++writeIndex[k];
        }

        const float tL = (y[0] + y[2] + y[4] + y[6]) * 0.5f;
        const float tR = (y[1] + y[3] + y[5] + y[7]) * 0.5f;
        left[i] = (direct * tL + cross * tR) * wet + dry * inL;
        right[i] = (direct * tR + cross * tL) * wet + dry * inR;
    }

    // The counters run on within a block and are brought back once per block, so they never
    // overflow however long the reverb runs.
    for (auto& w : writeIndex)
        w &= mask;
}

} // namespace Cantrel
