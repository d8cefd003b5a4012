#pragma once

#include "engine/Lcg.h"
#include "engine/Voice.h"
#include "model/ParamTable.h"

#include <cmath>
#include <cstdint>

namespace Cantrel
{

/** Samples per control update of a voice. */
constexpr int controlBlockSamples = 128;

/** What the engine derives from its sample rate. */
struct SampleRateValues
{
    double sampleRate = 48000.0;
    float blockMs = 128000.0f / 48000.0f; ///< ms per control block
    float maxFreq = 21600.0f;             ///< every filter frequency is capped here
    float slowCoef = 0.1f;                ///< per-block coefficient of the 40 ms formant smoother
    float fastCoef = 0.3f;                ///< per-block coefficient of the 12 ms formant smoother

    /** Takes a sample rate (Hz); one that is not finite and positive becomes 48 kHz. */
    void set (double newSampleRate) noexcept
    {
        sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 48000.0;
        blockMs = (float) (128000.0 / sampleRate);
        maxFreq = (float) (sampleRate * 0.45);
        slowCoef = (float) (1.0 - std::exp (-4.5 * (double) blockMs / 40.0));
        fastCoef = (float) (1.0 - std::exp (-4.5 * (double) blockMs / 12.0));
    }
};

/** What the engine's stages share: the sample-rate values, the parameters, the pitch bend, the
    host tempo, the clock, the voices and the random generators, whose draws keep one order across
    note allocation, control update and rendering. Owned by the engine; each stage keeps a
    reference. */
struct EngineShared
{
    SampleRateValues rate;
    ParamValues params {};
    Voice voices[maxVoices];
    VoiceRandom rngVoice { 22222u };
    PhaseRandom rngPhase { 12345u };
    AlternateRandom rngAlt { 777u };
    std::int64_t clock = 0; ///< samples rendered since construction
    float bend = 0.0f;      ///< semitones, smoothed towards the target
    double tempo = 120.0;   ///< bpm

    /** Raw value of a parameter by table row. */
    float param (int index) const noexcept { return params[(size_t) index]; }

    /** A choice or stepped parameter rounded to the nearest whole number (halves away from zero). */
    int choiceParam (int index) const noexcept { return (int) std::round (params[(size_t) index]); }
};

} // namespace Cantrel
