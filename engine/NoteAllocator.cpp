/*
 * Turns note-on and note-off events into changes of the shared voice slots: which slot a note
 * takes, where in the contour it begins, and how each singer of the voice is set up. A note-on
 * reads the slot's old state and the other voices first, then overwrites the slot, then picks
 * alternates, and last either redraws the singers or lets the ones already sounding carry on. A
 * note-off marks the voice as releasing and may give its singers a closing consonant. The random
 * generators are shared by all voices, so adding, dropping or reordering a draw changes every
 * later one and with it the sound.
 */
#include "engine/NoteAllocator.h"

#include "engine/Angles.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
using Angles::pi;

// The notes a choir section can sing, both ends included, and the note it is most at home on. The
// ranges overlap, so one key can suit several sections at once.
struct SectionRange
{
    int lo, hi, centre;
    float formantOffset; ///< log2 of the section's formant scale
    int balanceParam;
};

// In Section order: bass, tenor, alto, soprano.
constexpr SectionRange sectionRanges[Section::count] = {
    { 38, 60, 50, -0.10469f, ParamIndex::balB },
    { 48, 67, 57, 0.0f, ParamIndex::balT },
    { 55, 72, 64, 0.16349f, ParamIndex::balA },
    { 60, 79, 70, 0.26303f, ParamIndex::balS },
};

float fractionalPart (float x) noexcept { return x - std::floor (x); }
} // namespace

// Moves a played note by an octave down, none or an octave up, whichever lands in the section's
// range nearest its centre; -1 means the section stays silent. Note 60 gives 48 for bass (2 from
// its centre, against 10 for 60 itself), 60 for tenor and alto, and 72 for soprano.
int sectionTargetNote (int section, int note) noexcept
{
    const auto& r = sectionRanges[std::clamp (section, (int) Section::bass, (int) Section::soprano)];
    const auto inRange = [&r] (int n) { return n >= r.lo && n <= r.hi; };
    const auto closer = [&r] (int a, int b) { return std::abs (a - r.centre) < std::abs (b - r.centre); };

    int candidate = inRange (note - 12) ? note - 12 : -1;
    // The comparison is strict, so at equal distance from the centre the lower octave, tried
    // first, stays.
    if (inRange (note) && (candidate < 0 || closer (note, candidate)))
        candidate = note;
    if (inRange (note + 12) && (candidate < 0 || closer (note + 12, candidate)))
        candidate = note + 12;
    // Below its range the bass follows the key down instead of jumping up an octave: 30 stays 30
    // although 42 would be in range, and anything under 24 becomes 24.
    if (section == Section::bass && note < 38)
        candidate = std::max (note, 24);
    return candidate;
}

NoteAllocator::NoteAllocator (EngineShared& engineShared, const SoundTables& soundTables, const ContourFollower& contourFollower) noexcept
    : shared (engineShared), tables (soundTables), follower (contourFollower), voices (engineShared.voices)
{
}

// Drops the newest slot, and the remembered contour position only on request; without that, a
// later note can still resume from it.
void NoteAllocator::forget (bool forgetPosition) noexcept
{
    newestSlot = -1;
    if (forgetPosition)
        lastPosition = 0.0;
}

// Picks a slot in four passes, from least to most audible loss, and always finds one. Ties go to
// the lowest index.
int NoteAllocator::chooseSlot (int note) const noexcept
{
    // A held voice on the same note comes first, so that a repeated key restrikes its own voice
    // and does not stack a second one.
    for (int i = 0; i < maxVoices; ++i)
        if (voices[i].active && voices[i].held && voices[i].note == note)
            return i;

    for (int i = 0; i < maxVoices; ++i)
        if (! voices[i].active)
            return i;

    // No slot is inactive by now, so a voice that is not held is one still fading out; the
    // quietest is missed least.
    int quietest = -1;
    for (int i = 0; i < maxVoices; ++i)
        if (! voices[i].held && (quietest < 0 || voices[i].level < voices[quietest].level))
            quietest = i;
    if (quietest >= 0)
        return quietest;

    // All voices are held, so the one started longest ago gives way.
    int oldest = 0;
    for (int i = 1; i < maxVoices; ++i)
        if (voices[i].startClock < voices[oldest].startClock)
            oldest = i;
    return oldest;
}

// Slot of the most recently started held voice other than the given one, or -1. The given slot is
// left out because it may still carry the note about to be replaced.
int NoteAllocator::newestOtherHeld (int slot) const noexcept
{
    int newest = -1;
    for (int i = 0; i < maxVoices; ++i)
        if (i != slot && voices[i].active && voices[i].held
            && (newest < 0 || voices[i].startClock > voices[newest].startClock))
            newest = i;
    return newest;
}

// Contour position for a new note: the start if every voice makes its own pass, else wherever the
// newest held voice has got to, so that overlapping notes move together. With nothing held, the
// restart setting decides between the start and the last position.
double NoteAllocator::startPosition (int slot) const noexcept
{
    if (choiceParam (ParamIndex::join) == 1)
        return 0.0;
    const int newest = newestOtherHeld (slot);
    if (newest >= 0)
        return voices[newest].elapsed;
    if (param (ParamIndex::restart) > 0.5f)
        return 0.0;
    return lastPosition;
}

void NoteAllocator::chooseAlternates (Voice& voice, int slot)
{
    // Notes of one chord (started within 0.04 s) sing the same alternates.
    const double window = 0.04 * shared.rate.sampleRate;
    int chordMate = -1;
    for (int i = 0; i < maxVoices; ++i)
    {
        const auto& other = voices[i];
        // The clock counts samples: at 48000 Hz the window is 1920, and a note begun exactly 1920
        // samples earlier no longer counts as the same chord.
        if (i == slot || ! other.active || ! other.held || (double) (shared.clock - other.startClock) >= window)
            continue;
        if (chordMate < 0 || other.startClock > voices[chordMate].startClock)
            chordMate = i;
    }

    // Copying makes no draws, so a chord uses up the alternate generator only for its first note.
    if (chordMate >= 0)
    {
        std::copy (std::begin (voices[chordMate].altChoice), std::end (voices[chordMate].altChoice), std::begin (voice.altChoice));
        return;
    }

    // Points past the contour's end, or without a usable alternate, keep 0 and cost no draw.
    std::fill (std::begin (voice.altChoice), std::end (voice.altChoice), std::uint8_t { 0 });
    for (int i = 0; i < std::clamp (follower.contour().count, 0, maxAlternatePoints); ++i)
    {
        const Point& p = follower.contour().points[i];
        const bool usable = std::any_of (std::begin (p.alt), std::end (p.alt),
                                         [] (const Alternate& a) { return a.snd >= 0 && a.chance > 0.0f; });
        if (usable)
            voice.altChoice[i] = (std::uint8_t) std::clamp (p.pickAlternate (shared.rngAlt.fraction()), 0, Point::numAlternates);
    }
}

// Fills the entries from the front with the sections that can reach the note and have a balance
// above zero, and returns how many. The array must have room for Section::count entries. Zero is
// possible, as for note 95, and the caller then sets up the voice without sections.
int NoteAllocator::buildSections (int note, SectionEntry* sections) const noexcept
{
    int count = 0;
    for (int id = 0; id < Section::count; ++id)
    {
        const int target = sectionTargetNote (id, note);
        const float balance = param (sectionRanges[id].balanceParam);
        if (target >= 0 && balance > 0.0f)
            sections[count++] = { id, target, sectionRanges[id].formantOffset, balance };
    }
    return count;
}

// Tunes the voice's noise filters, which all its singers share, to a consonant. One without a
// noise band leaves the previous tuning in place.
void NoteAllocator::setNoiseBand (Voice& voice, int consonant) noexcept
{
    const auto& c = tables.consonants[std::clamp (consonant, 0, numConsonants - 1)];
    if (! c.hasNoiseBand)
        return;
    for (auto& band : voice.noiseBand)
        designBandPass (band, c.noiseFreq, c.noiseWidth, (float) shared.rate.sampleRate, shared.rate.maxFreq);
    // A narrower band lets less noise through, so the gain grows with the root of half the sample
    // rate over the width: at 48000 Hz, a width of 6000 gives 2. The floor of 50 avoids division
    // by zero, and the cap of 10 takes effect for widths below 240.
    voice.noiseComp = std::min (10.0f, std::sqrt (0.5f * (float) shared.rate.sampleRate / std::max (50.0f, c.noiseWidth)));
}

void NoteAllocator::noteOn (int note, float velocity)
{
    note = std::clamp (note, 0, 127);
    velocity = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;

    const int slot = chooseSlot (note);
    Voice& voice = voices[slot];
    // Both flags describe the slot as it was, so they must be worked out before the note and held
    // state are overwritten. A restruck voice that has faded below 0.002 is voiced afresh like any
    // other.
    const bool restruck = voice.active && voice.held && voice.note == note;
    const bool revoice = ! (restruck && voice.level >= 0.002f);
    const bool ownPass = choiceParam (ParamIndex::join) == 1;

    const double start = startPosition (slot);
    // A voice that was still held, whether restruck or taken over, keeps its place in the contour
    // unless each note makes its own pass.
    if (! voice.active || ! voice.held || ownPass)
    {
        voice.elapsed = start;
        voice.spreadNow = follower.spreadAt (follower.timeline().contourTime (start));
    }
    // Negative means that no release position has been captured yet; releaseVoice relies on this.
    voice.releaseElapsed = -1.0;

    // Drawn even when the speed variation is 0, so that the setting does not shift the draws that
    // follow.
    const float u = shared.rngVoice.bipolar();
    // Both factors are in octaves of speed around 1: velocity 0.5 changes nothing, while velocity
    // 1 with velSpeed at 1 doubles the speed and velocity 0 halves it.
    voice.speed = param (ParamIndex::speed)
                * std::exp2 ((2.0f * velocity - 1.0f) * param (ParamIndex::velSpeed))
                * std::exp2 (u * param (ParamIndex::speedVar) * 0.8f);

    voice.active = true;
    voice.held = true;
    voice.releasing = false;
    voice.releaseHoldMs = 0.0f;
    voice.note = note;
    voice.gain = 0.4f + 0.6f * velocity;
    voice.startClock = shared.clock;
    voice.f0 = 440.0f * std::exp2 ((float) (note - 69) / 12.0f);
    voice.blockPos = 0;

    chooseAlternates (voice, slot);

    const int onset = onsetConsonant (param (ParamIndex::onset));

    if (revoice)
    {
        voiceSingers (voice, slot, note, onset);
    }
    else
    {
        // The singers sound on with their phases, filters and motion untouched, and the onset
        // consonant is not sung; only leftovers of consonants and hits are cleared.
        auto& s = voice.singers;
        for (int j = 0; j < maxSingers; ++j)
        {
            s.consPhase[j] = consNone;
            s.consIndex[j] = 0;
            s.consElapsed[j] = 0.0f;
            s.consLength[j] = 1.0f;
            // Without this the envelope of an onset cut short would stay frozen where it was.
            s.noiseEnv[j] = 0.0f;
            // A new note counts its percussion hits afresh.
            s.hitPoint[j] = s.hitCount[j] = -1;
            s.pendingHit[j] = RestKind::none;
        }
    }

    newestSlot = slot;
}

// Decides how many singers the voice gets from what the other active voices leave of the budget,
// clears its filters and starts each singer. The budget is a goal, not a hard limit, since a new
// note always gets at least one singer.
void NoteAllocator::voiceSingers (Voice& voice, int slot, int note, int onset)
{
    int others = 0;
    int sounding = 1;
    for (int i = 0; i < maxVoices; ++i)
    {
        if (i == slot || ! voices[i].active)
            continue;
        others += voices[i].singerCount;
        if (! voices[i].releasing)
            ++sounding;
    }
    const int budget = singerBudget - others;

    SectionEntry sections[Section::count];
    const int sectionCount = choiceParam (ParamIndex::choir) == ChoirType::satb ? buildSections (note, sections) : 0;

    int perSection = 0;
    int count = 0;
    if (sectionCount > 0)
    {
        // Sections share the budget evenly, rounded down: 10 left for four sections gives 2 each,
        // 8 in all. With less than one apiece left, even a negative budget, the max still yields
        // one per section.
        perSection = std::max (1, std::min (choiceParam (ParamIndex::satbPer), std::max (sectionCount, budget) / sectionCount));
        count = sectionCount * perSection;
    }
    else
    {
        const int singers = choiceParam (ParamIndex::singers);
        // With 8 singers asked for, a budget of 3 gives 3, and a spent budget still gives 2 so
        // that the note keeps some width.
        count = std::max ({ 1, std::min (budget, singers), std::min (singers, 2) });
    }

    voice.singerCount = std::min (count, maxSingers);
    voice.level = 1.0f;

    // Scales by the root of the voices not releasing, this one included: the fourth such voice
    // gets 0.5. Voices already sounding are not rescaled here.
    voice.voiceNorm = 1.0f / std::sqrt ((float) std::max (1, sounding));
    for (int side = 0; side < 2; ++side)
    {
        voice.ringA[side].clearState();
        voice.ringB[side].clearState();
        voice.ringBand[side].clearState();
        voice.noiseBand[side].clearState();
    }

    if (onset != 0)
        setNoiseBand (voice, onset);

    for (int j = 0; j < voice.singerCount; ++j)
        startSinger (voice, j, note, onset, sections, sectionCount, perSection);
}

// Formant shift in log2 for a singer without a section. It makes no random draws, so the same note
// and index always give the same result.
float NoteAllocator::sectionlessShift (int note, int j) const noexcept
{
    const float women = 0.21412481f; // log2 1.16
    switch (choiceParam (ParamIndex::choir))
    {
        case ChoirType::men: return 0.0f;
        case ChoirType::women: return women;
        case ChoirType::children: return 0.37851162f; // log2 1.3
        case ChoirType::mixed: return (j % 2) == 1 ? women : 0.0f;
        default: break; // automatic, and SATB without a singing section
    }
    // The share of shifted singers rises from none at note 52 to all at 62. The multiples of 0.618
    // spread the thresholds evenly: at note 57 the share is 0.5, and of the thresholds 0.31,
    // 0.928, 0.546 and 0.164 the first and fourth singers fall below it.
    const float high = std::clamp ((float) (note - 52) / 10.0f, 0.0f, 1.0f);
    return high > fractionalPart ((float) j * 0.618f + 0.31f) ? women : 0.0f;
}

void NoteAllocator::startSinger (Voice& voice, int j, int note, int onset, const SectionEntry* sections, int sectionCount, int perSection)
{
    auto& s = voice.singers;
    const int n = voice.singerCount;
    const bool many = n > 1;
    const auto uni = [this] { return shared.rngVoice.unipolar(); };
    const auto bi = [this] { return shared.rngVoice.bipolar(); };
    const float variety = param (ParamIndex::variety);
    const float fs = (float) shared.rate.sampleRate;

    // A re-voiced slot starts from scratch: nothing of the old note's rests, hits or noise remains.
    s.rest (j);

    s.consPhase[j] = consNone;
    s.consIndex[j] = 0;
    s.consElapsed[j] = 0.0f;
    s.consLength[j] = 1.0f;
    s.snap[j] = true;
    s.segmentCache[j] = 0;
    s.segment[j] = -1;
    s.segmentFraction[j] = 0.0f;

    s.phase[j] = (double) shared.rngPhase.fraction();
    s.prevPulse[j] = 0.0f;
    s.age[j] = 0.0f;
    s.attackGain[j] = 0.0f;
    s.normCounter[j] = 0;
    s.normForce[j] = true;

    s.side[j] = many ? (j % 2 == 0 ? sideLeft : sideRight) : sideBoth;
    s.noiseEnv[j] = 0.0f;
    s.shimmerNow[j] = 1.0f;
    s.jitterNow[j] = 1.0f;

    s.delaySamples[j] = many ? (int) std::floor (uni() * param (ParamIndex::onsetSpread) * 0.12f * fs) : 0;
    s.delayMs[j] = (float) s.delaySamples[j] * 1000.0f / fs;
    // Each singer draws within its own slice of 0..1, so the group covers the whole range: the
    // third of four lands between 0.5 and 0.75.
    s.spreadPos[j] = many ? (uni() + (float) j) / (float) n : 0.0f;

    if (perSection > 0)
    {
        // Singers of a section have consecutive indices: with 2 per section, 0 and 1 take the
        // first entry, 2 and 3 the second.
        const auto& entry = sections[std::min (j / perSection, sectionCount - 1)];
        s.section[j] = entry.id;
        s.pitchRatio[j] = std::exp2 ((float) (entry.targetNote - note) / 12.0f);
        s.balance[j] = entry.balance;
        s.formantScale[j] = bi() * 0.03f * variety + entry.formantOffset;
    }
    else
    {
        s.section[j] = Section::none;
        s.pitchRatio[j] = 1.0f;
        s.balance[j] = 1.0f;
        const float u = bi();
        s.formantScale[j] = u * 0.03f * variety + sectionlessShift (note, j);
    }

    s.f1Offset[j] = bi() * 0.06f * variety;
    s.f2Offset[j] = bi() * 0.05f * variety;
    s.f3Offset[j] = bi() * 0.04f * variety;
    s.breathiness[j] = 1.0f + bi() * 0.5f * variety;

    drawSingerMotion (s, j, many);
    s.walkCountdown[j] = 0.0f;
    for (int k = 0; k < 4; ++k)
        s.walkTarget[k][j] = s.walkMid[k][j] = s.walk[k][j] = 0.0f;

    // The result lies between 1 and 2000000000, so the seed is never 0.
    s.noiseState[j] = (std::uint32_t) ((double) shared.rngPhase.fraction() * 2000000000.0) + 1u;

    const float oq = param (ParamIndex::oq);
    s.openLen[j] = oq;
    s.baseOq[j] = oq;
    s.riseLen[j] = 0.6f * oq;
    s.fallLen[j] = 0.4f * oq;

    if (onset != 0)
    {
        s.consPhase[j] = consOnset;
        s.consIndex[j] = onset;
        // Starts below zero by the singer's own delay, so delayMs must be set before this; the
        // consonant begins when the singer enters.
        s.consElapsed[j] = -s.delayMs[j];
        s.consLength[j] = (0.8f + uni() * 0.4f) * tables.consonants[std::clamp (onset, 0, numConsonants - 1)].durationMs;
    }
}

// Draws a singer's vibrato, pitch habits, scoop, breath and attack. A lone singer skips some draws
// altogether, so the sequence afterwards depends on whether the voice has one singer or several.
void NoteAllocator::drawSingerMotion (SingerBank& s, int j, bool many)
{
    const auto uni = [this] { return shared.rngVoice.unipolar(); };
    const auto bi = [this] { return shared.rngVoice.bipolar(); };
    const float variety = param (ParamIndex::variety);

    float w = 0.0f;
    s.detune[j] = 0.0f;
    if (many)
    {
        s.detune[j] = bi() * param (ParamIndex::detune) * 12.0f;
        w = bi() * 0.1f;
    }
    s.vibRate[j] = (1.0f + w) * param (ParamIndex::vibRate);
    s.vibPhase[j] = shared.rngPhase.fraction();
    s.vibDepthFactor[j] = many ? 0.65f + uni() * 0.7f : 1.0f;
    s.vibDelay[j] = (0.75f + uni() * 0.6f) * param (ParamIndex::vibDelay);

    const float pitchSpread = many ? param (ParamIndex::pitchVar) : 0.0f;
    s.pitchVariety[0][j] = 1.0f + bi() * 0.4f * pitchSpread;
    s.pitchVariety[1][j] = bi() * 60.0f * pitchSpread;
    s.pitchVariety[2][j] = 1.0f + bi() * 0.15f * pitchSpread;
    s.pitchVariety[3][j] = 1.0f + bi() * 0.3f * pitchSpread;
    s.pitchVariety[4][j] = bi() * pi * pitchSpread;

    // Most singers scoop up into the note; about 15% of a group start slightly above it.
    const float direction = many ? (uni() < 0.15f ? 0.35f : -1.0f) : -1.0f;
    s.scoopRemaining[j] = (0.35f + uni() * 0.65f) * direction * param (ParamIndex::scoop);
    s.scoopNow[j] = s.scoopRemaining[j];
    s.scoopTime[j] = (0.6f + uni() * 0.8f) * param (ParamIndex::scoopTime);

    // A fifth of the singers start with little breath noise, the rest at 0.4 to 1.3. The strength
    // e reaches 1 at a variety of 0.5 and blends from the neutral 1: b = 0.15 with variety 0.25
    // gives 0.575.
    const float b = uni() < 0.2f ? 0.15f : 0.4f + uni() * 0.9f;
    const float e = std::min (2.0f * variety, 1.0f);
    if (many)
    {
        s.onsetBreath[j] = 1.0f + (b - 1.0f) * e;
        s.breathDecayFactor[j] = 1.0f + ((uni() * 1.3f + 0.5f) - 1.0f) * e;
    }
    else
    {
        s.onsetBreath[j] = 1.0f;
        s.breathDecayFactor[j] = 1.0f;
    }
    s.breathRamp[j] = 12.0f + uni() * 50.0f;
    s.entryDelay[j] = many ? uni() * 60.0f * e : 0.0f;
    s.attackTime[j] = (0.75f + uni() * 0.5f) * param (ParamIndex::attack);
    s.leanRate[j] = 0.8f + uni() * 0.4f;
    s.leanPhase[j] = shared.rngPhase.fraction();
}

void NoteAllocator::noteOff (int note)
{
    for (auto& v : voices)
        if (v.active && v.held && v.note == note)
            releaseVoice (v);
}

void NoteAllocator::releaseVoice (Voice& voice)
{
    voice.held = false;
    voice.releasing = true;
    voice.releaseHoldMs = 0.0f;

    // Remembers where the contour stood at release, in both elapsed and contour time, and only the
    // first time until a new note resets the mark.
    if (follower.timeline().mode != Timeline::once && voice.releaseElapsed < 0.0)
    {
        voice.releaseElapsed = voice.elapsed;
        voice.releaseContourTime = follower.timeline().contourTime (voice.elapsed);
    }

    const int coda = codaConsonant (param (ParamIndex::coda));
    if (coda == 0)
        return;

    const auto& c = tables.consonants[std::clamp (coda, 0, numConsonants - 1)];
    const float gate = param (c.hasNoiseBand ? ParamIndex::sib : ParamIndex::artic);
    // Written as a negation so that a gate that is not a number also skips the consonant.
    if (! (gate > 0.0f))
        return;

    if (c.hasNoiseBand)
        setNoiseBand (voice, coda);

    auto& s = voice.singers;
    float longest = 0.0f;
    for (int j = 0; j < std::clamp (voice.singerCount, 0, maxSingers); ++j)
    {
        // Each singer closes up to 60 ms late, so the group does not end as one; the negative
        // elapsed time below counts that lag down.
        const float lag = shared.rngVoice.unipolar() * 0.5f * 120.0f;
        const float length = (0.8f + shared.rngVoice.unipolar() * 0.4f) * c.durationMs * (c.hasNoiseBand ? 1.0f : 1.4f);
        s.consPhase[j] = consEnding;
        s.consIndex[j] = coda;
        s.consElapsed[j] = -lag;
        s.consLength[j] = length;
        longest = std::max (longest, lag + length);
    }
    // Covers the slowest singer in full for a noise consonant, but only 0.8 of that otherwise: 130
    // ms of lag and length gives a hold of 104 ms.
    voice.releaseHoldMs = c.hasNoiseBand ? longest : 0.8f * longest;
}

// Releasing a note frees every held voice on it, so the loop then passes over those voices and
// none is released twice.
void NoteAllocator::allNotesOff()
{
    for (auto& v : voices)
        if (v.active && v.held)
            noteOff (v.note);
}

} // namespace Cantrel
