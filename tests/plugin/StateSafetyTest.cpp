// The host state under faults: values a host sets survive saving and restoring unchanged, and
// blocks that are not this processor's state, or that carry values no reader should pass on,
// change nothing they must not and never reach the sound.

#include "model/PatchFile.h"
#include "plugin/CantrelProcessor.h"
#include "support/ScopedTempHome.h"
#include "support/TestRandom.h"

#include <gtest/gtest.h>

using namespace Cantrel;

namespace
{

juce::MemoryBlock saveState (CantrelProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restoreState (CantrelProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** Documents that JUCE's XML parser cannot take: each hangs, crashes or exhausts it, or (the
    repeated attribute) makes a value tree with a property twice. */
std::vector<std::pair<const char*, juce::String>> hostileDocuments (const juce::String& root)
{
    juce::String deep;
    // 100000 tags of three bytes each come to 300000 bytes, so the string is grown once here
    // instead of again and again in the loop.
    deep.preallocateBytes (300000);
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    // In the multiplying document a holds 10 characters, b 100, c 1000 and d 10000, so the ten
    // references in patchName would expand to 100000 characters from a few hundred bytes of text.
    return {
        { "self-referring entity", "<!DOCTYPE " + root + " [<!ENTITY e \"&e;\">]><" + root + " patchName=\"&e;\"/>" },
        { "entities that multiply", "<!DOCTYPE " + root + " [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><"
                                    + root + " patchName=\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"/>" },
        { "processing instruction before text", "<" + root + "><?" "?>m</" + root + ">" },
        { "deep nesting", "<" + root + ">" + deep },
        { "repeated attribute", "<" + root + " patchName=\"a\" version=\"1\" patchName=\"b\"/>" },
    };
}

// Frames text as a state block: a magic number, the length in UTF-8 bytes, the text, then a zero
// byte that the length does not count. A block with a wrong header could be refused before its XML
// was looked at, and the test would prove nothing about the document.
juce::MemoryBlock stateBlockOfText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

} // namespace

TEST (StateSafety, ValuesAHostSetsSurviveSavingAndRestoring)
{
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto rng = Cantrel::Test::testRandom (round);

        CantrelProcessor tuned;
        // Parameter values are normalised here, so a random number from 0 to 1 covers the whole
        // range of each parameter.
        for (auto* parameter : tuned.getParameters())
            parameter->setValueNotifyingHost (rng.nextFloat());
        const auto first = saveState (tuned);

        CantrelProcessor fresh;
        restoreState (fresh, first);
        const auto second = saveState (fresh);
        EXPECT_EQ (first, second);

        // The re-saved block gets a processor of its own, so nothing left over from an earlier
        // restore can help it match.
        CantrelProcessor third;
        restoreState (third, second);
        EXPECT_EQ (saveState (third), second);
    }
}


TEST (StateSafety, DocumentsTheXmlParserCannotTakeChangeNoStateAndReadAsNoPatch)
{
    CantrelProcessor p;
    p.setCurrentProgram (11);
    const auto before = saveState (p);
    // The voice reset count is watched too, because a reload that ended on the same values would
    // leave the saved bytes equal.
    const int resets = p.voiceResetCount.load();

    for (const auto& [name, text] : hostileDocuments ("Cantrel"))
    {
        restoreState (p, stateBlockOfText (text));
        EXPECT_EQ (saveState (p), before) << name;
        EXPECT_EQ (p.voiceResetCount.load(), resets) << name;
    }

    const Cantrel::Test::ScopedTempHome home;
    const auto file = home.path().getChildFile ("hostile.cantrel");
    // The patch reader gets the same documents under another root name, since "Cantrel" is the
    // root of the host state.
    for (const auto& [name, text] : hostileDocuments ("CantrelPatch"))
    {
        // A failed write has to stop the test, as a missing file could also read as no patch and
        // let the check pass.
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_FALSE (readPatchFile (file).has_value()) << name;
    }
}

TEST (StateSafety, MalformedUtf8IsReadAsWindows1252)
{
    CantrelProcessor source;
    source.setPatchName ("Name");
    const auto saved = saveState (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // The document is held as a std::string because its bytes are about to stop being valid UTF-8.
    auto text = xml->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
    const auto at = text.find ("\"Name\"");
    ASSERT_NE (at, std::string::npos);
    // Searching with the quotes puts the match on the opening one, so the value starts at + 1. The
    // byte e9 opens a three-byte UTF-8 sequence, and the quote after it cannot continue one.
    text.replace (at + 1, 4, "Caf\xe9"); // Latin-1, not UTF-8

    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);

    CantrelProcessor p;
    p.setStateInformation (out.getData(), (int) out.getDataSize());
    EXPECT_EQ (p.getPatchName(), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
}
