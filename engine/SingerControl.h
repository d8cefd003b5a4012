#pragma once

#include "engine/ContourFollower.h"
#include "engine/EngineShared.h"
#include "engine/SoundTables.h"
#include "engine/Voice.h"

namespace Cantrel
{

/** The control update of a voice, every 128 of its samples: its singers' places and targets in
    the contour, their random walks and draws, formant smoothing, envelopes, pitch, breath, note
    consonants, trills and percussion hits, and the design of their filters and of the voice's
    ring stage. */
class SingerControl
{
public:
    SingerControl (EngineShared& shared, const SoundTables& tables, const ContourFollower& follower) noexcept;

    /** The control update of a voice. */
    void update (Voice& voice);

    /** The places in the contour of the first n singers of a voice, their targets there with
        their lean values lambda (0..2) and their pitch lanes (cents), for the voice's bent f0 in
        Hz: sets each singer's contourTime, laneFactor and sungPitch. Draws nothing. */
    void placeSingers (Voice& voice, int n, float bentF0, const float* lambda, float* lane);

    /** The control update of the first n singers of a voice after placeSingers and the draws, with
        their pitch lanes (cents) and jitter draws. Leaves the singers' sungPitch, breathLevel and
        laneFactor for designSingerFilters, which the voice's update runs after them. */
    void updateSingers (Voice& voice, int n, const float* lane, const float* jitter) noexcept;

private:
    float param (int index) const noexcept { return shared.param (index); }

    /** The random draws of the first n singers' control update, singer after singer: walk
        targets, jitter (into jitter[j]), flutter and a pending hit's late start. */
    void drawSingerRandoms (SingerBank& s, int n, float* jitter) noexcept;
    void smoothFormants (SingerBank& s, int n) noexcept;
    /** Singer j's onset or ending consonant, while it has one. */
    void applyNoteConsonant (SingerBank& s, int j) noexcept;
    /** The trill, roll and fry of the first n singers, from their rests and sungPitch. */
    void updateTrillsAndFry (SingerBank& s, int n) noexcept;
    /** Starts singer j's pending hit at the sung pitch f (Hz); only with a hit pending. */
    void startPendingHit (SingerBank& s, int j, float f) noexcept;
    /** Designs the filters and gains of every singer of the voice, in SIMD lanes, from what
        updateSingers left in their sungPitch, breathLevel and laneFactor. */
    void designSingerFilters (Voice& voice) noexcept;

    EngineShared& shared;
    const SampleRateValues& rate;
    const SoundTables& tables;
    const ContourFollower& follower;
    const Voice (&voices)[maxVoices];
    float walkCoef = 0.0f; ///< per-block coefficient of the singers' random walk
};

} // namespace Cantrel
