/*
 * Holds the parameter table and turns raw float values into text, text back into raw values, and
 * outside values into valid ones. formatParamValue, parseParamText and sanitiseParamValue each
 * look up their row through paramSpecs, which builds the table on first use, and take the range,
 * unit and choice list from it. A choice parameter's raw value is a position in its list, so the
 * lists, the row limits and the echo and consonant mappings at the end have to change together.
 */
#include "model/ParamTable.h"

#include <cmath>

namespace Cantrel
{

// An entry's position is the raw value of its parameter, so reordering a list changes what
// existing values mean. Each list needs one entry more than its row's maximum: "choir" runs to 5
// and has six names. The lists are built on the first call and live until the program ends, which
// lets table rows keep pointers to them.
const juce::StringArray& modeChoices()     { static const juce::StringArray l { "Once", "Loop", "Back and forth" }; return l; }
const juce::StringArray& joinChoices()     { static const juce::StringArray l { "New notes join", "Each note its own pass" }; return l; }
const juce::StringArray& restartChoices()  { static const juce::StringArray l { "Off", "On" }; return l; }
const juce::StringArray& choirChoices()    { static const juce::StringArray l { "SATB", "Auto", "Women", "Men", "Mixed", "Children" }; return l; }
const juce::StringArray& onsetChoices()    { static const juce::StringArray l { "None", "M", "N", "L", "W", "Y", "H", "S", "Sh" }; return l; }
const juce::StringArray& codaChoices()     { static const juce::StringArray l { "None", "M", "N", "S", "Sh" }; return l; }
const juce::StringArray& ensTypeChoices()  { static const juce::StringArray l { "Chorus", "Ensemble", "Doubler" }; return l; }
const juce::StringArray& echoSyncChoices() { static const juce::StringArray l { "Free", "Tempo" }; return l; }
const juce::StringArray& echoBeatChoices() { static const juce::StringArray l { "1/16", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1/2D", "1 bar" }; return l; }

namespace
{
// Rows match ParamIndex by position alone. The compiler rejects a surplus row but fills a missing
// one at the end with null pointers, so the row, the enumerator and numParams must change
// together. New rows go last whatever their group, as pitchVar does at index 56.
std::array<ParamSpec, numParams> buildTable()
{
    // The two flag columns are skewed, then stepped. Every row with a choice list is stepped, and
    // stepped rows have whole limits, so rounding a clamped value cannot leave the range.
    constexpr bool Y = true, N = false;
    return { {
        { "dur",         "Length",               "contour", 500.0f, 30000.0f, 6000.0f, Y, N, "ms",   nullptr },
        { "spreadMs",    "Spread",               "contour", 0.0f,   2000.0f,  600.0f,  N, N, "ms",   nullptr },
        { "mode",        "Play",                 "contour", 0.0f,   2.0f,     0.0f,    N, Y, "",     &modeChoices() },
        { "join",        "New notes",            "contour", 0.0f,   1.0f,     0.0f,    N, Y, "",     &joinChoices() },
        { "restart",     "Restart from silence", "contour", 0.0f,   1.0f,     1.0f,    N, Y, "",     &restartChoices() },
        { "speed",       "Speed",                "contour", 0.25f,  3.0f,     1.0f,    Y, N, "x",    nullptr },
        { "velSpeed",    "Velocity to speed",    "contour", -1.0f,  1.0f,     0.5f,    N, N, "%",    nullptr },
        { "speedVar",    "Per-note variation",   "contour", 0.0f,   1.0f,     0.2f,    N, N, "%",    nullptr },
        { "lfoSpeed",    "LFO amount",           "contour", 0.0f,   1.0f,     0.0f,    N, N, "%",    nullptr },
        { "lfoRate",     "LFO rate",             "contour", 0.02f,  2.0f,     0.15f,   Y, N, "Hz",   nullptr },
        { "choir",       "Choir",                "choir",   0.0f,   5.0f,     0.0f,    N, Y, "",     &choirChoices() },
        { "singers",     "Singers",              "choir",   1.0f,   8.0f,     6.0f,    N, Y, "",     nullptr },
        { "satbPer",     "Per section",          "choir",   1.0f,   4.0f,     3.0f,    N, Y, "",     nullptr },
        { "balS",        "Sopranos",             "choir",   0.0f,   1.5f,     1.0f,    N, N, "%",    nullptr },
        { "balA",        "Altos",                "choir",   0.0f,   1.5f,     1.0f,    N, N, "%",    nullptr },
        { "balT",        "Tenors",               "choir",   0.0f,   1.5f,     1.0f,    N, N, "%",    nullptr },
        { "balB",        "Basses",               "choir",   0.0f,   1.5f,     1.0f,    N, N, "%",    nullptr },
        { "detune",      "Detune",               "choir",   0.0f,   1.0f,     0.5f,    N, N, "%",    nullptr },
        { "onsetSpread", "Entry spread",         "choir",   0.0f,   1.0f,     0.5f,    N, N, "%",    nullptr },
        { "scoop",       "Scoop",                "choir",   0.0f,   200.0f,   60.0f,   N, N, "ct",   nullptr },
        { "scoopTime",   "Scoop time",           "choir",   40.0f,  900.0f,   260.0f,  Y, N, "ms",   nullptr },
        { "variety",     "Variety",              "choir",   0.0f,   1.0f,     0.5f,    N, N, "%",    nullptr },
        { "drift",       "Drift",                "choir",   0.0f,   1.0f,     0.5f,    N, N, "%",    nullptr },
        { "life",        "Movement",             "choir",   0.0f,   2.0f,     1.0f,    N, N, "%",    nullptr },
        { "leanRate",    "Lean speed",           "choir",   0.02f,  0.5f,     0.08f,   Y, N, "Hz",   nullptr },
        { "vibDepth",    "Vibrato depth",        "vibrato", 0.0f,   60.0f,    22.0f,   N, N, "ct",   nullptr },
        { "vibRate",     "Vibrato rate",         "vibrato", 3.0f,   7.5f,     5.2f,    N, N, "Hz",   nullptr },
        { "vibDelay",    "Vibrato delay",        "vibrato", 0.0f,   1500.0f,  400.0f,  N, N, "ms",   nullptr },
        { "oq",          "Softness",             "voice",   0.35f,  0.85f,    0.6f,    N, N, "soft", nullptr },
        { "breath",      "Breathiness",          "voice",   0.0f,   1.0f,     0.4f,    N, N, "%",    nullptr },
        { "breathOn",    "More at start",        "voice",   0.0f,   1.0f,     0.5f,    N, N, "%",    nullptr },
        { "breathDecay", "Settles over",         "voice",   50.0f,  3000.0f,  600.0f,  Y, N, "ms",   nullptr },
        { "sing",        "Ring",                 "voice",   0.0f,   1.0f,     0.3f,    N, N, "%",    nullptr },
        { "artic",       "Consonants",           "voice",   0.0f,   1.0f,     0.8f,    N, N, "%",    nullptr },
        { "sib",         "Sibilance",            "voice",   0.0f,   2.0f,     1.0f,    N, N, "%",    nullptr },
        { "onset",       "Onset",                "voice",   0.0f,   8.0f,     0.0f,    N, Y, "",     &onsetChoices() },
        { "coda",        "Ending",               "voice",   0.0f,   4.0f,     0.0f,    N, Y, "",     &codaChoices() },
        { "attack",      "Attack",               "output",  10.0f,  2500.0f,  300.0f,  Y, N, "ms",   nullptr },
        { "release",     "Release",              "output",  50.0f,  5000.0f,  1000.0f, Y, N, "ms",   nullptr },
        { "reverb",      "Reverb",               "output",  0.0f,   1.0f,     0.45f,   N, N, "%",    nullptr },
        { "volume",      "Volume",               "output",  0.0f,   1.0f,     0.8f,    N, N, "%",    nullptr },
        { "bendRange",   "Bend range",           "output",  0.0f,   12.0f,    2.0f,    N, Y, "st",   nullptr },
        { "ensType",     "Ensemble type",        "effects", 0.0f,   2.0f,     1.0f,    N, Y, "",     &ensTypeChoices() },
        { "ensMix",      "Ensemble mix",         "effects", 0.0f,   1.0f,     0.0f,    N, N, "%",    nullptr },
        { "ensRate",     "Ensemble rate",        "effects", 0.05f,  5.0f,     0.6f,    Y, N, "Hz",   nullptr },
        { "ensDepth",    "Ensemble depth",       "effects", 0.0f,   1.0f,     0.5f,    N, N, "%",    nullptr },
        { "echoSync",    "Echo sync",            "effects", 0.0f,   1.0f,     1.0f,    N, Y, "",     &echoSyncChoices() },
        { "echoTime",    "Echo time",            "effects", 20.0f,  2000.0f,  375.0f,  Y, N, "ms",   nullptr },
        { "echoBeat",    "Echo beat",            "effects", 0.0f,   9.0f,     5.0f,    N, Y, "",     &echoBeatChoices() },
        { "echoFb",      "Echo feedback",        "effects", 0.0f,   0.95f,    0.35f,   N, N, "%",    nullptr },
        { "echoTone",    "Echo tone",            "effects", 0.0f,   1.0f,     0.5f,    N, N, "%",    nullptr },
        { "echoPing",    "Echo ping-pong",       "effects", 0.0f,   1.0f,     1.0f,    N, N, "%",    nullptr },
        { "echoMix",     "Echo mix",             "effects", 0.0f,   1.0f,     0.0f,    N, N, "%",    nullptr },
        { "revSize",     "Reverb size",          "effects", 0.0f,   1.0f,     0.82f,   N, N, "%",    nullptr },
        { "revTone",     "Reverb tone",          "effects", 0.0f,   1.0f,     0.55f,   N, N, "%",    nullptr },
        { "trim",        "Patch level",          "output",  -18.0f, 18.0f,    0.0f,    N, N, "dB",   nullptr },
        { "pitchVar",    "Pitch variety",        "choir",   0.0f,   1.0f,     0.3f,    N, N, "%",    nullptr },
    } };
}

// Nearest integer, halves to the even neighbour (the default rounding mode).
int nearestEven (float x) { return (int) std::nearbyint (x); }

// JUCE's number texts use the classic locale: a host that sets a decimal comma changes nothing.
juce::String fixed (float value, int decimals) { return juce::String ((double) value, decimals); }
juce::String general (float value) { return juce::String ((double) value); } // %g: 6 digits, no trailing zeros

// fromUTF8 is needed because the plain String constructor expects ASCII. Both strings are set up
// while the program loads, so formatting and parsing must not be called from another file's static
// initialisers.
const juce::String plusMinus = juce::String::fromUTF8 ("\xc2\xb1");
const juce::String times = juce::String::fromUTF8 ("\xc3\x97");

juce::String formatMs (float value)
{
    // The unit is chosen from the unrounded value: 999.7 shows as "1000 ms", while 1000 shows as
    // "1.0 s".
    if (value >= 1000.0f)
    {
        const float seconds = value / 1000.0f;
        // Below ten seconds one decimal is kept, so 6000 gives "6.0 s"; from ten seconds on a
        // trailing zero is dropped, so 12000 gives "12 s" and 12500 gives "12.5 s".
        return (value < 10000.0f ? fixed (seconds, 1) : general (seconds)) + " s";
    }
    return juce::String (nearestEven (value)) + " ms";
}

// Rows whose unit is "" or "st" are dealt with by formatParamValue before it calls this.
juce::String formatByUnit (const juce::String& unit, float value)
{
    if (unit == "%")    return juce::String (nearestEven (value * 100.0f)) + "%";
    // Maps 0.35..0.85 onto 0..100: 0.6 gives (0.6 - 0.35) * 200, shown as "50%". parseParamText
    // holds the reverse, so both must follow a change of the row's limits.
    if (unit == "soft") return juce::String (nearestEven ((value - 0.35f) * 2.0f * 100.0f)) + "%";
    if (unit == "x")    return times + fixed (value, 2);
    if (unit == "ms")   return formatMs (value);
    if (unit == "Hz")   return fixed (value, 2) + " Hz";
    // The threshold keeps a plus sign off values that round to zero: 0.04 shows as "0.0 dB", 3 as
    // "+3.0 dB".
    if (unit == "dB")   return (value > 0.05f ? "+" : "") + fixed (value, 1) + " dB";
    if (unit == "ct")   return juce::String (nearestEven (value)) + " ct";
    return fixed (value, 2);
}

// The leading number of a text (sign, digits, point, exponent), or NaN when there is none.
double leadingNumber (const juce::String& text)
{
    // readDoubleValue moves end past what it reads, so an unmoved end means there was no number.
    // Blanks are skipped beforehand so that they do not count as movement.
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto end = start;
    const double v = juce::CharacterFunctions::readDoubleValue (end); // classic locale, like the texts
    return end == start ? std::nan ("") : v;
}

// Removes what formatting puts before a number, so that reading can start at a digit or a minus
// sign: "+50%" becomes "50%" and "x 1.25" becomes "1.25". The unit at the end stays, because
// parseParamText still needs it.
juce::String stripDecorations (const juce::String& text)
{
    return text.trim().replace (plusMinus, "").replace (times, "").trimCharactersAtStart ("xX+ ").trim();
}
} // namespace

const std::array<ParamSpec, numParams>& paramSpecs()
{
    // The local static is initialised once even when threads race to the first call, and
    // references to its rows stay valid from then on.
    static const std::array<ParamSpec, numParams> table = buildTable();
    return table;
}

// Returns a separate copy, which a caller can overwrite with a patch's own values without touching
// the table.
ParamValues defaultParamValues()
{
    ParamValues values {};
    for (int i = 0; i < numParams; ++i)
        values[(size_t) i] = paramSpecs()[(size_t) i].defaultValue;
    return values;
}

// The match is exact, including case. Callers must test for -1 before using the result, since the
// functions that take an index would clamp it to row 0.
int paramIndexForId (const juce::String& id)
{
    for (int i = 0; i < numParams; ++i)
        if (id == paramSpecs()[(size_t) i].id)
            return i;
    return -1;
}

juce::String formatParamValue (int index, float value)
{
    // An index outside the table uses the nearest row instead of reading past the end: -3 is
    // treated as 0 and 99 as 56.
    const auto& row = paramSpecs()[(size_t) juce::jlimit (0, numParams - 1, index)];

    // Only a host can hand over a NaN here; it would otherwise reach an int conversion.
    if (! std::isfinite (value))
        value = row.defaultValue;

    if (row.choices != nullptr)
    {
        // Rounds halves away from zero, as sanitiseParamValue does, so the name shown is that of
        // the item the value becomes: 1.5 on "mode" shows item 2.
        const int k = juce::jlimit (0, row.choices->size() - 1, (int) std::round (value));
        return (*row.choices)[k];
    }

    // These rows need wording their unit alone cannot give: 3 on satbPer becomes "3 singers", and
    // 0.5 on velSpeed becomes "+50%". Under half a percent velSpeed gets no plus sign, as it
    // rounds to 0.
    switch (index)
    {
        case ParamIndex::singers:   return juce::String (nearestEven (value));
        case ParamIndex::satbPer:   return juce::String (nearestEven (value)) + (value > 1.5f ? " singers" : " singer");
        case ParamIndex::bendRange: return plusMinus + juce::String (nearestEven (value)) + " st";
        case ParamIndex::velSpeed:  return (value > 0.005f ? "+" : "") + juce::String (nearestEven (value * 100.0f)) + "%";
        default: break;
    }

    return formatByUnit (row.unit, value);
}

// Tries a choice name first, then a number with its unit. Text carries only the digits shown, so
// 0.234 formatted as "23%" comes back as 0.23.
float parseParamText (int index, const juce::String& text)
{
    const auto& row = paramSpecs()[(size_t) juce::jlimit (0, numParams - 1, index)];

    if (row.choices != nullptr)
    {
        // Case is ignored here. Text that names no item falls through to the number path, so "2"
        // on "choir" selects item 2.
        const int item = row.choices->indexOf (text.trim(), true);
        if (item >= 0)
            return (float) item;
    }

    const auto body = stripDecorations (text);
    double v = leadingNumber (body);
    if (! std::isfinite (v))
        return row.defaultValue;

    const juce::String unit (row.unit);
    const bool percent = body.containsChar ('%');

    // This test must come before the general percent case: "50%" on this row means 50 / 200 + 0.35
    // = 0.6, not 0.5. The seconds case excludes "ms", which also ends in "s", and its unit check
    // leaves "3 singers" unscaled.
    if (unit == "soft" && percent)
        v = v / 200.0 + 0.35;
    else if (percent)
        v /= 100.0;
    else if (unit == "ms" && body.endsWithIgnoreCase ("s") && ! body.endsWithIgnoreCase ("ms"))
        v *= 1000.0;

    // Only the range is enforced: "99 s" on "dur" gives 30000, but "2.6" on "singers" stays 2.6
    // until sanitiseParamValue rounds it.
    return juce::jlimit (row.minimum, row.maximum, (float) v);
}

float sanitiseParamValue (int index, float value)
{
    const auto& row = paramSpecs()[(size_t) juce::jlimit (0, numParams - 1, index)];
    // Tested before the clamp, because NaN fails every comparison and would pass through it.
    // Infinity also gives the default, not the nearest limit.
    if (! std::isfinite (value))
        return row.defaultValue;
    value = juce::jlimit (row.minimum, row.maximum, value);
    if (row.stepped || row.choices != nullptr)
        value = std::round (value);
    return value;
}

// Entries run parallel to echoBeatChoices. A "T" item is two thirds of its plain length and a "D"
// item one and a half times: "1/8" is 0.5, "1/8T" 1/3 and "1/8D" 0.75. A bar counts as four beats.
// Items outside the list take the first or last length.
float echoBeatLength (int item)
{
    static constexpr float beats[] = { 0.25f, 1.0f / 3.0f, 0.5f, 0.75f, 2.0f / 3.0f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f };
    return item < 0 ? beats[0] : beats[juce::jmin (item, 9)];
}

// The items of onsetChoices are in the same order as the first nine rows of the consonant table,
// so the rounded item is already the consonant index.
int onsetConsonant (float value)
{
    const float r = std::round (value);
    // Only NaN differs from itself, and it gives 0, no consonant. Clamping before the cast keeps
    // infinity and huge values out of the int conversion.
    return r != r ? 0 : (int) juce::jlimit (0.0f, 8.0f, r);
}

// The coda list skips some consonants, so its items need a lookup: item 3, "S", gives consonant 7,
// and item 4, "Sh", gives 8. A new coda choice needs an entry here and a higher limit in the
// clamp.
int codaConsonant (float value)
{
    static constexpr int consonants[] = { 0, 1, 2, 7, 8 };
    const float r = std::round (value);
    return consonants[r != r ? 0 : (int) juce::jlimit (0.0f, 4.0f, r)];
}

} // namespace Cantrel
