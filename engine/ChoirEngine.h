#pragma once

#include "engine/FormantSet.h"
#include "engine/Lcg.h"
#include "engine/RingStage.h"
#include "engine/Voice.h"
#include "engine/VoiceDisplay.h"
#include "model/Contour.h"
#include "model/ParamTable.h"
#include "model/SoundCodes.h"
#include "model/Timeline.h"

#include <cstdint>

namespace Cantrel
{

/** Per-sample values of one voice over a stretch of at most one control block, handed from the
    source stage to the filters and from the filters to the mix. */
struct RenderScratch
{
    static constexpr int length = 128;

    alignas (32) float signal[length][maxSingers];          ///< each singer's source, then its filtered output
    alignas (32) float bypass[length][maxSingers];          ///< percussion and frication noise past the filters
    alignas (32) std::int32_t sounding[length][maxSingers]; ///< -1 sounding, 0 waiting for its entry
    alignas (32) float flow[maxSingers];                    ///< glottal flow of the sample being prepared
    int waitingSamples = 0;  ///< the stretch's first samples in which some singers still wait
};

/** The synthesiser that turns notes into sung sound: 24 voice slots of up to 16 singers each
    running through the contour.

    One fixed-size object (about a third of a megabyte): keep it inside its owner, never on an
    audio thread's stack. After construction it allocates nothing, takes no locks and makes no
    system calls. It is not thread-safe: every call, and the writes of bendTarget and tempo, come
    from the one thread that runs the block loop. The same inputs in the same chunks give
    bit-identical output.
*/
class ChoirEngine
{
public:
    static constexpr int controlBlock = 128;     ///< samples per control update
    static constexpr int maxTimelinePoints = 34;
    static constexpr int singerBudget = 96;      ///< what new notes are limited to, engine-wide

    ChoirEngine();

    /** Takes a sample rate (Hz), stops every voice and rebuilds the timeline. */
    void prepare (double newSampleRate);

    /** Copies the 57 raw parameter values (table order); a value that is not finite becomes its
        row's default. Rebuilds when the whole-ms length or the play mode changed. */
    void setParameters (const ParamValues& values);

    /** Copies a contour and rebuilds. */
    void setContour (const Contour& newContour);

    /** Rebuilds the timeline and the resolved points from the contour, "dur" and "mode". */
    void rebuild();

    /** The contour's effective spread, (1 - tight) x spread, at a contour time (ms). */
    float spreadAt (float contourTime) const;

    /** Contour time (ms) of a voice at an elapsed time (ms): a voice released in a looping mode
        plays straight on to the end. */
    float voiceContourTime (const Voice& voice, double elapsedMs) const;

    /** Clears the first n samples (1..128) of both buffers and renders every voice into them.
        A longer n is rendered as consecutive 128-sample chunks. */
    void renderChunk (float* left, float* right, int numSamples);

    /** Stops every voice at once, without release. */
    void silenceAll();

    /** Fills the editor's snapshot of the voices. */
    void fillDisplay (VoiceDisplay& display) const;

    /** Starts a voice for a MIDI note (0..127) at a velocity (0..1). */
    void noteOn (int note, float velocity);

    /** Releases every held voice of a MIDI note, with the ending consonant. */
    void noteOff (int note);

    /** Releases every held voice. */
    void allNotesOff();

    /** The control update of a voice, every 128 of its samples. */
    void updateVoiceControl (Voice& voice);

    /** Renders n samples (1..128) of a voice into the ring stage's group, which it joins. */
    void renderVoice (Voice& voice, int numSamples);

    /** The places in the contour of the first n singers of a voice, their targets there with
        their lean values lambda (0..2) and their pitch lanes (cents), for the voice's bent f0 in
        Hz: sets each singer's contourTime, laneFactor and sungPitch. Draws nothing. */
    void placeSingers (Voice& voice, int n, float bentF0, const float* lambda, float* lane);

    /** The control update of the first n singers of a voice after placeSingers and the draws, with
        their pitch lanes (cents) and jitter draws. Leaves the singers' sungPitch, breathLevel and
        laneFactor for designSingerFilters, which the voice's update runs after them. */
    void updateSingers (Voice& voice, int n, const float* lane, const float* jitter) noexcept;

    /** Singer j's target sound at its contour time x (ms) with the lean value lambda (0..2), and
        what the rests and consonants around it ask of the voicing, breath and noise. */
    void singerTargets (Voice& voice, int j, float x, float lambda);

    /** Lays the consonants of timeline points a (current) and b (next) over singer j's target. */
    void planConsonants (Voice& voice, int j, float x, int a, int b, FormantSet& target);

    /** Raw value of a parameter by table row. */
    float param (int index) const noexcept { return params[(size_t) index]; }

    /** A choice or stepped parameter rounded to the nearest whole number (halves away from zero). */
    int choiceParam (int index) const noexcept;

    /** Number of singers over all active voices. */
    int totalSingers() const noexcept;

    // Sample-rate values.
    double sampleRate = 48000.0;
    float invSampleRate = 1.0f / 48000.0f;
    float blockMs = 128000.0f / 48000.0f;  ///< ms per control block
    float maxFreq = 21600.0f;              ///< every filter frequency is capped here
    float slowCoef = 0.1f;                 ///< per-block coefficient of the 40 ms formant smoother
    float fastCoef = 0.3f;                 ///< per-block coefficient of the 12 ms formant smoother

    // Parameters and contour.
    ParamValues params {};
    Contour contour;
    Timeline timeline;
    int builtLength = -1;
    int builtMode = -1;
    bool dirty = true;
    ResolvedPoint resolvedPoints[maxTimelinePoints];

    // Engine-side sound tables.
    FormantSet vowelSets[numVowels];
    ConsonantSet consonantSets[numConsonants];
    FormantSet trillSet;
    FormantSet rollSet;

    // Voices and global state.
    Voice voices[maxVoices];
    int lastVoice = -1;                    ///< slot most recently started, or -1
    VoiceRandom rngVoice { 22222u };
    PhaseRandom rngPhase { 12345u };
    AlternateRandom rngAlt { 777u };
    std::int64_t clock = 0;                ///< samples rendered since construction
    double lfoPhase = 0.0;                 ///< cycles of the speed LFO
    double lastPosition = 0.0;             ///< elapsed ms of the most recent held voice
    float bend = 0.0f;                     ///< semitones
    float bendTarget = 0.0f;               ///< semitones, written by the processor
    double tempo = 120.0;                  ///< bpm, written by the processor

private:
    void buildSoundTables();
    void resolvePoints();
    void resolveRests();
    int focusVoice() const noexcept;

    // Note allocation.
    struct SectionEntry
    {
        int id;
        int targetNote;
        float formantOffset;
        float balance;
    };

    int chooseSlot (int note) const noexcept;
    int newestOtherHeld (int slot) const noexcept;
    double startPosition (int slot) const noexcept;
    void chooseAlternates (Voice& voice, int slot);
    int buildSections (int note, SectionEntry* sections) const noexcept;
    void voiceSingers (Voice& voice, int slot, int note, int onset);
    void startSinger (Voice& voice, int j, int note, int onset, const SectionEntry* sections, int sectionCount, int perSection);
    float sectionlessShift (int note, int j) const noexcept;
    void setNoiseBand (Voice& voice, int consonant) noexcept;
    void releaseVoice (Voice& voice);

    // Contour targets and consonants.
    double singerElapsed (const Voice& voice, int j) const noexcept;
    /** What a timeline point sings for a voice: its sound and lean sets (alternates chosen) and
        the vowel index of the sound, -1 on a rest. */
    struct PointSounds
    {
        const FormantSet* sound;
        const FormantSet* lean;
        int index;
    };
    PointSounds pointSounds (const Voice& voice, int point) const noexcept;
    /** The sounds of a point with alternates, from its own sounds; kept out of line so that
        pointSounds, which seldom needs it, inlines. */
    PointSounds alternateSounds (const Voice& voice, const ResolvedPoint& p, PointSounds sounds) const noexcept;
    void percussionHits (Voice& voice, int j, int point, float restLength) noexcept;
    float consonantLength (int point, int consonant, float before) const noexcept;
    bool consonantSungAfterPoint (int point, double elapsedMs) const noexcept;
    void applyConsonant (SingerBank& s, int j, int consonant, bool approach, float progress,
                         bool fromSilence, bool consonantOnRest, FormantSet& target) noexcept;

    // Control update and rendering of the singers.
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
        updateSinger left in their sungPitch, breathLevel and laneFactor. */
    void designSingerFilters (Voice& voice) noexcept;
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
    int prepareSourcesWide (Voice& voice, int count, bool rare, bool& waiting, double* steps, double base,
                          const RingStage::Inputs& out) noexcept;
    int prepareSourcesNarrow (Voice& voice, int count, bool rare, bool& waiting, double* steps, double base,
                            const RingStage::Inputs& out) noexcept;
    float walkCoef = 0.0f; ///< per-block coefficient of the singers' random walk

    RenderScratch scratch; ///< the renderer's working space, kept off the audio thread's stack
    RingStage ringStage;   ///< the last stage of the voices, four at a time
};

/** Target note of an SATB section (Section::bass .. soprano) for a played note, or -1 when the
    section does not sing it. */
int sectionTargetNote (int section, int note) noexcept;

} // namespace Cantrel
