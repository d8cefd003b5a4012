#include "support/EngineHarness.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

using namespace Cantrel;
using Cantrel::Test::EngineHarness;
using Cantrel::Test::view;
using Cantrel::Test::sungPoint;

// The sound of the contour's rests and consonants and of the note's onset and ending, measured
// on the output of one plain singer.

namespace
{
constexpr int fs = 48000;

int samples (double ms) { return (int) std::lround (ms * fs / 1000.0); }

/** One singer at its note's pitch, in contour time that runs with real time: no scoop, vibrato,
    drift or breath, a quick attack. */
void plainSinger (EngineHarness& e, std::initializer_list<Point> points)
{
    e.set (ParamIndex::velSpeed, 0.0f);
    e.set (ParamIndex::speedVar, 0.0f);
    e.set (ParamIndex::choir, (float) ChoirType::automatic);
    e.set (ParamIndex::singers, 1.0f);
    e.set (ParamIndex::scoop, 0.0f);
    e.set (ParamIndex::vibDepth, 0.0f);
    e.set (ParamIndex::drift, 0.0f);
    e.set (ParamIndex::breath, 0.0f);
    e.set (ParamIndex::attack, 10.0f);
    e.set (ParamIndex::sing, 0.0f);
    Contour c;
    c.count = 0;
    for (const auto& p : points)
        c.points[c.count++] = p;
    e->setContour (c);
}

struct Window
{
    const std::vector<float>& left;
    int from, to;

    const float* data() const { return left.data() + from; }
    int size() const { return to - from; }
    float rms() const { return Cantrel::Test::rms (data(), size()); }

    /** Sign changes per sample: about 2 f / fs for a band around f. */
    float crossingRate() const
    {
        int crossings = 0;
        for (int i = from + 1; i < to; ++i)
            crossings += (left[(size_t) i - 1] < 0.0f) != (left[(size_t) i] < 0.0f);
        return (float) crossings / (float) size();
    }
};

Window window (const std::vector<float>& left, double fromMs, double toMs) { return { left, samples (fromMs), samples (toMs) }; }

/** Amplitude envelope: rectified and smoothed with a 3 ms one-pole. */
std::vector<float> envelope (const std::vector<float>& x, int from, int to)
{
    std::vector<float> env;
    const float c = 1.0f - std::exp (-1.0f / (0.003f * fs));
    float y = 0.0f;
    for (int i = from; i < to; ++i)
        env.push_back (y += (std::abs (x[(size_t) i]) - y) * c);
    // Remove the mean so that the autocorrelation sees the modulation only.
    float mean = 0.0f;
    for (float v : env)
        mean += v;
    mean /= (float) env.size();
    for (auto& v : env)
        v -= mean;
    return env;
}
} // namespace

TEST (RestsAndConsonants, HitsFallOnTheGridAtTheHostTempo)
{
    EngineHarness e;
    plainSinger (e, { sungPoint (0, 6, 0, 3, 4), sungPoint (1000) }); // clicks on 1/16
    e->setTempo (90.0);                                         // every 166.7 ms
    e->noteOn (60, 1.0f);
    const auto out = e.render (samples (1000));

    const double period = 60000.0 / 90.0 * 0.25;
    for (int n = 0; n < 6; ++n)
    {
        // A hit starts late by up to 6.4 ms, and on the control block (2.7 ms) that sees it.
        const int from = samples (n * period), to = samples (n * period + 10.0);
        const int onset = Cantrel::Test::firstIndexAbove (out.data() + from, samples (period) - 1, 0.002f);
        ASSERT_GE (onset, 0) << "hit " << n;
        EXPECT_LE (from + onset, to) << "hit " << n;
    }
    // Between the hits the voice is silent: the rest gates the voicing.
    EXPECT_LT (window (out, 120.0, 160.0).rms(), 1.0e-4f);
}

struct ModulationCase
{
    int kind;
    double rateHz; ///< (0.9 + 0.2 frac(0.2)) x 22 or 27 Hz for the singer at spread position 0
};

TEST (RestsAndConsonants, TrillAndRollModulateAtTheirRates)
{
    for (const auto& c : { ModulationCase { 8, 0.94 * 22.0 }, ModulationCase { 9, 0.94 * 27.0 } })
    {
        EngineHarness e;
        plainSinger (e, { sungPoint (0, 6, 0, c.kind), sungPoint (2000) });
        e->noteOn (76, 1.0f); // a pitch far above the rates, so that the envelope is smooth
        const auto out = e.render (samples (1000));
        const auto env = envelope (out, samples (200), samples (1000));
        // Autocorrelation over 16 periods resolves the rate to well under 1 Hz.
        EXPECT_NEAR (Cantrel::Test::pitchHz (env.data(), (int) env.size(), fs, 12.0, 40.0), c.rateHz, 0.6) << c.kind;
    }
}

TEST (RestsAndConsonants, FryDropsToACreakAndComesBack)
{
    EngineHarness e;
    plainSinger (e, { sungPoint (0, 6, 0, 10), sungPoint (2000) });
    e->noteOn (57, 1.0f);
    const auto& s = view (*e).voice (0).singers;

    // Mean frequency over 300 ms from the oscillator's phase: 40 + 22 frac(0.4) Hz for the singer
    // at spread position 0; the per-period jitter of 7% averages to about 2% over 15 periods.
    e.render (samples (200));
    double travelled = 0.0;
    for (int i = 0; i < samples (300); ++i)
    {
        const double before = s.phase[0];
        e.render (1, 1);
        travelled += s.phase[0] >= before ? s.phase[0] - before : s.phase[0] + 1.0 - before;
    }
    EXPECT_NEAR (travelled / samples (300) * fs, 48.8, 48.8 * 0.04);

    e.render (samples (1700)); // the last 45% of the rest brings the note back
    EXPECT_EQ (s.fryFactor[0], 1.0f);
}

TEST (RestsAndConsonants, PlosiveClosureFallsSilentBeforeItsBurst)
{
    EngineHarness e;
    plainSinger (e, { sungPoint (0), sungPoint (1000, 6, 9), sungPoint (2000) }); // "p" at 1000 ms
    e->noteOn (57, 1.0f);
    const auto out = e.render (samples (1200));
    const float vowel = window (out, 700.0, 900.0).rms();
    // Contour time leads the output by up to one chunk (2.7 ms): it advances before rendering.
    EXPECT_LT (window (out, 945.0, 990.0).rms(), 0.001f * vowel);   // closed from 928 ms, rung out
    EXPECT_GT (window (out, 995.0, 1005.0).rms(), 0.03f * vowel);   // the burst
    EXPECT_GT (window (out, 995.0, 1005.0).crossingRate(), 0.02f);  // around 900 Hz
    EXPECT_GT (window (out, 1060.0, 1200.0).rms(), 0.3f * vowel);  // voiced again after 42 ms
}

TEST (RestsAndConsonants, OnsetFricativeIsNoiseBeforeTheVowel)
{
    EngineHarness plain, hissed;
    plainSinger (plain, { sungPoint (0) });
    plainSinger (hissed, { sungPoint (0) });
    hissed.set (ParamIndex::onset, 7.0f); // S: 144 to 216 ms of noise around 6400 Hz
    plain->noteOn (57, 1.0f);
    hissed->noteOn (57, 1.0f);
    const auto a = plain.render (samples (700));
    const auto b = hissed.render (samples (700));

    // 2 x 6400 / 48000 = 0.27 crossings per sample for the hiss; a vowel at 220 Hz stays far lower.
    EXPECT_GT (window (b, 40.0, 90.0).crossingRate(), 0.15f);
    EXPECT_LT (window (a, 40.0, 90.0).crossingRate(), 0.1f);
    EXPECT_GT (window (a, 40.0, 90.0).rms(), 0.01f);
    // Afterwards both sing the same vowel.
    EXPECT_LT (window (b, 500.0, 700.0).crossingRate(), 0.1f);
    EXPECT_NEAR (window (b, 500.0, 700.0).rms() / window (a, 500.0, 700.0).rms(), 1.0f, 0.15f);
}

TEST (RestsAndConsonants, EndingConsonantsHoldTheReleaseAndShapeIt)
{
    {
        EngineHarness e;
        plainSinger (e, { sungPoint (0) });
        e.set (ParamIndex::coda, 1.0f); // M: the mouth closes on the hum
        e->noteOn (57, 1.0f);
        e.render (samples (500));
        e->noteOff (57);
        const auto& v = view (*e).voice (0);
        const float hold = v.releaseHoldMs;
        EXPECT_GT (hold, 0.8f * 0.8f * 170.0f * 1.4f); // 0.8 x (lag + 0.8..1.2 x 170 x 1.4)
        e.render (samples (hold - 10.0f));
        EXPECT_EQ (v.level, 1.0f);
        EXPECT_GT (v.singers.shaped[0].nasal, 0.5f); // weight up to "artic" 0.8
        e.render (samples (40.0f));
        EXPECT_LT (v.level, 1.0f);
    }
    {
        EngineHarness e;
        plainSinger (e, { sungPoint (0) });
        e.set (ParamIndex::coda, 3.0f); // S
        e->noteOn (57, 1.0f);
        e.render (samples (500));
        e->noteOff (57);
        const auto out = e.render (samples (300));
        EXPECT_GT (window (out, 100.0, 160.0).crossingRate(), 0.15f);
    }
}

TEST (RestsAndConsonants, LoopedConsonantIsSungOncePerPass)
{
    // A "p" on the first point at 0 ms of a whole loop is sung after the point on the first pass
    // and before the seam, on the loop's copy of the point, on every later pass; a "p" on the
    // last point before the loop end runs its release across the seam. Count the closures.
    struct Case
    {
        const char* what;
        Point first, last;
    };
    const Case cases[] = {
        { "on the first point", sungPoint (0, 6, 9), sungPoint (500) },
        { "on the last point", sungPoint (100), sungPoint (950, 6, 9) },
    };
    for (const auto& c : cases)
    {
        EngineHarness e;
        e.set (ParamIndex::mode, 1.0f);
        e.set (ParamIndex::dur, 1000.0f);
        e.set (ParamIndex::choir, (float) ChoirType::automatic);
        e.set (ParamIndex::singers, 1.0f);
        Contour contour;
        contour.count = 2;
        contour.points[0] = c.first;
        contour.points[1] = c.last;
        e->setContour (contour);
        e->noteOn (60, 1.0f);

        const auto probed = Cantrel::Test::copyOfVoice (*e, 0);
        auto& v = *probed;
        int closures = 0;
        bool closed = false;
        for (double elapsed = 0.0; elapsed < 2900.0; elapsed += 1.0)
        {
            v.elapsed = elapsed;
            view (*e).follower().singerTargets (v, 0, view (*e).follower().voiceContourTime (v, elapsed), 0.0f);
            const bool nowClosed = v.singers.voicingGate[0] == 0.0f;
            closures += nowClosed && ! closed;
            closed = nowClosed;
        }
        EXPECT_EQ (closures, 3) << c.what; // passes starting at 0, 1000 and 2000 ms
    }
}
