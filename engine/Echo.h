#pragma once

#include <vector>

namespace Cantrel
{

/** Stereo echo with a tone filter, saturated feedback and ping-pong, up to 2.6 s of delay.
    Dry and wet are mixed with an equal-power law from a smoothed mix; while the mix is and has
    been zero the echo is idle, its tail is dropped and the audio passes untouched. */
class Echo
{
public:
    /** Delay time in ms of a tempo-synced echo: echo-beat item 0..9 (clamped) at a tempo in
        beats per minute; 500 ms for a quarter note (item 5) at 120 bpm. */
    static float syncedTime (double tempo, int beatItem) noexcept;

    /** Allocates the lines for a sample rate in Hz and resets. */
    void prepare (double sampleRate);

    /** Clears the lines and filters; the next active block starts at its delay without a glide. */
    void reset() noexcept;

    /** Processes n samples of both channels in place; allocates nothing.
        @param mix       dry/wet 0..1
        @param timeMs    delay in ms (held to the line's 2.6 s)
        @param feedback  0..0.95
        @param tone      0..1: the repeats' low-pass from 1200 Hz to 14400 Hz
        @param pingPong  0..1: 1 feeds the mono sum to the left and crosses every repeat */
    void process (float* left, float* right, int n, float mix, float timeMs, float feedback,
                  float tone, float pingPong) noexcept;

private:
    std::vector<float> lineL, lineR; // each with a guard after it, a copy of its first sample
    int writePos = 0;
    int length = 0;
    float sampleRate = 48000.0f;
    float delay = -1.0f; // smoothed delay in samples; below 0 until the first active block
    float toneL = 0.0f, toneR = 0.0f;
    float dcL = 0.0f, dcR = 0.0f;
    float mix = 0.0f;
    bool bypassed = true;
};

} // namespace Cantrel
