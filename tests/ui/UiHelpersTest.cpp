/*
 * Pins the helpers the editor shares (colours, sound names, point edits, duration text, fonts) to
 * literal results, so a change in behaviour shows up as a failed row. The tests are mostly tables
 * of input and expected output, walked in a loop, and share no state. Points come from pointWith,
 * where a rest of -1 marks a vowel and zero or more picks a kind of rest.
 */
#include "ui/Colours.h"
#include "ui/UiHelpers.h"

#include "model/PhoneticTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Cantrel::Ui
{
namespace
{

TEST (EditorColours, HoldTheirValues)
{
    // Compared as whole 0xAARRGGBB words, so a wrong alpha fails too; clear is the one entry with
    // zero alpha.
    const std::pair<juce::Colour, juce::uint32> table[] = {
        { ink, 0xff3a2a10 },        { forest, 0xff2d3a26 },    { bronze, 0xff6d4c18 },   { tan, 0xffa9916a },
        { nightGreen, 0xff060f08 }, { cyan, 0xff7fe3ff },      { skyBlue, 0xff8ccfff },  { lime, 0xffd9ff7a },
        { apricot, 0xffffb46b },    { springGreen, 0xff7dff9b }, { parchment, 0xffd3cab3 }, { mint, 0xffd2ffd9 },
        { black, 0xff000000 },      { amber, 0xffb58112 },     { clear, 0x00000000 },    { umber, 0xff6d5a3a },
        { sand, 0xffbaa787 },       { stone, 0xffc9bd9f },     { ivory, 0xfff6f1e4 },    { axisGreen, 0xff4e8a5b },
    };
    for (const auto& [colour, argb] : table)
        EXPECT_EQ (colour.getARGB(), argb);
}

TEST (SoundGroupColour, ClampsTheSectionIntoTheTable)
{
    // Sections 0 to 3 have their own shades; -1 must give the shade of 0, and 9 that of 3.
    const std::pair<int, juce::uint32> cases[] = { { -1, 0xff2fa04c }, { 0, 0xff2fa04c }, { 1, 0xff5fd877 },
                                                   { 2, 0xffa6f7b3 }, { 3, 0xffeaffee }, { 9, 0xffeaffee } };
    for (const auto& [section, argb] : cases)
        EXPECT_EQ (soundGroupColour (section).getARGB(), argb) << "section " << section;
}

Point pointWith (int snd, int rest, float tight = 0.0f)
{
    Point p;
    p.snd = snd;
    p.rest = rest;
    p.tight = tight;
    return p;
}

TEST (PointSoundName, NamesTheRestOrTheVowel)
{
    struct Case { int snd, rest; const char* name; };
    // Out-of-range values take the nearest end: vowel -4 reads as 0, rest 12 as 10. Once rest is
    // zero or more, the vowel 6 no longer affects the name.
    const Case cases[] = { { 6, -1, "Ah" }, { 0, -1, "Mmm" }, { 20, -1, "Oh-oo" }, { -4, -1, "Mmm" },
                           { 6, 0, "Rest" }, { 6, 1, "Breath" }, { 6, 10, "Fry" }, { 6, 12, "Fry" } };
    for (const auto& c : cases)
        EXPECT_EQ (pointSoundName (pointWith (c.snd, c.rest)), juce::String (c.name)) << c.snd << "/" << c.rest;
}

TEST (IsPlainRest, OnlyTheSilentRestKinds)
{
    for (int rest = -2; rest <= 11; ++rest)
        EXPECT_EQ (isPlainRest (pointWith (6, rest)), rest >= 0 && rest <= 2) << "rest " << rest;
}

TEST (SetPointSound, AVowelEndsTheRestAndTakesItsLean)
{
    // Starts as a rest with its own tightness: the pick must clear the rest and reset the lean,
    // yet leave tight at 0.5.
    auto p = pointWith (2, 4, 0.5f);
    setPointSound (p, 6);
    EXPECT_EQ (p.snd, 6);
    EXPECT_EQ (p.rest, -1);
    EXPECT_EQ (p.lean, 5);
    EXPECT_EQ (p.tight, 0.5f);

    for (int sound = 0; sound < numVowels; ++sound)
    {
        auto q = pointWith (6, 3);
        setPointSound (q, sound);
        EXPECT_EQ (q.snd, sound);
        EXPECT_EQ (q.lean, leanVowel (sound));
    }
}

TEST (SetPointSound, ARestKeepsTheVowelAndTightensOnlyAnUnsetTightness)
{
    struct Case { int sound; float tightBefore; int rest; float tightAfter; };
    // From 16 up a sound is a rest, numbered sound - 16: 20 gives rest 4. A tightness of zero or
    // less becomes 0.7 for rests 0 to 2 and 0.9 from 3 on; a positive one stays.
    const Case cases[] = { { 16, 0.0f, 0, 0.7f }, { 17, 0.0f, 1, 0.7f }, { 18, -1.0f, 2, 0.7f }, { 19, 0.0f, 3, 0.9f },
                           { 20, 0.0f, 4, 0.9f }, { 26, 0.0f, 10, 0.9f }, { 17, 0.5f, 1, 0.5f }, { 20, 0.2f, 4, 0.2f } };
    for (const auto& c : cases)
    {
        auto p = pointWith (9, -1, c.tightBefore);
        p.lean = 3;
        setPointSound (p, c.sound);
        EXPECT_EQ (p.rest, c.rest) << "sound " << c.sound;
        EXPECT_EQ (p.tight, c.tightAfter) << "sound " << c.sound;
        EXPECT_EQ (p.snd, 9);
        EXPECT_EQ (p.lean, 3);
    }
}

TEST (FormatDuration, MillisecondsThenSeconds)
{
    // Halves round to even, so 0.5 gives 0 and 1.5 gives 2. The unit is chosen before rounding,
    // hence 999.5 reads "1000 ms" and 9999 reads "10.0 s", while from 10000 a whole second drops
    // its decimal.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0 ms" },       { 600.0, "600 ms" },   { 0.5, "0 ms" },      { 1.5, "2 ms" },
        { 998.5, "998 ms" },   { 999.4, "999 ms" },   { 999.5, "1000 ms" }, { 999.6, "1000 ms" },
        { 1000.0, "1.0 s" },   { 1500.0, "1.5 s" },   { 9999.0, "10.0 s" }, { 10000.0, "10 s" },
        { 12000.0, "12 s" },   { 12500.0, "12.5 s" }, { 30000.0, "30 s" },  { 12345678.0, "12345.7 s" },
        { std::nan (""), "0 ms" }, { -1.0e300, "-1000000000 ms" }, { HUGE_VAL, "0 ms" }, { -5.0, "-5 ms" },
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ (formatDuration (ms), juce::String (text)) << ms;
}

TEST (UiFont, HeightAndStyle)
{
    const auto bold = uiFont (13.0f, juce::Font::bold);
    EXPECT_FLOAT_EQ (bold.getHeight(), 13.0f);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (bold.isItalic());
    EXPECT_EQ (bold.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    const auto plain = uiFont (11.5f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 11.5f);
    EXPECT_FALSE (plain.isBold());
}

TEST (SoundDrag, PrefixAndKeysReadBack)
{
    EXPECT_EQ (soundDragPrefix(), juce::String ("cantrel-sound:"));
    // Covers vowels and rests alike; two sounds sharing a name would break the round trip.
    for (int sound = 0; sound <= 26; ++sound)
        EXPECT_EQ (soundIndexFromName (soundNameFromIndex (sound)), sound);
}

} // namespace
} // namespace Cantrel::Ui
