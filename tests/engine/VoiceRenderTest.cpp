#include "engine/CpuFeatures.h"
#include "support/AllocationCounter.h"
#include "support/EngineHarness.h"
#include "support/EngineStages.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

using namespace Cantrel;
using Cantrel::Test::EngineHarness;
using Cantrel::Test::EngineStages;
using Cantrel::Test::view;

namespace
{
Point point (float t, int snd, int cons = 0, int rest = -1, int rep = 0)
{
    Point p;
    p.t = t;
    p.snd = snd;
    p.cons = cons;
    p.rest = rest;
    p.rep = rep;
    return p;
}

/** A note event at a sample position: note on (velocity above 0) or note off. */
struct NoteEvent
{
    int sample, note;
    float velocity;
};

/** A short fixed phrase: its set-up, its notes and the chunk size it is rendered in. */
struct Phrase
{
    const char* name;
    std::function<void (EngineHarness&)> setUp;
    std::vector<NoteEvent> notes;
    int chunk;
};

const std::vector<Phrase>& phrases()
{
    static const std::vector<Phrase> list {
        { "syllables",
          [] (EngineHarness& e)
          {
              e.set (ParamIndex::onset, 7.0f); // S
              e.set (ParamIndex::coda, 1.0f);  // M
              e.set (ParamIndex::release, 60.0f);
              e.set (ParamIndex::dur, 500.0f);
              e.setPoints ({ point (0, 6), point (90, 10, 1), point (170, 6, 0, 1), point (210, 4, 9),
                              point (280, 11, 7), point (330, 3, 17) });
          },
          { { 0, 57, 0.8f }, { 16000, 57, 0.0f } },
          128 },
        { "mouth sounds",
          [] (EngineHarness& e)
          {
              e->setTempo (140.0);
              e.set (ParamIndex::dur, 500.0f);
              e.setPoints ({ point (0, 6, 0, 3, 4), point (120, 6, 0, 7, 6), point (200, 6, 0, 8),
                              point (280, 6, 0, 10), point (360, 7, 12), point (400, 6, 0, 5, 0) });
          },
          { { 0, 60, 1.0f }, { 400, 64, 0.6f } },
          128 },
        { "chord, lane and wheel",
          [] (EngineHarness& e)
          {
              Contour c;
              c.points[0] = point (0, 6);
              c.points[1] = point (250, 9, 3);
              c.count = 2;
              c.pitch.nodes[0] = { 0.0f, -50.0f };
              c.pitch.nodes[1] = { 200.0f, 30.0f };
              c.pitch.nodeCount = 2;
              c.pitch.addRegion ({ 100.0f, 400.0f, 40.0f, 6.0f });
              e->setContour (c);
              e->setBendTarget (0.7f);
          },
          { { 0, 48, 0.9f }, { 0, 64, 0.7f }, { 3000, 67, 0.5f }, { 12000, 64, 0.0f } },
          37 },
    };
    return list;
}

constexpr int phraseLength = 19200; // 0.4 s at 48 kHz

/** Renders a phrase in its chunks, cut at its note events; left channel, then right. */
std::vector<float> renderPhrase (const Phrase& phrase)
{
    EngineHarness e;
    phrase.setUp (e);
    std::vector<float> left, right;
    size_t next = 0;
    for (int pos = 0; pos < phraseLength;)
    {
        while (next < phrase.notes.size() && phrase.notes[next].sample <= pos)
        {
            const auto& n = phrase.notes[next++];
            if (n.velocity > 0.0f)
                e->noteOn (n.note, n.velocity);
            else
                e->noteOff (n.note);
        }
        int count = std::min (phrase.chunk, phraseLength - pos);
        if (next < phrase.notes.size())
            count = std::min (count, phrase.notes[next].sample - pos);
        const auto out = e.render (count, count);
        left.insert (left.end(), out.begin(), out.begin() + count);
        right.insert (right.end(), out.begin() + count, out.end());
        pos += count;
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

std::string goldenPath (const char* name)
{
    std::string file = name;
    for (auto& ch : file)
        if (! std::isalnum ((unsigned char) ch))
            ch = '-';
    return std::string (CANTREL_TEST_DATA_DIR) + "/golden/" + file + ".f32";
}
} // namespace

TEST (VoiceRender, TwoFreshEnginesRenderBitIdentically)
{
    for (const auto& phrase : phrases())
    {
        const auto a = renderPhrase (phrase);
        const auto b = renderPhrase (phrase);
        ASSERT_EQ (a.size(), b.size());
        EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0) << phrase.name;
        EXPECT_GT (Cantrel::Test::rms (a.data(), (int) a.size()), 0.005f) << phrase.name << " is silent";
    }
}

// Guards the sound against later changes to the hot loop. Regenerate after an intended change
// of the sound with CANTREL_REGENERATE_GOLDEN=1.
TEST (VoiceRender, GoldenPhrases)
{
    const bool regenerate = std::getenv ("CANTREL_REGENERATE_GOLDEN") != nullptr
                         && std::string (std::getenv ("CANTREL_REGENERATE_GOLDEN")) == "1";
    for (const auto& phrase : phrases())
    {
        const auto rendered = renderPhrase (phrase);
        const auto path = goldenPath (phrase.name);
        if (regenerate)
        {
            std::ofstream out (path, std::ios::binary);
            out.write (reinterpret_cast<const char*> (rendered.data()), (std::streamsize) (rendered.size() * sizeof (float)));
            ASSERT_TRUE (out.good()) << path;
            continue;
        }

        std::ifstream in (path, std::ios::binary);
        ASSERT_TRUE (in.good()) << "missing " << path << " (CANTREL_REGENERATE_GOLDEN=1 writes it)";
        std::vector<float> golden (rendered.size());
        in.read (reinterpret_cast<char*> (golden.data()), (std::streamsize) (golden.size() * sizeof (float)));
        ASSERT_EQ ((size_t) in.gcount(), golden.size() * sizeof (float)) << path;

        // The filter designs run on polynomial elementary functions in SIMD lanes, within one ulp
        // of the library's, so a coefficient may differ from the one the golden file was made with
        // by a rounding step. Near-cancelling resonator gains (1 - a1 - a2 of a low formant) turn
        // that into a relative change of about 1e-5 of the sound: measured 91.6 to 101.5 dB below
        // the phrase, no sample more than 1e-5 off. A moved pitch or a reordered random draw makes
        // differences of the signal's own size, and a wrong design some tens of dB; 85 dB and 5e-5
        // allow only rounding, with a margin for compilers that round a little differently.
        double error = 0.0, signal = 0.0;
        float worst = 0.0f;
        for (size_t i = 0; i < golden.size(); ++i)
        {
            const double d = (double) rendered[i] - (double) golden[i];
            error += d * d;
            signal += (double) golden[i] * (double) golden[i];
            worst = std::max (worst, std::abs (rendered[i] - golden[i]));
        }
        const double belowDb = error > 0.0 ? 10.0 * std::log10 (signal / error) : 999.0;
        EXPECT_GE (belowDb, 85.0) << phrase.name << ": largest difference " << worst;
        EXPECT_LE (worst, 5.0e-5f) << phrase.name << ": difference " << belowDb << " dB below the phrase";
    }
}

/** Six held notes of four sections of perSection singers (with four, two wide lane groups a
    voice; with one, four singers that take two samples at a time; two ring-stage groups either
    way), with an onset "S" (the voice's noise), then their release, in 128-sample chunks; left
    channel, then right. */
std::vector<float> renderChord (float perSection)
{
    EngineHarness e;
    e.set (ParamIndex::choir, (float) ChoirType::satb);
    e.set (ParamIndex::satbPer, perSection);
    e.set (ParamIndex::onset, 7.0f);
    e.set (ParamIndex::release, 80.0f);
    for (int note : { 48, 52, 55, 60, 64, 67 })
        e->noteOn (note, 0.8f);
    std::vector<float> left, right;
    for (int pos = 0; pos < 9600; pos += 128)
    {
        if (pos == 4864)
            e->allNotesOff();
        const auto out = e.render (128, 128);
        left.insert (left.end(), out.begin(), out.begin() + 128);
        right.insert (right.end(), out.begin() + 128, out.end());
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

/** Runs the renderers on the baseline lanes while it lives. */
struct BaselineLanes
{
    BaselineLanes() noexcept { useWideLanesWherePossible (false); }
    ~BaselineLanes() { useWideLanesWherePossible (true); }
};

// Processors without AVX2 run the four-wide code: it must give the same bits as the eight-wide
// code that this machine runs everywhere else in the tests.
TEST (VoiceRender, BaselineLanesGiveTheBitsOfTheWideOnes)
{
    if (! processorHasAvx2())
        GTEST_SKIP() << "this processor runs the baseline lanes only";

    auto renderAll = [] {
        std::vector<std::vector<float>> out;
        for (const auto& phrase : phrases())
            out.push_back (renderPhrase (phrase));
        out.push_back (renderChord (4.0f));
        out.push_back (renderChord (1.0f));
        return out;
    };
    const auto wide = renderAll();
    std::vector<std::vector<float>> narrow;
    {
        BaselineLanes baseline;
        narrow = renderAll();
    }
    ASSERT_EQ (wide.size(), narrow.size());
    for (size_t i = 0; i < wide.size(); ++i)
    {
        ASSERT_EQ (wide[i].size(), narrow[i].size());
        EXPECT_EQ (std::memcmp (wide[i].data(), narrow[i].data(), wide[i].size() * sizeof (float)), 0) << "render " << i;
        EXPECT_GT (Cantrel::Test::rms (wide[i].data(), (int) wide[i].size()), 0.001f) << "render " << i << " is silent";
    }
}

TEST (VoiceRender, RendersWithoutAllocating)
{
    for (const auto& phrase : phrases())
    {
        EngineHarness e;
        phrase.setUp (e);
        for (const auto& n : phrase.notes)
            e->noteOn (n.note, 0.8f);
        float left[128], right[128];
        Cantrel::Test::AllocationCounter counter;
        for (int i = 0; i < 200; ++i)
            e->renderChunk (left, right, 128);
        e->allNotesOff();
        for (int i = 0; i < 100; ++i)
            e->renderChunk (left, right, 128);
        EXPECT_EQ (counter.allocations(), 0u) << phrase.name;
    }
}

TEST (VoiceRender, OneSingerReachesBothSidesEquallyAndTwoAreSplit)
{
    EngineHarness e;
    e.set (ParamIndex::choir, (float) ChoirType::automatic);
    e.set (ParamIndex::singers, 1.0f);
    e->noteOn (60, 1.0f);
    const auto one = e.render (9600);
    EXPECT_GT (Cantrel::Test::rms (one.data() + 4800, 4800), 0.01f);
    EXPECT_EQ (std::memcmp (one.data(), one.data() + 9600, 9600 * sizeof (float)), 0);

    const auto pair = EngineStages::make();
    pair->shared.params[(size_t) ParamIndex::choir] = (float) ChoirType::automatic;
    pair->shared.params[(size_t) ParamIndex::singers] = 2.0f;
    pair->shared.params[(size_t) ParamIndex::spreadMs] = 0.0f;
    pair->allocator.noteOn (60, 1.0f);
    auto& s = pair->voice (0).singers;
    ASSERT_EQ (pair->voice (0).singerCount, 2);
    s.balance[1] = 0.0f; // silence the right-hand singer: the right channel keeps only the ring
    const auto two = pair->render (9600);
    const float leftLevel = Cantrel::Test::rms (two.data() + 4800, 4800);
    const float rightLevel = Cantrel::Test::rms (two.data() + 9600 + 4800, 4800);
    EXPECT_GT (leftLevel, 0.01f);
    EXPECT_LT (rightLevel, 0.001f * leftLevel);
}

TEST (VoiceRender, ExtremeInputsStayFinite)
{
    struct Case
    {
        const char* what;
        std::function<void (EngineHarness&)> apply;
    };
    const Case cases[] = {
        { "pitch above the sample rate", [] (EngineHarness& e) { e->prepare (8000.0); e->noteOn (127, 1.0f); e->setBendTarget (12.0f); } },
        { "a tempo that is not a number", [] (EngineHarness& e)
          {
              e.setPoints ({ point (0, 6, 0, 5, 6), point (3000, 6) });
              e->setTempo (std::numeric_limits<double>::infinity());
              e->noteOn (40, 1.0f);
          } },
    };
    for (const auto& c : cases)
    {
        EngineHarness e;
        c.apply (e);
        const auto out = e.render (9600);
        bool finite = true;
        for (float x : out)
            finite = finite && std::isfinite (x);
        EXPECT_TRUE (finite) << c.what;
        const auto& s = view (*e).voice (0).singers;
        for (int j = 0; j < view (*e).voice (0).singerCount; ++j)
        {
            EXPECT_GE (s.phase[j], 0.0) << c.what;
            EXPECT_LT (s.phase[j], 1.0) << c.what;
        }
    }
}

TEST (VoiceRender, VoiceStatesNotesCannotReachStayFinite)
{
    struct Case
    {
        const char* what;
        std::function<void (EngineStages&)> apply;
    };
    const Case cases[] = {
        { "a voice without singers", [] (EngineStages& st)
          {
              st.allocator.noteOn (60, 1.0f);
              st.voice (0).singerCount = 0;
          } },
        { "an infinite note frequency folded for a hit", [] (EngineStages& st)
          {
              Contour c;
              c.count = 2;
              c.points[0] = point (0, 6, 0, 3, 6);
              c.points[1] = point (3000, 6);
              st.follower.setContour (c);
              st.allocator.noteOn (60, 1.0f);
              st.voice (0).f0 = std::numeric_limits<float>::infinity();
          } },
    };
    for (const auto& c : cases)
    {
        const auto stages = EngineStages::make();
        c.apply (*stages);
        const auto out = stages->render (9600);
        bool finite = true;
        for (float x : out)
            finite = finite && std::isfinite (x);
        EXPECT_TRUE (finite) << c.what;
        const auto& s = stages->voice (0).singers;
        for (int j = 0; j < stages->voice (0).singerCount; ++j)
        {
            EXPECT_GE (s.phase[j], 0.0) << c.what;
            EXPECT_LT (s.phase[j], 1.0) << c.what;
        }
    }
}
