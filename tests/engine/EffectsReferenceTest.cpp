// The ensemble, echo and reverb against plain renderings of their formulas, written out once more
// with library sines and tanh: same input, same settings changing from block to block, same output.

#include "engine/Echo.h"
#include "engine/Ensemble.h"
#include "engine/Reverb.h"
#include "support/StereoBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Cantrel;
using namespace Cantrel::Test;

namespace
{
// Single precision matters: a double here would promote the phase, gain and filter expressions
// below, and their rounding would no longer match the bit-exact reverb comparison.
constexpr float pi = 3.14159265f;
constexpr float twoPi = 2.0f * pi;

// Input goes into two ring buffers, which are read at delays moved by sines; the summed taps pass
// a one-pole lowpass before the mix. Lines, phases, filter state and smoothed mix carry over from
// block to block, so unit and reference must see the same sequence of calls.
struct ReferenceEnsemble
{
    std::vector<float> lineL, lineR;
    int writeIndex = 0, mask = 0;
    float sampleRate = 0, phaseA = 0, phaseB = 0, wetCoef = 0, wetL = 0, wetR = 0, mix = 0;
    float doublerPhases[4] { 0.0f, 1.7f, 3.1f, 4.6f };

    explicit ReferenceEnsemble (double fs)
    {
        sampleRate = (float) fs;
        int n = 1;
        // A power-of-two length lets a bit mask wrap the index. At 48 kHz about 2888 samples are
        // needed, so n becomes 4096 and the mask 4095.
        while (n < 8 + (int) (0.06 * fs))
            n *= 2;
        lineL.assign ((size_t) n, 0.0f);
        lineR.assign ((size_t) n, 0.0f);
        mask = n - 1;
        wetCoef = 1.0f - std::exp (-43982.297f / sampleRate);
    }

    // One subtraction is enough only while a step stays below a full turn.
    static void advance (float& phase, float step)
    {
        phase += step;
        if (phase > twoPi)
            phase -= twoPi;
    }

    // Linear interpolation between the two samples around the delay. With writeIndex 0, d = 100.25
    // and mask 4095, q is -100.25, its floor -101 and f 0.75, so slots 3995 and 3996 weigh 0.25
    // and 0.75. Floor, not truncation, keeps f within 0..1 for negative positions.
    float tap (const std::vector<float>& line, float d) const
    {
        // The position in double: in float it would lose the fraction a few thousand samples in.
        const double q = (double) writeIndex - (double) d;
        const double k0 = std::floor (q);
        const auto f = (float) (q - k0);
        const int k = (int) k0;
        return (1.0f - f) * line[(size_t) (k & mask)] + f * line[(size_t) ((k + 1) & mask)];
    }

    void process (float* L, float* R, int n, int type, float mixArg, float rate, float depth)
    {
        // Idling starts only once the smoothed mix has faded, so switching off does not click. The
        // lines and phases are left as they are, not cleared.
        if (mixArg <= 0.0f && mix < 0.0001f)
        {
            mix = 0.0f;
            return;
        }
        // omega is in radians per second; e is samples per millisecond, 48 at 48 kHz, so the
        // delays below read as milliseconds times e.
        const float omega = rate * twoPi, e = sampleRate / 1000.0f;
        for (int i = 0; i < n; ++i)
        {
            // Per-sample smoothing covers about 63 % of a change in 500 samples, whatever the
            // sample rate.
            mix += (mixArg - mix) * 0.002f;
            // The angle ends at a quarter of pi, so a full mix gives dry and wet 0.7071 each; the
            // dry signal never vanishes.
            const float dry = std::cos (mix * pi / 4.0f), wet = std::sin (mix * pi / 4.0f);
            lineL[(size_t) (writeIndex & mask)] = L[i];
            lineR[(size_t) (writeIndex & mask)] = R[i];
            float sumL = 0.0f, sumR = 0.0f, h = 0.0f;
            if (type == 0)
            {
                advance (phaseA, omega / sampleRate);
                const float u = (depth * 5.5f + 0.5f) * e;
                // The two taps run half a cycle apart, so one lengthens while the other shortens.
                // At depth 1, u is 6 ms and the first tap sweeps 9 to 21 ms.
                for (int j = 0; j < 2; ++j)
                {
                    const float a = phaseA + (float) j * pi;
                    sumL += tap (lineL, (std::sin (a) + 1.0f) * u + (2.7f * (float) j + 9.0f) * e);
                    // The right side runs a quarter cycle ahead of the left, which sets the two
                    // channels apart.
                    sumR += tap (lineR, (std::sin (a + pi / 2.0f) + 1.0f) * u + (3.3f * (float) j + 9.0f) * e);
                }
                h = 0.7071f;
            }
            else if (type == 1)
            {
                advance (phaseA, omega / sampleRate);
                advance (phaseB, omega * 9.3f / sampleRate);
                const float A = (depth * 0.35f + 0.05f) * e, B = (depth * 3.0f + 0.4f) * e;
                for (int j = 0; j < 3; ++j)
                {
                    // Three taps sit a third of a cycle apart, each moved by a slow wide sine
                    // (phaseA) and a 9.3 times faster, shallower one (phaseB).
                    const float o = (float) j * twoPi / 3.0f;
                    sumL += tap (lineL, (std::sin (phaseB + o) + 1.0f) * A + (std::sin (phaseA + o) + 1.0f) * B + 6.0f * e);
                    sumR += tap (lineR, (std::sin (phaseA + o + pi / 3.0f) + 1.0f) * B + 6.0f * e + (std::sin (phaseB + o + pi / 3.0f) + 1.0f) * A);
                }
                h = 0.5774f;
            }
            else
            {
                // Each type other than 0 and 1 takes this branch, so the test's 2 and 7 must sound
                // alike.
                const float rates[4] { 0.71f, 1.13f, 0.89f, 1.31f }, bases[4] { 14, 21, 29, 37 }, pans[4] { -0.35f, 0.35f, -0.35f, 0.35f };
                const float t = (depth * 1.6f + 0.2f) * e;
                for (int k = 0; k < 4; ++k)
                {
                    advance (doublerPhases[k], omega * rates[k] / sampleRate);
                    const float phi = doublerPhases[k];
                    // w stays within -1.3..1.3, so w + 1.3 and 1.3 - w are never negative and a
                    // tap never comes nearer than its base delay.
                    const float w = 0.3f * std::sin (2.3f * phi + (float) k) + std::sin (phi);
                    const float tl = tap (lineL, bases[k] * e + (w + 1.3f) * t);
                    const float tr = tap (lineR, (bases[k] + 1.9f) * e + (1.3f - w) * t);
                    const float g = pans[k];
                    // For g = -0.35 the left sum gets 1.35 tl plus 0.175 tr, and the right sum
                    // only 0.65 tr.
                    sumL += std::max (-g, 0.0f) * tr * 0.5f + (1.0f - g) * tl;
                    sumR += std::max (g, 0.0f) * tl * 0.5f + (1.0f + g) * tr;
                }
                h = 0.42f;
            }
            wetL += (sumL * h - wetL) * wetCoef;
            wetR += (sumR * h - wetR) * wetCoef;
            writeIndex += 1;
            L[i] = dry * L[i] + wet * wetL;
            R[i] = dry * R[i] + wet * wetR;
        }
    }
};

// Each sample reads both lines, filters what it read, and writes input plus feedback back through
// tanh. The filtered read feeds both the loop and the output.
struct ReferenceEcho
{
    std::vector<float> lineL, lineR;
    int writePos = 0, length = 0;
    // A negative delay means none is set yet; the next sounding block then starts at its target
    // instead of gliding there.
    float sampleRate = 0, delay = -1, toneL = 0, toneR = 0, dcL = 0, dcR = 0, mix = 0;
    bool bypassed = true;

    explicit ReferenceEcho (double fs)
    {
        sampleRate = (float) fs;
        length = 8 + (int) (2.6 * fs);
        reset();
    }
    void reset()
    {
        lineL.assign ((size_t) length, 0.0f);
        lineR.assign ((size_t) length, 0.0f);
        writePos = 0;
        delay = -1;
        toneL = toneR = dcL = dcR = mix = 0;
    }
    // The length is no power of two, so wrapping is done by adding it. With writePos 10, d =
    // 18000.25 and length 124808 the position is 106817.75: slot 106817 weighs 0.25, the next
    // 0.75. The last slot pairs with slot 0.
    float read (const std::vector<float>& line, float d) const
    {
        double a = (double) writePos - (double) d; // in double, as for the ensemble's taps
        while (a < 0.0)
            a += length;
        int k = (int) a;
        if (k >= length)
            k -= length;
        const auto f = (float) (a - k);
        return (1.0f - f) * line[(size_t) k] + f * line[(size_t) (k + 1 < length ? k + 1 : 0)];
    }
    void process (float* L, float* R, int n, float mixArg, float time, float F, float tone, float P)
    {
        if (mixArg <= 0.0f && mix < 0.0001f)
        {
            // The lines are cleared once, on the first idle block after sounding; later idle
            // blocks return at once. A restart therefore begins from silence.
            if (! bypassed)
            {
                reset();
                bypassed = true;
            }
            return;
        }
        bypassed = false;
        // Reads come before the write at writePos, so at least 2 samples of delay keep both
        // interpolated slots on samples already written. The upper bound keeps the read from
        // catching up with the write position from behind.
        const float D = std::clamp (time * sampleRate / 1000.0f, 2.0f, (float) (length - 4));
        if (delay < 0.0f)
            delay = D;
        // The tone cutoff rises exponentially from 1200 Hz at tone 0 to 14400 Hz at 1; the test's
        // 0.4 gives about 3240 Hz.
        const float p = std::exp (-2.0f * pi * 1200.0f * std::pow (12.0f, tone) / sampleRate);
        const float q = std::exp (-942.47784f / sampleRate);
        for (int i = 0; i < n; ++i)
        {
            mix += (mixArg - mix) * 0.002f;
            delay += (D - delay) / (sampleRate * 0.08f);
            const float dry = std::cos (mix * pi / 4.0f), wet = std::sin (mix * pi / 4.0f);
            // Both lines are read before either is written, since each write may use the other
            // side's repeat.
            const float yR = read (lineR, delay), yL = read (lineL, delay);
            toneL += (yL - toneL) * (1.0f - p);
            toneR += (yR - toneR) * (1.0f - p);
            dcL += (toneL - dcL) * (1.0f - q);
            dcR += (toneR - dcR) * (1.0f - q);
            // Subtracting the slow average leaves a highpass, so a constant offset does not build
            // up in the feedback loop.
            const float wL = toneL - dcL, wR = toneR - dcR;
            // At P = 1 the left line takes the mono sum and the right line's repeat, while the
            // right line takes only the left's repeat. At P = 0 each side feeds itself.
            lineL[(size_t) writePos] = std::tanh ((1.0f - P) * L[i] + P * (L[i] + R[i]) / 2.0f + ((1.0f - P) * wL + P * wR) * F);
            lineR[(size_t) writePos] = std::tanh ((1.0f - P) * R[i] + ((1.0f - P) * wR + P * wL) * F);
            if (++writePos == length)
                writePos = 0;
            L[i] = dry * L[i] + wL * wet * 1.2f;
            R[i] = dry * R[i] + wR * wet * 1.2f;
        }
    }
};

// Eight delay lines feed each other through a mixing step; even lines take the left input and odd
// lines the right.
struct ReferenceReverb
{
    std::vector<float> lines[8];
    int lengths[8] {}, writeIndex[8] {};
    float gains[8] {}, damp[8] {}, sampleRate = 0, dampCoef = 0;

    explicit ReferenceReverb (double fs)
    {
        sampleRate = (float) fs;
        for (auto& line : lines)
            line.assign (32768, 0.0f);
        setup (0.6f, 0.4f);
    }
    // Only lengths, gains and damping change here; the stored sound stays, so a new size moves the
    // read positions of a ringing tail at once.
    void setup (float s, float d)
    {
        const int bases[8] { 1031, 1327, 1523, 1871, 2053, 2311, 2539, 2803 };
        const float z = (1.3f * s + 0.35f) * sampleRate / 44100.0f;
        const float T = sampleRate * (7.0f * s * s + 0.6f);
        for (int k = 0; k < 8; ++k)
        {
            lengths[k] = std::min ((int) (z * (float) bases[k]), 32766);
            // The gain per pass makes a tail fall by 60 dB in T samples, whatever the line's
            // length: T / length passes multiply to 10^-3. Size 0.3 gives 1.23 seconds.
            gains[k] = std::pow (10.0f, -3.0f * (float) lengths[k] / T);
        }
        dampCoef = 0.8f * d + 0.05f;
    }
    void process (float* L, float* R, int n, float a, float w)
    {
        const float dry = std::cos (a * pi / 2.0f), wet = std::sin (a * pi / 2.0f);
        // Width 1 keeps the sides apart (h = 1, c = 0), width 0 gives both the same sum; the
        // test's 0.9 gives 0.95 and 0.05.
        const float h = 0.5f + w / 2.0f, c = 0.5f - w / 2.0f;
        for (int i = 0; i < n; ++i)
        {
            float y[8], m = 0.0f;
            for (int k = 0; k < 8; ++k)
            {
                const float r = lines[k][(size_t) ((writeIndex[k] - lengths[k]) & 0x7FFF)];
                damp[k] = (1.0f - dampCoef) * r + dampCoef * damp[k];
                y[k] = damp[k] * gains[k];
            }
            // A quarter of the sum, taken from each of the eight values below, is a reflection
            // that keeps their energy, so the decay comes from gains and damping alone. Regrouping
            // the additions would change the rounding.
            m = (y[0] + y[1] + y[2] + y[3] + y[4] + y[5] + y[6] + y[7]) * 0.25f;
            for (int k = 0; k < 8; ++k)
            {
                lines[k][(size_t) (writeIndex[k] & 0x7FFF)] = (k % 2 == 0 ? L[i] : R[i]) * 0.35f + (y[k] - m);
                writeIndex[k] += 1;
            }
            const float tL = (y[0] + y[2] + y[4] + y[6]) * 0.5f, tR = (y[1] + y[3] + y[5] + y[7]) * 0.5f;
            L[i] = (h * tL + c * tR) * wet + dry * L[i];
            R[i] = (h * tR + c * tL) * wet + dry * R[i];
        }
        for (auto& wi : writeIndex)
            wi &= 0x7FFF;
    }
};

/** The largest difference between two stereo buffers. */
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

/** Runs the unit and its reference block by block over the same noise, with settings per block. */
template <typename Unit, typename Reference, typename Settings>
float runBoth (Unit&, Reference&, int blocks, int blockSize, Settings&& settingsFor)
{
    // The copy gives both sides identical input, and each is then processed in place.
    auto made = stereoNoise (blocks * blockSize, 0.5f, 77);
    auto expected = made;
    for (int b = 0; b < blocks; ++b)
    {
        const int start = b * blockSize;
        // The unit and reference arguments are unnamed: the callback reaches both through its
        // captures and must process both pairs of pointers.
        settingsFor (b, made.getWritePointer (0, start), made.getWritePointer (1, start), expected.getWritePointer (0, start),
                     expected.getWritePointer (1, start), blockSize);
    }
    return largestDifference (made, expected);
}
} // namespace

TEST (EffectsReference, EnsembleFollowsItsFormulasForEveryType)
{
    // The unit's sines are a polynomial within 3e-7 of the library's. A sine sets a delay of up to
    // about 600 samples, so the taps may sit 2e-4 samples apart; on noise that moves by at most 1
    // per sample the output may differ by that much (about 3e-5 is seen). A wrong constant moves a
    // tap by whole samples.
    for (double rate : { 44100.0, 48000.0 })
        for (int type : { 0, 1, 2, 7 })
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + " type " + std::to_string (type));
            Ensemble unit;
            unit.prepare (rate);
            ReferenceEnsemble reference (rate);
            const float worst = runBoth (unit, reference, 60, 256, [&] (int b, float* l, float* r, float* el, float* er, int n) {
                // Mix and speed change at different blocks, so each change is met while the other
                // setting holds still.
                const float mix = b < 20 ? 1.0f : b < 40 ? 0.4f : 0.8f;
                const float speed = b < 30 ? 0.6f : 2.5f, depth = b < 30 ? 0.5f : 1.0f;
                unit.process (l, r, n, type, mix, speed, depth);
                reference.process (el, er, n, type, mix, speed, depth);
            });
            EXPECT_LT (worst, 2.0e-4f);
        }
}

TEST (EffectsReference, EchoFollowsItsFormulasWhileTimeMixAndPingPongChange)
{
    // The unit's tanh is a rational fit within 1e-6 of the library's; that moves the output far
    // below 1e-5, a wrong coefficient or crossing far above.
    for (double rate : { 44100.0, 48000.0 })
    {
        Echo unit;
        unit.prepare (rate);
        ReferenceEcho reference (rate);
        const float worst = runBoth (unit, reference, 400, 256, [&] (int b, float* l, float* r, float* el, float* er, int n) {
            // From 0.7 the smoothed mix takes about 4400 samples, some 18 blocks, to fall below
            // 0.0001. The 100 blocks at zero thus cover fade, reset and idling.
            const float mix = b < 150 ? 0.7f : b < 250 ? 0.0f : 1.0f; // fades out, idles, starts again
            const float time = b < 100 ? 120.0f : 47.3f;
            const float ping = b < 300 ? 1.0f : 0.3f;
            unit.process (l, r, n, mix, time, 0.9f, 0.4f, ping);
            reference.process (el, er, n, mix, time, 0.9f, 0.4f, ping);
        });
        EXPECT_LT (worst, 1.0e-5f) << rate;
    }
}

TEST (EffectsReference, ReverbFollowsItsFormulasExactly)
{
    // The same float operations in the same order: the outputs agree to the bit.
    for (double rate : { 44100.0, 96000.0 })
    {
        Reverb unit;
        unit.prepare (rate);
        ReferenceReverb reference (rate);
        const float worst = runBoth (unit, reference, 300, 256, [&] (int b, float* l, float* r, float* el, float* er, int n) {
            // With amount 0 the lines still fill, so the wet sound appearing at block 100 already
            // carries the earlier input's tail.
            const float size = b < 150 ? 0.82f : 0.3f, damping = b < 200 ? 0.4f : 0.9f, amount = b < 100 ? 0.0f : 0.56f;
            unit.setup (size, damping);
            reference.setup (size, damping);
            unit.process (l, r, n, amount, 0.9f);
            reference.process (el, er, n, amount, 0.9f);
        });
        EXPECT_EQ (worst, 0.0f) << rate;
    }
}
