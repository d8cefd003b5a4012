#pragma once

// Plain measures on what a host got back from the plug-in. Header-only and free of JUCE, so the LV2
// host test (which links nothing but lilv) and the VST3 host test share them.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace CantrelHostTest
{

/** Two channels of rendered output, the same length. */
struct Stereo
{
    std::vector<float> left, right;

    size_t size() const { return left.size(); }

    /** Samples [start, start + length) of both channels, clipped to what there is. */
    Stereo slice (size_t start, size_t length) const
    {
        Stereo s;
        start = std::min (start, size());
        const size_t end = std::min (size(), start + length);
        s.left.assign (left.begin() + (std::ptrdiff_t) start, left.begin() + (std::ptrdiff_t) end);
        s.right.assign (right.begin() + (std::ptrdiff_t) start, right.begin() + (std::ptrdiff_t) end);
        return s;
    }

    void append (const Stereo& more)
    {
        left.insert (left.end(), more.left.begin(), more.left.end());
        right.insert (right.end(), more.right.begin(), more.right.end());
    }
};

inline bool allFinite (const Stereo& s)
{
    const auto finite = [] (float x) { return std::isfinite (x); };
    return std::all_of (s.left.begin(), s.left.end(), finite) && std::all_of (s.right.begin(), s.right.end(), finite);
}

/** Largest absolute sample of both channels. */
inline float peak (const Stereo& s)
{
    float p = 0.0f;
    for (float x : s.left)  p = std::max (p, std::abs (x));
    for (float x : s.right) p = std::max (p, std::abs (x));
    return p;
}

/** Root mean square over both channels. */
inline double rms (const Stereo& s)
{
    if (s.size() == 0)
        return 0.0;
    double sum = 0.0;
    for (float x : s.left)  sum += (double) x * x;
    for (float x : s.right) sum += (double) x * x;
    return std::sqrt (sum / (2.0 * (double) s.size()));
}

inline double toDecibels (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : -1000.0; }

/** True when every sample is exactly zero: the plug-in made no sound at all. */
inline bool isAllZero (const Stereo& s) { return peak (s) == 0.0f; }

/** Largest absolute difference between two renders of the same length (infinity when the lengths differ). */
inline float maxDifference (const Stereo& a, const Stereo& b)
{
    if (a.size() != b.size())
        return INFINITY;
    float d = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max ({ d, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return d;
}

/** Fundamental frequency of the mid (L+R) signal in Hz, searched between minHz and maxHz; 0 when
    nothing periodic is found. It uses YIN's cumulative mean normalised difference d'(lag), which is
    near 0 at every multiple of the period. The deepest dip gives a period P; the fundamental is the
    shortest P / k whose dip is nearly as deep. Taking YIN's usual first dip under a fixed threshold
    instead would land on a strong upper harmonic: formants make, say, the 4th harmonic dominate,
    and then d' dips nearly as low at a quarter of the period. */
inline double estimatePitch (const Stereo& s, double sampleRate, double minHz = 50.0, double maxHz = 1500.0)
{
    const size_t n = s.size();
    const auto maxLag = (size_t) std::ceil (sampleRate / minHz);
    const auto minLag = std::max<size_t> (3, (size_t) std::floor (sampleRate / maxHz));
    if (n < 2 * maxLag + 2)
        return 0.0;

    std::vector<double> mid (n);
    for (size_t i = 0; i < n; ++i)
        mid[i] = 0.5 * ((double) s.left[i] + (double) s.right[i]);

    const size_t window = n - maxLag - 2;
    std::vector<double> cmnd (maxLag + 3, 1.0);
    double running = 0.0;
    for (size_t lag = 1; lag <= maxLag + 2; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i < window; ++i)
        {
            const double diff = mid[i] - mid[i + lag];
            sum += diff * diff;
        }
        running += sum;
        cmnd[lag] = running > 0.0 ? sum * (double) lag / running : 1.0;
    }

    const auto dipNear = [&] (size_t centre)  // deepest lag within two samples of centre
    {
        size_t best = std::max (minLag, centre - std::min<size_t> (centre, 2));
        for (size_t lag = best; lag <= std::min (maxLag, centre + 2); ++lag)
            if (cmnd[lag] < cmnd[best])
                best = lag;
        return best;
    };

    size_t period = minLag;
    for (size_t lag = minLag; lag <= maxLag; ++lag)
        if (cmnd[lag] < cmnd[period])
            period = lag;

    constexpr double noiseLevel = 0.5;  // noise keeps d' near 1 at every lag
    if (cmnd[period] > noiseLevel)
        return 0.0;

    // Deep enough: within half again of the deepest dip, plus a margin for jitter between periods.
    const double deepEnough = 1.5 * cmnd[period] + 0.02;
    for (size_t k = 8; k >= 2; --k)
    {
        if (period / k < minLag)
            continue;
        const size_t candidate = dipNear ((period + k / 2) / k);
        if (cmnd[candidate] <= deepEnough)
        {
            period = candidate;
            break;
        }
    }

    // Parabolic interpolation around the dip for a sub-sample period.
    const double a = cmnd[period - 1], b = cmnd[period], c = cmnd[period + 1];
    const double denom = a - 2.0 * b + c;
    const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return sampleRate / ((double) period + std::clamp (shift, -0.5, 0.5));
}

/** Interval between two frequencies in cents. */
inline double centsBetween (double hz, double referenceHz) { return 1200.0 * std::log2 (hz / referenceHz); }

inline double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

} // namespace CantrelHostTest
