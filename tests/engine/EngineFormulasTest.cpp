// The singers' filters, envelopes, pitch glides, consonants and percussion hits against their
// formulas written out once more: the engine's values at chosen moments, computed again here.

#include "support/EngineHarness.h"
#include "support/SignalMeasures.h"

#include "model/PhoneticTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

using namespace Cantrel;
using Cantrel::Test::EngineHarness;
using Cantrel::Test::view;
using Cantrel::Test::sungPoint;

// The control update, the per-sample source and the contour targets checked against the
// formulas they are built from. Expected values are recomputed here in double precision from
// the engine's public state; the sound itself is measured where the behaviour is audible.

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.141592653589793;
constexpr double blockMs = 128000.0 / fs;
constexpr double maxFreq = 0.45 * fs;

/** One singer of the "Men" choir (no formant shift), no variety, movement, drift, scoop, vibrato
    or breath, contour time running with real time. */
void plainSinger (EngineHarness& e)
{
    e.set (ParamIndex::velSpeed, 0.0f);
    e.set (ParamIndex::speedVar, 0.0f);
    e.set (ParamIndex::choir, (float) ChoirType::men);
    e.set (ParamIndex::singers, 1.0f);
    e.set (ParamIndex::variety, 0.0f);
    e.set (ParamIndex::life, 0.0f);
    e.set (ParamIndex::drift, 0.0f);
    e.set (ParamIndex::scoop, 0.0f);
    e.set (ParamIndex::vibDepth, 0.0f);
    e.set (ParamIndex::breath, 0.0f);
    e.set (ParamIndex::attack, 10.0f);
}

double smoothStep (double x) { return x <= 0.0 ? 0.0 : x >= 1.0 ? 1.0 : x * x * (3.0 - 2.0 * x); }

double cents (double ratio) { return 1200.0 * std::log2 (ratio); }

/** Radius, frequency and bandwidth (Hz) of a two-pole design y = g x + a1 y1 + a2 y2. */
struct Poles
{
    double radius, frequency, bandwidth;
};

Poles polesOf (double a1, double a2)
{
    const double r = std::sqrt (-a2);
    return { r, std::acos (a1 / (2.0 * r)) * fs / (2.0 * pi), -std::log (r) * fs / pi };
}

/** |H| at h of the unity-DC resonator designed for (f, b), frequencies capped as the engine caps them. */
double resonatorResponse (double f, double b, double h)
{
    const double r = std::exp (-pi * b / fs);
    const double a1 = 2.0 * r * std::cos (2.0 * pi * std::min (f, maxFreq) / fs);
    const double a2 = -r * r;
    const double w = 2.0 * pi * std::min (h, maxFreq) / fs;
    const double re = 1.0 - a1 * std::cos (w) - a2 * std::cos (2.0 * w);
    const double im = a1 * std::sin (w) + a2 * std::sin (2.0 * w);
    return std::abs (1.0 - a1 - a2) / std::sqrt (re * re + im * im + 1.0e-12);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Filter design and the loudness normaliser of one singer.

struct DesignCase
{
    int vowel, note;
    float lvl;
};

TEST (EngineFormulas, SingerFiltersAndNormaliserFollowTheirFormulas)
{
    const DesignCase cases[] = {
        { 6, 57, 0.5f },  // ah at 220 Hz, a soft point widens B1
        { 1, 45, 0.8f },  // nn: the nasal pole and zero are designed
        { 10, 76, 1.0f }, // ee at 659 Hz: the high-note factor (250 / f)^0.6 acts
    };

    for (const auto& c : cases)
    {
        EngineHarness e;
        plainSinger (e);
        auto p = sungPoint (0.0f, c.vowel);
        p.lvl = c.lvl;
        e.setPoints ({ p });
        e->noteOn (c.note, 1.0f);
        e.render (1); // the first control update

        const auto& s = view (*e).voice (0).singers;
        const auto& shaped = s.shaped[0];
        const auto& row = vowelSpec (c.vowel);
        const double f = 440.0 * std::exp2 ((c.note - 69) / 12.0);
        const double v = std::clamp ((double) shaped.level, 0.0, 1.2);
        ASSERT_FLOAT_EQ (shaped.level, c.lvl);

        const double f1 = std::max (1.12 * f, (double) row.f1);
        const double f2 = std::max (f1 + 200.0, (double) row.f2);
        const double b1 = 0.08 * f + row.b1 + 40.0 * (1.0 - std::min (v, 1.0)); // no breath: beta 0
        const double b2 = 0.05 * f + row.b2;

        // Float coefficients hold a bandwidth to about 0.1 Hz and a frequency to 0.05 %.
        const auto p1 = polesOf (s.formant1.a1[0], s.formant1.a2[0]);
        const auto p2 = polesOf (s.formant2.a1[0], s.formant2.a2[0]);
        const auto p3 = polesOf (s.formant3.a1[0], s.formant3.a2[0]);
        EXPECT_NEAR (p1.bandwidth, b1, 0.2) << c.vowel;
        EXPECT_NEAR (p2.bandwidth, b2, 0.2) << c.vowel;
        EXPECT_NEAR (p3.bandwidth, row.b3, 0.2) << c.vowel;
        EXPECT_NEAR (p1.frequency, f1, 0.0005 * f1) << c.vowel;
        EXPECT_NEAR (s.formant1.gain[0], 1.0f - s.formant1.a1[0] - s.formant1.a2[0], 1.0e-7f);

        // Nasal pole and zero.
        const double a = std::clamp ((double) row.nasal, 0.0, 1.0);
        const double pole = std::max (1.05 * f, 270.0); // formant scale 0
        const double zero = pole * std::pow (row.nasalZero / pole, a);
        EXPECT_EQ ((bool) s.nasalOn[0], a > 0.002) << c.vowel;
        if (a > 0.002)
        {
            const auto pp = polesOf (s.nasalPole.a1[0], s.nasalPole.a2[0]);
            EXPECT_NEAR (pp.frequency, pole, 0.0005 * pole);
            EXPECT_NEAR (pp.bandwidth, 100.0, 0.2);
            const double r = std::exp (-pi * (100.0 * a + 100.0) / fs);
            const double d = 2.0 * r * std::cos (2.0 * pi * zero / fs);
            const double n = 1.0 - d + r * r;
            EXPECT_NEAR (s.antiResonator.c0[0], 1.0 / n, 1.0e-4 / n);
            EXPECT_NEAR (s.antiResonator.c1[0], -d / n, 1.0e-4 / n);
            EXPECT_NEAR (s.antiResonator.c2[0], r * r / n, 1.0e-4 / n);
        }
        EXPECT_NEAR (s.lowpassCoef[0], 1.0 - std::exp (-2.0 * pi * std::min (40000.0, (double) row.lowpass) / fs), 1.0e-5);

        // The normaliser, computed at once after note start.
        double strongest = 0.0;
        for (int i = 1; i <= 3; ++i)
        {
            const double h = i * f;
            strongest = std::max (strongest, resonatorResponse (f2, b2, h) * resonatorResponse (f1, b1, h)
                                                 * resonatorResponse (pole, 100.0, h)
                                                 / std::max (resonatorResponse (zero, 100.0 * a + 100.0, h), 1.0e-6));
        }
        const double upper = f > 250.0 ? std::pow (250.0 / f, 0.6) : 1.0;
        const double g = std::pow (130.0 / std::max (40.0, f), 0.25) * std::min (1.0, std::sqrt (6.0 / std::max (1.0e-6, strongest)))
                       * upper * (1.0 - 0.58 * a);
        // Float magnitudes near a resonance lose a few digits; 0.2 % is far below any wrong term.
        EXPECT_NEAR (s.harmonicNorm[0], g, 0.002 * g) << c.vowel;

        // Voiced gain: no movement, flutter, lane, glottal attack or section balance in play.
        const double voiced = row.gain * std::pow (v, 1.5) * s.harmonicNorm[0] * s.attackGain[0];
        EXPECT_NEAR (s.voicedGain[0], voiced, 1.0e-5 * voiced + 1.0e-9) << c.vowel;
        EXPECT_EQ (s.aspirationGain[0], 0.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// The voice-level part of the control update.

TEST (EngineFormulas, VoiceStageFollowsItsFormulas)
{
    EngineHarness e;
    e.set (ParamIndex::choir, (float) ChoirType::automatic); // Auto: some singers get the upper formant shift
    e.set (ParamIndex::singers, 3.0f);
    e.set (ParamIndex::onset, 7.0f); // S, so the voice's noise band sounds
    e.set (ParamIndex::sing, 0.6f);
    e.set (ParamIndex::release, 700.0f);
    e->noteOn (62, 0.7f);
    e.render (1);

    const auto& v = view (*e).voice (0);
    const auto& s = v.singers;
    ASSERT_EQ (v.singerCount, 3);
    const int k = 2; // (3 + 1) / 2

    EXPECT_NEAR (v.releaseDecay, std::exp (-blockMs * 4.6 / 700.0 / 128.0), 1.0e-7);
    const double f0 = 440.0 * std::exp2 ((62 - 69) / 12.0);
    EXPECT_NEAR (v.pulseGain, 0.16 * 0.8 * 0.6 / (pi * f0 / fs) / std::sqrt ((double) k), 1.0e-4 * v.pulseGain);

    double bright = 0.0, scale = 0.0;
    for (int j = 0; j < 3; ++j)
    {
        bright += s.shaped[j].bright;
        scale += std::exp2 ((double) s.formantScale[j]);
    }
    const double m = scale / 3.0;
    EXPECT_NEAR (v.ringGain, 0.6 * 1.6 * std::max (0.0, bright / 3.0), 1.0e-5);

    for (int side = 0; side < 2; ++side)
    {
        const auto a = polesOf (v.ringA[side].a1, v.ringA[side].a2);
        const auto b = polesOf (v.ringB[side].a1, v.ringB[side].a2);
        EXPECT_NEAR (a.frequency, 3350.0 * m, 0.0005 * 3350.0 * m);
        EXPECT_NEAR (a.bandwidth, 250.0, 0.3);
        EXPECT_NEAR (b.frequency, 3900.0 * m, 0.0005 * 3900.0 * m);
        EXPECT_NEAR (b.bandwidth, 300.0, 0.3);

        // Band-pass: a1 = -2 cos w / (1 + alpha), a2 = (1 - alpha) / (1 + alpha), alpha = sin w / 2Q.
        const auto& bp = v.ringBand[side];
        const double alpha = (1.0 - bp.a2) / (1.0 + bp.a2);
        const double w = std::acos (-bp.a1 * (1.0 + alpha) / 2.0);
        EXPECT_NEAR (w * fs / (2.0 * pi), 2900.0 * m, 0.001 * 2900.0 * m);
        EXPECT_NEAR (std::sin (w) / (2.0 * alpha), 2900.0 * m / 700.0, 0.002 * 2900.0 * m / 700.0);
        EXPECT_NEAR (bp.b0, alpha / (1.0 + alpha), 1.0e-6);
    }

    // The onset band: s at 6400 Hz, 3200 Hz wide, and its width compensation.
    EXPECT_NEAR (v.noiseComp, std::sqrt (0.5 * fs / 3200.0), 1.0e-5);
    double left = 0.0, right = 0.0;
    for (int j = 0; j < 3; ++j)
    {
        left += s.side[j] != 1 ? s.noiseEnv[j] : 0.0f;
        right += s.side[j] != 0 ? s.noiseEnv[j] : 0.0f;
    }
    const double noiseScale = 1.0 * 0.008 * v.noiseComp * v.voiceNorm;
    EXPECT_NEAR (v.noiseGainL, left / k * noiseScale, 1.0e-7);
    EXPECT_NEAR (v.noiseGainR, right / k * noiseScale, 1.0e-7);

    // voiceNorm: 1 / sqrt of the sounding voices at note on, then glides by 5 % per update.
    EXPECT_FLOAT_EQ (v.voiceNorm, 1.0f);
    e->noteOn (69, 0.7f);
    EXPECT_FLOAT_EQ (view (*e).voice (1).voiceNorm, (float) (1.0 / std::sqrt (2.0)));
    const int updates = 20;
    e.render (updates * 128);
    const double target = 1.0 / std::sqrt (2.0);
    EXPECT_NEAR (v.voiceNorm, target + (1.0 - target) * std::pow (0.95, updates), 1.0e-5);
}

// ---------------------------------------------------------------------------------------------
// Pitch: vibrato delay and fade-in, scoop.

TEST (EngineFormulas, VibratoWaitsForItsDelayThenFadesInOver700Ms)
{
    EngineHarness e;
    plainSinger (e);
    e.set (ParamIndex::vibDepth, 40.0f);
    e.set (ParamIndex::vibRate, 5.0f);
    e.set (ParamIndex::vibDelay, 400.0f);
    e->noteOn (57, 1.0f);
    const float delay = view (*e).voice (0).singers.vibDelay[0]; // 300 to 540 ms: (0.75 + u 0.6) x 400
    ASSERT_GE (delay, 300.0f);
    ASSERT_LE (delay, 540.0f);

    // Per block: the pitch the oscillator ran at, in cents from the note, against the singer's
    // time at that block's update and the vibrato it computed there.
    const auto& s = view (*e).voice (0).singers;
    const int blocks = (int) ((delay + 700.0f + 1000.0f) / blockMs);
    double beforeDelay = 0.0, full = 0.0;
    for (int k = 0; k < blocks; ++k)
    {
        const double t = (k + 1) * blockMs;
        const double c = cents (oscillatorFrequency (e, 128) / 220.0);
        const double fade = std::clamp ((t - delay) / 700.0, 0.0, 1.0);
        const double cycle = s.vibPhase[0] - std::floor (s.vibPhase[0]);
        const double expected = std::cos (2.0 * pi * cycle) * 40.0 * fade * (1.0 + 0.25 * s.walk[1][0]);
        // The per-block jitter (0.0007 x 0.3) adds at most 0.37 cent.
        ASSERT_NEAR (c, expected, 0.4) << "block " << k;
        if (t < delay)
            beforeDelay = std::max (beforeDelay, std::abs (c));
        else if (t > delay + 700.0)
            full = std::max (full, std::abs (c));
    }

    // Before the delay the pitch is steady; at full depth it swings by 40 cents times the slow
    // walk's 0.75..1.25, the peak sampled at the block rate.
    EXPECT_LT (beforeDelay, 0.4);
    EXPECT_GT (full, 40.0 * 0.75 * 0.99);
    EXPECT_LT (full, 40.0 * 1.25 + 0.4);
}

TEST (EngineFormulas, ScoopRisesIntoTheNoteAlongItsTwoStageGlide)
{
    EngineHarness e;
    plainSinger (e);
    e.set (ParamIndex::scoop, 100.0f);
    e.set (ParamIndex::scoopTime, 200.0f);
    e->noteOn (57, 1.0f);

    const auto& s = view (*e).voice (0).singers;
    double remaining = s.scoopRemaining[0], now = s.scoopNow[0];
    ASSERT_LT (now, -34.9); // one singer always starts below: -(0.35 .. 1) x 100 cents
    ASSERT_GT (now, -100.1);
    const double c = 1.0 - std::exp (-blockMs * 3.0 / std::max (5.0f, s.scoopTime[0]));

    for (int k = 0; k < 300; ++k)
    {
        remaining -= remaining * c;
        now += (remaining - now) * c;
        // The per-block jitter adds at most 0.37 cent.
        EXPECT_NEAR (cents (oscillatorFrequency (e, 128) / 220.0), now, 0.45) << "block " << k;
    }
    EXPECT_GT (now, -0.5); // after 800 ms the scoop has arrived
}

// ---------------------------------------------------------------------------------------------
// Level: attack, onset consonant without sibilance.

TEST (EngineFormulas, AttackRisesAlongASmoothstepOverTheAttackTime)
{
    EngineHarness e;
    plainSinger (e);
    e.set (ParamIndex::attack, 400.0f);
    e->noteOn (69, 1.0f);
    const double attack = view (*e).voice (0).singers.attackTime[0]; // 300 to 500 ms
    const auto out = e.render ((int) (fs * 1.2));

    // RMS over 8 blocks (about 9 periods of 440 Hz) against the root mean square of the
    // smoothstep over the same blocks; the formant filters' ringing (a few ms) and the partial
    // period at the window edges keep the two within 8 %.
    const int window = 8 * 128;
    const float steady = Cantrel::Test::rms (out.data() + (int) fs, window);
    ASSERT_GT (steady, 0.01f);
    for (double fraction : { 0.25, 0.5, 0.75 })
    {
        const int firstBlock = (int) (fraction * attack / blockMs) - 4;
        double meanSquare = 0.0;
        for (int k = firstBlock; k < firstBlock + 8; ++k)
            meanSquare += std::pow (smoothStep ((k + 1) * blockMs / attack), 2.0) / 8.0;
        const double expected = std::sqrt (meanSquare);
        const double measured = Cantrel::Test::rms (out.data() + firstBlock * 128, window) / steady;
        EXPECT_NEAR (measured, expected, 0.08 * expected) << "at " << fraction << " of the attack";
    }
}

TEST (EngineFormulas, OnsetSibilantWithoutSibilanceIsSilentWhileItHolds)
{
    EngineHarness e;
    plainSinger (e);
    e.set (ParamIndex::onset, 7.0f); // S
    e.set (ParamIndex::sib, 0.0f);
    e->noteOn (57, 1.0f);
    const float length = view (*e).voice (0).singers.consLength[0]; // (0.8 .. 1.2) x 180 ms
    ASSERT_NEAR (length, 180.0f, 36.1f);

    const auto out = e.render ((int) fs);
    // The consonant replaces the voicing with 0 at full weight until 55 % of its length: no
    // noise without sibilance and no voice, so the output is exactly silent.
    const int held = (int) (0.55f * length / (float) blockMs) * 128;
    EXPECT_EQ (Cantrel::Test::peak (out.data(), held), 0.0f);
    // The vowel follows once the consonant has passed.
    const int after = (int) ((length + 50.0f) * fs / 1000.0);
    EXPECT_GT (Cantrel::Test::rms (out.data() + after, 4800), 0.01f);
}

// ---------------------------------------------------------------------------------------------
// The glottal source and percussion.

TEST (EngineFormulas, GlottisIsOpenForTheOpenQuotientOfEachPeriod)
{
    EngineHarness e;
    plainSinger (e);
    e.set (ParamIndex::oq, 0.85f);
    e->noteOn (45, 1.0f); // 110 Hz: 436 samples a period
    const auto& s = view (*e).voice (0).singers;
    int open = 0;
    const int n = (int) fs;
    for (int i = 0; i < n; ++i)
    {
        e.render (1, 1);
        open += s.prevPulse[0] > 0.0f;
    }
    // Without breath nothing varies the open phase: 85 %, give or take a sample per period.
    EXPECT_NEAR ((double) open / n, 0.85, 0.003);
    EXPECT_EQ (s.openLen[0], 0.85f);

    // Breath opens the glottis further, but never beyond 0.86 of the period.
    EngineHarness b;
    plainSinger (b);
    b.set (ParamIndex::oq, 0.85f);
    b.set (ParamIndex::breath, 1.0f);
    b->noteOn (45, 1.0f);
    b.render (128);
    EXPECT_EQ (view (*b).voice (0).singers.baseOq[0], 0.86f);
}

namespace
{
/** One singer on a rest of the given kind at the start, with a sung point 2 s later. */
void restAtStart (EngineHarness& e, int kind)
{
    plainSinger (e);
    auto r = sungPoint (0.0f);
    r.rest = kind;
    r.lvl = 1.0f;
    e.setPoints ({ r, sungPoint (2000.0f) });
}
} // namespace

TEST (EngineFormulas, ClickIsOneBandLimitedTickThatEndsAfter40Ms)
{
    EngineHarness e;
    restAtStart (e, 3);
    e->noteOn (60, 1.0f);
    const auto out = e.render ((int) (0.5 * fs));
    const auto& s = view (*e).voice (0).singers;

    // 261.6 Hz folded by octaves into [1100, 2200): 2093 Hz.
    const double d = 440.0 * std::exp2 (-9.0 / 12.0) * 8.0;
    EXPECT_NEAR (s.hitFreq[0], d, 0.01);
    EXPECT_EQ (s.hitKind[0], (int) RestKind::none);

    // The tick starts within its random late start (at most 6.4 ms at tightness 0) ...
    const int start = Cantrel::Test::firstIndexAbove (out.data(), (int) fs / 2, 1.0e-6f);
    ASSERT_GE (start, 0);
    EXPECT_LE (start, (int) (0.0064 * fs) + 1);
    // ... and nothing at all sounds once its 40 ms are over (the rest is silent otherwise).
    const int end = start + (int) (0.041 * fs);
    EXPECT_EQ (Cantrel::Test::peak (out.data() + end, (int) (0.45 * fs) - end), 0.0f);

    // It rings at its folded frequency: a band of Q = 2093 / 110 = 19.
    const double atCentre = Cantrel::Test::levelAt (out.data() + start, 2048, fs, d);
    EXPECT_GT (atCentre, 10.0 * Cantrel::Test::levelAt (out.data() + start, 2048, fs, d / 2.0));
    EXPECT_GT (atCentre, 10.0 * Cantrel::Test::levelAt (out.data() + start, 2048, fs, d * 2.0));
}

TEST (EngineFormulas, KickFallsFromThreeAndAHalfTimesItsPitchWithA7MsTimeConstant)
{
    EngineHarness e;
    restAtStart (e, 5);
    e->noteOn (57, 1.0f); // 220 Hz folded into [45, 90): 55 Hz
    const auto& s = view (*e).voice (0).singers;
    e.render (1);
    ASSERT_EQ (s.hitKind[0], (int) RestKind::kick);
    EXPECT_NEAR (s.hitFreq[0], 55.0, 0.01);

    // Step to the hit's first sample, then follow its phase sample by sample.
    while (s.hitPos[0] < 1)
        e.render (1, 1);
    for (int q = 1; q < (int) (0.05 * fs); ++q)
    {
        const double before = s.hitPhase[0];
        e.render (1, 1);
        double step = s.hitPhase[0] - before;
        if (step < 0.0)
            step += 1.0;
        const double t = q / fs;
        const double expected = (1.0 + 2.5 * std::exp (-t / 0.007)) * 55.0 / fs;
        ASSERT_NEAR (step, expected, 1.0e-6 * 55.0 / fs + 1.0e-9) << "sample " << q;
    }
}

// ---------------------------------------------------------------------------------------------
// Contour targets: lean, alternates, consonant timing and loci.

namespace
{
/** One singer of one voice whose targets are asked for at chosen contour times. */
struct TargetProbe
{
    explicit TargetProbe (std::initializer_list<Point> points, float artic = 0.8f)
    {
        plainSinger (e);
        e.set (ParamIndex::artic, artic);
        e.setPoints (points);
        e->noteOn (60, 1.0f);
        voice = Cantrel::Test::copyOfVoice (*e, 0);
    }

    const FormantSet& at (float x, float lambda = 0.0f)
    {
        voice->elapsed = x;
        view (*e).follower().singerTargets (*voice, 0, x, lambda);
        return voice->singers.target[0];
    }

    const SingerBank& singers() { return voice->singers; }

    EngineHarness e;
    std::unique_ptr<Voice> voice; ///< the first voice as the note started it, probed in place
};

float lg (float x) { return std::log2 (x); }
} // namespace

TEST (EngineFormulas, MovementZeroFreezesLeanAndWobbleAndFullMovementSweepsTheLean)
{
    for (float life : { 0.0f, 2.0f })
    {
        EngineHarness e;
        plainSinger (e);
        e.set (ParamIndex::life, life);
        e.set (ParamIndex::leanRate, 0.5f);
        auto p = sungPoint (0.0f, 6); // ah ...
        p.lean = 10;             // ... leaning fully to ee
        p.leanAmt = 1.0f;
        e.setPoints ({ p });
        e->noteOn (57, 1.0f);
        e.render (48000); // past the attack

        const auto& s = view (*e).voice (0).singers;
        const float ah = lg (1100.0f), ee = lg (2150.0f);
        const float gain = s.voicedGain[0];
        float lowest = 100.0f, highest = 0.0f;
        double phase = s.leanPhase[0];
        for (int k = 0; k < 2000; ++k) // 5.3 s: more than two lean cycles at 0.4 .. 0.6 Hz
        {
            e.render (128);
            phase += blockMs / 1000.0 * 0.5 * s.leanRate[0];
            ASSERT_NEAR (s.leanPhase[0], phase, 1.0e-3);
            const double lambda = (0.5 - 0.5 * std::cos (2.0 * pi * (s.leanPhase[0] - std::floor (s.leanPhase[0])))) * life;
            const float lean = s.target[0].logF2 - s.walk[3][0] * 0.045f * life;
            ASSERT_NEAR (lean, ah + (ee - ah) * std::min (1.0, lambda), 1.0e-4) << "block " << k;
            lowest = std::min (lowest, lean);
            highest = std::max (highest, lean);
            if (life == 0.0f)
            {
                ASSERT_EQ (s.target[0].logF1, lg (730.0f)); // no F1 wobble
                ASSERT_EQ (s.voicedGain[0], gain);              // no level wobble
            }
        }
        if (life == 0.0f)
        {
            EXPECT_EQ (highest, ah);
        }
        else
        {
            EXPECT_NEAR (highest, ee, 1.0e-5f); // lambda reaches 2, the weight stops at 1
            EXPECT_LT (lowest, ah + 0.01f);
        }
    }
}

TEST (EngineFormulas, ChosenAlternateReplacesTheSoundAndGlidesWhenItIsADiphthong)
{
    struct Case
    {
        int alternate, lean;
        float x, lambda;
        float f2; ///< expected F2 (Hz) of the target
    };
    const Case cases[] = {
        { 10, -1, 500.0f, 1.0f, 2150.0f }, // ee instead of ah; without a lean the lean is ee too
        { 10, 3, 500.0f, 1.0f, 760.0f },   // the point's own lean (oo) stays
        { 11, -1, 500.0f, 0.0f, 2150.0f }, // ay has glided to ee by 320 ms
        { 11, -1, 200.0f, 0.0f, std::exp2 (0.5f * (lg (1750.0f) + lg (2150.0f))) }, // half way
    };
    for (const auto& c : cases)
    {
        auto p = sungPoint (0.0f, 6);
        p.lean = c.lean;
        p.leanAmt = 1.0f;
        p.alt[0] = { c.alternate, 1.0f };
        TargetProbe probe ({ p });
        ASSERT_EQ (view (*probe.e).voice (0).altChoice[0], 1);
        EXPECT_NEAR (std::exp2 (probe.at (c.x, c.lambda).logF2), c.f2, 0.001f * c.f2) << c.alternate << " / " << c.lean << " at " << c.x;
    }
}

TEST (EngineFormulas, ConsonantBeforeAPointIsHeldTo85PercentOfItsSegment)
{
    struct Case
    {
        float t1, artic;
        float x;
        float nasal; ///< expected nasal amount of the target
    };
    // m is 170 ms long. Before a point 100 ms away it shrinks to 85 ms: 15..100 ms. Its locus
    // weight reaches 1 after 30 % of the approach, times min(1.25 x "artic", 1).
    const Case cases[] = {
        { 100.0f, 0.8f, 14.5f, 0.0f },
        { 100.0f, 0.8f, 15.5f, (float) smoothStep (0.5 / 85.0 / 0.3) },
        { 100.0f, 0.8f, 41.0f, 1.0f },
        { 100.0f, 0.4f, 41.0f, 0.5f },
        { 1000.0f, 0.8f, 829.0f, 0.0f }, // a long segment keeps the full 170 ms: 830..1000
        { 1000.0f, 0.8f, 882.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        TargetProbe probe ({ sungPoint (0.0f, 6), sungPoint (c.t1, 10, 1) }, c.artic);
        EXPECT_NEAR (probe.at (c.x).nasal, c.nasal, 1.0e-4f) << c.t1 << " ms, artic " << c.artic << ", at " << c.x;
    }
}

TEST (EngineFormulas, VelarBurstTakesItsBandFromTheVowelsSecondFormant)
{
    // k after ee: no locus F2 and no burst frequency in its row, so the locus is ee's F2 x 1.08
    // (F3 x 1.12 above that) and the burst is centred at 1.15 x the target's F2.
    TargetProbe probe ({ sungPoint (0.0f, 6), sungPoint (500.0f, 10, 13) });
    const float r = 5.0f;
    const auto& target = probe.at (500.0f + r);
    const auto& s = probe.singers();

    const float weight = 1.0f - (float) smoothStep (r / 45.0f); // release, "artic" 0.8: full strength
    const float f2 = lg (2150.0f) + lg (1.08f) * weight;
    EXPECT_NEAR (target.logF2, f2, 1.0e-5f);
    EXPECT_NEAR (target.logF3, lg (2900.0f) + (lg (2150.0f) + lg (1.08f) + lg (1.12f) - lg (2900.0f)) * weight, 1.0e-5f);
    EXPECT_NEAR (target.logF1, lg (300.0f) + (lg (250.0f) - lg (300.0f)) * weight, 1.0e-5f);
    EXPECT_NEAR (s.fricFreq[0], 1.15f * std::exp2 (f2), 0.01f);
    EXPECT_EQ (s.fricWidth[0], 1000.0f);
    EXPECT_NEAR (s.fricAmount[0], std::exp (-r / 5.0f), 1.0e-6f);
    EXPECT_NEAR (s.breathNoise[0], 1.5f * std::exp (-r / 15.0f), 1.0e-6f);
    EXPECT_EQ (s.voicingGate[0], 0.0f); // unvoiced: silent for 30 ms after the closure
    EXPECT_EQ (s.tightness[0], 1.0f);
}

// ---------------------------------------------------------------------------------------------
// The note's onset and ending consonants, breath and roughness, percussion hit set-up.

namespace
{
/** Weight and noise envelope of a note consonant at progress p, as the control update shapes it. */
struct NoteShape
{
    double weight, noise;
};

NoteShape noteConsonantShape (bool onset, bool noiseBand, double p, double artic)
{
    double w = 0.0, n = 0.0;
    if (onset && noiseBand)
    {
        n = p >= 0.0 ? std::sin (pi * p) : 0.0;
        w = p < 0.55 ? 1.0 : 1.0 - smoothStep ((p - 0.55) / 0.45);
    }
    else if (onset)
    {
        w = p <= 0.0 ? 1.0 : 1.0 - smoothStep (p);
    }
    else if (p > 0.0 && noiseBand)
    {
        w = smoothStep (2.0 * p);
        n = p > 0.2 && p < 1.0 ? std::sin (pi * (p - 0.2) / 0.8) : 0.0;
    }
    else if (p > 0.0)
    {
        w = smoothStep (p);
    }
    return { noiseBand ? w : w * artic, n };
}
} // namespace

TEST (EngineFormulas, NoteConsonantsShapeTheSoundAlongTheirPhases)
{
    struct Case
    {
        const char* what;
        int param;   ///< "onset" or "coda"
        float value; ///< its choice
    };
    const Case cases[] = {
        { "onset m", ParamIndex::onset, 1.0f },
        { "onset s", ParamIndex::onset, 7.0f },
        { "ending m", ParamIndex::coda, 1.0f },
        { "ending s", ParamIndex::coda, 3.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineHarness e;
        plainSinger (e);
        e.set (ParamIndex::artic, 0.6f);
        e.set (c.param, c.value);
        e->noteOn (57, 1.0f);
        const bool onset = c.param == ParamIndex::onset;
        if (! onset)
        {
            e.render (128 * 100);
            e->noteOff (57);
        }

        const auto& s = view (*e).voice (0).singers;
        const int k = onset ? onsetConsonant (c.value) : codaConsonant (c.value);
        const auto& cons = view (*e).tables().consonants[k];
        bool sawWeight = false, sawNoise = false;
        for (int block = 0; block < 150; ++block)
        {
            e.render (128);
            if (s.consPhase[0] == consNone)
            {
                ASSERT_TRUE (onset) << "an ending never ends by itself";
                for (int i = 0; i < FormantSet::numValues; ++i)
                    ASSERT_EQ (s.shaped[0][i], s.current[0][i]);
                continue;
            }
            const double p = s.consElapsed[0] / s.consLength[0];
            const auto shape = noteConsonantShape (onset, cons.hasNoiseBand, p, 0.6);
            ASSERT_NEAR (s.noiseEnv[0], shape.noise, 1.0e-5) << "block " << block;
            for (int i = 0; i <= FormantSet::iLevel; ++i)
            {
                const double from = s.current[0][i];
                const double to = cons.overrides[i] ? cons.values[i] : from; // formant scale 0
                ASSERT_NEAR (s.shaped[0][i], from + (to - from) * shape.weight, 1.0e-4) << "value " << i << ", block " << block;
            }
            sawWeight = sawWeight || (shape.weight > 0.1 && shape.weight < 0.9);
            sawNoise = sawNoise || shape.noise > 0.5;
        }
        EXPECT_TRUE (sawWeight) << "the weight passed through its middle";
        EXPECT_EQ (sawNoise, cons.hasNoiseBand);
    }
}

TEST (EngineFormulas, BreathSetsRoughnessOpenQuotientAndBandwidths)
{
    EngineHarness e;
    e.set (ParamIndex::choir, (float) ChoirType::automatic);
    e.set (ParamIndex::singers, 3.0f);
    e.set (ParamIndex::breath, 0.7f);
    e.set (ParamIndex::breathOn, 0.8f);
    e.set (ParamIndex::breathDecay, 300.0f);
    e.set (ParamIndex::oq, 0.8f);
    e->noteOn (50, 1.0f);
    const auto& v = view (*e).voice (0);
    const auto& s = v.singers;
    ASSERT_EQ (v.singerCount, 3);

    bool capped = false;
    for (int block = 0; block < 300; ++block)
    {
        e.render (128);
        for (int j = 0; j < 3; ++j)
        {
            const double t = s.age[j] - s.delayMs[j];
            const double o = t > 0.0 ? smoothStep (t / s.breathRamp[j])
                                           * std::exp (-t / std::max (20.0, (double) s.breathDecayFactor[j] * 300.0)) * s.onsetBreath[j]
                                     : 0.0;
            const double beta = 0.3 * 0.7 * 0.7 * std::max (0.0f, s.shaped[j].breath) * s.breathiness[j] * (1.0 + 3.0 * 0.8 * o);
            const double attack = s.glottalAttack[j];
            ASSERT_NEAR (s.jitterAmt[j], std::min (0.04, 0.03 * attack + 0.02 * beta), 1.0e-6) << j << " @ " << block;
            ASSERT_NEAR (s.oqVarAmt[j], std::min (0.6, 0.3 * beta), 1.0e-6) << j << " @ " << block;
            ASSERT_NEAR (s.shimmerAmt[j], std::min (0.5, 0.45 * attack + 0.2 * beta), 1.0e-6) << j << " @ " << block;
            const double oq = (1.0 + 0.18 * beta) * 0.8;
            ASSERT_NEAR (s.baseOq[j], std::min (0.86, oq), 1.0e-6) << j << " @ " << block;
            capped = capped || oq > 0.86;

            // B2 = 0.05 f + bw2 + 30 beta, f the singer's pitch (no lane).
            const double f = 440.0 * std::exp2 ((50 - 69) / 12.0) * s.pitchRatio[j];
            const double b2 = 0.05 * f + s.shaped[j].bw2 + 30.0 * beta;
            ASSERT_NEAR (polesOf (s.formant2.a1[j], s.formant2.a2[j]).bandwidth, b2, 0.2) << j << " @ " << block;
        }
    }
    EXPECT_TRUE (capped) << "the onset breath took the open quotient to its cap";
}

TEST (EngineFormulas, PercussionHitsStartWithTheirBandsAndGains)
{
    struct Case
    {
        int kind;
        float freq;          ///< hitFreq (Hz), or 0 when the kind has no pitch
        float centre, q;     ///< band-pass of the hit, or 0 for none
    };
    // Note 57: 220 Hz, folded by octaves into each kind's range.
    const Case cases[] = {
        { 3, 1760.0f, 1760.0f, 1760.0f / 110.0f }, // click
        { 4, 440.0f, 440.0f, 440.0f / 70.0f },     // pop
        { 5, 55.0f, 0.0f, 0.0f },                  // kick
        { 6, 0.0f, 7500.0f, 1.5f },                // hat
        { 7, 220.0f, 3000.0f, 3000.0f / 2600.0f }, // snare
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        EngineHarness e;
        plainSinger (e);
        auto r = sungPoint (0.0f);
        r.rest = c.kind;
        r.lvl = 0.6f;
        r.tight = 0.5f;
        e.setPoints ({ r, sungPoint (2000.0f) });
        e->noteOn (57, 1.0f);
        e.render (1);

        const auto& s = view (*e).voice (0).singers;
        ASSERT_EQ (s.hitKind[0], c.kind);
        EXPECT_EQ (s.pendingHit[0], (int) RestKind::none);
        // A late start of up to (1 - 0.5) x 6 + 0.4 = 3.4 ms; one sample has run since.
        EXPECT_LE (s.hitPos[0], 1);
        EXPECT_GE (s.hitPos[0], 1 - (int) (0.0034 * fs) - 1);
        EXPECT_NEAR (s.hitGain[0], std::pow (0.6, 1.5), 1.0e-6);
        if (c.freq > 0.0f)
        {
            EXPECT_NEAR (s.hitFreq[0], c.freq, 0.01f);
        }
        if (c.centre > 0.0f)
        {
            const auto& bp = s.hitFilter;
            const double alpha = (1.0 - bp.a2[0]) / (1.0 + bp.a2[0]);
            const double w = std::acos (-bp.a1[0] * (1.0 + alpha) / 2.0);
            EXPECT_NEAR (w * fs / (2.0 * pi), c.centre, 0.001 * c.centre);
            EXPECT_NEAR (std::sin (w) / (2.0 * alpha), c.q, 0.002 * c.q);
        }
    }
}

TEST (EngineFormulas, EveryFilterIsDesignedAtOrBelowTheCapOfTheSampleRate)
{
    // At 16 kHz the cap is 7200 Hz: a note at 7.5 kHz puts the formant floors and the nasal pole
    // above it, and the hat's 7500 Hz band lies above it too.
    const double rate = 16000.0, cap = 0.45 * rate;
    EngineHarness e;
    e->prepare (rate);
    plainSinger (e);
    auto hat = sungPoint (0.0f, 1); // the rest carries the hum "nn" that follows it
    hat.rest = RestKind::hat;
    e.setPoints ({ hat, sungPoint (2000.0f, 1) });
    e->noteOn (118, 1.0f);
    e.render (1);

    const auto& v = view (*e).voice (0);
    const auto& s = v.singers;
    ASSERT_EQ (s.hitKind[0], (int) RestKind::hat);
    const auto frequencyOf = [rate] (double a1, double a2) { return std::acos (a1 / (2.0 * std::sqrt (-a2))) * rate / (2.0 * pi); };
    const auto bandCentre = [rate] (const float b1, const float b2)
    {
        const double alpha = (1.0 - b2) / (1.0 + b2);
        return std::acos (-b1 * (1.0 + alpha) / 2.0) * rate / (2.0 * pi);
    };

    // Float coefficients place a frequency to about 0.05 %.
    const double tolerance = 0.0005 * cap;
    EXPECT_NEAR (frequencyOf (s.formant1.a1[0], s.formant1.a2[0]), cap, tolerance); // 1.12 x 7459 Hz
    EXPECT_NEAR (frequencyOf (s.formant2.a1[0], s.formant2.a2[0]), cap, tolerance);
    EXPECT_NEAR (frequencyOf (s.formant3.a1[0], s.formant3.a2[0]), cap, tolerance);
    ASSERT_TRUE (s.nasalOn[0]);
    EXPECT_NEAR (frequencyOf (s.nasalPole.a1[0], s.nasalPole.a2[0]), cap, tolerance); // 1.05 x 7459 Hz
    EXPECT_NEAR (bandCentre (s.hitFilter.a1[0], s.hitFilter.a2[0]), cap, tolerance);
    for (int side = 0; side < 2; ++side)
    {
        EXPECT_LE (frequencyOf (v.ringA[side].a1, v.ringA[side].a2), cap + tolerance);
        EXPECT_LE (frequencyOf (v.ringB[side].a1, v.ringB[side].a2), cap + tolerance);
        EXPECT_LE (bandCentre (v.ringBand[side].a1, v.ringBand[side].a2), cap + tolerance);
    }

    // The normaliser reads its responses at capped frequencies too: its value stays finite.
    EXPECT_TRUE (std::isfinite (s.harmonicNorm[0]));
    EXPECT_GT (s.harmonicNorm[0], 0.0f);
}
