#pragma once

#include "engine/Filters.h"
#include "engine/FormantSet.h"
#include "model/SoundCodes.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace Cantrel
{

constexpr int maxSingers = 16;
constexpr int maxVoices = 24;
constexpr int maxAlternatePoints = 32;

/** One field of every singer of a voice: 16 values, 32-byte aligned, so that the per-sample loop
    over the singers of a voice can run in SIMD lanes. */
template <typename T>
struct alignas (32) PerSinger
{
    T v[maxSingers];

    T& operator[] (int j) noexcept { return v[j]; }
    const T& operator[] (int j) const noexcept { return v[j]; }
    T* data() noexcept { return v; }
    const T* data() const noexcept { return v; }
    void fill (T value) noexcept
    {
        for (auto& x : v)
            x = value;
    }
};

/** The last argument and value of a library function for each singer: a control update whose
    argument has the same bits as the last one reuses the value instead of calling again. */
struct CachedCall
{
    PerSinger<float> argument, value;

    CachedCall() noexcept
    {
        argument.fill (std::numeric_limits<float>::quiet_NaN());
        value.fill (std::numeric_limits<float>::quiet_NaN());
    }

    template <typename Function>
    float operator() (int j, float x, Function function) noexcept
    {
        if (std::memcmp (&x, &argument[j], sizeof x) != 0)
        {
            argument[j] = x;
            value[j] = function (x);
        }
        return value[j];
    }
};

/** Two-pole resonators of all singers: y = gain x + a1 y1 + a2 y2. */
struct ResonatorBank
{
    PerSinger<float> gain, a1, a2, y1, y2;
};

/** Transposed band-passes of all singers: y = b0 x + s1; s1 = s2 - a1 y; s2 = -b0 x - a2 y. */
struct BandPassBank
{
    PerSinger<float> b0, a1, a2, s1, s2;
};

/** Normalised zero pairs of all singers: z = c0 y + c1 x1 + c2 x2 (x1, x2 the previous inputs). */
struct ZeroBank
{
    PerSinger<float> c0, c1, c2, x1, x2;
};

/** Where a singer is in its note-level (onset or ending) consonant. */
enum ConsonantPhase : int
{
    consNone = 0,
    consOnset = 1,
    consEnding = 2
};

/** Which output sides a singer sounds on. */
enum SingerSide : int
{
    sideLeft = 0,
    sideRight = 1,
    sideBoth = 2
};

/** The simulated choristers of one voice, as a structure of arrays indexed by singer.
    "None" markers (rest kind, hit kinds and points) are -1 (RestKind::none), since 0 names a
    real row. */
struct SingerBank
{
    /** Every singer in its rest state. */
    SingerBank() noexcept;

    /** Puts singer j in its rest state: oscillators, filters and envelopes 0, factors 1,
        consonant length 1 ms, no section, no rest, hit or consonant in progress. */
    void rest (int j) noexcept;

    // Placement and timbre.
    PerSinger<int> side;          ///< a SingerSide
    PerSinger<int> delaySamples;  ///< samples before the singer starts
    PerSinger<float> delayMs;
    PerSinger<float> spreadPos;   ///< 0..1, how far behind in the contour the singer runs
    PerSinger<int> section;       ///< a Section code, Section::none outside SATB
    PerSinger<float> pitchRatio;
    PerSinger<float> balance;
    PerSinger<float> formantScale; ///< log2 factor on F1, F2, F3 and the nasal zero
    PerSinger<float> f1Offset, f2Offset, f3Offset; ///< log2
    PerSinger<float> breathiness;

    // Glottal oscillator.
    PerSinger<double> phase;      ///< periods
    PerSinger<float> prevPulse;
    PerSinger<float> riseLen, fallLen, openLen, baseOq; ///< fractions of a period
    PerSinger<float> shimmerNow, jitterNow;
    PerSinger<float> jitterAmt, shimmerAmt, oqVarAmt;

    // Place in the contour.
    PerSinger<int> segmentCache;  ///< hint for the timeline's segment search
    PerSinger<int> segment;
    PerSinger<float> segmentFraction;
    PerSinger<bool> snap;         ///< the next control update copies the targets
    PerSinger<float> contourTime; ///< ms
    FormantSet target[maxSingers];
    FormantSet middle[maxSingers];
    FormantSet current[maxSingers];
    FormantSet shaped[maxSingers];

    // Rests and consonants of the contour.
    PerSinger<float> voicingGate, breathNoise, glottalAttack, tightness;
    PerSinger<int> restKind;      ///< RestKind::trill, roll or fry while one sounds, else none
    PerSinger<float> restProgress;
    PerSinger<int> hitPoint, hitCount; ///< -1 for none
    PerSinger<int> pendingHit;    ///< the RestKind of a hit about to start, or RestKind::none
    PerSinger<float> hitLevel, hitTight;
    PerSinger<float> fricAmount, fricFreq, fricWidth;
    PerSinger<bool> fricVoiced;

    // Note consonant (onset or ending).
    PerSinger<int> consPhase;     ///< a ConsonantPhase
    PerSinger<int> consIndex;
    PerSinger<float> consElapsed, consLength; ///< ms
    PerSinger<float> noiseEnv;

    // Pitch.
    PerSinger<float> pitchFactor;
    PerSinger<float> detune;      ///< cents
    PerSinger<float> vibRate;     ///< Hz
    PerSinger<float> vibPhase;    ///< cycles
    PerSinger<float> vibDepthFactor;
    PerSinger<float> vibDelay;    ///< ms
    PerSinger<float> scoopRemaining, scoopNow; ///< cents
    PerSinger<float> scoopTime;   ///< ms
    PerSinger<float> pitchVariety[5];
    PerSinger<float> leanPhase, leanRate;

    // Random walk.
    PerSinger<float> walkCountdown; ///< ms
    PerSinger<float> walkTarget[4], walkMid[4], walk[4];
    PerSinger<float> flutterWalk, flutter;

    // Envelopes and breath.
    PerSinger<float> age;           ///< ms since the voice started
    PerSinger<float> attackTime, entryDelay; ///< ms
    PerSinger<float> attackGain;
    PerSinger<float> onsetBreath, breathDecayFactor;
    PerSinger<float> breathRamp;    ///< ms

    // Trill, fry and percussion.
    PerSinger<float> trillPhase, trillRate, trillDepth, fryFactor;
    PerSinger<int> hitKind;         ///< the RestKind (click .. snare) of the sounding hit, or RestKind::none
    PerSinger<int> hitPos;          ///< samples
    PerSinger<float> hitGain, hitFreq;
    PerSinger<double> hitPhase;
    BandPassBank hitFilter;

    // Frication.
    PerSinger<float> fricLevel;
    BandPassBank fricFilter;
    PerSinger<float> fricBase, fricPulse;

    // Filter chain and gains.
    PerSinger<bool> nasalOn;
    ResonatorBank nasalPole;
    ZeroBank antiResonator;
    ResonatorBank formant1, formant2, formant3;
    PerSinger<float> lowpassState, lowpassCoef;
    PerSinger<float> voicedGain, aspirationGain, harmonicNorm;
    PerSinger<int> normCounter;     ///< loudness normaliser runs every fourth update
    PerSinger<bool> normForce;      ///< compute the normaliser at the next update
    // What the singer's update hands to the filter design, which runs for all singers at once.
    PerSinger<float> sungPitch;     ///< Hz, the pitch without vibrato
    PerSinger<float> breathLevel;   ///< the breath level of the block
    PerSinger<float> laneFactor;    ///< frequency factor of the contour's pitch lane

    // Noise.
    PerSinger<std::uint32_t> noiseState;

    // Control-rate values of arguments that seldom change.
    CachedCall scoopDecay;   ///< e^x of the scoop's per-block decay
    CachedCall scaleFactor;  ///< 2^formantScale
};

/** One pass of the contour started by a note. */
struct Voice
{
    double elapsed = 0.0;          ///< ms of elapsed time, scaled by the voice's speed
    double releaseElapsed = -1.0;  ///< elapsed at release in a looping mode, else -1
    float releaseContourTime = 0.0f;
    float spreadNow = 0.4f;
    float speed = 1.0f;
    bool active = false;
    bool held = false;
    bool releasing = false;
    int note = 60;
    float gain = 1.0f;             ///< velocity gain
    std::int64_t startClock = 0;
    float level = 0.0f;            ///< output envelope
    float releaseHoldMs = 0.0f;
    float releaseDecay = 0.999f;   ///< per sample
    float f0 = 130.0f;             ///< Hz
    int blockPos = 0;              ///< samples into the current 128-sample control block
    int singerCount = 0;

    Resonator ringA[2], ringB[2];  ///< the ring stage, per side
    BandPass ringBand[2];
    BandPass noiseBand[2];         ///< the voice's onset or ending frication noise, per side
    float noiseComp = 0.0f;
    float noiseGainL = 0.0f, noiseGainR = 0.0f;
    float voiceNorm = 1.0f;
    float pulseGain = 0.0f;
    float ringGain = 0.3f;
    float ringScale = std::numeric_limits<float>::quiet_NaN(); ///< mean formant factor the ring stage is designed for
    float ringRate = 0.0f;         ///< Hz, the sample rate it is designed for
    std::uint8_t altChoice[maxAlternatePoints] = {}; ///< per contour point: 0 own sound, 1..3 alternate

    SingerBank singers;
};

} // namespace Cantrel
