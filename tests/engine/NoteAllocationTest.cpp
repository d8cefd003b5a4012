/*
 * Checks what a note-on and a note-off do to the voices: which slot is taken, where the note
 * starts in the contour, how many singers it gets and which random values they draw. EngineHarness
 * drives the whole engine, while EngineStages exposes the allocator and writable voices, so a test
 * can set up levels, ages or stale state directly. Tests of drawn values replay a generator from
 * the same seed in the same order, which makes the order and number of draws part of the tested
 * behaviour. References into a voice show its new state after the next note, so old values are
 * copied first.
 */
#include "support/EngineHarness.h"
#include "support/EngineStages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Cantrel;
using Cantrel::Test::EngineHarness;
using Cantrel::Test::EngineStages;
using Cantrel::Test::view;

namespace
{
// Counts released voices too, as long as they are still active.
int activeCount (const Voice (&voices)[maxVoices])
{
    int n = 0;
    for (const auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

int activeCount (ChoirEngine& e) { return activeCount (view (e).voices()); }

// Makes slots active with the given singer counts, as if earlier notes held them.
void occupy (EngineStages& stages, int singers)
{
    for (int i = 0; i < maxVoices && singers > 0; ++i)
    {
        auto& v = stages.voice (i);
        v.active = true;
        v.held = true;
        // Notes count down from 127, away from the notes the tests strike; a match with a held key
        // would reuse that key's slot.
        v.note = 127 - i;
        v.startClock = -1000000;
        // Slots are filled to maxSingers in turn and the last one takes the remainder, so the
        // counts add up to the requested number unless the slots run out.
        v.singerCount = std::min (singers, maxSingers);
        singers -= v.singerCount;
    }
}

// Finds the first active slot with the note, whether it is held or releasing, and gives -1 if
// there is none.
int slotOfNote (ChoirEngine& e, int note)
{
    for (int i = 0; i < maxVoices; ++i)
        if (view (e).voice (i).active && view (e).voice (i).note == note)
            return i;
    return -1;
}
} // namespace

TEST (NoteAllocation, SlotChoiceFollowsTheRulesInOrder)
{
    const auto stages = EngineStages::make();
    auto& e = stages->allocator;

    // The same held key struck again takes its own slot.
    e.noteOn (60, 1.0f);
    e.noteOn (62, 1.0f);
    e.noteOn (60, 0.5f);
    // The second 60 went back to slot 0, so three note-ons leave two active voices.
    EXPECT_EQ (activeCount (stages->shared.voices), 2);
    EXPECT_EQ (e.lastVoice(), 0);

    // Otherwise the first free slot.
    stages->voice (0).active = false;
    // Slot 0 was just freed and lies before the unused slot 2, so it is taken first.
    e.noteOn (64, 1.0f);
    EXPECT_EQ (e.lastVoice(), 0);

    // All slots busy: the quietest released voice, the earlier slot on equal levels.
    for (int n = 0; n < maxVoices - 2; ++n)
        e.noteOn (70 + n, 1.0f);
    // The two voices already there and maxVoices - 2 new notes fill the slots exactly. With one
    // left free, the release rule would not be reached.
    ASSERT_EQ (activeCount (stages->shared.voices), maxVoices);
    for (int slot : { 3, 7, 9 })
        e.noteOff (stages->voice (slot).note);
    // Slot 3 is louder than the other two, and slots 7 and 9 tie at 0.1, so 7 wins by its index.
    stages->voice (3).level = 0.2f;
    stages->voice (7).level = 0.1f;
    stages->voice (9).level = 0.1f;
    e.noteOn (20, 1.0f);
    EXPECT_EQ (e.lastVoice(), 7);
}

TEST (NoteAllocation, AllSlotsHeldTakesTheOldestAndKeepsItsPlaceWhenJoining)
{
    const auto stages = EngineStages::make();
    auto& e = stages->allocator;
    for (int n = 0; n < maxVoices; ++n)
    {
        e.noteOn (40 + n, 1.0f);
        // Rendering between the notes gives them different start clocks and moves their positions
        // on.
        stages->render (128);
    }
    // Equal starts go to the earlier slot; the oldest here is slot 5.
    stages->voice (5).startClock = -1;
    // Slots 5 and 6 get the same start, before those of the other voices, so this also covers the
    // tie.
    stages->voice (6).startClock = -1;
    const double position = stages->voice (5).elapsed;
    ASSERT_GT (position, 0.0) << "the voice has moved on, so keeping its place is seen";
    // A marker that the new note must overwrite. The position is kept but the singers are drawn
    // again, and these two checks tell the two apart.
    stages->voice (5).singers.phase[0] = 0.123456;

    e.noteOn (100, 1.0f);
    EXPECT_EQ (e.lastVoice(), 5);
    EXPECT_EQ (stages->voice (5).note, 100);
    EXPECT_DOUBLE_EQ (stages->voice (5).elapsed, position);
    EXPECT_NE (stages->voice (5).singers.phase[0], 0.123456) << "re-voiced for the new note";
}

TEST (NoteAllocation, StartPosition)
{
    struct Case
    {
        const char* what;
        int join;
        float restart;
        bool otherHeld;
        double expected; // -1: the other voice's position, -2: the last held position
    };
    // A join of 0 follows a pass that is already running and 1 starts a new one. With no key held
    // and join at 0, restart decides between position 0 and the last held position.
    const Case cases[] = {
        { "joins the running pass", 0, 1.0f, true, -1 },
        { "own pass although another is held", 1, 0.0f, true, 0 },
        { "restart from silence", 0, 1.0f, false, 0 },
        { "continues where the last note was", 0, 0.0f, false, -2 },
        { "own pass from silence", 1, 0.0f, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineHarness h;
        h.set (ParamIndex::join, (float) c.join);
        h.set (ParamIndex::restart, c.restart);
        auto& e = *h;

        e.noteOn (60, 1.0f);
        h.render (48000);
        const double running = view (e).voice (0).elapsed;
        // Makes sure the first voice is well away from 0, or joining could not be told from
        // starting over.
        ASSERT_GT (running, 500.0);
        if (! c.otherHeld)
            e.noteOff (60);
        // Silence in the case names means that no key is held; just 256 samples pass after the
        // note-off, and the released voice need not have ended.
        h.render (256);
        // Read before the second note-on, which may itself move the last position.
        const double last = view (e).lastPosition();

        e.noteOn (67, 1.0f);
        // Only -1 and -2 are markers; other expected values are positions and are compared as they
        // stand.
        const double expected = c.expected == -1 ? view (e).voice (0).elapsed : c.expected == -2 ? last : c.expected;
        EXPECT_DOUBLE_EQ (view (e).voice (view (e).lastVoice()).elapsed, expected);
    }
}

TEST (NoteAllocation, SpeedFromVelocityAndVariation)
{
    struct Case
    {
        float speed, velSpeed, speedVar, velocity;
    };
    // Velocity 0.5 is neutral. In the third row 0.75 gives an exponent of 0.5 x -1, so the speed
    // is 2 x 2^-0.5 = 1.414; in the second, velocity 0 gives 2^-0.5 = 0.707.
    const Case cases[] = {
        { 1.0f, 0.5f, 0.0f, 1.0f },
        { 1.0f, 0.5f, 0.0f, 0.0f },
        { 2.0f, -1.0f, 0.0f, 0.75f },
        { 1.0f, 0.0f, 1.0f, 0.5f },
        { 0.5f, 0.5f, 0.2f, 0.3f },
    };

    for (const auto& c : cases)
    {
        // A new engine for each case puts the voice generator back at its seed, where the replay
        // starts.
        EngineHarness h;
        h.set (ParamIndex::speed, c.speed);
        h.set (ParamIndex::velSpeed, c.velSpeed);
        h.set (ParamIndex::speedVar, c.speedVar);
        h->noteOn (60, c.velocity);

        // The speed draw is the first draw of the voice generator.
        VoiceRandom replay { 22222u };
        const float u = replay.bipolar();
        const float expected = c.speed * std::exp2 ((2.0f * c.velocity - 1.0f) * c.velSpeed) * std::exp2 (u * c.speedVar * 0.8f);
        EXPECT_FLOAT_EQ (view (*h).voice (0).speed, expected) << c.speed << " " << c.velSpeed << " " << c.speedVar << " " << c.velocity;
        // Velocity 0 still sounds, at a gain of 0.4; velocity 1 gives 1.0.
        EXPECT_FLOAT_EQ (view (*h).voice (0).gain, 0.4f + 0.6f * c.velocity);
    }
}

TEST (NoteAllocation, AlternatesAreDrawnPerPointAndSharedWithinAChord)
{
    EngineHarness h;
    auto& e = *h;
    Contour c;
    c.count = 4;
    for (int i = 0; i < 4; ++i)
        c.points[i].t = 500.0f * (float) i;
    // Points 0 and 3 each have two alternates that can sound but take one draw per point, so a new
    // chord uses two draws in total.
    c.points[0].alt[0] = { 3, 0.3f };
    c.points[0].alt[1] = { 8, 0.3f };
    c.points[1].alt[0] = { 3, 0.0f };  // chance 0: no draw
    c.points[2].alt[2] = { -1, 0.9f }; // no sound: no draw
    c.points[3].alt[0] = { 10, 0.5f };
    c.points[3].alt[2] = { 9, 0.5f };
    e.setContour (c);

    AlternateRandom replay { 777u };
    // Each call advances the replay by two draws, so it may be called only when the engine is
    // expected to draw. Points 1 and 2 keep the initial choice 0.
    const auto expectedChoices = [&] {
        std::array<int, 4> choice {};
        choice[0] = c.points[0].pickAlternate (replay.fraction());
        choice[3] = c.points[3].pickAlternate (replay.fraction());
        return choice;
    };

    e.noteOn (60, 1.0f);
    const auto first = expectedChoices();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (view (e).voice (0).altChoice[i], first[(size_t) i]) << "point " << i;

    // 1919 samples later (less than 0.04 s at 48 kHz) the next note shares the choices...
    h.render (1919);
    e.noteOn (64, 1.0f);
    EXPECT_TRUE (std::equal (std::begin (view (e).voice (0).altChoice), std::end (view (e).voice (0).altChoice), std::begin (view (e).voice (1).altChoice)));

    // ... and one 0.05 s after that draws its own.
    h.render (2400);
    e.noteOn (67, 1.0f);
    // The replay did not move for the second note. If that note had drawn, the engine would now be
    // two draws ahead of this result.
    const auto third = expectedChoices();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (view (e).voice (2).altChoice[i], third[(size_t) i]) << "point " << i;
}

TEST (NoteAllocation, SectionTargets)
{
    struct Case
    {
        int note;
        int targets[4]; // bass, tenor, alto, soprano; -1 does not sing
    };
    // Targets are whole octaves away from the struck note: 60 becomes 48 for the bass and 72 for
    // the soprano. Note 20 is the exception, raised by four semitones to 24. At 96 no section
    // sings.
    const Case cases[] = {
        { 20, { 24, -1, -1, -1 } }, { 30, { 30, -1, -1, -1 } }, { 36, { 36, 48, -1, -1 } },
        { 40, { 52, 52, -1, -1 } }, { 48, { 48, 60, 60, 60 } }, { 60, { 48, 60, 60, 72 } },
        { 64, { 52, 52, 64, 64 } }, { 72, { 60, 60, 60, 72 } }, { 76, { -1, 64, 64, 64 } },
        { 84, { -1, -1, 72, 72 } }, { 90, { -1, -1, -1, 78 } }, { 96, { -1, -1, -1, -1 } },
    };
    for (const auto& c : cases)
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ (sectionTargetNote (s, c.note), c.targets[s]) << "note " << c.note << " section " << s;
}

TEST (NoteAllocation, SectionEntry)
{
    struct Case
    {
        const char* what;
        int note;
        float balS;
        std::vector<int> sections; // per singer
    };
    // With three singers per section, the count is three times the number of sections that sing,
    // and the singers are grouped from bass to soprano. A section balance of 0 removes the
    // section's singers instead of leaving them silent.
    const Case cases[] = {
        { "two sections", 40, 1.0f, { 0, 0, 0, 1, 1, 1 } },
        { "four sections", 60, 1.0f, { 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3 } },
        { "sopranos off", 60, 0.0f, { 0, 0, 0, 1, 1, 1, 2, 2, 2 } },
        { "no section sings: six without sections", 96, 1.0f, { -1, -1, -1, -1, -1, -1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineHarness h;
        h.set (ParamIndex::choir, (float) ChoirType::satb);
        h.set (ParamIndex::satbPer, 3.0f);
        h.set (ParamIndex::balS, c.balS);
        h->noteOn (c.note, 1.0f);
        const auto& v = view (*h).voice (0);
        ASSERT_EQ (v.singerCount, (int) c.sections.size());
        for (int j = 0; j < v.singerCount; ++j)
        {
            EXPECT_EQ (v.singers.section[j], c.sections[(size_t) j]) << "singer " << j;
            const int s = c.sections[(size_t) j];
            // For note 60 the bass target 48 gives 2^(-12/12) = 0.5 and the soprano target 72
            // gives 2. Singers without a section keep the struck pitch.
            const float ratio = s < 0 ? 1.0f : std::exp2 ((float) (sectionTargetNote (s, c.note) - c.note) / 12.0f);
            EXPECT_FLOAT_EQ (v.singers.pitchRatio[j], ratio);
        }
    }
}

TEST (NoteAllocation, SingerBudget)
{
    struct Case
    {
        const char* what;
        int choir, singers, satbPer, note, others, expected;
    };
    // The budget is 96 less the singers already held. In SATB it is divided among the sections,
    // with at least one singer each: 90 held leaves 6, and 6 / 4 gives one each, so 4. In the
    // other choirs a short budget still allows two singers, or one if only one is asked for, so
    // Men with 120 held gets 2.
    const Case cases[] = {
        { "SATB, room for all", 0, 6, 3, 60, 0, 12 },
        { "SATB, four sections, 90 held", 0, 6, 3, 60, 90, 4 },
        { "SATB, budget 8 gives two each", 0, 6, 3, 60, 88, 8 },
        { "SATB, two sections, budget 0", 0, 6, 3, 40, 96, 2 },
        { "SATB, budget overdrawn", 0, 6, 3, 60, 110, 4 },
        { "SATB, per section 4", 0, 6, 4, 60, 0, 16 },
        { "Auto, room for all", 1, 6, 3, 60, 0, 6 },
        { "Auto, singers 6, budget 0", 1, 6, 3, 60, 96, 2 },
        { "Auto, budget 3", 1, 6, 3, 60, 93, 3 },
        { "Auto, one singer, budget 0", 1, 1, 3, 60, 96, 1 },
        { "Men, budget overdrawn", 3, 8, 3, 60, 120, 2 },
        { "SATB, no section sings", 0, 5, 3, 96, 0, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto stages = EngineStages::make();
        stages->shared.params[(size_t) ParamIndex::choir] = (float) c.choir;
        stages->shared.params[(size_t) ParamIndex::singers] = (float) c.singers;
        stages->shared.params[(size_t) ParamIndex::satbPer] = (float) c.satbPer;
        // The held singers must be in place before the note-on, which takes its budget from them.
        occupy (*stages, c.others);
        stages->allocator.noteOn (c.note, 1.0f);
        ASSERT_GE (stages->allocator.lastVoice(), 0);
        EXPECT_EQ (stages->voice (stages->allocator.lastVoice()).singerCount, c.expected);
    }
}

TEST (NoteAllocation, TwentyFourNotesOverTheBudgetStayInRange)
{
    EngineHarness h;
    h.set (ParamIndex::choir, (float) ChoirType::satb);
    h.set (ParamIndex::satbPer, 4.0f);
    h.set (ParamIndex::onset, 7.0f);
    for (int n = 0; n < maxVoices; ++n)
        h->noteOn (48 + n, 1.0f);

    // Six full voices use the budget; every later note still gets one singer per section.
    EXPECT_EQ (h->totalSingers(), 6 * 16 + 18 * 4);
    for (const auto& v : view (*h).voices())
    {
        ASSERT_TRUE (v.active);
        ASSERT_GE (v.singerCount, 1);
        ASSERT_LE (v.singerCount, maxSingers);
        for (int j = 0; j < v.singerCount; ++j)
            ASSERT_TRUE (v.singers.section[j] >= Section::bass && v.singers.section[j] <= Section::soprano);
    }
    h.render (48000);
    h->allNotesOff();
    h.render (48000 * 3);
    // Three seconds after the release no voice may still hold singers, or they would go on using
    // up the budget.
    EXPECT_EQ (h->totalSingers(), 0);
}

TEST (NoteAllocation, ReStruckHeldNoteKeepsItsSingersAndPosition)
{
    for (int join : { 0, 1 })
    {
        SCOPED_TRACE (join);
        EngineHarness h;
        h.set (ParamIndex::join, (float) join);
        h.set (ParamIndex::onset, 7.0f);
        auto& e = *h;
        h.set (ParamIndex::onsetSpread, 0.0f);
        e.noteOn (60, 1.0f);
        h.render (1280); // inside the onset "s"
        // Refers to the slot and not to a copy, so after the second strike it shows the new state.
        // The position, phase and count to compare with are copied out first.
        const auto& v = view (e).voice (0);
        const double position = v.elapsed;
        const double phase = v.singers.phase[2];
        const int count = v.singerCount;
        // The consonant and a noise envelope must be running at this point; otherwise finding them
        // cleared below would prove nothing.
        ASSERT_EQ (v.singers.consPhase[0], (int) consOnset);
        ASSERT_GT (v.singers.noiseEnv[1], 0.0f);

        e.noteOn (60, 0.8f);
        EXPECT_EQ (activeCount (e), 1);
        EXPECT_EQ (v.singerCount, count);
        EXPECT_EQ (v.singers.phase[2], phase);
        EXPECT_EQ (v.level, 1.0f);
        // The singers stay in both cases, but with join at 1 the re-struck note starts its own
        // pass at 0.
        EXPECT_DOUBLE_EQ (v.elapsed, join == 1 ? 0.0 : position);
        for (int j = 0; j < count; ++j)
        {
            // A re-struck held note does not sing its onset again, so the consonant state goes
            // back to its idle values: index 0 and length 1.
            EXPECT_EQ (v.singers.consPhase[j], (int) consNone);
            EXPECT_EQ (v.singers.consIndex[j], 0);
            EXPECT_EQ (v.singers.consLength[j], 1.0f);
            EXPECT_EQ (v.singers.noiseEnv[j], 0.0f) << "a re-struck note restarts its noise envelopes";
        }
    }
}

TEST (NoteAllocation, ReVoicedSlotCarriesNothingOfTheOldNote)
{
    const auto stages = EngineStages::make();
    auto& e = stages->allocator;
    for (int n = 0; n < maxVoices; ++n)
        e.noteOn (40 + n, 1.0f);
    // Slot 0 becomes the only released voice, so the next note has to take it.
    e.noteOff (40);

    auto& s = stages->voice (0).singers;
    // Fills the arrays to maxSingers with leftovers, so the check holds for whatever number of
    // singers the new note gets.
    for (int j = 0; j < maxSingers; ++j)
    {
        s.hitKind[j] = RestKind::kick;
        s.pendingHit[j] = RestKind::click;
        s.hitPoint[j] = 2;
        s.restKind[j] = RestKind::trill;
        s.fricAmount[j] = 1.0f;
        s.fricLevel[j] = 0.5f;
        s.trillDepth[j] = 0.9f;
        s.consPhase[j] = consEnding;
    }

    e.noteOn (90, 1.0f);
    ASSERT_EQ (e.lastVoice(), 0);
    // With no singers the loop below would pass without checking anything.
    ASSERT_GT (stages->voice (0).singerCount, 0);
    for (int j = 0; j < stages->voice (0).singerCount; ++j)
    {
        EXPECT_EQ (s.hitKind[j], (int) RestKind::none);
        EXPECT_EQ (s.pendingHit[j], (int) RestKind::none);
        EXPECT_EQ (s.hitPoint[j], -1);
        EXPECT_EQ (s.restKind[j], (int) RestKind::none);
        EXPECT_EQ (s.fricAmount[j], 0.0f);
        EXPECT_EQ (s.fricLevel[j], 0.0f);
        EXPECT_EQ (s.trillDepth[j], 0.0f);
        EXPECT_EQ (s.consPhase[j], (int) consNone);
    }
}

// Checks the state before the first note. The hit point is -1 because 0 is a valid point index.
TEST (NoteAllocation, FreshSingersHaveNoneMarkers)
{
    EngineHarness h;
    for (const auto& v : view (*h).voices())
        for (int j = 0; j < maxSingers; ++j)
        {
            EXPECT_EQ (v.singers.restKind[j], (int) RestKind::none);
            EXPECT_EQ (v.singers.hitKind[j], (int) RestKind::none);
            EXPECT_EQ (v.singers.pendingHit[j], (int) RestKind::none);
            EXPECT_EQ (v.singers.hitPoint[j], -1);
            EXPECT_EQ (v.singers.section[j], (int) Section::none);
        }
}

TEST (NoteAllocation, OnsetConsonantStartsEverySingerAfterItsDelay)
{
    EngineHarness h;
    h.set (ParamIndex::onset, 7.0f); // S
    h.set (ParamIndex::choir, (float) ChoirType::automatic);
    h->noteOn (60, 1.0f);
    const auto& v = view (*h).voice (0);
    ASSERT_EQ (v.singerCount, 6);
    const float s = view (*h).tables().consonants[7].durationMs;
    for (int j = 0; j < v.singerCount; ++j)
    {
        EXPECT_EQ (v.singers.consPhase[j], (int) consOnset);
        EXPECT_EQ (v.singers.consIndex[j], 7);
        // The elapsed time starts at minus the delay, so a singer delayed by 20 ms begins the
        // consonant when the count reaches 0.
        EXPECT_FLOAT_EQ (v.singers.consElapsed[j], -v.singers.delayMs[j]);
        // Each singer's length may differ from the table's duration by up to 20 percent.
        EXPECT_GE (v.singers.consLength[j], 0.8f * s);
        EXPECT_LE (v.singers.consLength[j], 1.2f * s);
        // The upper limit is 0.06 s, or 2880 samples at 48 kHz.
        EXPECT_LE (v.singers.delaySamples[j], (int) (0.5f * 0.12f * 48000.0f));
    }
    EXPECT_GT (v.noiseComp, 0.0f) << "the voice's noise band is set for s";
    EXPECT_NE (v.noiseBand[0].b0, 0.0f);
}

TEST (NoteAllocation, NoteOffAndEndingConsonants)
{
    struct Case
    {
        const char* what;
        float coda, artic, sib;
        bool consonant;
    };
    // Articulation enables the "m" and sibilance the "s": the "s" sounds with articulation at 0
    // but not with sibilance at 0.
    const Case cases[] = {
        { "no ending", 0.0f, 0.8f, 1.0f, false },
        { "m without articulation", 1.0f, 0.0f, 1.0f, false },
        { "m", 1.0f, 0.8f, 1.0f, true },
        { "s without sibilance", 3.0f, 0.8f, 0.0f, false },
        { "s", 3.0f, 0.0f, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineHarness h;
        h.set (ParamIndex::coda, c.coda);
        h.set (ParamIndex::artic, c.artic);
        h.set (ParamIndex::sib, c.sib);
        h->noteOn (60, 1.0f);
        // A note-off for a key that is not held must leave the voice alone.
        h->noteOff (61);
        EXPECT_TRUE (view (*h).voice (0).held);
        h->noteOff (60);
        const auto& v = view (*h).voice (0);
        EXPECT_FALSE (v.held);
        EXPECT_TRUE (v.releasing);
        if (! c.consonant)
        {
            // Without an ending consonant there is nothing to wait for, so the release has no hold
            // time.
            EXPECT_EQ (v.releaseHoldMs, 0.0f);
            EXPECT_EQ (v.singers.consPhase[0], (int) consNone);
            continue;
        }
        const int k = codaConsonant (c.coda);
        float longest = 0.0f;
        for (int j = 0; j < v.singerCount; ++j)
        {
            EXPECT_EQ (v.singers.consPhase[j], (int) consEnding);
            EXPECT_EQ (v.singers.consIndex[j], k);
            EXPECT_LE (v.singers.consElapsed[j], 0.0f);
            EXPECT_GE (v.singers.consElapsed[j], -60.0f);
            // A negative elapsed time adds the singer's delay to the length: 100 ms long and
            // delayed by 20 ms finishes after 120 ms. The voice has to wait for the latest singer.
            longest = std::max (longest, v.singers.consLength[j] - v.singers.consElapsed[j]);
        }
        // A consonant with a noise band holds the voice for the whole time and others for 0.8 of
        // it, so 120 ms becomes 96 ms.
        EXPECT_FLOAT_EQ (v.releaseHoldMs, view (*h).tables().consonants[k].hasNoiseBand ? longest : 0.8f * longest);
    }
}

TEST (NoteAllocation, ReleaseInALoopingModePlaysOnToTheEnd)
{
    EngineHarness h;
    h.set (ParamIndex::mode, 1.0f);
    h.set (ParamIndex::dur, 1000.0f);
    h->noteOn (60, 0.5f);
    h.render (48000 * 3 / 2); // 1.5 s into a 1 s loop
    const auto& v = view (*h).voice (0);
    h->noteOff (60);
    EXPECT_DOUBLE_EQ (v.releaseElapsed, v.elapsed);
    // The release point is stored both as elapsed time, which keeps growing over the loops, and as
    // the place in the contour that it maps to.
    EXPECT_FLOAT_EQ (v.releaseContourTime, view (*h).follower().timeline().contourTime (v.elapsed));
    const float before = v.releaseContourTime;
    // After the release the contour no longer wraps. From 950 in a contour of length 1000, another
    // 100 ms gives 1000 and not a place in the next pass.
    EXPECT_FLOAT_EQ (view (*h).follower().voiceContourTime (v, v.elapsed + 100.0), std::min (before + 100.0f, view (*h).follower().timeline().length));
    EXPECT_FLOAT_EQ (view (*h).follower().voiceContourTime (v, v.elapsed + 5000.0), view (*h).follower().timeline().length);
}

TEST (NoteAllocation, AllNotesOffReleasesEveryHeldVoice)
{
    EngineHarness h;
    for (int n : { 60, 64, 67 })
        h->noteOn (n, 1.0f);
    // One voice is already releasing when the rest are let go, and it must stay that way.
    h->noteOff (64);
    h->allNotesOff();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE (view (*h).voice (i).held);
        EXPECT_TRUE (view (*h).voice (i).releasing);
    }
    // The voice is released and not cut off: it is still active in its slot.
    EXPECT_EQ (slotOfNote (*h, 67), 2);
}

TEST (NoteAllocation, SingerDrawsComeInTheirFixedOrder)
{
    EngineHarness h;
    h.set (ParamIndex::choir, (float) ChoirType::automatic); // Auto
    h.set (ParamIndex::singers, 1.0f);
    h->noteOn (60, 1.0f);
    const auto& s = view (*h).voice (0).singers;
    ASSERT_EQ (view (*h).voice (0).singerCount, 1);

    // One singer: no entry delay, spread, detune, depth, scoop direction, breath decay or entry
    // draws, but the five pitch-variety draws are always taken.
    VoiceRandom r { 22222u };
    const float variety = view (*h).param (ParamIndex::variety);
    // The speed draw comes before those of the singers, so it has to be skipped here to keep the
    // replay in step.
    r.bipolar(); // speed
    const float auto60 = std::log2 (1.16f); // clamp ((60 - 52) / 10) = 0.8 > frac (0.31)
    EXPECT_FLOAT_EQ (s.formantScale[0], r.bipolar() * 0.03f * variety + auto60);
    EXPECT_FLOAT_EQ (s.f1Offset[0], r.bipolar() * 0.06f * variety);
    EXPECT_FLOAT_EQ (s.f2Offset[0], r.bipolar() * 0.05f * variety);
    EXPECT_FLOAT_EQ (s.f3Offset[0], r.bipolar() * 0.04f * variety);
    EXPECT_FLOAT_EQ (s.breathiness[0], 1.0f + r.bipolar() * 0.5f * variety);
    EXPECT_EQ (s.detune[0], 0.0f);
    EXPECT_EQ (s.vibDepthFactor[0], 1.0f);
    // The statements from here on draw in the engine's order; swapping two of them would give both
    // the wrong values.
    EXPECT_FLOAT_EQ (s.vibDelay[0], (0.75f + r.unipolar() * 0.6f) * view (*h).param (ParamIndex::vibDelay));
    // These five draws are thrown away because a lone singer gets fixed pitch-variety values, yet
    // they still move the generator on.
    for (int k = 0; k < 5; ++k)
        r.bipolar();
    EXPECT_FLOAT_EQ (s.pitchVariety[0][0], 1.0f);
    EXPECT_FLOAT_EQ (s.pitchVariety[4][0], 0.0f);
    EXPECT_FLOAT_EQ (s.scoopNow[0], -(0.35f + r.unipolar() * 0.65f) * view (*h).param (ParamIndex::scoop));
    EXPECT_FLOAT_EQ (s.scoopTime[0], (0.6f + r.unipolar() * 0.8f) * view (*h).param (ParamIndex::scoopTime));
    // This draw decides whether a second one follows. Always or never taking the second would
    // shift the draws after it.
    if (r.unipolar() >= 0.2f)
        r.unipolar();
    EXPECT_EQ (s.onsetBreath[0], 1.0f);
    EXPECT_FLOAT_EQ (s.breathRamp[0], 12.0f + r.unipolar() * 50.0f);
    EXPECT_FLOAT_EQ (s.attackTime[0], (0.75f + r.unipolar() * 0.5f) * view (*h).param (ParamIndex::attack));
    EXPECT_FLOAT_EQ (s.leanRate[0], 0.8f + r.unipolar() * 0.4f);
    // Equal states show that the engine took exactly as many draws as the replay, including those
    // whose values are not compared.
    EXPECT_EQ (view (*h).shared().rngVoice.state, r.state) << "no further draws";

    // Phases and the noise seed: four phase draws per singer.
    PhaseRandom p { 12345u };
    EXPECT_EQ (s.phase[0], (double) p.fraction());
    EXPECT_EQ (s.vibPhase[0], p.fraction());
    EXPECT_EQ (s.leanPhase[0], p.fraction());
    // The added 1 keeps the noise seed from being 0 when the fraction is 0.
    EXPECT_EQ (s.noiseState[0], (std::uint32_t) ((double) p.fraction() * 2000000000.0) + 1u);
    EXPECT_EQ (view (*h).shared().rngPhase.state, p.state);
}
