#include "engine/Echo.h"

#include "engine/Angles.h"
#include "engine/CpuFeatures.h"
#include "engine/EffectLanes.h"
#include "engine/FastMath.h"
#include "engine/LaneMath.h"

#include "model/ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Cantrel
{

namespace
{
constexpr float quarterPi = 0.78539816f;

float finiteOrSilence (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// The samples run in spans whose reads all reach back before the span: a span reads all its
// taps, runs its filters and mixes sample by sample, then writes all its feedback in lanes, the
// same arithmetic in the same order as sample by sample.
constexpr int spanLength = 64;

/** What a block keeps while it runs, in locals: the stores to the lines and the buffers might
    alias the members. */
struct Loop
{
    float* lineL;
    float* lineR;
    int length;
    int writePos;
    float delay, target, glide;
    float toneL, toneR, dcL, dcR, toneCoef, dcCoef;
    float mix, mixTarget;
    float P, F; // ping-pong and feedback
    float gainsMix = -1.0f, dry = 1.0f, wet = 0.0f;
};

/** A span's reads, input, repeats and gains. Its arrays hold whole lane groups: lanes past the
    span's samples read and compute harmless values that are never stored. */
struct Span
{
    alignas (32) int at[spanLength] {}; // the older sample of each read, within the line
    alignas (32) float fraction[spanLength] {};
    alignas (32) float inL[spanLength], inR[spanLength];
    alignas (32) float wL[spanLength], wR[spanLength]; // the reads, then the repeats
    alignas (32) float dry[spanLength], wet[spanLength];
};

/** Glides the delay through as many samples as can read before the span (at most the span, at
    least one), with where each reads, and returns their number. */
int planReads (Loop& loop, Span& span, int most) noexcept
{
    Loop s = loop; // in locals: the stores to the span might alias the loop

    // Once a step leaves the delay where it is, every later one does.
    const bool settled = s.delay + (s.target - s.delay) / s.glide == s.delay;
    int count = 0;
    for (; count < most; ++count)
    {
        // Sample j of a span reads up to delay - 1 behind its own position, which must lie
        // before the span's first for every sample but the first.
        const float next = settled ? s.delay : s.delay + (s.target - s.delay) / s.glide;
        if (count > 0 && ! (next > (float) (count + 1)))
            break;
        s.delay = next;

        // In double: a float position loses the fraction's precision this far into a long line.
        int position = s.writePos + count;
        if (position >= s.length)
            position -= s.length;
        double a = (double) position - (double) next;
        while (a < 0.0)
            a += s.length;

        int k = (int) a;
        if (k >= s.length)
            k -= s.length;
        span.at[count] = k;
        span.fraction[count] = (float) (a - k);
    }
    loop = s;
    return count;
}
} // namespace

float Echo::syncedTime (double tempo, int beatItem) noexcept
{
    return (float) (60000.0 / tempo) * echoBeatLength (std::clamp (beatItem, 0, 9));
}

void Echo::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    length = 8 + (int) (2.6 * newSampleRate);
    lineL.assign ((size_t) length + 1, 0.0f);
    lineR.assign ((size_t) length + 1, 0.0f);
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

namespace
{
template <int width>
[[gnu::always_inline]] inline void readSpan (const Loop& s, Span& span, int count) noexcept
{
    using F = typename LaneMath::Lanes<width>::F;
    using I = LaneMath::IntOf<F>;
    for (int i = 0; i < count; i += width)
    {
        const I at = LaneMath::load<I> (span.at + i);
        const F f = LaneMath::load<F> (span.fraction + i);
        F olderL, newerL, olderR, newerR;
        EffectLanes::loadPairs (s.lineR, at, olderR, newerR);
        EffectLanes::loadPairs (s.lineL, at, olderL, newerL);
        LaneMath::store (span.wR + i, (1.0f - f) * olderR + f * newerR);
        LaneMath::store (span.wL + i, (1.0f - f) * olderL + f * newerL);
    }
}

/** The tone and DC filters and the smoothed mix, sample by sample. */
void filterSpan (Loop& loop, Span& span, const float* left, const float* right, int count) noexcept
{
    Loop s = loop; // in locals: the stores to the span might alias the loop
    for (int j = 0; j < count; ++j)
    {
        // A non-finite sample would circulate in the feedback loop for ever; it is silenced.
        span.inL[j] = finiteOrSilence (left[j]);
        span.inR[j] = finiteOrSilence (right[j]);

        s.mix += (s.mixTarget - s.mix) * 0.002f;
        // Once the smoothed mix has settled the gains are the same every sample.
        if (s.mix != s.gainsMix)
        {
            s.gainsMix = s.mix;
            s.dry = std::cos (s.mix * quarterPi);
            s.wet = std::sin (s.mix * quarterPi);
        }
        span.dry[j] = s.dry;
        span.wet[j] = s.wet;

        s.toneL += (span.wL[j] - s.toneL) * s.toneCoef;
        s.toneR += (span.wR[j] - s.toneR) * s.toneCoef;

        // Subtracting a 150 Hz low-pass keeps DC and rumble from building up in the loop.
        s.dcL += (s.toneL - s.dcL) * s.dcCoef;
        s.dcR += (s.toneR - s.dcR) * s.dcCoef;
        span.wL[j] = s.toneL - s.dcL;
        span.wR[j] = s.toneR - s.dcR;
    }
    loop = s;
}

/** The feedback into the lines and the output of samples or lane groups of them. */
template <typename T>
[[gnu::always_inline]] inline void feedSamples (const Loop& s, T inL, T inR, T wL, T wR, T dry, T wet,
                                                T& intoL, T& intoR, T& outL, T& outR) noexcept
{
    const float P = s.P, F = s.F;
    intoL = fastTanhLanes ((1.0f - P) * inL + P * (inL + inR) / 2.0f + ((1.0f - P) * wL + P * wR) * F);
    intoR = fastTanhLanes ((1.0f - P) * inR + ((1.0f - P) * wR + P * wL) * F);
    outL = dry * inL + wL * wet * 1.2f;
    outR = dry * inR + wR * wet * 1.2f;
}

template <int width>
[[gnu::always_inline]] inline void feedSpan (const Loop& s, const Span& span, float* left, float* right, int count) noexcept
{
    using F = typename LaneMath::Lanes<width>::F;
    using LaneMath::load;
    int j = 0;
    for (; j + width <= count; j += width)
    {
        F intoL, intoR, outL, outR;
        feedSamples (s, load<F> (span.inL + j), load<F> (span.inR + j), load<F> (span.wL + j), load<F> (span.wR + j),
                     load<F> (span.dry + j), load<F> (span.wet + j), intoL, intoR, outL, outR);
        LaneMath::store (left + j, outL);
        LaneMath::store (right + j, outR);

        const int position = s.writePos + j;
        if (position + width <= s.length)
        {
            LaneMath::store (s.lineL + position, intoL);
            LaneMath::store (s.lineR + position, intoR);
        }
        else
        {
            for (int l = 0; l < width; ++l)
            {
                const int p = position + l < s.length ? position + l : position + l - s.length;
                s.lineL[p] = intoL[l];
                s.lineR[p] = intoR[l];
            }
        }
    }

    for (; j < count; ++j)
    {
        const int p = s.writePos + j < s.length ? s.writePos + j : s.writePos + j - s.length;
        feedSamples (s, span.inL[j], span.inR[j], span.wL[j], span.wR[j], span.dry[j], span.wet[j],
                     s.lineL[p], s.lineR[p], left[j], right[j]);
    }

    s.lineL[s.length] = s.lineL[0];
    s.lineR[s.length] = s.lineR[0];
}

template <int width>
[[gnu::always_inline]] inline void runSpans (Loop& loop, float* left, float* right, int n) noexcept
{
    Loop s = loop;
    Span span;
    for (int done = 0; done < n;)
    {
        const int count = planReads (s, span, std::min (spanLength, n - done));
        readSpan<width> (s, span, count);
        filterSpan (s, span, left + done, right + done, count);
        feedSpan<width> (s, span, left + done, right + done, count);

        s.writePos += count;
        if (s.writePos >= s.length)
            s.writePos -= s.length;
        done += count;
    }
    loop = s;
}

struct EchoKernel
{
    template <LaneSet lanes>
    [[gnu::always_inline]] static void run (Loop& s, float* left, float* right, int n) noexcept
    {
        runSpans<floatLanes<lanes>> (s, left, right, n);
    }
};
} // namespace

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

    Loop s { lineL.data(), lineR.data(), length, writePos, delay, target, sampleRate * 0.08f,
             toneL, toneR, dcL, dcR,
             1.0f - std::exp (-Angles::twoPi * 1200.0f * std::pow (12.0f, tone) / sampleRate),
             1.0f - std::exp (-942.47784f / sampleRate),
             mix, mixTarget, pingPong, feedback };
    runInLanes<EchoKernel> (s, left, right, n);

    writePos = s.writePos;
    delay = s.delay;
    toneL = s.toneL;
    toneR = s.toneR;
    dcL = s.dcL;
    dcR = s.dcR;
    mix = s.mix;
}

} // namespace Cantrel
