// The syllable parser's rules one at a time: rolled clusters, silent and sounding final h, codas
// and their slot, "y" as consonant or vowel, the letter groups that spell one consonant, holds
// and the cut at the contour's length.

#include "model/PhoneticTables.h"
#include "model/SyllableParser.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Cantrel;

namespace
{

struct Want
{
    float t;
    const char* snd;  // vowel key
    const char* cons; // consonant key, "" for none
    float consLen;
    float lvl;
    int rest;
    float tight;
};

struct Rule
{
    const char* text;
    float length;
    float step;
    std::vector<Want> points;
};

constexpr int sungRest = -1, fade = 0, glottal = 2, trill = 8, roll = 9;

const std::vector<Rule>& rules()
{
    static const std::vector<Rule> table {
        // Rolled only with at most two entries ending in a repeated r and no vowel in the word.
        { "brr", 6000, 0, { { 0, "ah", "", 1, 0.7f, trill, 0.8f } } },
        { "prrr", 6000, 0, { { 0, "ah", "", 1, 0.7f, roll, 0.8f } } },
        { "sbrrr", 6000, 0, { { 0, "ah", "b", 1, 0.75f, glottal, 0.8f } } },
        { "ahrrr", 6000, 0, { { 0, "ah", "", 1, 0.75f, sungRest, 0.85f }, { 3600, "ah", "r", 2.5f, 0.75f, fade, 0.8f } } },
        { "rrrr rrr", 6000, 0, { { 0, "ah", "", 1, 0.7f, roll, 0.8f }, { 3000, "ah", "", 1, 0.7f, roll, 0.8f } } },
        // Only a single final h after a vowel is silent.
        { "hah", 6000, 0, { { 0, "ah", "h", 1, 0.75f, sungRest, 0.85f } } },
        { "ahhh", 6000, 0, { { 0, "ah", "", 1, 0.75f, sungRest, 0.85f }, { 3600, "ah", "h", 1.75f, 0.75f, fade, 0.8f } } },
        // Codas: a nasal hums, a plosive stops on a glottal rest; never accented.
        { "thin", 6000, 0, { { 0, "ih", "th", 1, 0.75f, sungRest, 0.85f }, { 3600, "nn", "", 1, 0.75f, sungRest, 0.85f } } },
        { "sing", 6000, 0, { { 0, "ih", "s", 1, 0.75f, sungRest, 0.85f }, { 3600, "ng", "", 1, 0.75f, sungRest, 0.85f } } },
        { "AHM", 6000, 0, { { 0, "ah", "", 1, 0.95f, sungRest, 0.85f }, { 3600, "mm", "", 1, 0.75f, sungRest, 0.85f } } },
        { "quack", 6000, 0, { { 0, "ah", "k", 1, 0.75f, sungRest, 0.85f }, { 3600, "ah", "k", 1, 0.75f, glottal, 0.8f } } },
        { "ahm", 2000, 250, { { 0, "ah", "", 1, 0.75f, sungRest, 0.85f }, { 150, "mm", "", 1, 0.75f, sungRest, 0.85f } } },
        { "ahm", 500, 1000, { { 0, "ah", "", 1, 0.75f, sungRest, 0.85f } } },
        { "kha", 6000, 0, { { 0, "ah", "x", 1, 0.75f, sungRest, 0.85f } } },
        { "pha", 6000, 0, { { 0, "ah", "f", 1, 0.75f, sungRest, 0.85f } } },
        { "cha", 6000, 0, { { 0, "ah", "sh", 1, 0.75f, sungRest, 0.85f } } },
        { "ja", 6000, 0, { { 0, "ah", "zh", 1, 0.75f, sungRest, 0.85f } } },
        // "y": a consonant before a vowel or with nothing pending, else the vowel eye.
        { "sky", 6000, 0, { { 0, "eye", "k", 1, 0.75f, sungRest, 0.85f } } },
        { "ya", 6000, 0, { { 0, "ah", "y", 1, 0.75f, sungRest, 0.85f } } },
        { "yy", 6000, 0, { { 0, "eye", "y", 1, 0.75f, sungRest, 0.85f } } },
        { "Eye", 6000, 0, { { 0, "eye", "", 1, 0.95f, sungRest, 0.85f } } },
        { "aH", 6000, 0, { { 0, "ah", "", 1, 0.75f, sungRest, 0.85f } } },
        // Holds take a slot and make no point; "~" is a hold too; a step of 0 or less spreads.
        { "ah ~ oh", 6000, 0, { { 0, "ah", "", 1, 0.75f, sungRest, 0.85f }, { 4000, "oh", "", 1, 0.75f, sungRest, 0.85f } } },
        { "ah oh", 6000, -5, { { 0, "ah", "", 1, 0.75f, sungRest, 0.85f }, { 3000, "oh", "", 1, 0.75f, sungRest, 0.85f } } },
        { "ah\toh\nee/oo", 4000, 0,
          { { 0, "ah", "", 1, 0.75f, sungRest, 0.85f }, { 1000, "oh", "", 1, 0.75f, sungRest, 0.85f },
            { 2000, "ee", "", 1, 0.75f, sungRest, 0.85f }, { 3000, "oo", "", 1, 0.75f, sungRest, 0.85f } } },
        // A separator ends the word, so the same vowel again is a new syllable.
        { "oo-oo", 6000, 0, { { 0, "oo", "", 1, 0.75f, sungRest, 0.85f }, { 3000, "oo", "", 1, 0.75f, sungRest, 0.85f } } },
        // Slot times are rounded to whole milliseconds: three slots of 333.33 ms.
        { "la la la", 1000, 0,
          { { 0, "ah", "l", 1, 0.75f, sungRest, 0.85f }, { 333, "ah", "l", 1, 0.75f, sungRest, 0.85f },
            { 667, "ah", "l", 1, 0.75f, sungRest, 0.85f } } },
    };
    return table;
}

} // namespace

TEST (SyllableRules, EachRuleGivesItsPoints)
{
    for (const auto& rule : rules())
    {
        SCOPED_TRACE (rule.text);
        const Contour c = parseSyllables (rule.text, rule.length, rule.step);
        ASSERT_EQ (c.count, (int) rule.points.size());
        for (int i = 0; i < c.count; ++i)
        {
            SCOPED_TRACE (i);
            const auto& p = c.points[i];
            const auto& w = rule.points[(size_t) i];
            EXPECT_EQ (p.t, w.t);
            EXPECT_EQ (p.snd, vowelIndexFromKey (w.snd, -99));
            EXPECT_EQ (p.cons, consonantFromKey (w.cons));
            EXPECT_EQ (p.consLen, w.consLen);
            EXPECT_EQ (p.lvl, w.lvl);
            EXPECT_EQ (p.rest, w.rest);
            EXPECT_EQ (p.tight, w.tight);
            EXPECT_EQ (p.lean, leanVowel (p.snd));
        }
    }
}

// Codas count against the 32-point cap like any other point.
TEST (SyllableRules, CodasCountTowardsTheCap)
{
    juce::String line;
    for (int i = 0; i < 20; ++i)
        line << "lam ";
    const Contour c = parseSyllables (line, 20000, 0);
    ASSERT_EQ (c.count, Contour::maxPoints);
    EXPECT_EQ (c.points[31].t, 15600.0f) << "the 16th syllable's hum, at slot 15.6 of 1000 ms";
    EXPECT_EQ (c.points[31].snd, vowelIndexFromKey ("mm", -99));
}
