/*
 * Holds the constant tables of vowels, consonants, rests, curves, grid steps and spellings, and
 * converts between their indices, keys and labels. A row's position is its index, and other tables
 * and functions refer to rows by bare number, so moving a row means updating each of those. Rests
 * share one sound index with the vowels, starting at firstRestSound, and the sound functions split
 * the two ranges before they look anything up. Lookups by index clamp to the table, while lookups
 * by key give -1 or a fallback when nothing matches.
 */
#include "model/PhoneticTables.h"

#include <algorithm>

namespace Cantrel
{

namespace
{
// Short names for the flag columns: hum in the vowel table, voiced in the consonant table.
constexpr bool Y = true, N = false;

// clang-format off
constexpr std::array<VowelSpec, numVowels> vowelTable { {
    //  key     label    f1   f2    f3    b1  b2   b3   nasal nasalZero lowpass  gain  hum
    { "mm",   "Mmm",   280, 1150, 2300, 80, 260, 400, 1.0f, 1000, 950,   0.55f, Y },
    { "nn",   "Nnn",   280, 1500, 2500, 80, 240, 350, 1.0f, 1700, 1800,  0.55f, Y },
    { "ng",   "Ng",    300, 1900, 2700, 80, 200, 300, 1.0f, 3300, 3600,  0.6f,  Y },
    { "oo",   "Ooh",   320, 760,  2300, 70, 80,  140, 0.0f, 1000, 40000, 1.0f,  N },
    { "oh",   "Oh",    460, 810,  2500, 80, 90,  150, 0.0f, 1000, 40000, 1.0f,  N },
    { "aw",   "Aw",    590, 880,  2500, 90, 100, 160, 0.0f, 1000, 40000, 1.0f,  N },
    { "ah",   "Ah",    730, 1100, 2550, 90, 110, 160, 0.0f, 1000, 40000, 1.0f,  N },
    { "uh",   "Uh",    560, 1200, 2450, 90, 110, 160, 0.0f, 1000, 40000, 1.0f,  N },
    { "eh",   "Eh",    530, 1750, 2500, 80, 110, 160, 0.0f, 1000, 40000, 1.0f,  N },
    { "ih",   "Ih",    400, 1900, 2550, 70, 110, 160, 0.0f, 1000, 40000, 1.0f,  N },
    { "ee",   "Ee",    300, 2150, 2900, 60, 110, 160, 0.0f, 1000, 40000, 1.0f,  N },
    // Diphthongs start on the formants of their first vowel; the engine glides them on.
    { "ay",   "Ay",    530, 1750, 2500, 80, 110, 160, 0.0f, 1000, 40000, 1.0f,  N },
    { "eye",  "Eye",   730, 1100, 2550, 90, 110, 160, 0.0f, 1000, 40000, 1.0f,  N },
    { "ow",   "Ow",    730, 1100, 2550, 90, 110, 160, 0.0f, 1000, 40000, 1.0f,  N },
    { "oy",   "Oy",    590, 880,  2500, 90, 100, 160, 0.0f, 1000, 40000, 1.0f,  N },
    { "ohoo", "Oh-oo", 460, 810,  2500, 80, 90,  150, 0.0f, 1000, 40000, 1.0f,  N },
} };

/** A consonant whose formant and level columns are not set. */
constexpr ConsonantSpec consonant (const char* key, const char* label, ConsonantKind kind, bool voiced,
                                   int nasalHum, float durationMs, float locusF2,
                                   float noiseFreq, float noiseWidth, float noiseLevel,
                                   float burstFreq, float burstWidth)
{
    // Fields are filled by position, in the order ConsonantSpec declares them, which is not the
    // order of the parameters above. Formants start at 0 and levels at -1, because 0 is a real
    // level: "h" has a voicing of 0.
    return { key, label, nasalHum, 0, 0, 0, 0, 0, 0, -1, -1, -1, noiseFreq, noiseWidth, durationMs,
             kind, voiced, burstFreq, burstWidth, locusF2, noiseLevel };
}

/** An approximant or aspirate with its own formant and level columns. */
constexpr ConsonantSpec withFormants (ConsonantSpec c, float f1, float f2, float f3, float b1, float b2,
                                      float b3, float gain, float voicing, float aspiration)
{
    // Works on its own copy and returns it, so it can wrap a consonant() call inside the constant
    // table. Noise, burst, duration and locus stay as consonant() set them.
    c.f1 = f1; c.f2 = f2; c.f3 = f3;
    c.b1 = b1; c.b2 = b2; c.b3 = b3;
    c.gain = gain; c.voicing = voicing; c.aspiration = aspiration;
    return c;
}

using K = ConsonantKind;

// Rows 0 to 8 are what onsetConsonant and codaConsonant return, and the consonant spellings refer
// to rows up to 22, so new rows belong at the end. The hum column is a row of vowelTable: 0, 1 and
// 2 are "mm", "nn" and "ng". Rows with both a locus and formants of their own repeat f2 as the
// locus. Some frequencies are -1, as in "k" and "x", and must be tested before use as a frequency.
constexpr std::array<ConsonantSpec, numConsonants> consonantTable { {
    //          key   label       kind            voiced hum dur  locus noiseF noiseW noiseL burstF burstW
    consonant ("",   "None",     K::none,        Y,     -1, 0,   0,    0,     0,     0,     0,     0),
    consonant ("m",  "M",        K::nasal,       Y,     0,  170, 900,  0,     0,     0,     0,     0),
    consonant ("n",  "N",        K::nasal,       Y,     1,  150, 1700, 0,     0,     0,     0,     0),
    withFormants (consonant ("l", "L", K::approximant, Y, -1, 110, 1050, 0, 0, 0, 0, 0),
                  360, 1050, 2700, 80, 150, 200, 0.6f, -1, -1),
    withFormants (consonant ("w", "W", K::approximant, Y, -1, 130, 650, 0, 0, 0, 0, 0),
                  300, 650, 2200, 70, 90, 150, 0.55f, -1, -1),
    withFormants (consonant ("y", "Y", K::approximant, Y, -1, 110, 2150, 0, 0, 0, 0, 0),
                  270, 2150, 2950, 60, 110, 160, 0.6f, -1, -1),
    withFormants (consonant ("h", "H", K::aspirate, N, -1, 150, -1, 0, 0, 0, 0, 0),
                  0, 0, 0, 0, 0, 0, -1, 0, 1),
    consonant ("s",  "S",        K::fricative,   N,     -1, 180, 1700, 6400,  3200,  1.0f,  0,     0),
    consonant ("sh", "Sh",       K::fricative,   N,     -1, 190, 1900, 3100,  1700,  1.0f,  0,     0),
    consonant ("p",  "P",        K::plosive,     N,     -1, 90,  800,  0,     0,     0,     900,   1600),
    consonant ("b",  "B",        K::plosive,     Y,     -1, 70,  800,  0,     0,     0,     900,   1600),
    consonant ("t",  "T",        K::plosive,     N,     -1, 80,  1800, 0,     0,     0,     4500,  3500),
    consonant ("d",  "D",        K::plosive,     Y,     -1, 60,  1800, 0,     0,     0,     4000,  3500),
    consonant ("k",  "K",        K::plosive,     N,     -1, 90,  -1,   0,     0,     0,     -1,    1000),
    consonant ("g",  "G",        K::plosive,     Y,     -1, 70,  -1,   0,     0,     0,     -1,    1000),
    consonant ("f",  "F",        K::fricative,   N,     -1, 150, 900,  6000,  6000,  0.35f, 0,     0),
    consonant ("v",  "V",        K::fricative,   Y,     -1, 110, 900,  5500,  5000,  0.25f, 0,     0),
    consonant ("th", "Th",       K::fricative,   N,     -1, 140, 1500, 7000,  6000,  0.25f, 0,     0),
    consonant ("z",  "Z",        K::fricative,   Y,     -1, 150, 1700, 6400,  3200,  0.7f,  0,     0),
    consonant ("zh", "Zh",       K::fricative,   Y,     -1, 150, 1900, 3100,  1700,  0.7f,  0,     0),
    consonant ("x",  "X (loch)", K::fricative,   N,     -1, 160, -1,   -1,    1200,  0.8f,  0,     0),
    withFormants (consonant ("r", "R", K::approximant, Y, -1, 100, 1250, 0, 0, 0, 0, 0),
                  450, 1250, 1650, 90, 120, 150, 0.75f, -1, -1),
    consonant ("ng", "Ng",       K::nasal,       Y,     2,  150, -1,   0,     0,     0,     0,     0),
} };
// clang-format on

constexpr std::array<int, numVowels> leanTable { -1, 0, 1, 4, 5, 6, 5, 6, 9, 8, 9, -1, -1, -1, -1, -1 };

// The keys form the names soundNameFromIndex makes, so changing one stops soundIndexFromName from
// recognising names made earlier. Labels are for display and may differ: "fade" is labelled
// "Rest".
constexpr std::array<const char*, numRestKinds> restKeyTable {
    "fade", "breath", "glottal", "click", "pop", "kick", "hat", "snare", "trill", "roll", "fry"
};
constexpr std::array<const char*, numRestKinds> restLabelTable {
    "Rest", "Breath", "Glottal", "Click", "Pop", "Kick", "Hat", "Snare", "Lip trill", "Rolled R", "Fry"
};

// Keys and labels are paired by position. Entry 0 is also what curveFromKey returns for an unknown
// key.
constexpr std::array<const char*, numCurves> curveKeyTable { "s", "linear", "in", "out", "hold", "move" };
constexpr std::array<const char*, numCurves> curveLabelTable {
    "S-curve", "Straight", "Slow start", "Slow finish", "Hold, then move", "Move, then hold"
};

// Keys, labels and beat lengths are three parallel tables. The empty key at 0 is a real entry,
// "Once".
constexpr std::array<const char*, numGridSteps> gridKeyTable { "", "4", "8", "8t", "16", "16t", "32" };
constexpr std::array<const char*, numGridSteps> gridLabelTable { "Once", "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" };
// Lengths are in quarter notes: "8t" is a third of a beat and "16t" a sixth. "Once" has length 0,
// so test for it before dividing by a length.
constexpr std::array<float, numGridSteps> gridBeatTable { 0.0f, 1.0f, 0.5f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f };

// Each number is a row of vowelTable. Rows go from longer spellings to shorter ones, so a search
// from the front meets "eye" (12) before "ey" (11) and "e" (8); a new spelling must go ahead of
// any shorter one it begins with.
constexpr std::array<LetterGroup, numVowelSpellings> vowelSpellingTable { {
    { "eye", 12 }, { "igh", 12 }, { "ay", 11 }, { "ai", 11 }, { "ei", 11 }, { "ey", 11 },
    { "ow", 13 },  { "ou", 13 },  { "oy", 14 }, { "oi", 14 }, { "oa", 4 },  { "oo", 3 },
    { "ue", 3 },   { "ew", 3 },   { "ee", 10 }, { "ea", 10 }, { "aw", 5 },  { "au", 5 },
    { "or", 5 },   { "ah", 6 },   { "ar", 6 },  { "eh", 8 },  { "ih", 9 },  { "oh", 4 },
    { "uh", 7 },   { "er", 7 },   { "ur", 7 },  { "a", 6 },   { "e", 8 },   { "i", 9 },
    { "o", 4 },    { "u", 3 },
} };

// Each number is a row of consonantTable, and several spellings may share one: "c", "k", "q", "ck"
// and "qu" all give 13. Pairs come before single letters, so "sh" (8) is met before "s" (7).
constexpr std::array<LetterGroup, numConsonantSpellings> consonantSpellingTable { {
    { "th", 17 }, { "sh", 8 },  { "zh", 19 }, { "ng", 22 }, { "kh", 20 }, { "ch", 8 },
    { "ph", 15 }, { "ck", 13 }, { "qu", 13 }, { "b", 10 },  { "c", 13 },  { "d", 12 },
    { "f", 15 },  { "g", 14 },  { "h", 6 },   { "j", 19 },  { "k", 13 },  { "l", 3 },
    { "m", 1 },   { "n", 2 },   { "p", 9 },   { "q", 13 },  { "r", 21 },  { "s", 7 },
    { "t", 11 },  { "v", 16 },  { "w", 4 },   { "x", 20 },  { "y", 5 },   { "z", 18 },
} };

// Returns a reference into the table, with indices below 0 giving the first row and those past the
// end the last. The table must have at least one row, or the upper limit would fall below the
// lower.
template <typename Table>
const auto& clampedRow (const Table& table, int index)
{
    return table[(size_t) std::clamp (index, 0, (int) table.size() - 1)];
}

/** Index of the first row whose key equals the text, or -1. */
template <typename Table, typename KeyOf>
int findKey (const Table& table, juce::StringRef text, KeyOf keyOf)
{
    // The comparison is exact and case-sensitive, and the first match wins. keyOf picks the text
    // out of a row, so one search serves both the struct tables and the plain string tables.
    for (size_t i = 0; i < table.size(); ++i)
        if (text == juce::StringRef (keyOf (table[i])))
            return (int) i;
    return -1;
}

constexpr auto plainText = [] (const char* text) { return text; };

// The length must equal the number of characters in the prefix, as it serves both to compare the
// prefix and to skip it.
constexpr const char* restPrefix = "rest-";
constexpr int restPrefixLength = 5;
} // namespace

// The tables are compile-time constants, so these references are usable at any time, even from
// other files' static initialisers.
const std::array<VowelSpec, numVowels>& vowelSpecs()                         { return vowelTable; }
const std::array<ConsonantSpec, numConsonants>& consonantSpecs()             { return consonantTable; }
const std::array<const char*, numRestKinds>& restKeys()                      { return restKeyTable; }
const std::array<const char*, numRestKinds>& restLabels()                    { return restLabelTable; }
const std::array<const char*, numCurves>& curveKeys()                        { return curveKeyTable; }
const std::array<const char*, numCurves>& curveLabels()                      { return curveLabelTable; }
const std::array<const char*, numGridSteps>& gridKeys()                      { return gridKeyTable; }
const std::array<const char*, numGridSteps>& gridLabels()                    { return gridLabelTable; }
const std::array<LetterGroup, numVowelSpellings>& vowelSpellings()           { return vowelSpellingTable; }
const std::array<LetterGroup, numConsonantSpellings>& consonantSpellings()   { return consonantSpellingTable; }

// A name with the rest prefix is looked up only among the rests: "rest-click" gives firstRestSound
// + 3, and an unknown rest gives -1 without trying the vowels. Other names must be a vowel key,
// such as "ah" for 6.
int soundIndexFromName (juce::StringRef name)
{
    if (name.text.compareUpTo (juce::CharPointer_ASCII (restPrefix), restPrefixLength) == 0)
    {
        // Stepping past the prefix stays inside the text because the comparison has just matched
        // all of its characters.
        const int kind = restKindFromKey (juce::StringRef (name.text + restPrefixLength));
        return kind < 0 ? -1 : kind + firstRestSound;
    }

    return vowelIndexFromKey (name, -1);
}

// The reverse of soundIndexFromName for valid indices. Others are clamped, so they still give a
// name but do not come back as the same index: -1 gives "mm", and an index beyond the last rest
// gives "rest-fry".
juce::String soundNameFromIndex (int soundIndex)
{
    if (soundIndex >= firstRestSound)
        return juce::String (restPrefix) + restKey (soundIndex - firstRestSound);
    return vowelSpec (soundIndex).key;
}

const char* soundLabel (int soundIndex)
{
    if (soundIndex >= firstRestSound)
        return restLabel (soundIndex - firstRestSound);
    return vowelSpec (soundIndex).label;
}

int vowelIndexFromKey (juce::StringRef key, int fallback)
{
    // The search result is kept apart from the fallback, so a caller can pass -1 to detect an
    // unknown key or a vowel index to replace it.
    const int index = findKey (vowelTable, key, [] (const VowelSpec& v) { return v.key; });
    return index < 0 ? fallback : index;
}

// An index past the vowels gives the last vowel row, not an error, so callers must separate rests
// first, as soundLabel does.
const VowelSpec& vowelSpec (int soundIndex) { return clampedRow (vowelTable, soundIndex); }

// Gives the vowel a diphthong glides to: "ay", "eye" and "oy" end on "ee" (10), "ow" and "ohoo" on
// "oo" (3). Every other sound gives -1, and the numbers must follow the rows of vowelTable.
int offglideVowel (int soundIndex)
{
    switch (soundIndex)
    {
        case 11: case 12: case 14: return 10;
        case 13: case 15: return 3;
        default: return -1;
    }
}

// Negative indices are caught first, since clamping would turn them into row 0. Indices past the
// table take its last entry, which must therefore stay -1 so that they have no lean vowel. As an
// example, "oo" (3) leans to "oh" (4).
int leanVowel (int soundIndex) { return soundIndex < 0 ? -1 : clampedRow (leanTable, soundIndex); }

// An unknown key gives 0, the same as no consonant, so the caller cannot tell the two apart. Case
// counts: "sh" gives 8 but "Sh" gives 0.
int consonantFromKey (juce::StringRef key)
{
    if (key.isEmpty())
        return 0;
    return std::max (0, findKey (consonantTable, key, [] (const ConsonantSpec& c) { return c.key; }));
}

const ConsonantSpec& consonantSpec (int consonantIndex) { return clampedRow (consonantTable, consonantIndex); }

// Unlike the curve and grid lookups this keeps -1 for an unknown key, which soundIndexFromName
// relies on to reject the name.
int restKindFromKey (juce::StringRef key) { return findKey (restKeyTable, key, plainText); }
const char* restKey (int restKind)        { return clampedRow (restKeyTable, restKind); }
const char* restLabel (int restKind)      { return clampedRow (restLabelTable, restKind); }

int curveFromKey (juce::StringRef key)
{
    // Turns the -1 of a failed search into 0, so an unknown key becomes the S-curve.
    return std::max (0, findKey (curveKeyTable, key, plainText));
}
const char* curveKey (int curve)   { return clampedRow (curveKeyTable, curve); }
const char* curveLabel (int curve) { return clampedRow (curveLabelTable, curve); }

int gridFromKey (juce::StringRef key)
{
    // An unknown key becomes "Once", as does the empty key. A known one such as "8t" gives 3, for
    // which gridBeats returns 1/3.
    return std::max (0, findKey (gridKeyTable, key, plainText));
}
const char* gridKey (int grid)   { return clampedRow (gridKeyTable, grid); }
const char* gridLabel (int grid) { return clampedRow (gridLabelTable, grid); }
float gridBeats (int grid)       { return clampedRow (gridBeatTable, grid); }

} // namespace Cantrel
