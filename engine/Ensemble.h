#pragma once

#include <array>
#include <vector>

namespace Cantrel
{

/** Stereo modulated-delay ensemble with three characters: Chorus (two swept taps a side),
    Ensemble (three taps a side swept by a slow and a fast sine) and Doubler (four panned voices
    with their own wandering delays). Dry and wet are mixed with an equal-power law from a smoothed
    mix; while the mix is and has been zero the audio passes untouched. */
class Ensemble
{
public:
    enum Type { chorus = 0, ensemble = 1, doubler = 2 };

    /** Allocates the lines (at least 60 ms, a power of two) for a sample rate in Hz and resets. */
    void prepare (double sampleRate);

    /** Clears the lines, the filters, the smoothed mix and the modulation phases. */
    void reset() noexcept;

    /** Processes n samples of both channels in place; allocates nothing.
        @param type    0 Chorus, 1 Ensemble, any other value Doubler
        @param mix     dry/wet 0..1
        @param rateHz  modulation rate in Hz
        @param depth   modulation depth 0..1 (held to that range) */
    void process (float* left, float* right, int n, int type, float mix, float rateHz, float depth) noexcept;

private:
    std::vector<float> lineL, lineR;
    int writeIndex = 0; // kept within the line, so it never overflows
    int mask = 0;
    float sampleRate = 48000.0f;
    float phaseA = 0.0f, phaseB = 0.0f;
    float wetCoef = 0.0f;
    float wetL = 0.0f, wetR = 0.0f;
    float mix = 0.0f;
    std::array<float, 4> doublerPhases {};
};

} // namespace Cantrel
