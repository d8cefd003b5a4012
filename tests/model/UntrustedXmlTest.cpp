#include "model/ContourXml.h"
#include "model/UntrustedXml.h"

#include <gtest/gtest.h>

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
