#pragma once

namespace Cantrel
{

/** Coefficients of a pair of zeros normalised to unity gain at 0 Hz: z = c0 y + c1 y1 + c2 y2,
    with y1, y2 the previous inputs. The identity (1, 0, 0) passes its input through. */
struct ZeroPair
{
    float c0 = 1.0f, c1 = 0.0f, c2 = 0.0f;
};

/** The anti-resonance with the same radius and angle as a resonator design (gain, a1, a2):
    1 - d z^-1 + r^2 z^-2 with d = a1 and r^2 = -a2, divided by its gain at 0 Hz, which is the
    resonator's own gain 1 - a1 - a2. */
ZeroPair antiResonatorFrom (float gain, float a1, float a2) noexcept;

/** One-pole low-pass coefficient for a cutoff in Hz; the cutoff is limited to 40 kHz, where the
    filter is as good as open. */
float lowpassCoefficient (float cutoff, float sampleRate) noexcept;

/** The trigonometric terms of one analysis frequency, shared by several magnitude evaluations. */
struct ResponsePoint
{
    float cosW = 1.0f, sinW = 0.0f, cos2W = 1.0f, sin2W = 0.0f;

    /** For a frequency in Hz, capped at maxFreq like every filter frequency. */
    static ResponsePoint at (float frequency, float sampleRate, float maxFreq) noexcept;
};

/** Magnitude of the resonator (gain, a1, a2) at one analysis frequency:
    |gain| / sqrt((1 - a1 cos w - a2 cos 2w)^2 + (a1 sin w + a2 sin 2w)^2 + 1e-12). */
float resonatorMagnitude (float gain, float a1, float a2, const ResponsePoint& at) noexcept;

/** Magnitude at frequency h of the resonator designed for (frequency, bandwidth). */
float resonatorResponse (float frequency, float bandwidth, float h, float sampleRate, float maxFreq) noexcept;

/** A frequency folded by octaves into [lo, hi): from max(10, d), doubled while below lo, halved
    while at or above hi. A value that is not finite gives lo, so no loop can run forever. */
float foldOctaves (float d, float lo, float hi) noexcept;

} // namespace Cantrel
