/*
 * Feeds lines of sung syllables to parseSyllables and checks the Contour that comes back. One test
 * compares exact points from a table; the others check the style fields, the fallback for lines
 * with nothing to sing, the cap on points and, with generated text, the ranges that must hold for
 * odd input. The parser gives syllables, pause marks and holds a time slot each. A step of 0
 * spreads the slots evenly over the length, and a positive step is the slot width in milliseconds.
 */
#include "model/SyllableParser.h"

#include "model/PhoneticTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Cantrel;

namespace
{
// Sounds and consonants by index, as the phonetic tables number them.
enum Sound { mm = 0, oo = 3, oh = 4, aw = 5, ah = 6, uh = 7, eh = 8, ee = 10, ay = 11, eye = 12, ow = 13 };
// Compared with Point::cons as plain numbers, so they must match the parser's numbering.
enum Cons { none = 0, cM = 1, cL = 3, cW = 4, cY = 5, cH = 6, cS = 7, cSh = 8, cP = 9, cB = 10, cT = 11, cD = 12, cK = 13, cF = 15, cX = 20, cR = 21 };
// A negative value sings and values from 0 up are rests, though trill and roll still carry a level
// of 0.7.
enum Rest { sung = -1, fade = 0, breath = 1, glottal = 2, trill = 8, roll = 9 };

// The fields of a point that depend on the text; the ones the parser sets by its own style are
// checked in PointsCarryTheParserStyle.
struct Expected
{
    float t;
    int snd;
    int cons;
    // Grows by 0.75 for each repeat of the letter: one m gives 1, mm 1.75 and mmm 2.5.
    float consLen;
    float lvl;
    int rest;
};

struct Case
{
    const char* text;
    float length;
    float step;
    std::vector<Expected> points;
};

const std::vector<Case>& cases()
{
    // Times follow from the slots. "ohmmm, hummm, OHMMM." has three words and three pause marks,
    // so six slots of 6000 / 6 = 1000 ms; a closing consonant comes 60% into its slot, which puts
    // the first hum at 600. At a step of 250 "bop" starts at 250 and its closing p at 250 + 150 =
    // 400, while "_" uses up the slot at 1500 without a point. A slot that starts exactly at the
    // length is kept: seven "ah" at a step of 500 in 2000 ms give five points, the last at 2000.
    static const std::vector<Case> table {
        { "too mmmay pow ehxxEH", 6000, 0,
          { { 0, oo, cT, 1, 0.75f, sung }, { 1200, ay, cM, 2.5f, 0.75f, sung }, { 2400, ow, cP, 1, 0.75f, sung },
            { 3600, eh, none, 1, 0.75f, sung }, { 4800, eh, cX, 1.75f, 0.95f, sung } } },
        { "ohmmm, hummm, OHMMM.", 6000, 0,
          { { 0, oh, none, 1, 0.75f, sung }, { 600, mm, none, 2.5f, 0.75f, sung }, { 1000, ah, none, 1, 0.75f, breath },
            { 2000, oo, cH, 1, 0.75f, sung }, { 2600, mm, none, 2.5f, 0.75f, sung }, { 3000, ah, none, 1, 0.75f, breath },
            { 4000, oh, none, 1, 0.95f, sung }, { 4600, mm, none, 2.5f, 0.75f, sung }, { 5000, ah, none, 1, 0.75f, fade } } },
        { "mm bop mm bop mmm bAH _ .", 2000, 250,
          { { 0, mm, none, 1.75f, 0.75f, sung }, { 250, oh, cB, 1, 0.75f, sung }, { 400, ah, cP, 1, 0.75f, glottal },
            { 500, mm, none, 1.75f, 0.75f, sung }, { 750, oh, cB, 1, 0.75f, sung }, { 900, ah, cP, 1, 0.75f, glottal },
            { 1000, mm, none, 2.5f, 0.75f, sung }, { 1250, ah, cB, 1, 0.95f, sung }, { 1750, ah, none, 1, 0.75f, fade } } },
        { "doo WAH, doo wah, sh-boom", 6000, 0,
          { { 0, oo, cD, 1, 0.75f, sung }, { 750, ah, cW, 1, 0.95f, sung }, { 1500, ah, none, 1, 0.75f, breath },
            { 2250, oo, cD, 1, 0.75f, sung }, { 3000, ah, cW, 1, 0.75f, sung }, { 3750, ah, none, 1, 0.75f, breath },
            { 4500, ah, cSh, 1, 0.75f, fade }, { 5250, oo, cB, 1, 0.75f, sung }, { 5700, mm, none, 1, 0.75f, sung } } },
        { "ssshhhAH", 6000, 0, { { 0, ah, cH, 1.75f, 0.95f, sung } } },
        { "rrrAH", 6000, 0, { { 0, ah, cR, 2.5f, 0.95f, sung } } },
        { "brrr", 6000, 0, { { 0, ah, none, 1, 0.7f, trill } } },
        { "rrr", 6000, 0, { { 0, ah, none, 1, 0.7f, roll } } },
        { "oh, OH yeah, yeah.", 6000, 0,
          { { 0, oh, none, 1, 0.75f, sung }, { 857, ah, none, 1, 0.75f, breath }, { 1714, oh, none, 1, 0.95f, sung },
            { 2571, ee, cY, 1, 0.75f, sung }, { 3429, ah, none, 1, 0.75f, breath }, { 4286, ee, cY, 1, 0.75f, sung },
            { 5143, ah, none, 1, 0.75f, fade } } },
        { "ah ah ah ah ah ah ah", 2000, 500,
          { { 0, ah, none, 1, 0.75f, sung }, { 500, ah, none, 1, 0.75f, sung }, { 1000, ah, none, 1, 0.75f, sung },
            { 1500, ah, none, 1, 0.75f, sung }, { 2000, ah, none, 1, 0.75f, sung } } },
        { ",", 6000, 0, { { 0, ah, none, 1, 0.75f, breath } } },
        { "AH", 6000, 0, { { 0, ah, none, 1, 0.95f, sung } } },
        { "ah", 6000, 0, { { 0, ah, none, 1, 0.75f, sung } } },
        { "my", 6000, 0, { { 0, eye, cM, 1, 0.75f, sung } } },
        { "MY", 6000, 0, { { 0, eye, cM, 1, 0.95f, sung } } },
        { "yes", 6000, 0, { { 0, eh, cY, 1, 0.75f, sung }, { 3600, ah, cS, 1, 0.75f, fade } } },
        { "y", 6000, 0, { { 0, ah, cY, 1, 0.75f, fade } } },
        { "car", 6000, 0, { { 0, ah, cK, 1, 0.75f, sung } } },
        { "her fur for", 6000, 0, { { 0, uh, cH, 1, 0.75f, sung }, { 2000, uh, cF, 1, 0.75f, sung }, { 4000, aw, cF, 1, 0.75f, sung } } },
        { "ohoo", 6000, 0, { { 0, oh, none, 1, 0.75f, sung }, { 3000, oo, none, 1, 0.75f, sung } } },
        { "ahah", 6000, 0, { { 0, ah, none, 1, 0.75f, sung } } },
        { "aha", 6000, 0, { { 0, ah, none, 1, 0.75f, sung } } },
        { "ahha", 6000, 0, { { 0, ah, none, 1, 0.75f, sung }, { 3000, ah, cH, 1, 0.75f, sung } } },
        { "t", 6000, 0, { { 0, ah, cT, 1, 0.75f, glottal } } },
        { "mm", 6000, 0, { { 0, mm, none, 1.75f, 0.75f, sung } } },
        { "lah 42 \xc3\xa9\xc3\xa9 loh", 6000, 0, { { 0, ah, cL, 1, 0.75f, sung }, { 3000, oh, cL, 1, 0.75f, sung } } },
        // The first plosive of a cluster wins over its last consonant; "str" sings the t.
        { "strah", 6000, 0, { { 0, ah, cT, 1, 0.75f, sung } } },
        // A consonant repeated five times reaches the 4x cap (4 x 0.75 + 1 = 4).
        { "mmmmmmmah", 6000, 0, { { 0, ah, cM, 4, 0.75f, sung } } },
    };
    return table;
}

void expectDefaultContour (const Contour& c)
{
    EXPECT_EQ (c, Contour {});
    // Pins the default itself to one point, which comparing two defaults could not show.
    EXPECT_EQ (c.count, 1);
}
} // namespace

TEST (SyllableParser, ExamplesGiveTheirPoints)
{
    for (const auto& example : cases())
    {
        SCOPED_TRACE (example.text);
        // The table holds UTF-8 sequences, so the bytes have to be decoded as such.
        const Contour c = parseSyllables (juce::String::fromUTF8 (example.text), example.length, example.step);
        // Has to stop the test on a mismatch, because the loop below runs to c.count and indexes
        // example.points with it.
        ASSERT_EQ (c.count, static_cast<int> (example.points.size()));

        for (int i = 0; i < c.count; ++i)
        {
            SCOPED_TRACE (i);
            const auto& p = c.points[i];
            const auto& e = example.points[static_cast<size_t> (i)];
            EXPECT_FLOAT_EQ (p.t, e.t);
            EXPECT_EQ (p.snd, e.snd);
            EXPECT_EQ (p.cons, e.cons);
            EXPECT_FLOAT_EQ (p.consLen, e.consLen);
            EXPECT_FLOAT_EQ (p.lvl, e.lvl);
            EXPECT_EQ (p.rest, e.rest);
        }
    }
}

TEST (SyllableParser, PointsCarryTheParserStyle)
{
    const Contour c = parseSyllables ("too mmmay pow ehxxEH, brrr", 6000, 0);
    // Five syllables, the comma's breath and the trill make seven points, one for each entry of
    // leans.
    ASSERT_EQ (c.count, 7);

    // oo leans to oh, the diphthongs nowhere, eh to ih, and the rests keep ah's lean to aw.
    const int leans[] { oh, -1, -1, 9, 9, aw, aw };
    for (int i = 0; i < c.count; ++i)
    {
        SCOPED_TRACE (i);
        const auto& p = c.points[i];
        EXPECT_EQ (p.curve, 0);
        EXPECT_FLOAT_EQ (p.spread, 0.3f);
        EXPECT_EQ (p.lean, leans[i]);
        EXPECT_FLOAT_EQ (p.leanAmt, 0.15f);
        EXPECT_FLOAT_EQ (p.vib, 1.0f);
        EXPECT_FLOAT_EQ (p.breath, 1.0f);
        EXPECT_FLOAT_EQ (p.bright, 1.0f);
        // The last two points, the breath and the trill, are rests and get the lower value.
        EXPECT_FLOAT_EQ (p.tight, p.rest >= 0 ? 0.8f : 0.85f);
        EXPECT_EQ (p.rep, 0);
        for (const auto& a : p.alt)
            EXPECT_EQ (a.snd, -1);
    }

    EXPECT_EQ (c.loopStart, -1.0f);
    EXPECT_EQ (c.loopEnd, -1.0f);
    EXPECT_EQ (c.grid, 0);
    EXPECT_TRUE (c.text.isEmpty());
    EXPECT_EQ (c.pitch.nodeCount, 0);
}

TEST (SyllableParser, LinesWithoutSlotsGiveTheDefaultContour)
{
    // Comma and full stop are not in this list because each makes a point of its own, a rest.
    for (const char* text : { "", "   ", "_", "~ _ ~", "- / \t\n", "1234", "!?#@", "\xc3\xa9\xc3\xa0\xe2\x82\xac" })
    {
        SCOPED_TRACE (text);
        expectDefaultContour (parseSyllables (juce::String::fromUTF8 (text), 6000, 0));
    }

    // A length below the first slot leaves nothing to sing; the caller still gets a contour.
    expectDefaultContour (parseSyllables ("ah oh", -10, 0));
    // Here the slot width comes from the step instead of the negative length, and the first slot
    // at 0 still lies past the end.
    expectDefaultContour (parseSyllables ("ah oh", -10, 250));
}

TEST (SyllableParser, CapsAtThirtyTwoPoints)
{
    juce::String line;
    for (int i = 0; i < 40; ++i)
        line << "la ";
    // All 40 words count for the slot width, 60000 / 40 = 1500 ms, before the cap drops the last
    // eight. The 32nd point is therefore at 46500, well before the end.
    const Contour c = parseSyllables (line, 60000, 0);
    EXPECT_EQ (c.count, Contour::maxPoints);
    EXPECT_FLOAT_EQ (c.points[31].t, 31.0f * 1500.0f);
}

TEST (SyllableParser, OddTextAlwaysGivesAValidContour)
{
    // A fixed pseudo-random mix of letters (either case), separators, punctuation, digits and
    // multi-byte characters, in lines from a few characters to a very long one.
    const juce::String alphabet = juce::String::fromUTF8 ("aeiouyAEIOUYbcdfghjklmnpqrstvwxzBRMSH ,._~-/\t\n0189!?'\"\xc3\xa9\xc3\x9f\xe2\x82\xac\xf0\x9f\x8e\xb5");
    // A fixed seed makes a failing line come back on the next run.
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };

    for (int length : { 1, 2, 3, 5, 8, 13, 40, 200, 5000, 200000 })
    {
        for (int trial = 0; trial < (length > 1000 ? 2 : 30); ++trial)
        {
            std::u32string chars;
            // The low bits of this kind of generator repeat after a few steps, so they are shifted
            // out. alphabet.length() counts characters, not bytes.
            for (int i = 0; i < length; ++i)
                chars += static_cast<char32_t> (alphabet[static_cast<int> ((next() >> 8) % static_cast<uint32_t> (alphabet.length()))]);
            const juce::String text (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (chars.c_str())));

            for (float step : { 0.0f, 125.0f })
            {
                const Contour c = parseSyllables (text, 4000, step);
                ASSERT_GE (c.count, 1);
                ASSERT_LE (c.count, Contour::maxPoints);
                for (int i = 0; i < c.count; ++i)
                {
                    const auto& p = c.points[i];
                    ASSERT_GE (p.t, 0.0f);
                    ASSERT_LE (p.t, 4000.0f);
                    if (i > 0)
                    {
                        // Equal times are allowed: when more than 4000 slots share 4000 ms each is
                        // under 1 ms wide, and rounding to whole milliseconds can put neighbours
                        // together.
                        ASSERT_GE (p.t, c.points[i - 1].t);
                    }
                    // An alternate may hold -1 for off, but a point's main sound must be a real
                    // index.
                    ASSERT_GE (p.snd, 0);
                    ASSERT_LE (p.snd, 15);
                    ASSERT_GE (p.cons, 0);
                    ASSERT_LE (p.cons, 22);
                    ASSERT_GE (p.rest, -1);
                    ASSERT_LE (p.rest, 10);
                    ASSERT_GE (p.consLen, 0.25f);
                    ASSERT_LE (p.consLen, 4.0f);
                }
            }
        }
    }
}
