/*
 * Drives the choir engine through a harness and reads its inner state back through view(), so the
 * checks cover tables, resolved points, voices and random streams as well as the sound. A test
 * sets parameters and a contour, strikes notes, renders a number of samples and compares what the
 * engine holds with numbers worked out by hand. Parameters that shape a note are set before
 * noteOn. Times are given in samples at 48 kHz unless a test prepares another rate, so 4800
 * samples are 100 ms.
 */
#include "support/AllocationCounter.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Cantrel;
using Cantrel::Test::EngineHarness;
using Cantrel::Test::view;

namespace
{
Point pointAt (float t, int snd)
{
    Point p;
    p.t = t;
    p.snd = snd;
    return p;
}

Point restAt (float t, int kind)
{
    Point p;
    p.t = t;
    p.rest = kind;
    return p;
}

// The count goes back to zero first, so the listed points replace whatever a default Contour
// starts with. Nothing here checks the list against the room in c.points, so keep it short, with
// the points in order of time.
Contour contourOf (std::initializer_list<Point> points)
{
    Contour c;
    c.count = 0;
    for (const auto& p : points)
        c.points[c.count++] = p;
    return c;
}

// Compares exactly, without a tolerance: the tests use it where a resolved point should hold the
// very values of a table entry. A NaN in either set makes them differ.
bool sameSet (const FormantSet& a, const FormantSet& b)
{
    for (int i = 0; i < FormantSet::numValues; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

TEST (ChoirEngine, FreshEngineIsReadyWithDefaults)
{
    EngineHarness h;
    auto& e = *h;
    const auto& rate = view (e).shared().rate;
    EXPECT_EQ (rate.sampleRate, 48000.0);
    // A control block is 128 samples, 2.667 ms at 48 kHz, and 4.5 times that is 12 ms. The slow
    // coefficient is therefore 1 - exp(-12/40) = 0.259 and the fast one 1 - exp(-12/12) = 0.632.
    // The highest frequency, 21600, is 0.45 of the sample rate.
    EXPECT_FLOAT_EQ (rate.blockMs, 128000.0f / 48000.0f);
    EXPECT_FLOAT_EQ (rate.maxFreq, 21600.0f);
    EXPECT_FLOAT_EQ (rate.slowCoef, (float) (1.0 - std::exp (-4.5 * (128000.0 / 48000.0) / 40.0)));
    EXPECT_FLOAT_EQ (rate.fastCoef, (float) (1.0 - std::exp (-4.5 * (128000.0 / 48000.0) / 12.0)));
    EXPECT_EQ (view (e).shared().params, defaultParamValues());
    EXPECT_EQ (view (e).follower().timeline().length, 6000.0f);
    EXPECT_EQ (view (e).follower().timeline().mode, Timeline::once);
    ASSERT_EQ (view (e).follower().timeline().count, 1);
    // The default contour is a single point singing vowel 6 and leaning towards vowel 5. Both
    // sound sets are already resolved before a caller sets any contour.
    EXPECT_EQ (view (e).follower().resolvedPoint (0).snd, 6);
    EXPECT_FLOAT_EQ (view (e).follower().resolvedPoint (0).lvl, 0.8f);
    EXPECT_TRUE (sameSet (view (e).follower().resolvedPoint (0).sound, view (e).tables().vowels[6]));
    EXPECT_TRUE (sameSet (view (e).follower().resolvedPoint (0).leanSound, view (e).tables().vowels[5]));
    EXPECT_EQ (view (e).lastVoice(), -1);
    EXPECT_EQ (view (e).shared().clock, 0);
    EXPECT_EQ (view (e).shared().tempo, 120.0);
    for (const auto& v : view (e).voices())
        EXPECT_FALSE (v.active);
}

TEST (ChoirEngine, SoundTables)
{
    EngineHarness h;
    auto& e = *h;
    // Frequencies are kept as base-2 logarithms, so the expected values are written as log2 of the
    // frequency in Hz, while bandwidths and noise frequencies stay in plain Hz.
    EXPECT_FLOAT_EQ (view (e).tables().vowels[6].logF1, std::log2 (730.0f));
    EXPECT_FLOAT_EQ (view (e).tables().vowels[0].logLowpass, std::log2 (950.0f));
    EXPECT_EQ (view (e).tables().vowels[6].voicing, 1.0f);
    EXPECT_EQ (view (e).tables().vowels[6].aspiration, 0.0f);

    // m: the mm hum for the first ten values.
    const auto& m = view (e).tables().consonants[1];
    EXPECT_EQ (m.values.logF1, view (e).tables().vowels[0].logF1);
    // The override flags tell which values a consonant sets for itself: m has its own gain but
    // leaves the voicing alone.
    EXPECT_TRUE (m.overrides[FormantSet::iGain]);
    EXPECT_FALSE (m.overrides[FormantSet::iVoicing]);
    EXPECT_FLOAT_EQ (m.durationMs, 170.0f);
    // l: its own formants and gain.
    const auto& l = view (e).tables().consonants[3];
    EXPECT_FLOAT_EQ (l.values.logF2, std::log2 (1050.0f));
    EXPECT_FLOAT_EQ (l.values.gain, 0.6f);
    EXPECT_TRUE (l.overrides[FormantSet::iBw3]);
    EXPECT_FALSE (l.overrides[FormantSet::iNasal]);
    // h: voicing 0, aspiration 1.
    const auto& hh = view (e).tables().consonants[6];
    EXPECT_EQ (hh.values.voicing, 0.0f);
    EXPECT_EQ (hh.values.aspiration, 1.0f);
    EXPECT_TRUE (hh.overrides[FormantSet::iAspiration]);
    EXPECT_FALSE (hh.hasNoiseBand);
    // s: a noise band that mutes the voicing; x has no band of its own.
    const auto& s = view (e).tables().consonants[7];
    EXPECT_TRUE (s.hasNoiseBand);
    EXPECT_EQ (s.noiseFreq, 6400.0f);
    EXPECT_EQ (s.noiseWidth, 3200.0f);
    EXPECT_TRUE (s.overrides[FormantSet::iVoicing]);
    EXPECT_EQ (s.values.voicing, 0.0f);
    EXPECT_FALSE (view (e).tables().consonants[20].hasNoiseBand);

    EXPECT_FLOAT_EQ (view (e).tables().trill.logF2, std::log2 (650.0f));
    EXPECT_EQ (view (e).tables().trill.logF1, view (e).tables().vowels[3].logF1);
    EXPECT_FLOAT_EQ (view (e).tables().roll.logF3, std::log2 (1650.0f));
    EXPECT_EQ (view (e).tables().roll.bw3, 150.0f);
}

// Each case plays past the first segment, changes one parameter and looks at whether the segment
// hint went back to 0.
TEST (ChoirEngine, RebuildsOnlyForWholeLengthOrModeChanges)
{
    struct Case
    {
        int index;
        float from, to;
        bool rebuilds;
    };
    const Case cases[] = {
        { ParamIndex::dur, 6000.2f, 6000.7f, false },
        { ParamIndex::dur, 6000.0f, 6001.0f, true },
        { ParamIndex::mode, 0.0f, 1.0f, true },
        { ParamIndex::spreadMs, 600.0f, 900.0f, false },
    };

    for (const auto& c : cases)
    {
        // A rebuild shows as the singers' segment hints starting again from the first segment.
        EngineHarness h;
        h.set (c.index, c.from);
        h->setContour (contourOf ({ pointAt (0, 3), pointAt (50, 6), pointAt (100, 10) }));
        h->noteOn (60, 1.0f);
        h.render (9600); // 200 ms
        const int hint = view (*h).voice (0).singers.segmentCache[0];
        // The hint must have left 0 before the change, otherwise a reset to 0 could not be told
        // from no reset at all.
        ASSERT_GT (hint, 0);
        h.set (c.index, c.to);
        EXPECT_EQ (view (*h).voice (0).singers.segmentCache[0], c.rebuilds ? 0 : hint) << c.index << ": " << c.from << " -> " << c.to;
        // The new value is stored in either case; only the rebuild depends on the parameter and
        // the size of the change.
        EXPECT_EQ (view (*h).shared().params[(size_t) c.index], c.to);
    }
}

TEST (ChoirEngine, ContourAndPrepareRebuild)
{
    // A rebuild shows as the singers' segment hints starting again from the first segment.
    EngineHarness h;
    // An ASSERT inside a lambda leaves only the lambda, so a failure here is reported but the test
    // goes on with the checks after the call.
    const auto singOneSegmentIn = [&h]
    {
        h->noteOn (60, 1.0f);
        h.render (9600); // 200 ms: past the middle point
        ASSERT_GT (view (*h).voice (0).singers.segmentCache[0], 0);
    };

    h->setContour (contourOf ({ pointAt (0, 3), pointAt (50, 6), pointAt (100, 10) }));
    singOneSegmentIn();
    // Preparing does more than rebuild: it also stops the voices and forgets the last one, which a
    // new contour is not asked to do below. The new limit is 0.45 x 44100 = 19845.
    h->prepare (44100.0);
    EXPECT_EQ (view (*h).voice (0).singers.segmentCache[0], 0);
    EXPECT_FALSE (view (*h).voice (0).active);
    EXPECT_EQ (view (*h).lastVoice(), -1);
    EXPECT_FLOAT_EQ (view (*h).shared().rate.maxFreq, 19845.0f);

    // Back to 48 kHz, so that the 9600 samples of the helper are 200 ms again.
    h->prepare (48000.0);
    singOneSegmentIn();
    h->setContour (contourOf ({ pointAt (0, 3), pointAt (1000, 10) }));
    EXPECT_EQ (view (*h).voice (0).singers.segmentCache[0], 0);
    EXPECT_EQ (view (*h).follower().timeline().count, 2);
    EXPECT_TRUE (sameSet (view (*h).follower().resolvedPoint (1).sound, view (*h).tables().vowels[10]));
}

TEST (ChoirEngine, RestsCarryTheVowelTheyMoveTo)
{
    // point is the index of the rest being looked at, prevVoiced and nextVoiced are the indices of
    // its nearest sung neighbours or -1 for none, and carrier is the point whose vowel the rest
    // takes. The next sung point is preferred; a rest with nothing sung after it falls back to the
    // previous one.
    struct Case
    {
        const char* what;
        Contour contour;
        int point, prevVoiced, nextVoiced, carrier;
    };
    const Case cases[] = {
        { "rest between two vowels", contourOf ({ pointAt (0, 3), restAt (500, 0), pointAt (1000, 10) }), 1, 0, 2, 2 },
        { "rests to the end carry the last vowel", contourOf ({ pointAt (0, 3), pointAt (400, 8), restAt (500, 1), restAt (900, 2) }), 3, 1, -1, 1 },
        { "second point a rest", contourOf ({ pointAt (0, 4), restAt (500, 3) }), 1, 0, -1, 0 },
        { "a leading rest", contourOf ({ restAt (0, 0), pointAt (500, 9) }), 0, -1, 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineHarness h;
        h->setContour (c.contour);
        const auto& r = view (*h).follower().resolvedPoint (c.point);
        EXPECT_EQ (r.prevVoiced, c.prevVoiced);
        EXPECT_EQ (r.nextVoiced, c.nextVoiced);
        EXPECT_TRUE (sameSet (r.sound, view (*h).follower().resolvedPoint (c.carrier).sound));
        EXPECT_TRUE (sameSet (r.leanSound, view (*h).follower().resolvedPoint (c.carrier).leanSound));
        // Sung points keep prevVoiced at -1, since the neighbour indices are filled in for rests
        // only.
        for (int i = 0; i < view (*h).follower().timeline().count; ++i)
            EXPECT_TRUE (view (*h).follower().resolvedPoint (i).rest >= 0 || view (*h).follower().resolvedPoint (i).prevVoiced == -1) << i;
    }

    // With nothing sung in the whole contour there is no carrier. Both neighbours stay -1 and the
    // rest holds vowel 6, the one the default contour sings.
    EngineHarness allRests;
    allRests->setContour (contourOf ({ restAt (0, 0), restAt (500, 1) }));
    EXPECT_EQ (view (*allRests).follower().resolvedPoint (1).prevVoiced, -1);
    EXPECT_EQ (view (*allRests).follower().resolvedPoint (1).nextVoiced, -1);
    EXPECT_TRUE (sameSet (view (*allRests).follower().resolvedPoint (1).sound, view (*allRests).tables().vowels[6]));
}

// Feeds NaN, infinities and indices far out of range through every entry that takes a contour,
// parameters, bend or velocity, and checks what each becomes.
TEST (ChoirEngine, IndicesAndValuesFromOutsideAreMadeSafe)
{
    EngineHarness h;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Finite numbers and indices are mostly held to the nearest end: sound 40 becomes 15, rest 42
    // becomes 10 and rep 9 becomes 6. The consonant and the curve differ, as 23 and 17 both drop
    // to 0 instead of the highest index. Non-finite values do not go to an end: an infinite spread
    // becomes 0.4, not 1.
    Point wild;
    wild.t = 200.0f;
    wild.snd = 40;
    wild.cons = 23;
    wild.rest = 42;
    wild.rep = 9;
    wild.curve = 17;
    wild.lvl = nan;
    wild.spread = inf;
    wild.tight = -inf;
    // The NaN weight disqualifies this alternate, which leaves the point with none, so
    // hasAlternates is expected to be false.
    wild.alt[0] = { 4, nan };
    Point negative;
    negative.t = nan;
    negative.snd = -3;
    negative.cons = -1;
    negative.rest = -7;
    negative.rep = -2;
    // Both the sound and the lean index are too high here and both end at 15, so the two resolved
    // sets come out equal.
    Point leaner = pointAt (400.0f, 40);
    leaner.lean = 99;
    Contour c = contourOf ({ negative, wild, leaner });
    c.loopEnd = nan;
    c.pitch.nodes[0] = { nan, 10.0f };
    c.pitch.nodes[1] = { 100.0f, inf };
    c.pitch.nodeCount = 2;
    c.pitch.regions[0] = { 0.0f, nan, 30.0f, 5.5f };
    c.pitch.regionCount = 1;
    h->setContour (c);

    ASSERT_EQ (view (*h).follower().timeline().count, 3);
    const auto& n = view (*h).follower().resolvedPoint (0);
    EXPECT_EQ (n.t, 0.0f);
    EXPECT_EQ (n.snd, 0);
    EXPECT_EQ (n.cons, 0);
    EXPECT_EQ (n.rest, -1);
    EXPECT_EQ (n.rep, 0);
    const auto& w = view (*h).follower().resolvedPoint (1);
    EXPECT_EQ (w.snd, 15);
    const auto& l = view (*h).follower().resolvedPoint (2);
    EXPECT_TRUE (sameSet (l.sound, view (*h).tables().vowels[15]));
    EXPECT_TRUE (sameSet (l.leanSound, view (*h).tables().vowels[15]));
    EXPECT_TRUE (sameSet (w.sound, l.sound)) << "a rest carries the vowel it moves to";
    EXPECT_EQ (w.cons, 0);
    EXPECT_EQ (w.rest, 10);
    EXPECT_EQ (w.rep, 6);
    EXPECT_EQ (w.curve, 0);
    EXPECT_EQ (w.lvl, 0.8f);
    EXPECT_EQ (w.spread, 0.4f);
    EXPECT_EQ (w.tight, 0.0f);
    EXPECT_FALSE (w.hasAlternates);
    EXPECT_EQ (view (*h).follower().contour().loopEnd, -1.0f);
    // The node with the NaN time is dropped and the one with the infinite value is kept at 0. Had
    // the first survived, its value would be 10. The region with a NaN bound is dropped as well.
    ASSERT_EQ (view (*h).follower().contour().pitch.nodeCount, 1);
    EXPECT_EQ (view (*h).follower().contour().pitch.nodes[0].v, 0.0f);
    EXPECT_EQ (view (*h).follower().contour().pitch.regionCount, 0);

    auto values = defaultParamValues();
    values[ParamIndex::dur] = nan;
    values[ParamIndex::choir] = inf;
    values[ParamIndex::singers] = 400.0f;
    values[ParamIndex::satbPer] = -inf;
    values[ParamIndex::lfoRate] = nan;
    h->setParameters (values);
    EXPECT_EQ (view (*h).param (ParamIndex::dur), 6000.0f);
    EXPECT_EQ (view (*h).param (ParamIndex::choir), 0.0f);
    EXPECT_EQ (view (*h).param (ParamIndex::singers), 8.0f);
    EXPECT_EQ (view (*h).param (ParamIndex::satbPer), 3.0f);
    EXPECT_EQ (view (*h).param (ParamIndex::lfoRate), 0.15f);

    // A NaN bend or velocity must not get into state that carries over from block to block, where
    // it would spoil everything computed afterwards. Rendering 256 samples gives it the chance to
    // spread before the check.
    h->setBendTarget (nan);
    h->noteOn (60, nan);
    h.render (256);
    EXPECT_TRUE (std::isfinite (view (*h).shared().bend));
    EXPECT_TRUE (std::isfinite (view (*h).voice (0).elapsed));
}

// The clock and the LFO phase advance by the samples rendered, even with no voice sounding.
TEST (ChoirEngine, RenderWithoutVoicesIsSilentButTimeRuns)
{
    EngineHarness h;
    h.set (ParamIndex::lfoRate, 0.5f);
    // The buffers start at 1 and -1, so a zero proves that the engine wrote it, and sample 100,
    // just past the chunk, shows that it wrote no further.
    float left[128], right[128];
    std::fill (std::begin (left), std::end (left), 1.0f);
    std::fill (std::begin (right), std::end (right), -1.0f);

    h->renderChunk (left, right, 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f) << i;
    EXPECT_EQ (left[100], 1.0f) << "only the chunk is cleared";
    EXPECT_EQ (view (*h).shared().clock, 100);
    // 100 samples at 0.5 Hz move the phase from 0 to about 0.00104 of a cycle.
    EXPECT_DOUBLE_EQ (view (*h).lfoPhase(), 100.0 / 48000.0 * (double) 0.5f);

    h->renderChunk (left, right, 28);
    EXPECT_EQ (view (*h).shared().clock, 128);

    // More than a chunk at once is rendered as whole chunks, every sample cleared.
    std::vector<float> longLeft (300, 1.0f), longRight (300, 1.0f);
    h->renderChunk (longLeft.data(), longRight.data(), 300);
    // The clock adds up all three calls: 100 + 28 + 300 = 428.
    EXPECT_EQ (view (*h).shared().clock, 428);
    EXPECT_EQ (*std::max_element (longLeft.begin(), longLeft.end()), 0.0f);
    EXPECT_EQ (*std::max_element (longRight.begin(), longRight.end()), 0.0f);
}

TEST (ChoirEngine, VoicesAdvanceBySpeedAndLfo)
{
    EngineHarness h;
    h.set (ParamIndex::speedVar, 0.0f);
    // With the LFO amount at 0 its factor is 1, so 100 samples move the voice by 2.083 ms times
    // the voice's own speed.
    h.set (ParamIndex::lfoSpeed, 0.0f);
    h->noteOn (60, 1.0f);
    const double speed = view (*h).voice (0).speed;
    h.render (100, 100);
    EXPECT_DOUBLE_EQ (view (*h).voice (0).elapsed, 100.0 * 1000.0 / 48000.0 * speed);
    EXPECT_DOUBLE_EQ (view (*h).lastPosition(), view (*h).voice (0).elapsed);

    // With the LFO on, the same chunk moves the voice by 2^(sin(2 pi phase) x amount).
    EngineHarness l;
    l.set (ParamIndex::speedVar, 0.0f);
    l.set (ParamIndex::lfoSpeed, 1.0f);
    l.set (ParamIndex::lfoRate, 2.0f);
    l->noteOn (60, 1.0f);
    // 6000 samples at 2 Hz are a quarter of a cycle, which brings the sine close to its peak. The
    // next chunk then runs at nearly double speed, where a missing or wrong LFO factor is easy to
    // see.
    l.render (6000, 100);
    const double before = view (*l).voice (0).elapsed;
    // The engine moves the phase on before using it, so the chunk runs at the phase of its end,
    // about 0.254, not the 0.25 read here.
    const double phase = view (*l).lfoPhase() + 100.0 / 48000.0 * (double) 2.0f;
    l.render (100, 100);
    const double lfo = std::pow (2.0, std::sin (6.283185307179586 * phase));
    EXPECT_NEAR (view (*l).voice (0).elapsed - before, 100.0 * 1000.0 / 48000.0 * speed * lfo, 1e-9);
}

// Tightness takes away from the spread before the interpolation: the second point's 1.0 with tight
// 0.5 counts as 0.5. Half way from 0.4 that gives 0.45, where the raw spreads would give 0.7.
// After the last point its value holds.
TEST (ChoirEngine, SpreadAtInterpolatesTheEffectiveSpread)
{
    EngineHarness h;
    Point a = pointAt (0, 6), b = pointAt (1000, 6);
    a.spread = 0.4f;
    b.spread = 1.0f;
    b.tight = 0.5f;
    h->setContour (contourOf ({ a, b }));
    EXPECT_FLOAT_EQ (view (*h).follower().spreadAt (0.0f), 0.4f);
    EXPECT_FLOAT_EQ (view (*h).follower().spreadAt (500.0f), 0.45f);
    EXPECT_FLOAT_EQ (view (*h).follower().spreadAt (3000.0f), 0.5f);
}

// Follows one display record through two notes, the release of each and silence. The same record
// is filled every time, because the last part checks which values a fill leaves alone.
TEST (ChoirEngine, DisplayFollowsTheFocusVoice)
{
    EngineHarness h;
    h.set (ParamIndex::choir, (float) ChoirType::automatic);
    h.set (ParamIndex::onsetSpread, 0.0f);
    auto& e = *h;
    VoiceDisplay d;

    e.fillDisplay (d);
    EXPECT_EQ (d.activeVoices, 0);
    EXPECT_EQ (d.positionCount, 0);

    // A third point with alternates, and the notes far enough apart to draw their own choices.
    Contour c;
    c.count = 3;
    for (int i = 0; i < c.count; ++i)
        c.points[i].t = 500.0f * (float) i;
    c.points[2].alt[0] = { 3, 0.3f };
    c.points[2].alt[1] = { 8, 0.3f };
    c.points[2].alt[2] = { 10, 0.3f };
    e.setContour (c);
    e.noteOn (57, 1.0f);
    h.render (2400);
    e.noteOn (69, 1.0f);
    // The alternates are drawn at random, so this guards the later comparison: if both voices had
    // drawn the same one, the display could show the wrong voice unnoticed.
    ASSERT_NE (view (e).voice (0).altChoice[2], view (e).voice (1).altChoice[2]) << "the voices' alternates tell them apart";
    h.render (4800);
    e.fillDisplay (d);
    EXPECT_EQ (d.activeVoices, 2);
    // The voice struck last has the focus, so note 69 gives 440 Hz although note 57 still sounds.
    EXPECT_FLOAT_EQ (d.focusFrequency, 440.0f);
    EXPECT_FLOAT_EQ (d.focusPosition, view (e).follower().voiceContourTime (view (e).voice (1), view (e).voice (1).elapsed));
    EXPECT_EQ (d.focusAlternates[2], view (e).voice (1).altChoice[2]);
    ASSERT_EQ (d.positionCount, 2);
    EXPECT_FALSE (d.isFocus[0]);
    EXPECT_TRUE (d.isFocus[1]);
    ASSERT_EQ (d.singerCount, view (e).voice (1).singerCount);
    for (int j = 0; j < d.singerCount; ++j)
    {
        EXPECT_EQ (d.singerPositions[j], view (e).voice (1).singers.contourTime[j]);
        // The expected section comes from the singer's formant scale: 3 above 0.1, otherwise 0.
        EXPECT_EQ (d.singerSections[j], view (e).voice (1).singers.formantScale[j] > 0.1f ? 3 : 0);
    }

    // The focus voice gone, the first active voice takes over; quiet voices are not listed.
    e.noteOff (69);
    // The count bounds the wait, so a voice that never stops fails the assertion after the loop
    // and does not hang the test.
    for (int i = 0; i < 2000 && view (e).voice (1).active; ++i)
        h.render (ChoirEngine::controlBlock);
    ASSERT_FALSE (view (e).voice (1).active);
    e.noteOff (57);
    for (int i = 0; i < 2000 && view (e).voice (0).level > 0.01f; ++i)
        h.render (ChoirEngine::controlBlock);
    // Being active and being listed are separate: this voice has fallen to 0.01 or below and is
    // left out of the positions, yet still counts as the focus and supplies the 220 Hz.
    ASSERT_TRUE (view (e).voice (0).active) << "quiet, not yet stopped";
    ASSERT_LE (view (e).voice (0).level, 0.01f);
    e.fillDisplay (d);
    EXPECT_FLOAT_EQ (d.focusFrequency, 220.0f);
    EXPECT_EQ (d.positionCount, 0);

    e.silenceAll();
    e.fillDisplay (d);
    EXPECT_EQ (d.activeVoices, 0);
    EXPECT_EQ (d.focusFrequency, 0.0f);
    EXPECT_EQ (d.positionCount, 0);
    EXPECT_EQ (d.singerCount, 0);
    // The 2 is the choice of voice 0, left by the fill before silenceAll. A reader has to look at
    // activeVoices first and not take the alternates as current.
    EXPECT_EQ (d.focusAlternates[2], 2) << "left as it was without a focus voice";
    EXPECT_EQ (view (e).lastPosition(), 0.0);
}

TEST (ChoirEngine, DisplayHidesSingersBeforeTheirEntry)
{
    EngineHarness h;
    h.set (ParamIndex::choir, (float) ChoirType::automatic);
    h.set (ParamIndex::onsetSpread, 1.0f);
    h->noteOn (60, 1.0f);
    // One block, 2.7 ms, is short enough that some singers still wait for their staggered entry.
    // The assertion on waiting makes sure of that, since with none waiting the final comparison
    // would show nothing.
    h.render (128);
    VoiceDisplay d;
    h->fillDisplay (d);
    int waiting = 0;
    for (int j = 0; j < view (*h).voice (0).singerCount; ++j)
        waiting += view (*h).voice (0).singers.delaySamples[j] > 0 ? 1 : 0;
    ASSERT_GT (waiting, 0);
    EXPECT_EQ (d.singerCount, view (*h).voice (0).singerCount - waiting);
}

TEST (ChoirEngine, ReleasedVoicesFreeTheirSlots)
{
    EngineHarness h;
    h.set (ParamIndex::release, 50.0f);
    h->noteOn (60, 1.0f);
    h.render (4800);
    h->noteOff (60);
    // The voice is still active 100 ms after the key is let go and must have stopped by 225 ms.
    h.render (4800);
    EXPECT_TRUE (view (*h).voice (0).active);
    h.render (6000); // 125 ms: a 50 ms release reaches -80 dB after 100 ms
    EXPECT_FALSE (view (*h).voice (0).active);
}

// Two engines given the same calls must end with the same output, voices, random streams, clock
// and LFO phase. Both use the same chunk sizes, so this does not claim that the size makes no
// difference.
TEST (ChoirEngine, SameInputsGiveIdenticalState)
{
    const auto play = [] (EngineHarness& h) {
        Contour c = contourOf ({ pointAt (0, 3), restAt (700, 5), pointAt (900, 11) });
        c.points[2].alt[0] = { 8, 0.5f };
        h->setContour (c);
        h.set (ParamIndex::onset, 8.0f);
        h.set (ParamIndex::coda, 3.0f);
        h.set (ParamIndex::lfoSpeed, 0.3f);
        h->noteOn (48, 0.7f);
        h->noteOn (55, 0.9f);
        // Chunks of 37 and 100 samples do not divide the 128-sample control block, so blocks are
        // left part-way through between calls.
        h.render (1000, 37);
        h->setBendTarget (1.5f);
        h->noteOn (64, 0.2f);
        h->noteOff (48);
        h.render (30000, 100);
        h->allNotesOff();
        return h.render (9000, 128);
    };

    EngineHarness a, b;
    const auto outA = play (a);
    const auto outB = play (b);
    EXPECT_EQ (outA, outB);
    // Compares raw bytes, which takes in unused voice slots and any padding, so the voice storage
    // has to start out the same in every engine.
    EXPECT_EQ (std::memcmp (&view (*a).voices(), &view (*b).voices(), sizeof (view (*a).voices())), 0);
    // A differing number of random draws shows in these states even when the sound so far is
    // equal.
    EXPECT_EQ (view (*a).shared().rngVoice.state, view (*b).shared().rngVoice.state);
    EXPECT_EQ (view (*a).shared().rngPhase.state, view (*b).shared().rngPhase.state);
    EXPECT_EQ (view (*a).shared().rngAlt.state, view (*b).shared().rngAlt.state);
    EXPECT_EQ (view (*a).shared().clock, view (*b).shared().clock);
    EXPECT_EQ (view (*a).lfoPhase(), view (*b).lfoPhase());
}

TEST (ChoirEngine, AllocatesNothingAfterConstruction)
{
    EngineHarness h;
    Contour c = contourOf ({ pointAt (0, 3), pointAt (900, 11) });
    c.text = "oo ay";
    auto values = defaultParamValues();
    values[ParamIndex::mode] = 1.0f;
    VoiceDisplay d;

    // The counter starts after the contour, its text and the parameter values are built, so only
    // the engine's own calls are counted. Changing the mode makes setParameters rebuild, and the
    // thirty notes, the release, the display and a new sample rate follow.
    Cantrel::Test::AllocationCounter counter;
    h->setContour (c);
    h->setParameters (values);
    for (int n = 0; n < 30; ++n)
        h->noteOn (40 + n, 0.8f);
    float left[128], right[128];
    for (int i = 0; i < 100; ++i)
        h->renderChunk (left, right, 128);
    h->noteOff (45);
    h->allNotesOff();
    h->fillDisplay (d);
    h->silenceAll();
    h->prepare (96000.0);
    EXPECT_EQ (counter.allocations(), 0u);
}

// Tests lanes in every voice slot, not just the first, because a Voice whose size is no multiple
// of 32 would shift the later slots. 32 bytes are eight floats.
TEST (ChoirEngine, SingerLanesAreAlignedForSimd)
{
    EngineHarness h;
    for (const auto& v : view (*h).voices())
    {
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (v.singers.phase.data()) % 32, 0u);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (v.singers.prevPulse.data()) % 32, 0u);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (v.singers.formant3.y2.data()) % 32, 0u);
    }
    // One fixed object of about a third of a megabyte, kept inside its owner.
    EXPECT_LT (sizeof (ChoirEngine), (size_t) 512 * 1024);
}
