#include "model/UntrustedXml.h"

#include <set>

namespace Cantrel
{

namespace
{
/** The text after a leading XML declaration, or the whole text when it has none. */
juce::String afterDeclaration (const juce::String& text)
{
    const auto start = text.trimStart();
    if (! start.startsWith ("<?xml"))
        return text;
    const int end = start.indexOf ("?>");
    return end < 0 ? juce::String() : start.substring (end + 2);
}

/** An upper bound of the element nesting, counted from the tags alone: "<" and a name opens a
    level, "</" and "/>" close one. */
int nestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    juce::juce_wchar previous = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (previous == '<' && (juce::CharacterFunctions::isLetter (c) || c == '_' || c == ':'))
            deepest = juce::jmax (deepest, ++depth);
        else if ((previous == '<' && c == '/') || (previous == '/' && c == '>'))
            depth = juce::jmax (0, depth - 1);
        previous = c;
    }
    return deepest;
}
/** Digits in a run from p on, leading zeros not counted; p is left after the run. */
int significantDigits (juce::String::CharPointerType& p, bool hex)
{
    int count = 0;
    while (hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : p.isDigit())
    {
        if (count > 0 || *p != '0')
            ++count;
        ++p;
    }
    return count;
}

/** Whether the text holds a character reference with more digits than any character needs
    ("&#99999999999;"): JUCE's parser reads it into an int, which overflows. */
bool hasOverlongCharacterReference (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '&' || p[1] != '#')
            continue;
        p += 2;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;
        if (significantDigits (p, hex) > (hex ? 6 : 7))
            return true;
        if (p.isEmpty())
            break;
    }
    return false;
}

/** Whether the text holds a number with more exponent digits than any double needs
    ("1e3080799999"): JUCE's number reader, which every stored value goes through, overflows an
    int on one. */
bool hasOverlongExponent (const juce::String& text)
{
    juce::juce_wchar previous = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = *p;
        ++p;
        if ((c == 'e' || c == 'E') && (juce::CharacterFunctions::isDigit (previous) || previous == '.'))
        {
            if (*p == '+' || *p == '-')
                ++p;
            if (significantDigits (p, false) > 5)
                return true;
        }
        previous = c;
    }
    return false;
}

/** Whether no element repeats an attribute name (JUCE's parser keeps both copies, and a value
    tree made from such an element holds the property twice) and no attribute holds a number
    JUCE cannot read safely. */
bool attributesAreSafe (const juce::XmlElement& element)
{
    std::set<juce::String> names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.insert (element.getAttributeName (i)).second || hasOverlongExponent (element.getAttributeValue (i)))
            return false;

    for (const auto* child : element.getChildIterator())
        if (! attributesAreSafe (*child)) // the depth is bounded before parsing
            return false;
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || afterDeclaration (text).contains ("<?") || nestingDepth (text) > maxXmlDepth
        || hasOverlongCharacterReference (text))
        return nullptr;

    auto xml = juce::parseXML (text);
    if (xml == nullptr || ! attributesAreSafe (*xml))
        return nullptr;
    return xml;
}

} // namespace Cantrel
