#include "engine/Echo.h"

#include "engine/FastMath.h"

#include "model/ParamTable.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
constexpr float quarterPi = 0.78539816f;

float finiteOrSilence (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

float Echo::syncedTime (double tempo, int beatItem) noexcept
{
    return (float) (60000.0 / tempo) * echoBeatLength (std::clamp (beatItem, 0, 9));
}

void Echo::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    length = 8 + (int) (2.6 * newSampleRate);
    lineL.assign ((size_t) length, 0.0f);
    lineR.assign ((size_t) length, 0.0f);
    reset();
}

void Echo::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writePos = 0;
    delay = -1.0f;
    toneL = toneR = dcL = dcR = 0.0f;
    mix = 0.0f;
}

float Echo::read (const std::vector<float>& line, float delaySamples) const noexcept
{
    // In double: a float position loses the fraction's precision this far into a long line.
    double a = (double) writePos - (double) delaySamples;
    while (a < 0.0)
        a += length;

    int k = (int) a;
    if (k >= length)
        k -= length;

    const auto f = (float) (a - k);
    const int next = k + 1 < length ? k + 1 : 0;
    return (1.0f - f) * line[(size_t) k] + f * line[(size_t) next];
}

void Echo::process (float* left, float* right, int n, float mixTarget, float timeMs, float feedback,
                    float tone, float pingPong) noexcept
{
    if (mixTarget <= 0.0f && mix < 0.0001f)
    {
        if (! bypassed)
        {
            reset();
            bypassed = true;
        }
        return;
    }

    if (lineL.empty())
        return;

    bypassed = false;

    const float target = std::clamp (timeMs * sampleRate / 1000.0f, 2.0f, (float) (length - 4));
    if (delay < 0.0f)
        delay = target;

    const float toneCoef = 1.0f - std::exp (-6.2831853f * 1200.0f * std::pow (12.0f, tone) / sampleRate);
    const float dcCoef = 1.0f - std::exp (-942.47784f / sampleRate);
    const float glide = sampleRate * 0.08f;
    const float P = pingPong, F = feedback;

    // Once the smoothed mix has settled the gains are the same every sample.
    float gainsMix = -1.0f, dry = 1.0f, wet = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // A non-finite sample would circulate in the feedback loop for ever; it is silenced.
        const float inL = finiteOrSilence (left[i]);
        const float inR = finiteOrSilence (right[i]);

        mix += (mixTarget - mix) * 0.002f;
        delay += (target - delay) / glide;
        if (mix != gainsMix)
        {
            gainsMix = mix;
            dry = std::cos (mix * quarterPi);
            wet = std::sin (mix * quarterPi);
        }

        const float yR = read (lineR, delay);
        const float yL = read (lineL, delay);

        toneL += (yL - toneL) * toneCoef;
        toneR += (yR - toneR) * toneCoef;

        // Subtracting a 150 Hz low-pass keeps DC and rumble from building up in the loop.
        dcL += (toneL - dcL) * dcCoef;
        dcR += (toneR - dcR) * dcCoef;
        const float wL = toneL - dcL;
        const float wR = toneR - dcR;

        lineL[(size_t) writePos] = fastTanh ((1.0f - P) * inL + P * (inL + inR) / 2.0f + ((1.0f - P) * wL + P * wR) * F);
        lineR[(size_t) writePos] = fastTanh ((1.0f - P) * inR + ((1.0f - P) * wR + P * wL) * F);
        if (++writePos == length)
            writePos = 0;

        left[i] = dry * inL + wL * wet * 1.2f;
        right[i] = dry * inR + wR * wet * 1.2f;
    }
}

} // namespace Cantrel
