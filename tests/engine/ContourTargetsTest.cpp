/*
 * Checks the voicing gates, noises and formant targets that the contour follower computes for a
 * singer, mostly without rendering sound. A probe copies a freshly started voice, places it at a
 * chosen contour time and asks for that singer's targets, which are compared with values worked
 * out from the times of rests and consonants. Percussion tests step through time and clear each
 * pending hit themselves, doing the part that rendering otherwise does. The last two tests render
 * through the engine.
 */
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

using namespace Cantrel;
using Cantrel::Test::EngineHarness;
using Cantrel::Test::view;
using Cantrel::Test::sungPoint;

namespace
{
Point rest (float t, int kind, int rep = 0)
{
    Point p = sungPoint (t);
    p.rest = kind;
    p.rep = rep;
    return p;
}

/** One singer of one voice, whose targets are asked for at chosen contour times; the voice's
    own position follows, as it does when the singer does not lag. */
struct TargetProbe
{
    // The parameters and the contour must be in place before the note starts, since the voice is
    // copied right after it. One singer means that index 0 stands for the whole voice. Probing
    // changes the copy and leaves the engine's own voice as it was.
    explicit TargetProbe (std::initializer_list<Point> points)
    {
        e.set (ParamIndex::choir, (float) ChoirType::automatic);
        e.set (ParamIndex::singers, 1.0f);
        Contour c;
        c.count = 0;
        for (const auto& p : points)
            c.points[c.count++] = p;
        e->setContour (c);
        e->noteOn (60, 1.0f);
        voice = Cantrel::Test::copyOfVoice (*e, 0);
    }

    // Returns the same singer bank on every call, so a later call overwrites what an earlier
    // reference shows. Read the values of one time before asking for the next. State such as the
    // hit count carries over between calls too.
    const SingerBank& at (float x)
    {
        voice->elapsed = x;
        view (*e).follower().singerTargets (*voice, 0, x, 0.0f);
        return voice->singers;
    }

    EngineHarness e;
    std::unique_ptr<Voice> voice; ///< the first voice as the note started it, probed in place
};

// Reference curve for the expected gates: 0 up to 0, 1 from 1 on and exactly 0.5 half way.
float smoothStep (float x) { return x <= 0 ? 0 : x >= 1 ? 1 : x * x * (3 - 2 * x); }
} // namespace

struct GateCase
{
    const char* what;
    int kind;
    float x;        ///< contour time; the rest lies at 1000..2000 ms between two sung "ah" points
    float gate;     ///< expected voicing gate
    float attack;   ///< expected glottal attack
    float breath;   ///< expected breath noise, or -1 not checked
};

// Most cases sit half way through a fade, where the gate is 0.5: the 400 ms fade from 1000 at
// 1200, the 150 ms return from 2000 at 2075, the 8 ms one at 2004. A wrong length moves the value
// off 0.5.
TEST (ContourTargets, RestKindsGateTheVoicing)
{
    const GateCase cases[] = {
        { "fade: starts open", 0, 1000.0f, 1.0f, 0.0f, -1.0f },
        { "fade: half way through its 400 ms fade", 0, 1200.0f, 0.5f, 0.0f, -1.0f },
        { "fade: silent after it", 0, 1500.0f, 0.0f, 0.0f, -1.0f },
        { "fade: back in over 150 ms", 0, 2075.0f, 0.5f, 0.0f, -1.0f },
        { "breath: 30 ms fade", 1, 1015.0f, 0.5f, 0.0f, -1.0f },
        { "breath: in-breath at its peak before the end", 1, 1999.0f, 0.0f, 0.0f, 0.8f },
        { "breath: back in over 12 ms", 1, 2006.0f, 0.5f, 0.0f, -1.0f },
        { "glottal: a stop", 2, 1500.0f, 0.0f, 0.0f, 0.0f },
        { "glottal: attack half spent after 22.5 ms", 2, 2022.5f, 1.0f, 0.5f, -1.0f },
        { "click: silent between hits", 3, 1500.0f, 0.0f, 0.0f, -1.0f },
        { "snare: back in over 8 ms", 7, 2004.0f, 0.5f, 0.0f, -1.0f },
        { "trill: voiced", 8, 1500.0f, 1.0f, 0.0f, -1.0f },
        { "fry: voiced", 10, 1500.0f, 1.0f, 0.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        // A new probe for each case, so no hit or progress from the previous one is left over.
        TargetProbe probe { sungPoint (0.0f), rest (1000.0f, c.kind), sungPoint (2000.0f), sungPoint (3000.0f) };
        const auto& s = probe.at (c.x);
        // smooth() of the halfway points is exactly 0.5; the in-breath reaches 0.8 x 0.99^1.6.
        EXPECT_NEAR (s.voicingGate[0], c.gate, 1.0e-4f) << c.what;
        EXPECT_NEAR (s.glottalAttack[0], c.attack, 1.0e-4f) << c.what;
        if (c.breath < 0.0f)
            continue;
        EXPECT_NEAR (s.breathNoise[0], c.breath, 0.01f) << c.what;
    }
}

TEST (ContourTargets, PercussionHitsFallOnTheGridAtTheHostTempo)
{
    TargetProbe probe { sungPoint (0.0f), rest (1000.0f, 3, 2), sungPoint (2000.0f) }; // click, 1/8
    // At 120 beats per minute a beat is 500 ms and an eighth 250 ms, which puts four hits into the
    // rest from 1000 up to, but not including, 2000.
    probe.e->setTempo (120.0);                                                   // 250 ms

    int hits = 0;
    float firstHit = -1.0f, lastHit = -1.0f;
    // Steps of 2.5 are exact in a float, so the sweep lands on 1000 and 1750 precisely and the hit
    // times can be compared without a tolerance.
    for (float x = 900.0f; x < 2100.0f; x += 2.5f)
    {
        auto& s = probe.voice->singers;
        if (probe.at (x).pendingHit[0] == RestKind::click)
        {
            ++hits;
            lastHit = x;
            if (firstHit < 0.0f)
                firstHit = x;
            s.pendingHit[0] = RestKind::none; // taken by the control update
        }
    }
    EXPECT_EQ (hits, 4); // 1000, 1250, 1500, 1750
    EXPECT_EQ (firstHit, 1000.0f);
    EXPECT_EQ (lastHit, 1750.0f);
}

TEST (ContourTargets, AHitJustBeforeTheLoopSeamIsNotStruckAgainAfterIt)
{
    EngineHarness e;
    e.set (ParamIndex::choir, (float) ChoirType::automatic);
    e.set (ParamIndex::singers, 1.0f);
    e.set (ParamIndex::mode, 1.0f); // Loop, whole contour
    e.set (ParamIndex::dur, 2000.0f);
    Contour c;
    c.count = 2;
    c.points[0] = sungPoint (100.0f);
    c.points[1] = rest (1990.0f, 3); // a single click 10 ms before the seam at 2040
    e->setContour (c);
    e->noteOn (60, 1.0f);

    const auto probed = Cantrel::Test::copyOfVoice (*e, 0);
    auto& v = *probed;
    int hits = 0;
    // The sweep starts before the click and goes on to 260 ms past the seam, so a second strike
    // after the wrap would raise the count to two.
    for (double elapsed = 1900.0; elapsed < 2300.0; elapsed += 2.5)
    {
        v.elapsed = elapsed;
        view (*e).follower().singerTargets (v, 0, view (*e).follower().voiceContourTime (v, elapsed), 0.0f);
        if (v.singers.pendingHit[0] != RestKind::none)
        {
            ++hits;
            v.singers.pendingHit[0] = RestKind::none;
        }
    }
    EXPECT_EQ (hits, 1);
}

TEST (ContourTargets, PlosiveClosesThenBurstsAndVoicingReturns)
{
    // The closure starts 90 ms before the point, at 910, and its first 20%, 18 ms, shuts the gate
    // by 928. So 919 is half way and 930 is fully closed.
    TargetProbe probe { sungPoint (0.0f), sungPoint (1000.0f, 6, 9), sungPoint (2000.0f) }; // "p", 90 ms
    // Strength A = min(1.25 x 0.8, 1) = 1, so the gates are the table's weights.
    EXPECT_NEAR (probe.at (905.0f).voicingGate[0], 1.0f, 1e-6f);               // before the closure
    EXPECT_NEAR (probe.at (919.0f).voicingGate[0], 1.0f - smoothStep (0.5f), 1e-4f);
    EXPECT_NEAR (probe.at (930.0f).voicingGate[0], 0.0f, 1e-6f);               // closed after 20%
    const auto& burst = probe.at (1005.0f);
    // 5 ms into the burst the friction has decayed to exp(-1) = 0.368 and the breath noise, with
    // its 15 ms decay, to 1.5 x 0.717 = 1.07, while the voicing is still shut.
    EXPECT_NEAR (burst.fricAmount[0], std::exp (-1.0f), 1e-4f); // 5 ms decay
    EXPECT_EQ (burst.fricFreq[0], 900.0f);
    EXPECT_NEAR (burst.breathNoise[0], 1.5f * std::exp (-5.0f / 15.0f), 1e-4f);
    EXPECT_EQ (burst.voicingGate[0], 0.0f);
    EXPECT_EQ (probe.at (1026.0f).fricAmount[0], 0.0f); // the burst lasts 25 ms
    // Voicing returns from 1030 to 1042, so 1036 is the middle of it and 1042.5 is just past the
    // end.
    EXPECT_NEAR (probe.at (1036.0f).voicingGate[0], 0.5f, 1e-4f);               // back over 12 ms after 30
    EXPECT_NEAR (probe.at (1042.5f).voicingGate[0], 1.0f, 1e-6f);
}

// The hum is fully reached at 950, 120 ms into the approach, and the voice sounds throughout,
// unlike the plosive, which closes the gate. Its 280 Hz first formant is still held there.
TEST (ContourTargets, NasalHumsThroughAndGlidesBack)
{
    TargetProbe probe { sungPoint (0.0f), sungPoint (1000.0f, 10, 1), sungPoint (2000.0f) }; // "m" before "ee"
    const auto& during = probe.at (950.0f); // 170 ms approach from 830
    EXPECT_EQ (during.voicingGate[0], 1.0f);
    EXPECT_NEAR (during.target[0].nasal, 1.0f, 1e-5f);
    EXPECT_NEAR (std::exp2 (during.target[0].logF1), 280.0f, 0.5f);
    const auto& after = probe.at (1030.0f); // half way back over 60 ms
    EXPECT_NEAR (after.target[0].nasal, 0.5f, 1e-4f);
    EXPECT_EQ (probe.at (1100.0f).target[0].nasal, 0.0f);
}

TEST (ContourTargets, DiphthongIsHalfWayThroughItsGlide)
{
    Point next = sungPoint (1000.0f);
    next.tight = 1.0f; // the move to it takes only its last 30 ms
    TargetProbe probe { sungPoint (0.0f, 11), next }; // "ay": eh to ee from 80 to 320 ms
    EXPECT_NEAR (std::exp2 (probe.at (40.0f).target[0].logF2), 1750.0f, 0.5f);
    // 200 ms is the middle of the glide from 80 to 320. Formants move in log2, so the half-way
    // frequency is the geometric mean, 1939.7 Hz; the plain average of 1950 would miss the 0.5 Hz
    // tolerance.
    EXPECT_NEAR (std::exp2 (probe.at (200.0f).target[0].logF2), std::sqrt (1750.0f * 2150.0f), 0.5f);
    EXPECT_NEAR (std::exp2 (probe.at (400.0f).target[0].logF2), 2150.0f, 0.5f);
}

TEST (ContourTargets, ZeroLengthTrillHasNoProgressAndNoNaN)
{
    for (int kind : { 8, 9, 10 })
    {
        // The rest and the next point share time 0, so the rest has no length, and dividing the
        // time into it by that length would be 0/0. Progress is expected to be 0 and every target
        // finite.
        TargetProbe probe { rest (0.0f, kind), sungPoint (0.0f), sungPoint (1000.0f) };
        const auto& s = probe.at (0.0f);
        EXPECT_EQ (s.restKind[0], kind);
        EXPECT_EQ (s.restProgress[0], 0.0f);
        for (int i = 0; i < FormantSet::numValues; ++i)
            EXPECT_TRUE (std::isfinite (s.target[0][i])) << kind << " value " << i;
    }
}

TEST (ContourTargets, NoArticulationMeansNoConsonant)
{
    TargetProbe probe { sungPoint (0.0f), sungPoint (1000.0f, 6, 9), sungPoint (2000.0f) };
    // Set after the note has started, so the targets must read the articulation when asked. The
    // three times are those where the plosive would close the gate, burst and be half way back.
    probe.e.set (ParamIndex::artic, 0.0f);
    for (float x : { 930.0f, 1005.0f, 1036.0f })
    {
        const auto& s = probe.at (x);
        EXPECT_EQ (s.voicingGate[0], 1.0f) << x;
        EXPECT_EQ (s.fricAmount[0], 0.0f) << x;
        EXPECT_EQ (s.breathNoise[0], 0.0f) << x;
    }
}

TEST (ContourTargets, AStruckAgainNoteCountsItsHitsAfresh)
{
    EngineHarness e;
    e.set (ParamIndex::choir, (float) ChoirType::automatic);
    e.set (ParamIndex::singers, 1.0f);
    // Needed for the second strike to begin at time 0, where the click lies.
    e.set (ParamIndex::join, 1.0f); // each note its own pass: striking again starts from 0
    Contour c;
    c.count = 2;
    c.points[0] = rest (0.0f, 3); // a single click at the start
    c.points[1] = sungPoint (3000.0f);
    e->setContour (c);
    e->noteOn (60, 1.0f);
    const auto& s = view (*e).voice (0).singers;
    e.render (1280);
    EXPECT_EQ (s.hitKind[0], (int) RestKind::click);
    e.render (9600); // the click is over
    EXPECT_EQ (s.hitKind[0], (int) RestKind::none);

    e->noteOn (60, 1.0f); // the held voice keeps its singers
    // -1 means that no hit has been counted yet. If the old values stayed, the click at point 0
    // would pass for already struck and the second note would begin without it.
    EXPECT_EQ (s.hitPoint[0], -1);
    EXPECT_EQ (s.hitCount[0], -1);
    e.render (1280);
    EXPECT_EQ (s.hitKind[0], (int) RestKind::click);
}

TEST (ContourTargets, PointValuesFromOutsideAreHeldToTheEditorRanges)
{
    EngineHarness e;
    Contour c;
    c.count = 2;
    c.points[0] = sungPoint (0.0f);
    c.points[0].tight = 10.0f;
    c.points[0].leanAmt = -1.0f;
    c.points[0].lvl = 5.0f;
    c.points[0].consLen = 100.0f;
    c.points[1] = sungPoint (500.0f, 10, 9);
    c.points[1].tight = -3.0f;
    c.points[1].vib = -2.0f;
    c.points[1].bright = 9.0f;
    c.points[1].spread = 4.0f;
    e->setContour (c);

    // Reads the second point as p[1], which relies on the follower keeping its resolved points
    // side by side in one array.
    const ResolvedPoint* p = &view (*e).follower().resolvedPoint (0); // the points in order
    EXPECT_EQ (p[0].tight, 1.0f);
    EXPECT_EQ (p[0].leanAmt, 0.0f);
    EXPECT_EQ (p[0].lvl, 1.0f);
    EXPECT_EQ (p[0].consLen, 4.0f);
    EXPECT_EQ (p[1].tight, 0.0f);
    EXPECT_EQ (p[1].vib, 0.0f);
    EXPECT_EQ (p[1].bright, 2.0f);
    EXPECT_EQ (p[1].spread, 1.0f);

    e->noteOn (60, 1.0f);
    const auto out = e.render (48000);
    float peak = 0.0f;
    // std::max would skip a NaN, as comparing with it is false, so a non-finite sample is turned
    // into a huge peak instead. Later samples cannot lower it, and the check fails.
    for (float x : out)
        peak = std::isfinite (x) ? std::max (peak, std::abs (x)) : 1.0e9f;
    EXPECT_LT (peak, 2.0f);
}
