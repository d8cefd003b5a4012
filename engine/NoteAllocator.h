#pragma once

#include "engine/ContourFollower.h"
#include "engine/EngineShared.h"
#include "engine/SoundTables.h"

namespace Cantrel
{

/** Turns notes into voices: chooses a slot for each new note, where in the contour it starts and
    which alternates it sings, voices its singers (SATB sections, registers, their random
    variety and onset consonant) within the engine's singer budget, and releases notes with their
    ending consonant. */
class NoteAllocator
{
public:
    static constexpr int singerBudget = 96; ///< what new notes are limited to, engine-wide

    NoteAllocator (EngineShared& shared, const SoundTables& tables, const ContourFollower& follower) noexcept;

    /** Starts a voice for a MIDI note (0..127) at a velocity (0..1). */
    void noteOn (int note, float velocity);

    /** Releases every held voice of a MIDI note, with the ending consonant. */
    void noteOff (int note);

    /** Releases every held voice. */
    void allNotesOff();

    /** Forgets the most recent voice, and with forgetPosition where the held voices were. */
    void forget (bool forgetPosition) noexcept;

    /** Records the elapsed time (ms) of a held voice, where a note after silence may start. */
    void heldVoiceAt (double elapsedMs) noexcept { lastPosition = elapsedMs; }

    /** The elapsed time (ms) last recorded by heldVoiceAt. */
    double lastHeldPosition() const noexcept { return lastPosition; }

    /** The slot most recently started, or -1. */
    int lastVoice() const noexcept { return newestSlot; }

private:
    struct SectionEntry
    {
        int id;
        int targetNote;
        float formantOffset;
        float balance;
    };

    float param (int index) const noexcept { return shared.param (index); }
    int choiceParam (int index) const noexcept { return shared.choiceParam (index); }

    int chooseSlot (int note) const noexcept;
    int newestOtherHeld (int slot) const noexcept;
    double startPosition (int slot) const noexcept;
    void chooseAlternates (Voice& voice, int slot);
    int buildSections (int note, SectionEntry* sections) const noexcept;
    void voiceSingers (Voice& voice, int slot, int note, int onset);
    void startSinger (Voice& voice, int j, int note, int onset, const SectionEntry* sections, int sectionCount, int perSection);
    /** The draws of singer j's own pitch, vibrato, scoop, breath and envelopes, in their order. */
    void drawSingerMotion (SingerBank& s, int j, bool many);
    float sectionlessShift (int note, int j) const noexcept;
    void setNoiseBand (Voice& voice, int consonant) noexcept;
    void releaseVoice (Voice& voice);

    EngineShared& shared;
    const SoundTables& tables;
    const ContourFollower& follower;
    Voice (&voices)[maxVoices];
    int newestSlot = -1;       ///< slot most recently started, or -1
    double lastPosition = 0.0; ///< elapsed ms of the most recent held voice
};

/** Target note of an SATB section (Section::bass .. soprano) for a played note, or -1 when the
    section does not sing it. */
int sectionTargetNote (int section, int note) noexcept;

} // namespace Cantrel
