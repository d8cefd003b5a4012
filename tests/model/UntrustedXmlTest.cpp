#include "model/ContourXml.h"
#include "model/UntrustedXml.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstring>

using namespace Cantrel;

namespace
{
juce::String nested (int depth)
{
    juce::String text;
    text.preallocateBytes ((size_t) depth * 7);
    for (int i = 0; i < depth; ++i)
        text << "<a>";
    for (int i = 0; i < depth; ++i)
        text << "</a>";
    return text;
}
} // namespace

TEST (UntrustedXml, TakesWhatTheProgramWrites)
{
    Contour contour;
    contour.text = "a <b> & \"c\"";
    contour.pitch.addRegion ({ 0.0f, 100.0f, 30.0f, 5.0f });
    const auto written = writeContour (contour).createXml()->toString();
    ASSERT_TRUE (written.startsWith ("<?xml"));

    const auto xml = parseUntrustedXml (written);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (readContour (juce::ValueTree::fromXml (*xml)).text, contour.text);
    EXPECT_NE (parseUntrustedXml (nested (maxXmlDepth)), nullptr);
    EXPECT_NE (parseUntrustedXml ("<a><b/><c x=\"1\"/>text</a>"), nullptr);
    EXPECT_NE (parseUntrustedXml ("<a v=\"3.4e+38\" w=\"1e-00045\" name=\"take e1234567\">&#x10FFFF;&#1114111;</a>"), nullptr);
}

TEST (UntrustedXml, RefusesWhatTheParserCannotTakeSafely)
{
    const std::pair<const char*, juce::String> cases[] = {
        // Each entity expands to the next: JUCE's parser recurses without bound.
        { "document type", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>" },
        { "document type in lower case", "<!doctype a><a/>" },
        // A processing instruction followed by text sends JUCE's parser round an endless loop.
        { "processing instruction before text", "<t><?" "?>m" },
        { "processing instruction after the declaration", "<?xml version=\"1.0\"?><a><?pi x?>text</a>" },
        // One recursion per level: this overflows the stack.
        { "deep nesting", nested (100000) },
        { "one level too deep", nested (maxXmlDepth + 1) },
        // A value tree made from it holds "id" twice.
        { "repeated attribute", "<a><b id=\"x\" v=\"1\" id=\"y\"/></a>" },
        // JUCE reads these digits into an int, which overflows.
        { "overlong exponent", "<a v=\"1e3080799999\"/>" },
        { "overlong exponent in a list", "<a nodes=\"1,2;3.5E-0000123456;\"/>" },
        { "overlong character reference", "<a v=\"&#99999999999;\"/>" },
        { "overlong hexadecimal reference", "<a>&#x1234567;</a>" },
        { "not XML", "just text" },
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ (parseUntrustedXml (text), nullptr) << name;
}

/** Bytes read one by one as Windows-1252. */
static juce::String windows1252 (const char* bytes)
{
    juce::String text;
    for (const char* p = bytes; *p != 0; ++p)
        text += juce::String::charToString (juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage ((juce::uint8) *p));
    return text;
}

// JUCE takes an overlong form or a surrogate for UTF-8 and keeps the bytes, which a save writes
// back changed: such text reads as Windows-1252, like any other text that is not UTF-8, while
// well-formed UTF-8 of every length still reads as UTF-8.
TEST (UntrustedXml, DecodesOnlyStrictUtf8AsUtf8)
{
    struct Case
    {
        const char* bytes;
        juce::String expected;
    };
    const Case cases[] = {
        { "plain", "plain" },
        { "caf\xc3\xa9", juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")) },
        { "\xe2\x82\xac and \xf0\x9f\x8e\xb5", juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac and \xf0\x9f\x8e\xb5")) },
        { "\xef\xbb\xbfwith a mark", "with a mark" },
        { "PAR\xc1\xb2", windows1252 ("PAR\xc1\xb2") },          // an overlong "r"
        { "x\xed\xa0\x80", windows1252 ("x\xed\xa0\x80") },    // a surrogate
        { "\xf4\x90\x80\x80!", windows1252 ("\xf4\x90\x80\x80!") }, // beyond U+10FFFF
        { "cut \xe2\x82", windows1252 ("cut \xe2\x82") },        // a sequence cut short
    };
    // A block of nothing but the UTF-8 mark, held in exactly its own bytes (AddressSanitizer sees
    // a read beyond them).
    const auto markOnly = std::make_unique<juce::uint8[]> (3);
    markOnly[0] = 0xef, markOnly[1] = 0xbb, markOnly[2] = 0xbf;
    EXPECT_EQ (decodeUntrustedText (markOnly.get(), 3), juce::String());

    for (const auto& c : cases)
    {
        const auto text = decodeUntrustedText (c.bytes, (int) std::strlen (c.bytes));
        EXPECT_EQ (text, c.expected) << c.bytes;
        // What is decoded saves as well-formed UTF-8 that decodes to itself.
        const auto saved = text.toStdString();
        EXPECT_EQ (decodeUntrustedText (saved.data(), (int) saved.size()), text) << c.bytes;
    }
}
