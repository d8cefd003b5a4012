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
/** Whether bytes up to n or a zero byte are UTF-8 in the strict sense: every sequence complete,
    in its shortest form, and neither a surrogate nor beyond U+10FFFF. */
bool isStrictUtf8 (const juce::uint8* p, int n)
{
    for (int i = 0; i < n && p[i] != 0;)
    {
        const juce::uint8 lead = p[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int length = 0;
        juce::uint32 code = 0, shortest = 0;
        if ((lead & 0xe0) == 0xc0)
            length = 2, code = lead & 0x1fu, shortest = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            length = 3, code = lead & 0x0fu, shortest = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            length = 4, code = lead & 0x07u, shortest = 0x10000;
        else
            return false;

        if (i + length > n)
            return false;
        for (int k = 1; k < length; ++k)
        {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3fu);
        }
        if (code < shortest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}
} // namespace

juce::String decodeUntrustedText (const void* data, int size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (bytes == nullptr || size <= 1 || juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
        || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes))
        return juce::String::createStringFromData (data, size);

    const int start = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes) ? 3 : 0;
    // JUCE reads the byte after an empty remainder, which lies outside the caller's block.
    if (start == size)
        return {};
    if (isStrictUtf8 (bytes + start, size - start))
        return juce::String::createStringFromData (data, size);

    juce::String text;
    text.preallocateBytes ((size_t) (size - start) * 3);
    for (int i = start; i < size && bytes[i] != 0; ++i) // a string ends at its first zero, as JUCE's does
        text += juce::String::charToString (juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage (bytes[i]));
    return text;
}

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
