#pragma once

#include "engine/ContourFollower.h"
#include "engine/EngineShared.h"
#include "engine/NoteAllocator.h"
#include "engine/SingerControl.h"
#include "engine/SoundTables.h"
#include "engine/Voice.h"
#include "engine/VoiceDisplay.h"
#include "engine/VoiceRenderer.h"
#include "model/Contour.h"
#include "model/ParamTable.h"

namespace Cantrel
{

/** The synthesiser that turns notes into sung sound: 24 voice slots of up to 16 singers each
    running through the contour. It owns the shared state and ties the stages together: the
    contour follower, the note allocator, the singers' control update and the renderer.

    One fixed-size object (about a third of a megabyte): keep it inside its owner, never on an
    audio thread's stack. After construction it allocates nothing, takes no locks and makes no
    system calls. It is not thread-safe: every call comes from the one thread that runs the block
    loop. The same inputs in the same chunks give bit-identical output.
*/
class ChoirEngine
{
public:
    static constexpr int controlBlock = controlBlockSamples;       ///< samples per control update
    static constexpr int maxTimelinePoints = ContourFollower::maxTimelinePoints;
    static constexpr int singerBudget = NoteAllocator::singerBudget; ///< what new notes are limited to, engine-wide

    ChoirEngine();
    ChoirEngine (const ChoirEngine&) = delete;
    ChoirEngine& operator= (const ChoirEngine&) = delete;

    /** Takes a sample rate (Hz), stops every voice and rebuilds the timeline. */
    void prepare (double newSampleRate);

    /** Copies the 57 raw parameter values (table order); a value that is not finite becomes its
        row's default. Rebuilds when the whole-ms length or the play mode changed. */
    void setParameters (const ParamValues& values);

    /** Copies a contour and rebuilds. */
    void setContour (const Contour& newContour);

    /** The host tempo (bpm) that percussion repeats follow; one that is not finite and positive
        becomes 120. */
    void setTempo (double bpm) noexcept;

    /** The pitch bend (semitones) the voices glide to; one that is not finite becomes 0. */
    void setBendTarget (float semitones) noexcept;

    /** Starts a voice for a MIDI note (0..127) at a velocity (0..1). */
    void noteOn (int note, float velocity);

    /** Releases every held voice of a MIDI note, with the ending consonant. */
    void noteOff (int note);

    /** Releases every held voice. */
    void allNotesOff();

    /** Clears the first n samples (1..128) of both buffers and renders every voice into them.
        A longer n is rendered as consecutive 128-sample chunks. */
    void renderChunk (float* left, float* right, int numSamples);

    /** Stops every voice at once, without release. */
    void silenceAll();

    /** Fills the editor's snapshot of the voices. */
    void fillDisplay (VoiceDisplay& display) const;

    /** Number of singers over all active voices. */
    int totalSingers() const noexcept;

    class TestView;

private:
    void forgetSegmentHints() noexcept;
    int focusVoice() const noexcept;

    EngineShared shared;
    SoundTables tables;
    ContourFollower follower { shared, tables };
    NoteAllocator allocator { shared, tables, follower };
    SingerControl control { shared, tables, follower };
    VoiceRenderer renderer { shared, control };
    float bendTarget = 0.0f; ///< semitones
    double lfoPhase = 0.0;   ///< cycles of the speed LFO
};

/** A read-only view of an engine's state, for tests. */
class ChoirEngine::TestView
{
public:
    explicit TestView (const ChoirEngine& viewed) noexcept : engine (viewed) {}

    const Voice& voice (int slot) const noexcept { return engine.shared.voices[slot]; }
    const Voice (&voices() const noexcept)[maxVoices] { return engine.shared.voices; }
    const EngineShared& shared() const noexcept { return engine.shared; }
    const SoundTables& tables() const noexcept { return engine.tables; }
    const ContourFollower& follower() const noexcept { return engine.follower; }
    int lastVoice() const noexcept { return engine.allocator.lastVoice(); }
    double lastPosition() const noexcept { return engine.allocator.lastHeldPosition(); }
    double lfoPhase() const noexcept { return engine.lfoPhase; }
    float param (int index) const noexcept { return engine.shared.param (index); }

private:
    const ChoirEngine& engine;
};

} // namespace Cantrel
