#include "support/EngineHarness.h"
#include "support/SignalMeasures.h"

#include "model/PhoneticTables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Cantrel;
using Cantrel::Test::EngineHarness;
using Cantrel::Test::view;

namespace
{
constexpr double fs = 48000.0;

double cents (double ratio) { return 1200.0 * std::log2 (ratio); }

/** One plain singer: no SATB, no vibrato, drift, scoop or breath, no movement or variety. */
void plainSinger (EngineHarness& e, float choir = 3.0f)
{
    e.set (ParamIndex::choir, choir); // Men: no formant shift
    e.set (ParamIndex::singers, 1.0f);
    e.set (ParamIndex::vibDepth, 0.0f);
    e.set (ParamIndex::drift, 0.0f);
    e.set (ParamIndex::scoop, 0.0f);
    e.set (ParamIndex::breath, 0.0f);
    e.set (ParamIndex::life, 0.0f);
    e.set (ParamIndex::variety, 0.0f);
}

void setVowel (EngineHarness& e, int vowel)
{
    Contour c;
    c.points[0].snd = vowel;
    c.points[0].leanAmt = 0.0f;
    e->setContour (c);
}

/** The frequency (Hz) a resonator design was made for, read back from its coefficients. */
float resonatorFrequency (const ResonatorBank& bank, int j)
{
    const double r = std::sqrt (-(double) bank.a2[j]);
    return (float) (std::acos ((double) bank.a1[j] / (2.0 * r)) * fs / (2.0 * 3.141592653589793));
}

} // namespace

TEST (VoiceControl, SungPitchMatchesTheNoteInEveryControlBlock)
{
    EngineHarness e;
    plainSinger (e, 1.0f);
    e->noteOn (69, 1.0f);
    ASSERT_EQ (view (*e).voice (0).singerCount, 1);

    // The only pitch movement left is the per-block jitter of 0.0007 x 0.3 (0.36 cent at most).
    for (int block = 0; block < 40; ++block)
        EXPECT_NEAR (cents (oscillatorFrequency (e, 128) / 440.0), 0.0, 0.4) << "block " << block;

    // The audio agrees: autocorrelation over half a second (its interpolation is good to ~0.2 cent).
    const auto out = e.render (24000);
    EXPECT_NEAR (cents (Cantrel::Test::pitchHz (out.data(), 24000, fs, 200.0, 1000.0) / 440.0), 0.0, 1.0);
}

TEST (VoiceControl, FullPitchWheelRaisesByTheBendRange)
{
    EngineHarness e;
    plainSinger (e, 1.0f);
    e->noteOn (69, 1.0f);
    e->setBendTarget (2.0f * 8191.0f / 8192.0f); // wheel at 16383 with "bendRange" 2
    e.render (48000);                           // the bend glides in by half per chunk
    const double expected = 2.0 * 8191.0 / 8192.0 * 100.0;
    EXPECT_NEAR (cents (oscillatorFrequency (e, 4800) / 440.0), expected, 0.4);
}

struct FormantCase
{
    int vowel, note;
    float f1, f2, f3; ///< expected design frequencies; 0 = the floor from the note or the formant below
};

TEST (VoiceControl, SustainedVowelFormantsAreTheTableValuesWithTheirFloors)
{
    const FormantCase cases[] = {
        { 6, 48, 730, 1100, 2550 },  // ah, low note: the table
        { 10, 60, 300, 2150, 2900 }, // ee
        { 3, 81, 0, 0, 2300 },       // oo at 880 Hz: F1 floor 1.12 f, F2 floor F1 + 200
        { 10, 100, 0, 0, 0 },        // ee at 2637 Hz: all three floors
    };
    for (const auto& c : cases)
    {
        EngineHarness e;
        plainSinger (e);
        setVowel (e, c.vowel);
        e->noteOn (c.note, 1.0f);
        e.render (24000);

        const auto& s = view (*e).voice (0).singers;
        const float f = 440.0f * std::exp2 ((c.note - 69) / 12.0f);
        const float f1 = c.f1 > 0 ? c.f1 : 1.12f * f;
        const float f2 = c.f2 > 0 ? c.f2 : f1 + 200.0f;
        const float f3 = c.f3 > 0 ? c.f3 : f2 + 250.0f;
        // Float coefficients carry the frequency to about 0.05 %.
        EXPECT_NEAR (resonatorFrequency (s.formant1, 0), f1, 0.0005f * f1) << c.vowel << " @ " << c.note;
        EXPECT_NEAR (resonatorFrequency (s.formant2, 0), f2, 0.0005f * f2) << c.vowel << " @ " << c.note;
        EXPECT_NEAR (resonatorFrequency (s.formant3, 0), f3, 0.0005f * f3) << c.vowel << " @ " << c.note;

        // The log2 targets themselves are the table's.
        const auto& row = vowelSpec (c.vowel);
        EXPECT_NEAR (std::exp2 (s.target[0].logF1), row.f1, 0.01f * row.f1);
        EXPECT_NEAR (std::exp2 (s.target[0].logF2), row.f2, 0.01f * row.f2);
    }
}

TEST (VoiceControl, ReleaseFallsFortyDecibelsOverTheReleaseTimeAndThenIsSilent)
{
    EngineHarness e;
    e.set (ParamIndex::release, 200.0f);
    e->noteOn (60, 1.0f);
    e.render (24000);
    e->noteOff (60);

    const auto& v = view (*e).voice (0);
    e.render (9600); // 200 ms
    EXPECT_NEAR (20.0 * std::log10 (v.level), -40.0, 0.5);

    // -80 dB after twice the release time frees the slot, within a block.
    e.render (9600 - 256);
    EXPECT_TRUE (v.active);
    e.render (512);
    EXPECT_FALSE (v.active);

    const auto after = e.render (4800);
    EXPECT_EQ (Cantrel::Test::peak (after.data(), (int) after.size()), 0.0f);
}

TEST (VoiceControl, LoudnessNormaliserRunsEveryFourthUpdate)
{
    EngineHarness e;
    plainSinger (e, 1.0f);
    Contour c;
    c.count = 2;
    c.points[0].snd = 6;
    c.points[1].snd = 0; // ah gliding to a hum: the normaliser's target keeps moving
    c.points[1].t = 1000.0f;
    e->setContour (c);
    e->noteOn (57, 1.0f);

    const auto& s = view (*e).voice (0).singers;
    float previous = -1.0f;
    int changes = 0;
    for (int block = 0; block < 200; ++block)
    {
        e.render (128);
        const float now = s.harmonicNorm[0];
        if (block % 4 == 0)
        {
            changes += now != previous;
        }
        else
        {
            EXPECT_EQ (now, previous) << "block " << block;
        }
        previous = now;
    }
    EXPECT_GT (changes, 40); // of 50 updates that may change it
}

// The filters of a voice's singers are designed together in SIMD lanes with polynomial exp, exp2
// and cos. Every lane must match the design of its singer alone with the library's functions to
// a rounding step or two (coefficients near 2 have steps of 2.4e-7), and lanes past the voice's
// singers must stay untouched.
TEST (VoiceControl, LaneDesignsMatchEachSingersOwnDesign)
{
    // Whole, partial and odd lane groups: 16 and 12 in SATB, 5 Women.
    struct Case { float choir, singers, perSection; int expected; };
    for (const auto& [choir, singers, perSection, expected] : { Case { 0.0f, 1.0f, 4.0f, 16 }, Case { 0.0f, 1.0f, 3.0f, 12 },
                                                                 Case { 2.0f, 5.0f, 1.0f, 5 } })
    {
        EngineHarness e;
        e.set (ParamIndex::choir, choir);
        e.set (ParamIndex::satbPer, perSection);
        e.set (ParamIndex::singers, singers);
        e.set (ParamIndex::breath, 0.8f);
        Contour c;
        c.count = 2;
        c.points[0].snd = 6;
        c.points[1].snd = 0; // ah gliding to a hum: the nasal comes in
        c.points[1].t = 600.0f;
        e->setContour (c);
        e->noteOn (52, 1.0f);

        const auto& v = view (*e).voice (0);
        const auto& s = v.singers;
        const int n = v.singerCount;
        ASSERT_EQ (n, expected);
        const float sampleRate = 48000.0f, maxFreq = view (*e).shared().rate.maxFreq;
        int nasalDesigns = 0;
        for (int block = 0; block < 60; ++block)
        {
            e.render (128);
            for (int j = 0; j < n; ++j)
            {
                const auto& shaped = s.shaped[j];
                const float f = s.sungPitch[j], beta = s.breathLevel[j];
                const float f1 = std::max (1.12f * f, std::exp2 (shaped.logF1));
                const float f2 = std::max (f1 + 200.0f, std::exp2 (shaped.logF2));
                const float f3 = std::max (f2 + 250.0f, std::exp2 (shaped.logF3));
                const float level = std::clamp (shaped.level, 0.0f, 1.2f);
                const float b1 = 0.08f * f + shaped.bw1 + 50.0f * beta + 40.0f * (1.0f - std::min (level, 1.0f));
                const float b2 = 0.05f * f + shaped.bw2 + 30.0f * beta;
                const float a = std::clamp (shaped.nasal, 0.0f, 1.0f);
                const float pole = std::max (1.05f * f, 270.0f * std::exp2 (s.formantScale[j] / 2.0f));
                const float zero = pole * std::pow (std::exp2 (shaped.logNasalZero) / pole, a);

                const struct { const ResonatorBank& bank; float frequency, bandwidth; } designs[] = {
                    { s.formant1, f1, b1 }, { s.formant2, f2, b2 }, { s.formant3, f3, shaped.bw3 },
                };
                for (const auto& d : designs)
                {
                    Resonator alone;
                    designResonator (alone, d.frequency, d.bandwidth, sampleRate, maxFreq);
                    EXPECT_NEAR (d.bank.a1[j], alone.a1, 5.0e-7f) << "singer " << j << " block " << block;
                    EXPECT_NEAR (d.bank.a2[j], alone.a2, 5.0e-7f) << "singer " << j << " block " << block;
                    EXPECT_NEAR (d.bank.gain[j], alone.gain, 1.0e-6f) << "singer " << j << " block " << block;
                }

                ASSERT_EQ ((bool) s.nasalOn[j], a > 0.002f);
                if (s.nasalOn[j])
                {
                    ++nasalDesigns;
                    Resonator poleAlone, zeroAlone;
                    designResonator (poleAlone, pole, 100.0f, sampleRate, maxFreq);
                    designResonator (zeroAlone, zero, 100.0f * a + 100.0f, sampleRate, maxFreq);
                    EXPECT_NEAR (s.nasalPole.a1[j], poleAlone.a1, 5.0e-7f);
                    // The zero pair is divided by its small gain at 0 Hz: compare what it was made from.
                    EXPECT_NEAR (1.0f / s.antiResonator.c0[j], zeroAlone.gain, 1.0e-6f);
                    EXPECT_NEAR (-s.antiResonator.c1[j] / s.antiResonator.c0[j], zeroAlone.a1, 5.0e-7f);
                    EXPECT_NEAR (-s.antiResonator.c2[j] / s.antiResonator.c0[j], zeroAlone.a2, 5.0e-7f);
                }
                EXPECT_NEAR (s.lowpassCoef[j], 1.0f - std::exp (-6.28318531f * std::min (40000.0f, std::exp2 (shaped.logLowpass)) / sampleRate), 2.0e-7f);
            }
            for (int j = n; j < maxSingers; ++j)
                ASSERT_EQ (s.formant1.gain[j], 0.0f) << "lane " << j << " past the voice's singers was written";
        }
        EXPECT_GT (nasalDesigns, 0);
    }
}
