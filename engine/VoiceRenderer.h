#pragma once

#include "engine/EngineShared.h"
#include "engine/RenderScratch.h"
#include "engine/RingStage.h"
#include "engine/SingerControl.h"
#include "engine/Voice.h"

namespace Cantrel
{

/** Renders the active voices: each singer's glottal source and percussion, its filter cascade,
    the sums of each side, and the ring stage that ends the voices four at a time. Runs a voice's
    control update at each of its control blocks. */
class VoiceRenderer
{
public:
    VoiceRenderer (EngineShared& shared, SingerControl& control) noexcept;

    /** Adds n samples (1..128) of every active voice into both buffers. */
    void render (float* left, float* right, int numSamples);

private:
    /** Renders n samples (1..128) of a voice into the ring stage's group, which it joins. */
    void renderVoice (Voice& voice, int numSamples);

    void startPeriod (SingerBank& s, int j, double& phase) noexcept;
    // The sources of a stretch of a voice, sample by sample, in lane groups of W singers with the
    // phases stepped PW doubles at a time (the register width), and the voice's envelope and
    // noise draws into the ring stage's inputs; returns the samples rendered before the voice
    // died away.
    template <int W, int PW>
    int prepareSourcesIn (Voice& voice, int count, bool rare, bool& waiting, double* steps, double base,
                          const RingStage::Inputs& out) noexcept;
    // The sources of samples begin..count-1 once every singer has entered, with the recurrent
    // state of the G lane groups in registers.
    template <int W, int PW, int G>
    int sourcesInLanes (Voice& voice, int begin, int count, bool rare, double* steps, double base,
                        float* inverseRise, float* inverseFall, const RingStage::Inputs& out) noexcept;
    // New glottal periods of the singers whose phases have passed 1, among the first n or those
    // whose bits are set.
    void startPeriods (SingerBank& s, int n, double* steps, double base, float* inverseRise, float* inverseFall) noexcept;
    void startPeriodsOf (SingerBank& s, int singers, double* steps, double base, float* inverseRise, float* inverseFall) noexcept;
    /** The sources of a stretch in the lanes this processor takes. */
    struct SourcesKernel;

    EngineShared& shared;
    const SampleRateValues& rate;
    VoiceRandom& rngVoice;
    SingerControl& control;
    RenderScratch scratch; ///< the renderer's working space, kept off the audio thread's stack
    RingStage ringStage;   ///< the last stage of the voices, four at a time
};

} // namespace Cantrel
