#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Cantrel
{

/** Deepest element nesting parseUntrustedXml accepts: the program's own documents nest four deep. */
constexpr int maxXmlDepth = 64;

/** Text that came from outside as bytes (a patch file, a host's state block), decoded as
    juce::String::createStringFromData does (after a UTF-16 byte-order mark as UTF-16, else as
    UTF-8 where it is UTF-8, else as Windows-1252), except that UTF-8 counts only where it is
    well-formed in the strict sense: JUCE takes an overlong form or a surrogate for UTF-8 and keeps
    the bytes, which a save then writes back changed, so such text is read as Windows-1252 too. */
juce::String decodeUntrustedText (const void* data, int size);

/** Parses XML that came from outside (a patch file, a host's state block), or gives nothing when
    it does not parse or holds what JUCE's parser cannot take safely: a document type (whose
    entities it expands without bound), a processing instruction after the declaration (one
    followed by text inside an element sends it round an endless loop), elements nested deeper
    than maxXmlDepth (it recurses once per level and would run out of stack), an element that
    repeats an attribute (which XML forbids; JUCE keeps both, and a value tree made from it holds
    the property twice), or a character reference or an attribute's number with more digits than
    any character or double needs (JUCE reads those into an int that overflows). Nothing the
    program writes holds any of these. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

} // namespace Cantrel
