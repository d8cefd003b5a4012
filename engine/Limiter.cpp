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
    queueValues.assign ((size_t) window, 0.0f);
    queueStamps.assign ((size_t) window, 0);
    reset();
}

void Limiter::reset() noexcept
{
    std::fill (delayL.begin(), delayL.end(), 0.0f);
    std::fill (delayR.begin(), delayR.end(), 0.0f);
    queueFront = 0;
    queueSize = 0;
    index = 0;
    gain = 1.0f;
}

void Limiter::pushPeak (float peak) noexcept
{
    const auto slot = [this] (int k) { const int s = queueFront + k; return s >= window ? s - window : s; };

    // Entries are stamped with the ring position they arrived at, so the oldest one leaves the
    // window exactly when that position comes round again. Dropping it first keeps at most
    // window - 1 entries before the push.
    if (queueSize > 0 && queueStamps[(size_t) queueFront] == index)
    {
        queueFront = slot (1);
        --queueSize;
    }

    while (queueSize > 0 && queueValues[(size_t) slot (queueSize - 1)] <= peak)
        --queueSize;

    const int back = slot (queueSize);
    queueValues[(size_t) back] = peak;
    queueStamps[(size_t) back] = index;
    ++queueSize;
}

void Limiter::process (float* left, float* right, int n) noexcept
{
    if (delayL.empty())
        return;

    for (int i = 0; i < n; ++i)
    {
        // A non-finite sample would pass the clip as NaN; it is silenced instead.
        const float inL = std::isfinite (left[i]) ? left[i] : 0.0f;
        const float inR = std::isfinite (right[i]) ? right[i] : 0.0f;

        pushPeak (std::max (std::abs (inL), std::abs (inR)));
        const float peak = queueValues[(size_t) queueFront];

        const float target = peak > ceiling ? ceiling / peak : 1.0f;
        if (target < gain)
            gain += (target - gain) * attackCoef;
        else
            gain = target + (gain - target) * releaseCoef;

        const float dL = delayL[(size_t) index];
        const float dR = delayR[(size_t) index];
        delayL[(size_t) index] = inL;
        delayR[(size_t) index] = inR;
        if (++index == window)
            index = 0;

        left[i] = std::clamp (dL * gain, -1.0f, 1.0f);
        right[i] = std::clamp (dR * gain, -1.0f, 1.0f);
    }
}

} // namespace Cantrel
