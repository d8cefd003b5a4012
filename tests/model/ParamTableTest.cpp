/*
 * Checks the parameter table, the functions that print, parse and clean its values, and the JUCE
 * layout published from it, all against a second copy of the table written out by hand. The
 * position of a row in that copy is the parameter's index, so the tests pin the order as well as
 * the contents. The value-parameterised tests feed edge cases to the formatter and the parser. The
 * layout tests build a minimal processor and read the published parameters back from it. One test
 * changes the numeric locale of the whole process and relies on a scoped object to put it back.
 */
#include "model/ParamTable.h"
#include "plugin/ParameterLayout.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace Cantrel;

namespace
{
// The expected contents of one table row. Rows are filled by position, so the order of the fields
// here has to match the columns below.
struct Row
{
    const char* id;
    const char* name;
    const char* group;
    float minimum, maximum, defaultValue;
    // Also serves as the flag for a skewed row: the tests treat any value above 0 as skewed. It is
    // the geometric mean of the range, for "dur" sqrt (500 x 30000) = 3873.
    float centre; ///< value at the middle of the control's travel, 0 when not skewed
    // Follows from the centre as log (0.5) / log ((centre - minimum) / (maximum - minimum)). For
    // "dur", 3373 / 29500 is 0.1143, which gives 0.3196.
    float skew;   ///< skew exponent to four decimals, 1 when not skewed
    bool stepped;
    const char* unit;
    // Points at the shared list itself, because the table test compares addresses and not
    // contents. Null for a row without named choices.
    const juce::StringArray* choices;
    const char* defaultText; ///< UTF-8
};

// Short forms for the stepped column of the table below.
constexpr bool Y = true, N = false;

// Index i here must be the parameter's index in paramSpecs(). Too many rows do not compile; too
// few leave empty rows at the end with a null id, which fail the comparison.
const Row rows[numParams] = {
        { "dur", "Length", "contour", 500.0f, 30000.0f, 6000.0f, 3873.0f, 0.3196f, N, "ms", nullptr, u8"6.0 s" },
        { "spreadMs", "Spread", "contour", 0.0f, 2000.0f, 600.0f, 0.0f, 1.0f, N, "ms", nullptr, u8"600 ms" },
        { "mode", "Play", "contour", 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, Y, "", &Cantrel::modeChoices(), u8"Once" },
        { "join", "New notes", "contour", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, Y, "", &Cantrel::joinChoices(), u8"New notes join" },
        { "restart", "Restart from silence", "contour", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, Y, "", &Cantrel::restartChoices(), u8"On" },
        { "speed", "Speed", "contour", 0.25f, 3.0f, 1.0f, 0.866f, 0.4633f, N, "x", nullptr, u8"×1.00" },
        { "velSpeed", "Velocity to speed", "contour", -1.0f, 1.0f, 0.5f, 0.0f, 1.0f, N, "%", nullptr, u8"+50%" },
        { "speedVar", "Per-note variation", "contour", 0.0f, 1.0f, 0.2f, 0.0f, 1.0f, N, "%", nullptr, u8"20%" },
        { "lfoSpeed", "LFO amount", "contour", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, N, "%", nullptr, u8"0%" },
        { "lfoRate", "LFO rate", "contour", 0.02f, 2.0f, 0.15f, 0.2f, 0.2891f, N, "Hz", nullptr, u8"0.15 Hz" },
        { "choir", "Choir", "choir", 0.0f, 5.0f, 0.0f, 0.0f, 1.0f, Y, "", &Cantrel::choirChoices(), u8"SATB" },
        { "singers", "Singers", "choir", 1.0f, 8.0f, 6.0f, 0.0f, 1.0f, Y, "", nullptr, u8"6" },
        { "satbPer", "Per section", "choir", 1.0f, 4.0f, 3.0f, 0.0f, 1.0f, Y, "", nullptr, u8"3 singers" },
        { "balS", "Sopranos", "choir", 0.0f, 1.5f, 1.0f, 0.0f, 1.0f, N, "%", nullptr, u8"100%" },
        { "balA", "Altos", "choir", 0.0f, 1.5f, 1.0f, 0.0f, 1.0f, N, "%", nullptr, u8"100%" },
        { "balT", "Tenors", "choir", 0.0f, 1.5f, 1.0f, 0.0f, 1.0f, N, "%", nullptr, u8"100%" },
        { "balB", "Basses", "choir", 0.0f, 1.5f, 1.0f, 0.0f, 1.0f, N, "%", nullptr, u8"100%" },
        { "detune", "Detune", "choir", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, N, "%", nullptr, u8"50%" },
        { "onsetSpread", "Entry spread", "choir", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, N, "%", nullptr, u8"50%" },
        { "scoop", "Scoop", "choir", 0.0f, 200.0f, 60.0f, 0.0f, 1.0f, N, "ct", nullptr, u8"60 ct" },
        { "scoopTime", "Scoop time", "choir", 40.0f, 900.0f, 260.0f, 189.7f, 0.3965f, N, "ms", nullptr, u8"260 ms" },
        { "variety", "Variety", "choir", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, N, "%", nullptr, u8"50%" },
        { "drift", "Drift", "choir", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, N, "%", nullptr, u8"50%" },
        { "life", "Movement", "choir", 0.0f, 2.0f, 1.0f, 0.0f, 1.0f, N, "%", nullptr, u8"100%" },
        { "leanRate", "Lean speed", "choir", 0.02f, 0.5f, 0.08f, 0.1f, 0.3869f, N, "Hz", nullptr, u8"0.08 Hz" },
        { "vibDepth", "Vibrato depth", "vibrato", 0.0f, 60.0f, 22.0f, 0.0f, 1.0f, N, "ct", nullptr, u8"22 ct" },
        { "vibRate", "Vibrato rate", "vibrato", 3.0f, 7.5f, 5.2f, 0.0f, 1.0f, N, "Hz", nullptr, u8"5.20 Hz" },
        { "vibDelay", "Vibrato delay", "vibrato", 0.0f, 1500.0f, 400.0f, 0.0f, 1.0f, N, "ms", nullptr, u8"400 ms" },
        { "oq", "Softness", "voice", 0.35f, 0.85f, 0.6f, 0.0f, 1.0f, N, "soft", nullptr, u8"50%" },
        { "breath", "Breathiness", "voice", 0.0f, 1.0f, 0.4f, 0.0f, 1.0f, N, "%", nullptr, u8"40%" },
        { "breathOn", "More at start", "voice", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, N, "%", nullptr, u8"50%" },
        { "breathDecay", "Settles over", "voice", 50.0f, 3000.0f, 600.0f, 387.3f, 0.3196f, N, "ms", nullptr, u8"600 ms" },
        { "sing", "Ring", "voice", 0.0f, 1.0f, 0.3f, 0.0f, 1.0f, N, "%", nullptr, u8"30%" },
        { "artic", "Consonants", "voice", 0.0f, 1.0f, 0.8f, 0.0f, 1.0f, N, "%", nullptr, u8"80%" },
        { "sib", "Sibilance", "voice", 0.0f, 2.0f, 1.0f, 0.0f, 1.0f, N, "%", nullptr, u8"100%" },
        { "onset", "Onset", "voice", 0.0f, 8.0f, 0.0f, 0.0f, 1.0f, Y, "", &Cantrel::onsetChoices(), u8"None" },
        { "coda", "Ending", "voice", 0.0f, 4.0f, 0.0f, 0.0f, 1.0f, Y, "", &Cantrel::codaChoices(), u8"None" },
        { "attack", "Attack", "output", 10.0f, 2500.0f, 300.0f, 158.1f, 0.2456f, N, "ms", nullptr, u8"300 ms" },
        { "release", "Release", "output", 50.0f, 5000.0f, 1000.0f, 500.0f, 0.2891f, N, "ms", nullptr, u8"1.0 s" },
        { "reverb", "Reverb", "output", 0.0f, 1.0f, 0.45f, 0.0f, 1.0f, N, "%", nullptr, u8"45%" },
        { "volume", "Volume", "output", 0.0f, 1.0f, 0.8f, 0.0f, 1.0f, N, "%", nullptr, u8"80%" },
        { "bendRange", "Bend range", "output", 0.0f, 12.0f, 2.0f, 0.0f, 1.0f, Y, "st", nullptr, u8"±2 st" },
        { "ensType", "Ensemble type", "effects", 0.0f, 2.0f, 1.0f, 0.0f, 1.0f, Y, "", &Cantrel::ensTypeChoices(), u8"Ensemble" },
        { "ensMix", "Ensemble mix", "effects", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, N, "%", nullptr, u8"0%" },
        { "ensRate", "Ensemble rate", "effects", 0.05f, 5.0f, 0.6f, 0.5f, 0.2891f, N, "Hz", nullptr, u8"0.60 Hz" },
        { "ensDepth", "Ensemble depth", "effects", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, N, "%", nullptr, u8"50%" },
        { "echoSync", "Echo sync", "effects", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, Y, "", &Cantrel::echoSyncChoices(), u8"Tempo" },
        { "echoTime", "Echo time", "effects", 20.0f, 2000.0f, 375.0f, 200.0f, 0.2891f, N, "ms", nullptr, u8"375 ms" },
        { "echoBeat", "Echo beat", "effects", 0.0f, 9.0f, 5.0f, 0.0f, 1.0f, Y, "", &Cantrel::echoBeatChoices(), u8"1/4" },
        { "echoFb", "Echo feedback", "effects", 0.0f, 0.95f, 0.35f, 0.0f, 1.0f, N, "%", nullptr, u8"35%" },
        { "echoTone", "Echo tone", "effects", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, N, "%", nullptr, u8"50%" },
        { "echoPing", "Echo ping-pong", "effects", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, N, "%", nullptr, u8"100%" },
        { "echoMix", "Echo mix", "effects", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, N, "%", nullptr, u8"0%" },
        { "revSize", "Reverb size", "effects", 0.0f, 1.0f, 0.82f, 0.0f, 1.0f, N, "%", nullptr, u8"82%" },
        { "revTone", "Reverb tone", "effects", 0.0f, 1.0f, 0.55f, 0.0f, 1.0f, N, "%", nullptr, u8"55%" },
        { "trim", "Patch level", "output", -18.0f, 18.0f, 0.0f, 0.0f, 1.0f, N, "dB", nullptr, u8"0.0 dB" },
        { "pitchVar", "Pitch variety", "choir", 0.0f, 1.0f, 0.3f, 0.0f, 1.0f, N, "%", nullptr, u8"30%" },
};

// Gives the UTF-8 bytes, so the result can be compared directly with the u8 literals in the
// tables.
std::string utf8 (const juce::String& s) { return s.toStdString(); }
} // namespace

// Numbers are compared exactly, since both tables hold plain float literals. The default is also
// run through the formatter, so each row tests the text for its unit at least once.
TEST (ParamTable, EveryRowMatchesTheTable)
{
    const auto& specs = paramSpecs();
    for (int i = 0; i < numParams; ++i)
    {
        const auto& entry = specs[(size_t) i];
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        EXPECT_STREQ (entry.id, row.id);
        EXPECT_STREQ (entry.name, row.name);
        EXPECT_STREQ (entry.group, row.group);
        EXPECT_EQ (entry.minimum, row.minimum);
        EXPECT_EQ (entry.maximum, row.maximum);
        EXPECT_EQ (entry.defaultValue, row.defaultValue);
        // The table stores a flag, while the copy here infers it from a nonzero centre. The skew
        // exponent itself is checked on the published range in the layout test.
        EXPECT_EQ (entry.skewed, row.centre > 0.0f);
        EXPECT_EQ (entry.stepped, row.stepped);
        EXPECT_STREQ (entry.unit, row.unit);
        EXPECT_EQ (entry.choices, row.choices);
        EXPECT_EQ (utf8 (formatParamValue (i, entry.defaultValue)), row.defaultText);
    }
}

// Checks rules that hold across rows and not particular values, so a new row is covered here
// without an expectation of its own.
TEST (ParamTable, InvariantsOtherCodeReliesOn)
{
    std::set<std::string> ids;
    int steppedWithoutChoices = 0;
    for (const auto& entry : paramSpecs())
    {
        SCOPED_TRACE (entry.id);
        // A duplicate identifier collapses in the set and leaves it smaller than numParams at the
        // end.
        ids.insert (entry.id);
        if (entry.choices != nullptr)
        {
            // The value of a choice row is an index into its list, so the range must run from 0 to
            // size - 1 in whole steps: the ten echo beats need a maximum of 9. The default must be
            // a whole number too.
            EXPECT_TRUE (entry.stepped);
            EXPECT_EQ (entry.minimum, 0.0f);
            EXPECT_EQ (entry.maximum, (float) (entry.choices->size() - 1));
            EXPECT_EQ (entry.defaultValue, std::floor (entry.defaultValue));
        }
        else if (entry.stepped)
        {
            ++steppedWithoutChoices;
        }
        if (entry.skewed)
        {
            // The middle of a skewed control is sqrt (minimum x maximum), which would collapse to
            // 0 with a minimum of 0.
            EXPECT_GT (entry.minimum, 0.0f);
        }
        EXPECT_LE (entry.minimum, entry.defaultValue);
        EXPECT_LE (entry.defaultValue, entry.maximum);
    }
    EXPECT_EQ (ids.size(), (size_t) numParams);
    // Together with the next check this fixes the set: the stepped rows without choices are
    // singers, satbPer and bendRange, and no others.
    EXPECT_EQ (steppedWithoutChoices, 3);
    EXPECT_TRUE (paramSpecs()[ParamIndex::singers].stepped && paramSpecs()[ParamIndex::satbPer].stepped
                 && paramSpecs()[ParamIndex::bendRange].stepped);
}

// The named indexes and the identifiers are two ways to the same row. A row inserted in the table
// but not in the index names shifts one against the other and fails here.
TEST (ParamTable, IndexNamesAndIdentifierLookupAgree)
{
    EXPECT_STREQ (paramSpecs()[ParamIndex::dur].id, "dur");
    EXPECT_STREQ (paramSpecs()[ParamIndex::volume].id, "volume");
    EXPECT_STREQ (paramSpecs()[ParamIndex::bendRange].id, "bendRange");
    EXPECT_STREQ (paramSpecs()[ParamIndex::trim].id, "trim");
    EXPECT_STREQ (paramSpecs()[ParamIndex::pitchVar].id, "pitchVar");
    for (int i = 0; i < numParams; ++i)
        EXPECT_EQ (paramIndexForId (rows[i].id), i);
    // The lookup is case-sensitive, and an identifier that is not found, the empty one included,
    // gives -1.
    EXPECT_EQ (paramIndexForId ("Dur"), -1);
    EXPECT_EQ (paramIndexForId (""), -1);
}

TEST (ParamTable, DefaultValuesFollowTheTable)
{
    const auto values = defaultParamValues();
    for (int i = 0; i < numParams; ++i)
        EXPECT_EQ (values[(size_t) i], rows[i].defaultValue) << rows[i].id;
    // Read by name as well as by position, so a shifted index name shows up even if the values
    // themselves are in the right order.
    EXPECT_EQ (values[ParamIndex::volume], 0.8f);
    EXPECT_EQ (values[ParamIndex::trim], 0.0f);
}

// The position in a list is the stored parameter value, "Loop" being 1 for example. Reordering
// items would give existing values another meaning, so the order is tested and not just the
// contents.
TEST (ParamTable, ChoiceListsHoldTheirItemsInOrder)
{
    EXPECT_EQ (modeChoices(), juce::StringArray ({ "Once", "Loop", "Back and forth" }));
    EXPECT_EQ (joinChoices(), juce::StringArray ({ "New notes join", "Each note its own pass" }));
    EXPECT_EQ (restartChoices(), juce::StringArray ({ "Off", "On" }));
    EXPECT_EQ (choirChoices(), juce::StringArray ({ "SATB", "Auto", "Women", "Men", "Mixed", "Children" }));
    EXPECT_EQ (onsetChoices(), juce::StringArray ({ "None", "M", "N", "L", "W", "Y", "H", "S", "Sh" }));
    EXPECT_EQ (codaChoices(), juce::StringArray ({ "None", "M", "N", "S", "Sh" }));
    EXPECT_EQ (ensTypeChoices(), juce::StringArray ({ "Chorus", "Ensemble", "Doubler" }));
    EXPECT_EQ (echoSyncChoices(), juce::StringArray ({ "Free", "Tempo" }));
    EXPECT_EQ (echoBeatChoices(), juce::StringArray ({ "1/16", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1/2D", "1 bar" }));
    // The pointer comparison of choices in the table test depends on this.
    EXPECT_EQ (&modeChoices(), &modeChoices()); // one shared list, not a copy per call
}

// A raw value and the exact text expected for it.
struct TextCase
{
    int index;
    float value;
    const char* text; ///< UTF-8
};

class FormatParamValue : public ::testing::TestWithParam<TextCase> {};

TEST_P (FormatParamValue, PrintsTheValueAsHostsShowIt)
{
    // The failure message adds the row's identifier and the value, because the generated test
    // names carry just a number.
    const auto& c = GetParam();
    EXPECT_EQ (utf8 (formatParamValue (c.index, c.value)), c.text)
        << paramSpecs()[(size_t) c.index].id << " " << c.value;
}

// Some results depend on the order of the steps. The unit of a time is chosen before rounding, so
// 999.6 prints as "1000 ms" and not "1.0 s". From 10000 ms a whole number of seconds loses its
// decimal, so 9999 gives "10.0 s" but 10000 gives "10 s". Softness is a percentage of its range:
// (0.6 - 0.35) / (0.85 - 0.35) is 50%. Values that round to zero lose their sign, as with 0.04 dB.
// Halves in ms and ct go to even: 60.5 gives 60 and 61.5 gives 62.
INSTANTIATE_TEST_SUITE_P (
    EdgeValues, FormatParamValue,
    ::testing::Values (
        // Choices: halves away from zero, clamped to the list.
        TextCase { ParamIndex::mode, -0.6f, "Once" },
        TextCase { ParamIndex::mode, 0.5f, "Loop" },
        TextCase { ParamIndex::mode, 1.5f, "Back and forth" },
        TextCase { ParamIndex::mode, 7.0f, "Back and forth" },
        TextCase { ParamIndex::onset, 2.5f, "L" },
        TextCase { ParamIndex::echoBeat, 99.0f, "1 bar" },
        TextCase { ParamIndex::choir, 5.0f, "Children" },
        // Counts.
        TextCase { ParamIndex::singers, 8.0f, "8" },
        TextCase { ParamIndex::singers, 1.0f, "1" },
        TextCase { ParamIndex::satbPer, 1.0f, "1 singer" },
        TextCase { ParamIndex::satbPer, 2.0f, "2 singers" },
        TextCase { ParamIndex::bendRange, 0.0f, u8"±0 st" },
        TextCase { ParamIndex::bendRange, 12.0f, u8"±12 st" },
        // Signed percentage.
        TextCase { ParamIndex::velSpeed, 0.0f, "0%" },
        TextCase { ParamIndex::velSpeed, 0.004f, "0%" },
        TextCase { ParamIndex::velSpeed, 0.006f, "+1%" },
        TextCase { ParamIndex::velSpeed, -0.25f, "-25%" },
        TextCase { ParamIndex::velSpeed, -1.0f, "-100%" },
        // Percentages: products in single precision, halves to even. 0.025f x 100 is exactly 2.5
        // and 0.015f x 100 rounds to exactly 1.5 in float (in double they would give 3% and 1%).
        TextCase { ParamIndex::reverb, 0.025f, "2%" },
        TextCase { ParamIndex::reverb, 0.015f, "2%" },
        TextCase { ParamIndex::reverb, 0.125f, "12%" },
        TextCase { ParamIndex::echoFb, 0.95f, "95%" },
        TextCase { ParamIndex::balS, 1.5f, "150%" },
        TextCase { ParamIndex::oq, 0.35f, "0%" },
        TextCase { ParamIndex::oq, 0.6f, "50%" },
        TextCase { ParamIndex::oq, 0.85f, "100%" },
        // Times.
        TextCase { ParamIndex::spreadMs, 0.0f, "0 ms" },
        TextCase { ParamIndex::spreadMs, 600.5f, "600 ms" },
        TextCase { ParamIndex::dur, 999.6f, "1000 ms" },
        TextCase { ParamIndex::dur, 1000.0f, "1.0 s" },
        TextCase { ParamIndex::dur, 9999.0f, "10.0 s" },
        TextCase { ParamIndex::dur, 10000.0f, "10 s" },
        TextCase { ParamIndex::dur, 12500.0f, "12.5 s" },
        TextCase { ParamIndex::dur, 30000.0f, "30 s" },
        // Speed, frequency, level, cents.
        TextCase { ParamIndex::speed, 3.0f, u8"×3.00" },
        TextCase { ParamIndex::speed, 0.25f, u8"×0.25" },
        TextCase { ParamIndex::lfoRate, 2.0f, "2.00 Hz" },
        TextCase { ParamIndex::vibRate, 7.5f, "7.50 Hz" },
        TextCase { ParamIndex::trim, 0.04f, "0.0 dB" },
        TextCase { ParamIndex::trim, 0.06f, "+0.1 dB" },
        TextCase { ParamIndex::trim, 1.5f, "+1.5 dB" },
        TextCase { ParamIndex::trim, -6.0f, "-6.0 dB" },
        TextCase { ParamIndex::trim, -18.0f, "-18.0 dB" },
        TextCase { ParamIndex::trim, 18.0f, "+18.0 dB" },
        TextCase { ParamIndex::scoop, 60.5f, "60 ct" },
        TextCase { ParamIndex::scoop, 61.5f, "62 ct" }));

TEST (ParamTable, SymbolsAreUtf8)
{
    const auto times = formatParamValue (ParamIndex::speed, 1.0f);
    const auto plusMinus = formatParamValue (ParamIndex::bendRange, 2.0f);
    // Looks at the first character as a code point: a symbol whose UTF-8 bytes had been read as
    // separate characters would start with 0xc2 or 0xc3 instead.
    EXPECT_EQ (times[0], (juce::juce_wchar) 0x00d7);
    EXPECT_EQ (plusMinus[0], (juce::juce_wchar) 0x00b1);
    // The literal is split because a hex escape takes in all hex digits that follow. Joined up,
    // the "1" of "1.00" would become part of the escape.
    EXPECT_STREQ (times.toRawUTF8(), "\xc3\x97" "1.00");
    EXPECT_STREQ (plusMinus.toRawUTF8(), "\xc2\xb1" "2 st");
}

TEST (ParamTable, EchoBeatLengths)
{
    // Lengths in quarter notes, in the order of echoBeatChoices(). A triplet is 2/3 of the plain
    // length and a dotted one 3/2 of it: 1/8 is 0.5, so 1/8T is 1/3 and 1/8D is 0.75.
    const float expected[] = { 0.25f, 1.0f / 3.0f, 0.5f, 0.75f, 2.0f / 3.0f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (echoBeatLength (i), expected[i]) << i;
    // An index outside the list takes the nearest end: -1 gives 1/16, and 12 gives a bar.
    EXPECT_EQ (echoBeatLength (-1), 0.25f);
    EXPECT_EQ (echoBeatLength (12), 4.0f);
}

// Both functions round the raw value to a list position, clamp it, and return a consonant number.
// For the onset the number is the position itself.
TEST (ParamTable, OnsetAndCodaConsonants)
{
    EXPECT_EQ (onsetConsonant (2.6f), 3);
    EXPECT_EQ (onsetConsonant (2.5f), 3); // halves away from zero
    EXPECT_EQ (onsetConsonant (20.0f), 8);
    EXPECT_EQ (onsetConsonant (-3.0f), 0);
    EXPECT_EQ (onsetConsonant (7.0f), 7);

    // The ending list is shorter, so its last two positions are remapped: 3 (S) gives 7 and 4 (Sh)
    // gives 8, the same numbers those sounds have in the onset list. Positions 0 to 2 stay as they
    // are.
    EXPECT_EQ (codaConsonant (3.0f), 7);
    EXPECT_EQ (codaConsonant (4.4f), 8);
    EXPECT_EQ (codaConsonant (9.0f), 8);
    EXPECT_EQ (codaConsonant (-2.0f), 0);
    EXPECT_EQ (codaConsonant (1.0f), 1);
    EXPECT_EQ (codaConsonant (1.5f), 2);
}

TEST (ParamTable, SanitiseClampsRoundsSteppedRowsAndReplacesNonFinite)
{
    EXPECT_EQ (sanitiseParamValue (ParamIndex::dur, 100.0f), 500.0f);
    EXPECT_EQ (sanitiseParamValue (ParamIndex::dur, 1.0e9f), 30000.0f);
    // Inside the range, a row that is not stepped keeps its fraction.
    EXPECT_EQ (sanitiseParamValue (ParamIndex::dur, 1234.5f), 1234.5f);
    // Halves go away from zero, as 2.5 to 3 shows; rounding to even would give 2.
    EXPECT_EQ (sanitiseParamValue (ParamIndex::singers, 2.5f), 3.0f);
    EXPECT_EQ (sanitiseParamValue (ParamIndex::mode, 1.5f), 2.0f);
    EXPECT_EQ (sanitiseParamValue (ParamIndex::mode, -4.0f), 0.0f);
    // A non-finite value is replaced by the row's default and not clamped. For the infinite volume
    // below, that gives 0.8 and not the maximum of 1.
    EXPECT_EQ (sanitiseParamValue (ParamIndex::trim, std::nanf ("")), 0.0f);
    EXPECT_EQ (sanitiseParamValue (ParamIndex::volume, INFINITY), 0.8f);
}

// Typed text and the raw value expected from it, in the row's own unit.
struct ParseCase
{
    int index;
    const char* text; ///< UTF-8
    float value;
};

class ParseParamText : public ::testing::TestWithParam<ParseCase> {};

TEST_P (ParseParamText, ReadsTypedTextBackIntoARawValue)
{
    const auto& c = GetParam();
    // Compared within a few float steps, because a percentage or a time in seconds is scaled on
    // its way to the raw value.
    EXPECT_FLOAT_EQ (parseParamText (c.index, juce::String::fromUTF8 (c.text)), c.value)
        << paramSpecs()[(size_t) c.index].id << " '" << c.text << "'";
}

// The suffix decides the scale. "50%" of reverb is 0.5, while for softness it is a place in the
// range: 0.35 + 0.5 x 0.5 = 0.6. "1.5 s" becomes 1500 and a bare "600" stays in ms. Clamping comes
// after scaling, so "100 s" is first 100000 and then 30000. A choice is read by its name and gives
// its index.
INSTANTIATE_TEST_SUITE_P (
    TypedTexts, ParseParamText,
    ::testing::Values (
        ParseCase { ParamIndex::reverb, "50%", 0.5f },
        ParseCase { ParamIndex::reverb, " 45 % ", 0.45f },
        ParseCase { ParamIndex::reverb, "0.3", 0.3f }, // a bare number is in the row's raw unit
        ParseCase { ParamIndex::velSpeed, "+50%", 0.5f },
        ParseCase { ParamIndex::velSpeed, "-25%", -0.25f },
        ParseCase { ParamIndex::oq, "50%", 0.6f },
        ParseCase { ParamIndex::oq, "0.6", 0.6f },
        ParseCase { ParamIndex::dur, "1.5 s", 1500.0f },
        ParseCase { ParamIndex::dur, "6.0 s", 6000.0f },
        ParseCase { ParamIndex::dur, "600", 600.0f },
        ParseCase { ParamIndex::dur, "600 ms", 600.0f },
        ParseCase { ParamIndex::dur, "100 s", 30000.0f }, // clamped to the range
        ParseCase { ParamIndex::spreadMs, "600", 600.0f },
        ParseCase { ParamIndex::speed, u8"×2", 2.0f },
        ParseCase { ParamIndex::speed, "x1.5", 1.5f },
        ParseCase { ParamIndex::speed, "0.5", 0.5f },
        ParseCase { ParamIndex::trim, "+1.5 dB", 1.5f },
        ParseCase { ParamIndex::trim, "-6.0 dB", -6.0f },
        ParseCase { ParamIndex::bendRange, u8"±2 st", 2.0f },
        ParseCase { ParamIndex::satbPer, "3 singers", 3.0f },
        ParseCase { ParamIndex::lfoRate, "0.15 Hz", 0.15f },
        ParseCase { ParamIndex::scoop, "60 ct", 60.0f },
        ParseCase { ParamIndex::mode, "Loop", 1.0f },
        ParseCase { ParamIndex::trim, "loud", 0.0f })); // no number: the row's default

// A bare stand-in for the processor: just enough of an AudioProcessor to hold the layout.
class LayoutHost : public juce::AudioProcessor
{
public:
    // Constructing the state adds the layout's parameters to this processor, which is why
    // getParameters() can return them afterwards. The null argument means that there is no undo
    // manager.
    LayoutHost() : state (*this, nullptr, "Cantrel", createLayout()) {}

    // The overrides down to setStateInformation satisfy the abstract base class. The tests never
    // play audio or open an editor, so they return neutral values.
    const juce::String getName() const override { return "LayoutHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};

TEST (ParamLayout, PublishesTheRowsFlatInTableOrder)
{
    LayoutHost host;
    const auto& params = host.getParameters();
    // Guards the indexing in the loop, where params[i] and rows[i] must be the same parameter.
    ASSERT_EQ (params.size(), numParams);
    // The table has a group column, but the layout must not turn it into parameter groups: hosts
    // get one flat list.
    EXPECT_EQ (host.getParameterTree().getSubgroups (false).size(), 0);

    int choiceCount = 0;
    for (int i = 0; i < numParams; ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        // The base class has no identifier or range, so the cast is needed to reach them. A null
        // result stops the test before it is used.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), row.name);
        // The text from getText already contains the unit, as in "6.0 s", so a label would be a
        // second source for it.
        EXPECT_TRUE (p->getLabel().isEmpty());

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, row.minimum);
        EXPECT_EQ (range.end, row.maximum);
        // getDefaultValue() is normalised to 0..1. Converting it back goes through the skew, so it
        // is compared within a few float steps and not exactly.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), juce::String::fromUTF8 (row.defaultText));

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
        {
            ++choiceCount;
            EXPECT_EQ (&choice->choices == row.choices || choice->choices == *row.choices, true);
            // Nothing has set the parameter on this new host, so its current index is still the
            // default.
            EXPECT_EQ (choice->getIndex(), (int) row.defaultValue);
            // The checks below are for float parameters, and a choice parameter would fail the
            // cast that follows.
            continue;
        }

        ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
        // An interval of 1 makes the stepped rows without choices move in whole numbers; 0 leaves
        // the others continuous.
        EXPECT_EQ (range.interval, row.stepped ? 1.0f : 0.0f);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_NEAR (range.skew, row.skew, 5.0e-5f); // the table gives four decimals
        if (row.centre > 0.0f)
        {
            // The value at half travel is what the skew is there to set. It is checked twice:
            // closely against the geometric mean, and more loosely against the rounded number in
            // the table.
            const float middle = range.convertFrom0to1 (0.5f);
            EXPECT_NEAR (middle, std::sqrt (row.minimum * row.maximum), 1.0e-4f * middle);
            EXPECT_NEAR (middle, row.centre, 5.0e-4f * middle); // the table gives four digits
        }
    }
    // The nine are mode, join, restart, choir, onset, coda, ensType, echoSync and echoBeat.
    EXPECT_EQ (choiceCount, 9);
}

TEST (ParamLayout, FloatParametersShowAndReadTextThroughTheTableFunctions)
{
    LayoutHost host;
    const auto& params = host.getParameters();
    // Follows the path of text typed into a host: the parameter turns it into a 0..1 value, and
    // the range turns that back into a raw one. A wrong conversion in either direction shows in
    // the result.
    const auto raw = [&] (int index, const char* text) {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[index]);
        return p->convertFrom0to1 (p->getValueForText (juce::String::fromUTF8 (text)));
    };

    // Skewed rows go through a float power on the way to and from 0..1: 1e-5 relative.
    EXPECT_NEAR (raw (ParamIndex::reverb, "50%"), 0.5f, 1.0e-6f);
    EXPECT_NEAR (raw (ParamIndex::dur, "1.5 s"), 1500.0f, 1500.0f * 1.0e-5f);
    EXPECT_NEAR (raw (ParamIndex::speed, u8"×2"), 2.0f, 2.0f * 1.0e-5f);
    EXPECT_NEAR (raw (ParamIndex::trim, "+1.5 dB"), 1.5f, 1.0e-5f);
    EXPECT_NEAR (raw (ParamIndex::bendRange, u8"±2 st"), 2.0f, 1.0e-5f);
    EXPECT_NEAR (raw (ParamIndex::oq, "50%"), 0.6f, 1.0e-6f);
    EXPECT_NEAR (raw (ParamIndex::breathDecay, "600"), 600.0f, 600.0f * 1.0e-5f);

    // A full round trip, from text to 0..1 and back to text. Printing to one decimal absorbs the
    // small error of the skewed range, so the strings can be compared exactly.
    auto* release = params[ParamIndex::release];
    EXPECT_EQ (release->getText (release->getValueForText ("2.5 s"), 100), "2.5 s");
    auto* mode = params[ParamIndex::mode];
    EXPECT_EQ (mode->getText (mode->getValueForText ("Back and forth"), 100), "Back and forth");
}

namespace
{
/** Switches LC_NUMERIC to a locale whose decimal separator is a comma, as a host application
    that calls setlocale may do. When the machine has no such locale installed, one is built with
    localedef (the locales package) into a fresh folder of its own, so that neither the machine's
    locales nor what an earlier run left behind decide the outcome. The previous numeric locale
    comes back on destruction. */
class CommaDecimalLocale
{
public:
    // The name is copied into a string before the locale changes, because the pointer returned by
    // setlocale may be overwritten by a later call.
    CommaDecimalLocale() : previous (std::setlocale (LC_NUMERIC, nullptr))
    {
        // With the locale installed, the first call succeeds and the build is skipped, so no
        // folder is created.
        if (std::setlocale (LC_NUMERIC, name) == nullptr && buildLocale())
        {
            // LOCPATH tells glibc where to look for locales. It is needed just for the next
            // setlocale call and is removed straight after it, so that child processes and later
            // lookups do not inherit the temporary folder.
            setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
            if (std::setlocale (LC_NUMERIC, name) == nullptr)
                problem = "the locale built in " + folder.getFullPathName() + " could not be set";
            unsetenv ("LOCPATH");
        }
    }

    ~CommaDecimalLocale()
    {
        // The locale goes back first, so the one built in the folder is no longer in use when the
        // folder is deleted. A default File means that none was built and there is nothing to
        // remove.
        std::setlocale (LC_NUMERIC, previous.c_str());
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    // Asks the C library for the separator in force now, so it is right whether the locale was
    // installed, built or could not be set.
    bool isActive() const { return std::localeconv()->decimal_point[0] == ','; }

    /** Why no comma locale could be set, when none could. */
    juce::String problem;

private:
    static constexpr const char* name = "de_DE.UTF-8";

    // Returns true when a usable locale is on disk; otherwise problem holds the reason. Setting
    // the locale is left to the constructor.
    bool buildLocale()
    {
        // Named after the process: test runs of other builds may be building theirs at the same time.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("cantrel-test-locales-" + juce::String ((int) getpid()), {}, false);
        if (! folder.createDirectory())
        {
            problem = "cannot create " + folder.getFullPathName();
            return false;
        }
        // The folder is spelt "utf8" although the locale is asked for as "UTF-8": glibc normalises
        // the character set name when it searches.
        const auto built = folder.getChildFile ("de_DE.utf8");
        // The output path contains slashes, which makes localedef write a folder there instead of
        // adding to the system's locale archive. The quotes keep a temporary path with spaces in
        // one piece.
        const auto command = "localedef -i de_DE -f UTF-8 '" + built.getFullPathName() + "' >/dev/null 2>&1";
        const int status = std::system (command.toRawUTF8());
        // A failed localedef can leave the folder behind: the locale is there once its numeric part is.
        if (! built.getChildFile ("LC_NUMERIC").existsAsFile())
        {
            // system() returns a wait status, so the exit code has to be extracted. If the shell
            // did not exit normally, the raw status is shown instead.
            problem = "localedef (exit status " + juce::String (WIFEXITED (status) ? WEXITSTATUS (status) : status) + ") built no " + name
                      + " locale: scripts/setup.sh installs the locales package it needs";
            return false;
        }
        return true;
    }

    // Holds the numeric locale in force before the constructor changed anything; the destructor
    // restores it.
    std::string previous;
    juce::File folder;
};
} // namespace

TEST (ParamTable, TextsDoNotDependOnTheHostLocale)
{
    // Must stay in scope for the whole test, since its destructor restores the previous locale.
    CommaDecimalLocale locale;
    // Without a comma locale the checks below would pass and prove nothing, so the test fails here
    // with the reason.
    ASSERT_TRUE (locale.isActive()) << locale.problem;

    EXPECT_EQ (utf8 (formatParamValue (ParamIndex::lfoRate, 0.15f)), "0.15 Hz");
    EXPECT_EQ (utf8 (formatParamValue (ParamIndex::dur, 6000.0f)), "6.0 s");
    EXPECT_EQ (utf8 (formatParamValue (ParamIndex::dur, 12500.0f)), "12.5 s");
    EXPECT_EQ (utf8 (formatParamValue (ParamIndex::trim, 1.5f)), "+1.5 dB");
    EXPECT_EQ (utf8 (formatParamValue (ParamIndex::speed, 1.0f)), u8"×1.00");
    // A parser that followed the locale would stop at the point, read 1 and return 1000.
    EXPECT_FLOAT_EQ (parseParamText (ParamIndex::dur, "1.5 s"), 1500.0f);
    EXPECT_FLOAT_EQ (parseParamText (ParamIndex::lfoRate, "0.15 Hz"), 0.15f);
}

TEST (ParamTable, NonFiniteValuesShowTheDefaultsText)
{
    // Runs over all rows, so choices, counts and signed values are covered as well as plain
    // numbers. For "dur" all three values must print "6.0 s".
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
        for (int i = 0; i < numParams; ++i)
            EXPECT_EQ (formatParamValue (i, bad), formatParamValue (i, paramSpecs()[(size_t) i].defaultValue)) << paramSpecs()[(size_t) i].id;
}
