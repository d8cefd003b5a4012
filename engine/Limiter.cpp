#include "engine/Limiter.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

int Limiter::windowForSampleRate (double sampleRate) noexcept
{
    return std::max (8, (int) std::round (0.0015 * sampleRate));
}

void Limiter::prepare (double sampleRate)
{
    window = windowForSampleRate (sampleRate);
    // The gain falls with a time constant of a fifth of the window (real division: a lone peak of
    // 4.0 leaves the delay at about 0.912) and recovers over 120 ms.
    attackCoef = (float) (1.0 - std::exp (-1.0 / ((double) window / 5.0)));
    releaseCoef = (float) std::exp (-1.0 / (sampleRate * 0.12));

    delayL.assign ((size_t) window, 0.0f);
    delayR.assign ((size_t) window, 0.0f);
    maxima.assign ((size_t) window, 0.0f);
    reset();
}

void Limiter::reset() noexcept
{
    std::fill (delayL.begin(), delayL.end(), 0.0f);
    std::fill (delayR.begin(), delayR.end(), 0.0f);
    // The peaks before a reset count as silence, the smallest a peak can be.
    std::fill (maxima.begin(), maxima.end(), 0.0f);
    roundMax = 0.0f;
    index = 0;
    gain = 1.0f;
}

void Limiter::process (float* left, float* right, int n) noexcept
{
    if (delayL.empty())
        return;

    // In locals: the stores to the buffers might alias the members.
    float* const lineL = delayL.data();
    float* const lineR = delayR.data();
    float* const roundMaxima = maxima.data();
    const int size = window;
    const float attack = attackCoef, release = releaseCoef;
    int at = index;
    float g = gain, highest = roundMax;

    for (int i = 0; i < n; ++i)
    {
        // A non-finite sample would pass the clip as NaN; it is silenced instead.
        const float inL = std::isfinite (left[i]) ? left[i] : 0.0f;
        const float inR = std::isfinite (right[i]) ? right[i] : 0.0f;

        const float p = std::max (std::abs (inL), std::abs (inR));
        highest = at == 0 ? p : std::max (highest, p);
        const float peak = at + 1 < size ? std::max (roundMaxima[at + 1], highest) : highest;
        roundMaxima[at] = p;

        // Both ways of moving are worked out, so that choosing one costs no guess.
        const float target = peak > ceiling ? ceiling / peak : 1.0f;
        const float falling = g + (target - g) * attack;
        const float rising = target + (g - target) * release;
        g = target < g ? falling : rising;

        const float dL = lineL[at];
        const float dR = lineR[at];
        lineL[at] = inL;
        lineR[at] = inR;
        if (++at == size)
        {
            at = 0;
            for (int k = size - 2; k >= 0; --k)
                roundMaxima[k] = std::max (roundMaxima[k], roundMaxima[k + 1]);
        }

        left[i] = std::clamp (dL * g, -1.0f, 1.0f);
        right[i] = std::clamp (dR * g, -1.0f, 1.0f);
    }

    index = at;
    gain = g;
    roundMax = highest;
}

} // namespace Cantrel
