#pragma once

#include "engine/Voice.h"

#include <cstdint>

namespace Cantrel
{

/** The last stage of up to four voices of a chunk, run together: each voice's ring resonators
    and ring band-pass on the sum of its singers, its bypass noise, its frication-noise band-pass,
    its envelope and gain, both sides of every voice in the lanes of one vector.

    One voice alone leaves most of a vector idle and runs its feedback paths one sample after
    the other; four voices side by side cost about what one does. Every lane does the arithmetic
    of the one-voice stage in the same order, and the voices are added into the output in the order
    they joined the group, so the output is the same as voice after voice.

    Usage per chunk of n samples: begin (n); for each voice: join, then for each of its control
    stretches startStretch and the inputs of its samples, and stop if it dies away early; run adds
    the group into the output buffers and empties it. Allocates nothing. */
class RingStage
{
public:
    static constexpr int maxVoices = 4;
    static constexpr int lanes = 2 * maxVoices; ///< left of voice slot v in lane 2v, right in 2v + 1
    static constexpr int length = 128;          ///< samples per chunk, at most

    RingStage() noexcept;

    /** Starts an empty group for a chunk of numSamples (1..length) samples. */
    void begin (int numSamples) noexcept;

    bool isFull() const noexcept { return voiceCount == maxVoices; }
    bool isEmpty() const noexcept { return voiceCount == 0; }

    /** Takes a voice into the group (which must not be full) and reads its filter states; its
        bypass noise is divided by noiseDivisor. Returns its slot. */
    int join (Voice& voice, float noiseDivisor) noexcept;

    /** From sample `from` of the chunk on, the slot runs with the coefficients and gains the
        voice holds now; without bypass its bypass noise counts as +0, and without voiceNoise its
        noise band-pass stands still and adds nothing. A slot has at most two stretches a chunk
        (a chunk never spans two control updates). */
    void startStretch (int slot, int from, bool withBypass, bool voiceNoise) noexcept;

    /** Where a slot's inputs go from a sample on: rows of `lanes` values per sample, the left
        value at [k * lanes] and the right at [k * lanes + 1] (the sums of its singers, of their
        bypass noise, and the draws for its noise band-pass), and the envelope at
        [k * maxVoices]. Bypass noise and draws are read only in stretches that have them. */
    struct Inputs
    {
        float* mix;
        float* bypass;
        float* noise;
        float* level;
    };

    Inputs inputsOf (int slot, int from) noexcept
    {
        return { &mix[from][2 * slot], &bypass[from][2 * slot], &noise[from][2 * slot], &level[from][slot] };
    }

    /** The voice of a slot died away: it adds nothing from sample k on. */
    void stop (int slot, int k) noexcept { slots[slot].end = k; }

    /** Runs the group's stage, adds every voice into the buffers in slot order, writes the
        filter states back into the voices and empties the group. */
    void run (float* left, float* right) noexcept;

    /** Coefficients and gains of every lane for one stretch of samples. */
    struct Coefficients
    {
        alignas (32) float gainA[lanes], a1A[lanes], a2A[lanes];
        alignas (32) float gainB[lanes], a1B[lanes], a2B[lanes];
        alignas (32) float b0Band[lanes], a1Band[lanes], a2Band[lanes];
        alignas (32) float b0Noise[lanes], a1Noise[lanes], a2Noise[lanes];
        alignas (32) float ringGain[lanes], voiceGain[lanes], noiseGain[lanes], noiseDivisor[lanes];
        alignas (32) std::int32_t bypassOn[lanes], noiseOn[lanes];
    };

    /** Filter states of every lane between stretches. */
    struct States
    {
        alignas (32) float yA1[lanes], yA2[lanes], yB1[lanes], yB2[lanes];
        alignas (32) float sBand1[lanes], sBand2[lanes], sNoise1[lanes], sNoise2[lanes];
    };

private:
    struct Stretch
    {
        int from = 0;
        float gainA[2], a1A[2], a2A[2], gainB[2], a1B[2], a2B[2];
        float b0Band[2], a1Band[2], a2Band[2], b0Noise[2], a1Noise[2], a2Noise[2];
        float ringGain = 0.0f, voiceGain = 0.0f, noiseGain[2] {};
        bool withBypass = false, voiceNoise = false;
    };

    struct Slot
    {
        Voice* voice = nullptr;
        float noiseDivisor = 1.0f;
        Stretch stretches[2];
        int stretchCount = 0;
        int end = 0;
    };

    void applyStretch (int slot, const Stretch& stretch) noexcept;
    void readStates (int slot) noexcept;
    void writeStates (int slot) noexcept;
    int segmentEnd (int from) const noexcept;

    Slot slots[maxVoices];
    int voiceCount = 0;
    int numSamples = 0;
    Coefficients coefficients {};
    States states {};

    alignas (32) float mix[length][lanes] {};
    alignas (32) float bypass[length][lanes] {};
    alignas (32) float noise[length][lanes] {};
    alignas (32) float level[length][maxVoices] {};
};

} // namespace Cantrel
