/*
 * Checks the vowel, consonant, rest, curve, grid and spelling tables against copies typed in
 * below, then checks the lookups that lead into them. A row's position is its index, and other
 * tables refer to rows by that number, so inserting or moving a row affects more than its own
 * line. Vowels and rests also share one combined sound index, with vowels at 0 to 15 and rests at
 * 16 to 26. The last two tests cover input that matches nothing: unknown text gives -1, 0 or the
 * caller's fallback depending on the lookup, and indices outside a table still give a defined
 * result.
 */
#include "model/PhoneticTables.h"

#include <gtest/gtest.h>

#include <climits>

namespace Cantrel
{
namespace
{

// The rows below are typed in from the sound design, independently of the tables in the code,
// so a slipped digit in either shows up here.

struct VowelRow
{
    const char* key;
    const char* label;
    float f1, f2, f3, b1, b2, b3, nasal, nasalZero, lowpass, gain;
    bool hum;
    // Both are vowel indices, with -1 for none. The "ay" row has offglide 10, which is "ee", and
    // the "oo" row leans to 4, which is "oh".
    int lean, offglide;
};

// The order is part of the data, since each row is compared with vowelSpec() at the same position.
// The last five rows repeat the numbers of a plain vowel: "ay" those of "eh", "eye" and "ow" those
// of "ah", "oy" those of "aw" and "ohoo" those of "oh". They differ from it only in key, label,
// lean and offglide.
const VowelRow vowelRows[] = {
    { "mm",   "Mmm",   280, 1150, 2300, 80, 260, 400, 1, 1000, 950, 0.55f, true, -1, -1 },
    { "nn",   "Nnn",   280, 1500, 2500, 80, 240, 350, 1, 1700, 1800, 0.55f, true, 0, -1 },
    { "ng",   "Ng",    300, 1900, 2700, 80, 200, 300, 1, 3300, 3600, 0.6f, true, 1, -1 },
    { "oo",   "Ooh",   320, 760, 2300, 70, 80, 140, 0, 1000, 40000, 1, false, 4, -1 },
    { "oh",   "Oh",    460, 810, 2500, 80, 90, 150, 0, 1000, 40000, 1, false, 5, -1 },
    { "aw",   "Aw",    590, 880, 2500, 90, 100, 160, 0, 1000, 40000, 1, false, 6, -1 },
    { "ah",   "Ah",    730, 1100, 2550, 90, 110, 160, 0, 1000, 40000, 1, false, 5, -1 },
    { "uh",   "Uh",    560, 1200, 2450, 90, 110, 160, 0, 1000, 40000, 1, false, 6, -1 },
    { "eh",   "Eh",    530, 1750, 2500, 80, 110, 160, 0, 1000, 40000, 1, false, 9, -1 },
    { "ih",   "Ih",    400, 1900, 2550, 70, 110, 160, 0, 1000, 40000, 1, false, 8, -1 },
    { "ee",   "Ee",    300, 2150, 2900, 60, 110, 160, 0, 1000, 40000, 1, false, 9, -1 },
    { "ay",   "Ay",    530, 1750, 2500, 80, 110, 160, 0, 1000, 40000, 1, false, -1, 10 },
    { "eye",  "Eye",   730, 1100, 2550, 90, 110, 160, 0, 1000, 40000, 1, false, -1, 10 },
    { "ow",   "Ow",    730, 1100, 2550, 90, 110, 160, 0, 1000, 40000, 1, false, -1, 3 },
    { "oy",   "Oy",    590, 880, 2500, 90, 100, 160, 0, 1000, 40000, 1, false, -1, 10 },
    { "ohoo", "Oh-oo", 460, 810, 2500, 80, 90, 150, 0, 1000, 40000, 1, false, -1, 3 },
};

struct ConsonantRow
{
    const char* key;
    const char* label;
    ConsonantKind kind;
    bool voiced;
    // Index of a humming vowel row, or -1 if the consonant is not a nasal. "m" has 0, which is the
    // "mm" row.
    int nasalHum;
    // The values 0 and -1 are not interchangeable here: "s" has a burstFreq of 0 and "k" has -1,
    // and the comparison is exact.
    float durationMs, locusF2, noiseFreq, noiseWidth, noiseLevel, burstFreq, burstWidth;
};

using K = ConsonantKind;
// Row 0 with the empty key must stay first, because consonantFromKey() answers 0 for text it does
// not know.
const ConsonantRow consonantRows[] = {
    { "",   "None",     K::none,        true,  -1, 0,   0,    0,    0,    0,     0,    0 },
    { "m",  "M",        K::nasal,       true,  0,  170, 900,  0,    0,    0,     0,    0 },
    { "n",  "N",        K::nasal,       true,  1,  150, 1700, 0,    0,    0,     0,    0 },
    { "l",  "L",        K::approximant, true,  -1, 110, 1050, 0,    0,    0,     0,    0 },
    { "w",  "W",        K::approximant, true,  -1, 130, 650,  0,    0,    0,     0,    0 },
    { "y",  "Y",        K::approximant, true,  -1, 110, 2150, 0,    0,    0,     0,    0 },
    { "h",  "H",        K::aspirate,    false, -1, 150, -1,   0,    0,    0,     0,    0 },
    { "s",  "S",        K::fricative,   false, -1, 180, 1700, 6400, 3200, 1,     0,    0 },
    { "sh", "Sh",       K::fricative,   false, -1, 190, 1900, 3100, 1700, 1,     0,    0 },
    { "p",  "P",        K::plosive,     false, -1, 90,  800,  0,    0,    0,     900,  1600 },
    { "b",  "B",        K::plosive,     true,  -1, 70,  800,  0,    0,    0,     900,  1600 },
    { "t",  "T",        K::plosive,     false, -1, 80,  1800, 0,    0,    0,     4500, 3500 },
    { "d",  "D",        K::plosive,     true,  -1, 60,  1800, 0,    0,    0,     4000, 3500 },
    { "k",  "K",        K::plosive,     false, -1, 90,  -1,   0,    0,    0,     -1,   1000 },
    { "g",  "G",        K::plosive,     true,  -1, 70,  -1,   0,    0,    0,     -1,   1000 },
    { "f",  "F",        K::fricative,   false, -1, 150, 900,  6000, 6000, 0.35f, 0,    0 },
    { "v",  "V",        K::fricative,   true,  -1, 110, 900,  5500, 5000, 0.25f, 0,    0 },
    { "th", "Th",       K::fricative,   false, -1, 140, 1500, 7000, 6000, 0.25f, 0,    0 },
    { "z",  "Z",        K::fricative,   true,  -1, 150, 1700, 6400, 3200, 0.7f,  0,    0 },
    { "zh", "Zh",       K::fricative,   true,  -1, 150, 1900, 3100, 1700, 0.7f,  0,    0 },
    { "x",  "X (loch)", K::fricative,   false, -1, 160, -1,   -1,   1200, 0.8f,  0,    0 },
    { "r",  "R",        K::approximant, true,  -1, 100, 1250, 0,    0,    0,     0,    0 },
    { "ng", "Ng",       K::nasal,       true,  2,  150, -1,   0,    0,    0,     0,    0 },
};

struct FormantRow
{
    // These rows are found by key and not by position, so their order is free, but a key must be
    // spelled as in consonantRows.
    const char* key;
    float f1, f2, f3, b1, b2, b3, gain, voicing, aspiration;
};

const FormantRow formantRows[] = {
    { "l", 360, 1050, 2700, 80, 150, 200, 0.6f, -1, -1 },
    { "w", 300, 650, 2200, 70, 90, 150, 0.55f, -1, -1 },
    { "y", 270, 2150, 2950, 60, 110, 160, 0.6f, -1, -1 },
    { "h", 0, 0, 0, 0, 0, 0, -1, 0, 1 },
    { "r", 450, 1250, 1650, 90, 120, 150, 0.75f, -1, -1 },
};
// What a consonant without a row above must contain. The last three fields use -1 because 0 is a
// real value there: "h" has a voicing of 0.
const FormantRow unsetFormants { "", 0, 0, 0, 0, 0, 0, -1, -1, -1 };

TEST (PhoneticTables, VowelRowsMatchTheSoundDesign)
{
    // Stops the test when the counts differ, so the loop cannot read past the end of vowelRows.
    ASSERT_EQ (std::size (vowelRows), (size_t) numVowels);

    for (int i = 0; i < numVowels; ++i)
    {
        SCOPED_TRACE (i);
        const auto& want = vowelRows[i];
        const auto& got = vowelSpec (i);
        // Comparing addresses shows that the lookup returns the table's own entry and not a copy.
        EXPECT_EQ (&got, &vowelSpecs()[(size_t) i]);
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare pointers.
        EXPECT_STREQ (got.key, want.key);
        EXPECT_STREQ (got.label, want.label);
        EXPECT_EQ (got.f1, want.f1);
        EXPECT_EQ (got.f2, want.f2);
        EXPECT_EQ (got.f3, want.f3);
        EXPECT_EQ (got.b1, want.b1);
        EXPECT_EQ (got.b2, want.b2);
        EXPECT_EQ (got.b3, want.b3);
        EXPECT_EQ (got.nasal, want.nasal);
        EXPECT_EQ (got.nasalZero, want.nasalZero);
        EXPECT_EQ (got.lowpass, want.lowpass);
        EXPECT_EQ (got.gain, want.gain);
        EXPECT_EQ (got.hum, want.hum);
        EXPECT_EQ (leanVowel (i), want.lean);
        EXPECT_EQ (offglideVowel (i), want.offglide);

        // The fallback of -7 is no valid index, so a key that is not found cannot pass for a
        // match.
        EXPECT_EQ (vowelIndexFromKey (want.key, -7), i);
        // In the combined sound index a vowel keeps its own number, so the name lookups must lead
        // to i and back.
        EXPECT_EQ (soundIndexFromName (want.key), i);
        EXPECT_EQ (soundNameFromIndex (i), juce::String (want.key));
        EXPECT_STREQ (soundLabel (i), want.label);
    }
}

TEST (PhoneticTables, ConsonantRowsMatchTheSoundDesign)
{
    // The loop below relies on equal counts, as it indexes consonantRows up to numConsonants.
    ASSERT_EQ (std::size (consonantRows), (size_t) numConsonants);

    for (int i = 0; i < numConsonants; ++i)
    {
        SCOPED_TRACE (i);
        const auto& want = consonantRows[i];
        const auto& got = consonantSpec (i);
        EXPECT_EQ (&got, &consonantSpecs()[(size_t) i]);
        EXPECT_STREQ (got.key, want.key);
        EXPECT_STREQ (got.label, want.label);
        EXPECT_EQ (got.kind, want.kind);
        EXPECT_EQ (got.voiced, want.voiced);
        EXPECT_EQ (got.nasalHum, want.nasalHum);
        EXPECT_EQ (got.durationMs, want.durationMs);
        EXPECT_EQ (got.locusF2, want.locusF2);
        EXPECT_EQ (got.noiseFreq, want.noiseFreq);
        EXPECT_EQ (got.noiseWidth, want.noiseWidth);
        EXPECT_EQ (got.noiseLevel, want.noiseLevel);
        EXPECT_EQ (got.burstFreq, want.burstFreq);
        EXPECT_EQ (got.burstWidth, want.burstWidth);

        // Starts at the unset row and moves to a matching one if there is one. At i = 3 the key
        // "l" finds its row and f1 must be 360; at i = 7 the key "s" finds none and f1 must be 0.
        const FormantRow* f = &unsetFormants;
        for (const auto& row : formantRows)
            if (juce::String (row.key) == want.key)
                f = &row;
        EXPECT_EQ (got.f1, f->f1);
        EXPECT_EQ (got.f2, f->f2);
        EXPECT_EQ (got.f3, f->f3);
        EXPECT_EQ (got.b1, f->b1);
        EXPECT_EQ (got.b2, f->b2);
        EXPECT_EQ (got.b3, f->b3);
        EXPECT_EQ (got.gain, f->gain);
        EXPECT_EQ (got.voicing, f->voicing);
        EXPECT_EQ (got.aspiration, f->aspiration);

        // For row 0 this proves little, as the empty key and an unknown key both give 0. For the
        // other rows it shows a real match.
        EXPECT_EQ (consonantFromKey (want.key), i);
    }
}

TEST (PhoneticTables, NasalsSingAHum)
{
    for (const auto& c : consonantSpecs())
    {
        SCOPED_TRACE (c.key);
        // Holds in both directions: a nasal must name a hum, and a consonant of another kind must
        // not.
        EXPECT_EQ (c.kind == ConsonantKind::nasal, c.nasalHum >= 0);
        // The guard gives the next check its meaning. vowelSpec() clamps -1 to row 0, which hums,
        // so without it each consonant lacking a hum would pass too.
        if (c.nasalHum >= 0)
        {
            EXPECT_TRUE (vowelSpec (c.nasalHum).hum);
        }
    }
}

TEST (PhoneticTables, RestCurveAndGridRows)
{
    // The loop reads a row for each index below numRestKinds, so a new rest kind needs a row here
    // at the same position.
    const char* restRows[][2] = { { "fade", "Rest" },    { "breath", "Breath" }, { "glottal", "Glottal" },
                                  { "click", "Click" },  { "pop", "Pop" },       { "kick", "Kick" },
                                  { "hat", "Hat" },      { "snare", "Snare" },   { "trill", "Lip trill" },
                                  { "roll", "Rolled R" }, { "fry", "Fry" } };
    for (int k = 0; k < numRestKinds; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_STREQ (restKey (k), restRows[k][0]);
        EXPECT_STREQ (restLabel (k), restRows[k][1]);
        EXPECT_STREQ (restKeys()[(size_t) k], restRows[k][0]);
        EXPECT_STREQ (restLabels()[(size_t) k], restRows[k][1]);
        EXPECT_EQ (restKindFromKey (restRows[k][0]), k);
        // Rests follow the 16 vowels in the combined index and carry the prefix "rest-". The key
        // "roll" is at 9, so "rest-roll" must give 25.
        EXPECT_EQ (soundIndexFromName (juce::String ("rest-") + restRows[k][0]), k + 16);
        EXPECT_EQ (soundNameFromIndex (k + 16), juce::String ("rest-") + restRows[k][0]);
        EXPECT_STREQ (soundLabel (k + 16), restRows[k][1]);
    }

    // As with the rests, a new curve needs its row here. The first row is also what curveFromKey()
    // gives for unknown text.
    const char* curveRows[][2] = { { "s", "S-curve" },  { "linear", "Straight" },      { "in", "Slow start" },
                                   { "out", "Slow finish" }, { "hold", "Hold, then move" }, { "move", "Move, then hold" } };
    for (int c = 0; c < numCurves; ++c)
    {
        SCOPED_TRACE (c);
        EXPECT_STREQ (curveKey (c), curveRows[c][0]);
        EXPECT_STREQ (curveLabel (c), curveRows[c][1]);
        EXPECT_STREQ (curveKeys()[(size_t) c], curveRows[c][0]);
        EXPECT_STREQ (curveLabels()[(size_t) c], curveRows[c][1]);
        EXPECT_EQ (curveFromKey (curveRows[c][0]), c);
    }

    // Beats are counted in quarter notes, so "1/4" is 1. A triplet step is two thirds of the plain
    // one: 1/8T is 0.5 * 2 / 3 = 1/3.
    struct GridRow { const char* key; const char* label; double beats; };
    const GridRow gridRows[] = { { "", "Once", 0 },      { "4", "1/4", 1 },       { "8", "1/8", 0.5 },
                                 { "8t", "1/8T", 1.0 / 3 }, { "16", "1/16", 0.25 }, { "16t", "1/16T", 1.0 / 6 },
                                 { "32", "1/32", 0.125 } };
    for (int g = 0; g < numGridSteps; ++g)
    {
        SCOPED_TRACE (g);
        EXPECT_STREQ (gridKey (g), gridRows[g].key);
        EXPECT_STREQ (gridLabel (g), gridRows[g].label);
        EXPECT_STREQ (gridKeys()[(size_t) g], gridRows[g].key);
        EXPECT_STREQ (gridLabels()[(size_t) g], gridRows[g].label);
        // Thirds and sixths have no exact binary form, so a rounding difference of a few units in
        // the last place is allowed.
        EXPECT_FLOAT_EQ (gridBeats (g), (float) gridRows[g].beats);
        // The empty key is the regular key of row 0, "Once", as well as a text that a caller may
        // pass for no grid at all.
        EXPECT_EQ (gridFromKey (gridRows[g].key), g);
    }
}

TEST (PhoneticTables, LetterGroupsInParserOrder)
{
    // The number is a position in vowelRows, and several spellings may share one: "oo", "ue", "ew"
    // and "u" all give 3. No spelling here gives 0, 1, 2 or 15, so the hums and "ohoo" are not
    // reached through this table.
    const LetterGroup vowels[] = {
        { "eye", 12 }, { "igh", 12 }, { "ay", 11 }, { "ai", 11 }, { "ei", 11 }, { "ey", 11 }, { "ow", 13 },
        { "ou", 13 },  { "oy", 14 },  { "oi", 14 }, { "oa", 4 },  { "oo", 3 },  { "ue", 3 },  { "ew", 3 },
        { "ee", 10 },  { "ea", 10 },  { "aw", 5 },  { "au", 5 },  { "or", 5 },  { "ah", 6 },  { "ar", 6 },
        { "eh", 8 },   { "ih", 9 },   { "oh", 4 },  { "uh", 7 },  { "er", 7 },  { "ur", 7 },  { "a", 6 },
        { "e", 8 },    { "i", 9 },    { "o", 4 },   { "u", 3 },
    };
    // These numbers are positions in consonantRows. Some letters borrow a near sound: "ch" gives
    // 8, the "sh" row, and "j" gives 19, the "zh" row. None gives 0, the row for no consonant.
    const LetterGroup consonants[] = {
        { "th", 17 }, { "sh", 8 }, { "zh", 19 }, { "ng", 22 }, { "kh", 20 }, { "ch", 8 },  { "ph", 15 },
        { "ck", 13 }, { "qu", 13 }, { "b", 10 }, { "c", 13 },  { "d", 12 },  { "f", 15 },  { "g", 14 },
        { "h", 6 },   { "j", 19 },  { "k", 13 }, { "l", 3 },   { "m", 1 },   { "n", 2 },   { "p", 9 },
        { "q", 13 },  { "r", 21 },  { "s", 7 },  { "t", 11 },  { "v", 16 },  { "w", 4 },   { "x", 20 },
        { "y", 5 },   { "z", 18 },
    };

    ASSERT_EQ (std::size (vowels), vowelSpellings().size());
    for (size_t i = 0; i < std::size (vowels); ++i)
    {
        SCOPED_TRACE (vowels[i].letters);
        // Position by position, so the right groups in a different order fail as well.
        EXPECT_STREQ (vowelSpellings()[i].letters, vowels[i].letters);
        EXPECT_EQ (vowelSpellings()[i].index, vowels[i].index);
    }

    ASSERT_EQ (std::size (consonants), consonantSpellings().size());
    for (size_t i = 0; i < std::size (consonants); ++i)
    {
        SCOPED_TRACE (consonants[i].letters);
        EXPECT_STREQ (consonantSpellings()[i].letters, consonants[i].letters);
        EXPECT_EQ (consonantSpellings()[i].index, consonants[i].index);
    }

    // The parser takes the first group that matches, so no group may be hidden behind an earlier
    // one that is a prefix of it ("e" before "ee" would never let "ee" match).
    auto checkNoShadowing = [] (const auto& table)
    {
        // Compares each group with all earlier ones. A string starts with itself, so a group
        // entered twice is reported too.
        for (size_t i = 0; i < table.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE (juce::String (table[i].letters).startsWith (table[j].letters))
                    << table[j].letters << " hides " << table[i].letters;
    };
    checkNoShadowing (vowelSpellings());
    checkNoShadowing (consonantSpellings());
}

TEST (PhoneticTables, TextLookupsAreExact)
{
    // A match needs the whole name in the right case. A bare prefix, a rest key without its prefix
    // and a trailing space all give -1.
    EXPECT_EQ (soundIndexFromName ("ah"), 6);
    EXPECT_EQ (soundIndexFromName ("rest-fry"), 26);
    EXPECT_EQ (soundIndexFromName ("rest-"), -1);
    EXPECT_EQ (soundIndexFromName ("rest-hum"), -1);
    EXPECT_EQ (soundIndexFromName ("rest"), -1);
    EXPECT_EQ (soundIndexFromName ("fry"), -1);
    EXPECT_EQ (soundIndexFromName ("Ah"), -1);
    EXPECT_EQ (soundIndexFromName (""), -1);
    EXPECT_EQ (soundIndexFromName ("ah "), -1);

    // This lookup returns whatever fallback the caller passes in, here 6 and then 3.
    EXPECT_EQ (vowelIndexFromKey ("aah", 6), 6);
    EXPECT_EQ (vowelIndexFromKey ("", 3), 3);
    // "q" is a spelling in the parser's table but not a key, so it ends at row 0.
    EXPECT_EQ (consonantFromKey ("q"), 0);
    // "ng" is also the key of vowel 2; which table is searched depends on the function called.
    EXPECT_EQ (consonantFromKey ("ng"), 22);
    EXPECT_EQ (consonantFromKey (""), 0);
    EXPECT_EQ (consonantFromKey ("S"), 0);
    // Unknown rest keys give -1, unlike consonants, curves and grid steps, where an unknown key
    // gives the first row.
    EXPECT_EQ (restKindFromKey ("Fade"), -1);
    EXPECT_EQ (restKindFromKey (""), -1);
    EXPECT_EQ (curveFromKey ("spline"), 0);
    EXPECT_EQ (curveFromKey (""), 0);
    EXPECT_EQ (gridFromKey (""), 0);
    EXPECT_EQ (gridFromKey ("64"), 0);
    EXPECT_EQ (gridFromKey ("8T"), 0);
}

TEST (PhoneticTables, IndexLookupsClampWhateverTheyAreGiven)
{
    // Indices arrive from files, host state and drag payloads; none may read outside a table.
    for (int i : { INT_MIN, -1000, -2, -1 })
    {
        // INT_MIN is among the values because subtracting the 16 vowels from it would overflow, so
        // the range must be checked before any such arithmetic.
        SCOPED_TRACE (i);
        EXPECT_EQ (&vowelSpec (i), &vowelSpecs()[0]);
        EXPECT_EQ (&consonantSpec (i), &consonantSpecs()[0]);
        EXPECT_EQ (soundNameFromIndex (i), "mm");
        EXPECT_STREQ (soundLabel (i), "Mmm");
        // For lean and offglide, -1 is the answer for none and not an index to look up.
        EXPECT_EQ (leanVowel (i), -1);
        EXPECT_EQ (offglideVowel (i), -1);
        EXPECT_STREQ (restKey (i), "fade");
        EXPECT_STREQ (restLabel (i), "Rest");
        EXPECT_STREQ (curveKey (i), "s");
        EXPECT_STREQ (curveLabel (i), "S-curve");
        EXPECT_STREQ (gridKey (i), "");
        EXPECT_STREQ (gridLabel (i), "Once");
        EXPECT_EQ (gridBeats (i), 0.0f);
    }

    // 27 is the first index past the combined sounds, since the last rest is 16 + 10 = 26. It lies
    // beyond the end of the other tables as well.
    for (int i : { 27, 99, 1000, INT_MAX })
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (&vowelSpec (i), &vowelSpecs()[15]);
        EXPECT_EQ (&consonantSpec (i), &consonantSpecs()[22]);
        EXPECT_EQ (soundNameFromIndex (i), "rest-fry");
        EXPECT_STREQ (soundLabel (i), "Fry");
        EXPECT_EQ (leanVowel (i), leanVowel (15));
        // Here the index is not clamped to the last row: vowel 15 has offglide 3, yet a number
        // past the end must give none.
        EXPECT_EQ (offglideVowel (i), -1);
        EXPECT_STREQ (restKey (i), "fry");
        EXPECT_STREQ (restLabel (i), "Fry");
        EXPECT_STREQ (curveKey (i), "move");
        EXPECT_STREQ (curveLabel (i), "Move, then hold");
        EXPECT_STREQ (gridKey (i), "32");
        EXPECT_STREQ (gridLabel (i), "1/32");
        EXPECT_EQ (gridBeats (i), 0.125f);
    }

    // Between the tables: 16..26 are rests where one index covers both, but vowel lookups clamp.
    EXPECT_EQ (&vowelSpec (16), &vowelSpecs()[15]);
    EXPECT_EQ (soundNameFromIndex (16), "rest-fade");
    EXPECT_STREQ (soundLabel (24), "Lip trill");
    EXPECT_EQ (&consonantSpec (23), &consonantSpecs()[22]);
}

} // namespace
} // namespace Cantrel
