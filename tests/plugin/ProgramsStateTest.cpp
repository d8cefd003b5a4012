/*
 * Checks how a processor's programs and its saved host state behave, by driving a real
 * CantrelProcessor and reading back its parameters, contour, name, program and voice reset count.
 * The usual path is to tune one processor, save it to a binary block, turn that into XML, alter
 * the XML, pack it again and restore it into another processor. What comes out is then compared
 * with the factory patches or with a second saved block. Comparing whole blocks is how several
 * tests show that nothing changed, so they rely on saving being repeatable. The last test does the
 * same saving and restoring from a second thread while the main thread edits.
 */
#include "model/FactoryPatches.h"
#include "model/SoundCodes.h"
#include "plugin/CantrelProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace Cantrel;

namespace
{

// Reads the live value in the parameter's own units, not the host's 0..1 form, so tests can
// compare with figures such as 120 ms. The lookup result is dereferenced at once, so the index
// must be a valid row of paramSpecs().
float valueOf (CantrelProcessor& p, int index)
{
    return p.parameters.getRawParameterValue (paramSpecs()[(size_t) index].id)->load();
}

// Values pass through the parameter's 0..1 form (with a power skew on some rows), which is not
// exact in float; a millionth of the range is far below any step a user could hear or see.
float tolerance (int index)
{
    const auto& entry = paramSpecs()[(size_t) index];
    return 1.0e-6f * (entry.maximum - entry.minimum);
}

/** What a patch sets a parameter to: the default, overridden by the pairs in order. */
float expectedValue (const Patch& patch, int index)
{
    // The loop does not stop at a match: if a patch lists an index twice, the later pair wins, as
    // when the pairs are applied one after another.
    float value = paramSpecs()[(size_t) index].defaultValue;
    for (const auto& pair : patch.params)
        if (pair.index == index)
            value = pair.value;
    // Trim is the exception: its value is the patch's level, whatever the default or the pairs
    // say.
    return index == ParamIndex::trim ? patch.level : value;
}

// Fills fields of several kinds (a point with an alternate, a loop, text, pitch nodes and a
// vibrato region) with values that make a lost field show up. The loop ends at 750, the time of
// the inserted point. The nodes are written by index, so nodeCount has to be set to match.
Contour customContour()
{
    Contour c;
    Point p;
    p.t = 750.0f;
    p.snd = 10;
    p.cons = 7;
    p.rest = RestKind::click;
    p.tight = 0.5f;
    p.alt[1] = { 4, 0.25f };
    c.insertPoint (p);
    c.loopStart = 0.0f;
    c.loopEnd = 750.0f;
    c.text = "see";
    c.pitch.nodes[0] = { 100.0f, -50.0f };
    c.pitch.nodes[1] = { 400.0f, 25.5f };
    c.pitch.nodeCount = 2;
    c.pitch.addRegion ({ 200.0f, 900.0f, 45.0f, 6.0f });
    return c;
}

// Looks the index up by name so that a test survives reordering of the list. ADD_FAILURE marks the
// test as failed but lets it run on, so 0 is returned to keep the caller on a valid index.
int programNamed (const char* name)
{
    const auto& list = factoryPatches();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return (int) i;
    ADD_FAILURE() << "no program " << name;
    return 0;
}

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

// Gives null when JUCE cannot read the block as XML; otherwise the caller owns the tree and can
// alter it freely without touching the block or the processor.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The inverse of xmlOf. JUCE writes the header and length afresh, so an altered tree still makes a
// well-formed block, and what a test sees then comes from the XML content alone.
juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Returns the first match or null. The element still belongs to root, so the pointer is valid only
// while root lives and the element stays in it.
juce::XmlElement* paramElement (juce::XmlElement& root, const char* id)
{
    for (auto* e : root.getChildWithTagNameIterator ("PARAM"))
        if (e->getStringAttribute ("id") == id)
            return e;
    return nullptr;
}

/** A processor with a sound of its own: a program, a changed knob, a contour and a name. */
struct Tuned
{
    // The program has to come first: choosing one replaces the contour, the name and the patch's
    // parameters, so it would undo the edits below. Volume alone would survive it.
    Tuned()
    {
        p.setCurrentProgram (19);
        p.setParam (ParamIndex::singers, 3.0f);
        p.setParam (ParamIndex::volume, 0.33f);
        p.setContour (customContour());
        p.setPatchName ("My take");
    }

    CantrelProcessor p;
};

// The processor is gone when this returns; the block holds its own copy of the bytes.
juce::MemoryBlock tunedState()
{
    Tuned tuned;
    return saveState (tuned.p);
}

/** Records what the processor tells its host. */
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Counts only notices flagged as a change of non-parameter state, so a notice about something
    // else, such as latency or the program, leaves the counter alone.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        if (d.nonParameterStateChanged)
            ++stateChanges;
    }
    int stateChanges = 0;
};

} // namespace

// The count is a literal, so adding or removing a factory patch fails here first. Other tests use
// 38 as the last index and 39 as one past it, and need the same update.
TEST (Programs, AreTheFactoryPatchesByIndexAndName)
{
    CantrelProcessor p;
    const auto& list = factoryPatches();
    ASSERT_EQ (p.getNumPrograms(), 39);
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_EQ (p.getProgramName (i), list[(size_t) i].name);

    // Both neighbours of the valid range 0..38 must give an empty name instead of an access
    // outside the list.
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (39), "");
}

// The first patch must already be in place after construction, but a voice reset count of 0 shows
// that it did not get there the way a later choice does.
TEST (Programs, ANewProcessorStartsOnTheFirstWithoutAReset)
{
    CantrelProcessor p;
    const auto& first = factoryPatches().front();
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getPatchName(), "Hum blooming into Ah");
    EXPECT_EQ (p.getContour(), first.contour);
    EXPECT_EQ (p.voiceResetCount.load(), 0);
    for (int i = 0; i < numParams; ++i)
        EXPECT_NEAR (valueOf (p, i), expectedValue (first, i), tolerance (i)) << paramSpecs()[(size_t) i].id;
}

// Runs through the whole list on one processor, so each patch must also clear what the one before
// it set: a parameter a patch does not list has to return to its default.
TEST (Programs, ChoosingOneAppliesItAndSilencesTheVoices)
{
    CantrelProcessor p;
    p.setParam (ParamIndex::volume, 0.25f);
    const auto& list = factoryPatches();

    for (int program = 0; program < (int) list.size(); ++program)
    {
        SCOPED_TRACE (list[(size_t) program].name.toStdString());
        const int resetsBefore = p.voiceResetCount.load();
        p.setCurrentProgram (program);

        EXPECT_EQ (p.getCurrentProgram(), program);
        // Exactly one reset per choice. The first pass picks program 0, which is already current,
        // so choosing the current program again must still apply it and reset.
        EXPECT_EQ (p.voiceResetCount.load(), resetsBefore + 1);
        EXPECT_EQ (p.getPatchName(), list[(size_t) program].name);
        EXPECT_EQ (p.getContour(), list[(size_t) program].contour);
        // The text is compared separately, so the check holds whether or not contour equality
        // takes it into account.
        EXPECT_EQ (p.getContour().text, list[(size_t) program].contour.text);
        for (int i = 0; i < numParams; ++i)
        {
            // Volume belongs to the user, not the patch: the 0.25 set before the loop must outlive
            // every program.
            const float expected = i == ParamIndex::volume ? 0.25f : expectedValue (list[(size_t) program], i);
            EXPECT_NEAR (valueOf (p, i), expected, tolerance (i)) << paramSpecs()[(size_t) i].id;
        }
    }
}

// The processor carries edits on top of program 19, so even reapplying the current program would
// change the saved block. The reset count is checked apart from that block.
TEST (Programs, IndicesOutsideTheListChangeNothing)
{
    Tuned tuned;
    auto& p = tuned.p;
    const auto before = saveState (p);
    const int resets = p.voiceResetCount.load();

    for (int index : { -1, 39, 1000 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 19);
        EXPECT_EQ (p.voiceResetCount.load(), resets);
        EXPECT_EQ (saveState (p), before) << index;
    }
}

// Pins the byte layout hosts keep in their projects: 4 bytes of magic, a 4-byte little-endian
// length, the XML text and a closing zero.
TEST (HostState, BlockIsTheParameterTreeWithNameAndOneContour)
{
    Tuned tuned;
    const auto block = saveState (tuned.p);
    // Must stop the test on failure: the reads below need the 8 header bytes, and the unsigned
    // size - 9 would wrap round for a smaller block.
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length counts the text only, so 9 is taken off: 4 for the magic, 4 for the length itself
    // and 1 for the final zero. A block of 1009 bytes would store 1000.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Cantrel");
    EXPECT_EQ (xml->getStringAttribute ("patchName"), "My take");
    EXPECT_EQ (xml->getStringAttribute ("program"), "19");
    EXPECT_EQ (xml->getNumChildElements(), numParams + 1);
    int contours = 0;
    for (auto* child : xml->getChildIterator())
    {
        if (child->hasTagName ("contour"))
            ++contours;
        else
            EXPECT_TRUE (child->hasTagName ("PARAM") && child->hasAttribute ("id") && child->hasAttribute ("value"));
    }
    EXPECT_EQ (contours, 1);
    EXPECT_EQ (xml->getChildByName ("contour")->getStringAttribute ("text"), "see");
}

TEST (HostState, RestoredIntoAFreshProcessorSavesTheSameBlock)
{
    Tuned tuned;
    const auto first = saveState (tuned.p);

    CantrelProcessor fresh;
    restoreState (fresh, first);
    const auto second = saveState (fresh);

    EXPECT_EQ (first, second);
    // Values are compared exactly, without tolerance(): what was saved must come back as the very
    // same float, or repeated saves could drift.
    for (int i = 0; i < numParams; ++i)
        EXPECT_EQ (valueOf (fresh, i), valueOf (tuned.p, i)) << paramSpecs()[(size_t) i].id;
    EXPECT_EQ (fresh.getContour(), customContour());
    EXPECT_EQ (fresh.getContour().text, "see");
    EXPECT_EQ (fresh.getPatchName(), "My take");
    EXPECT_EQ (fresh.voiceResetCount.load(), 1) << "a restore silences the voices";
    EXPECT_EQ (fresh.getCurrentProgram(), 19) << "a restore takes the saved program";
}

// The saved values differ from the program's own on purpose. If restoring applied the program
// after the values, attack would read 120 instead of 500 and a second reset would be counted.
TEST (HostState, ARestoreTakesTheSavedProgramButKeepsTheUsersValues)
{
    const int snapping = programNamed ("Snapping vowels");
    CantrelProcessor saved;
    saved.setCurrentProgram (snapping);
    saved.setParam (ParamIndex::attack, 500.0f); // the program's own is 120 ms
    saved.setParam (ParamIndex::singers, 3.0f);
    saved.setContour (customContour());
    const auto block = saveState (saved);

    // A project reopened (a fresh processor) and an undo (a processor on another program since).
    CantrelProcessor reopened, undone;
    undone.setCurrentProgram (4);
    for (auto* p : { &reopened, &undone })
    {
        const int resets = p->voiceResetCount.load();
        restoreState (*p, block);
        EXPECT_EQ (p->getCurrentProgram(), snapping);
        EXPECT_EQ (p->voiceResetCount.load(), resets + 1) << "the restore's own reset, no second one";
        for (int i = 0; i < numParams; ++i)
            EXPECT_EQ (valueOf (*p, i), valueOf (saved, i)) << paramSpecs()[(size_t) i].id;
        EXPECT_EQ (p->getContour(), customContour());
        EXPECT_EQ (saveState (*p), block);
    }

    // Choosing the program afterwards still applies its patch.
    undone.setCurrentProgram (snapping);
    EXPECT_NEAR (valueOf (undone, ParamIndex::attack), 120.0f, tolerance (ParamIndex::attack));
    EXPECT_EQ (undone.getContour(), factoryPatches()[(size_t) snapping].contour);
}

// The current program 7 differs from 19 in the tuned block and from the accepted numbers 0, 38 and
// 12, so a kept program cannot be mistaken for a taken one. Partial reads show up too: "12x" must
// give 7, not 12, and "0x3" neither 0 nor 3.
TEST (HostState, AProgramNumberThatNamesNoProgramKeepsTheCurrentOne)
{
    constexpr int current = 7;
    struct Case
    {
        const char* stored; // nullptr: no number, as in blocks saved before it was kept
        int expected;
    };
    const Case cases[] = {
        { nullptr, current },
        { "", current },
        { "fast", current },
        { "12x", current },
        { "0x3", current },
        { "-1", current },
        { "39", current },   // one past the last
        { "99999999999999999999", current },
        { "2.5", current },  // not whole
        { "nan", current },
        { "inf", current },
        { "1e999", current },
        { "0", 0 },
        { "38", 38 },
        { " 12 ", 12 },
        { "12.0", 12 },      // whole, if oddly written
    };

    // One tree serves all cases, as each pass overwrites or removes the same attribute and leaves
    // the rest alone.
    auto xml = xmlOf (tunedState());
    for (const auto& c : cases)
    {
        const std::string label = c.stored == nullptr ? "no number" : "\"" + std::string (c.stored) + "\"";
        if (c.stored == nullptr)
            xml->removeAttribute ("program");
        else
            xml->setAttribute ("program", c.stored);

        CantrelProcessor p;
        p.setCurrentProgram (current);
        const int resets = p.voiceResetCount.load();
        restoreState (p, blockOf (*xml));

        EXPECT_EQ (p.getCurrentProgram(), c.expected) << label;
        // A bad program number does not reject the block: the restore still happens and still
        // resets the voices once.
        EXPECT_EQ (p.voiceResetCount.load(), resets + 1) << label;
        EXPECT_EQ (valueOf (p, ParamIndex::singers), 3.0f) << label << ": the rest of the block is read";
        EXPECT_EQ (p.getPatchName(), "My take") << label;
        // The number is written back in plain form, so "12.0" is saved as "12" and an unusable one
        // is replaced by 7.
        EXPECT_EQ (xmlOf (saveState (p))->getStringAttribute ("program"), juce::String (c.expected)) << label;
    }
}

TEST (HostState, RejectedBlocksChangeNothing)
{
    const auto valid = tunedState();
    const auto* validBytes = static_cast<const char*> (valid.getData());

    juce::MemoryBlock random (valid.getSize());
    // A fixed seed keeps the random bytes the same from run to run, so a failure can be repeated.
    juce::Random rng (1234);
    rng.fillBitsRandomly (random.getData(), random.getSize());

    juce::MemoryBlock randomAfterMagic (valid);
    // Bytes 0 to 7, the magic and the length, stay valid, so this block gets past the header and
    // has to fail on its text.
    rng.fillBitsRandomly (static_cast<char*> (randomAfterMagic.getData()) + 8, valid.getSize() - 8);

    juce::MemoryBlock wrongMagic (valid);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    juce::MemoryBlock zeroLength (valid);
    std::fill_n (static_cast<char*> (zeroLength.getData()) + 4, 4, 0);

    juce::MemoryBlock negativeLength (valid);
    // Four 0xff bytes read as a signed 32-bit length give -1.
    std::fill_n (static_cast<char*> (negativeLength.getData()) + 4, 4, (char) 0xff);

    auto foreignXml = xmlOf (valid);
    foreignXml->setTagName ("Other");

    juce::XmlElement notXml ("x");
    juce::MemoryBlock notXmlBlock;
    juce::AudioProcessor::copyXmlToBinary (notXml, notXmlBlock);
    // Starts after the 8 header bytes and fills size - 9 bytes, which leaves the closing zero in
    // place: header and length are right, only the text is not XML.
    std::fill_n (static_cast<char*> (notXmlBlock.getData()) + 8, notXmlBlock.getSize() - 9, '<');

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "magic and length only", juce::MemoryBlock (validBytes, 8) },
        { "truncated", juce::MemoryBlock (validBytes, valid.getSize() / 2) },
        { "cut inside the contour", juce::MemoryBlock (validBytes, valid.getSize() - 40) },
        { "cut at three quarters", juce::MemoryBlock (validBytes, valid.getSize() * 3 / 4) },
        { "random bytes", random },
        { "random text", randomAfterMagic },
        { "wrong magic", wrongMagic },
        { "zero length", zeroLength },
        { "negative length", negativeLength },
        { "foreign root tag", blockOf (*foreignXml) },
        { "text that is no XML", notXmlBlock },
    };

    // Program 7 and the name "Kept" differ from the 19 and "My take" in the blocks, so a block
    // that was applied even in part before being rejected would show.
    CantrelProcessor p;
    p.setCurrentProgram (7);
    p.setContour (customContour());
    p.setPatchName ("Kept");
    const auto before = saveState (p);
    const int resets = p.voiceResetCount.load();

    // The checks in the loop's first pass cover this call as well, since state and reset count are
    // compared with those taken before it.
    p.setStateInformation (nullptr, 0);
    for (const auto& [name, block] : cases)
    {
        restoreState (p, block);
        EXPECT_EQ (saveState (p), before) << name;
        EXPECT_EQ (p.voiceResetCount.load(), resets) << name;
    }
    EXPECT_EQ (p.getPatchName(), "Kept");
    EXPECT_EQ (p.getContour(), customContour());
    EXPECT_EQ (p.getCurrentProgram(), 7);
}

TEST (HostState, MissingPartsFallBackToDefaults)
{
    auto xml = xmlOf (tunedState());
    xml->removeAttribute ("patchName");
    xml->deleteAllChildElementsWithTagName ("contour");
    xml->removeChildElement (paramElement (*xml, "singers"), true);     // 3 before: the default comes back
    xml->removeChildElement (paramElement (*xml, "restart"), true);     // at its default already
    // Here the element stays and only its value goes, a different case from the two removed
    // elements above; both must end at the default.
    paramElement (*xml, "vibDepth")->removeAttribute ("value");   // 0 in the program

    CantrelProcessor p;
    saveState (p); // a processor that has saved once has no pending value to write for "restart"
    restoreState (p, blockOf (*xml));

    EXPECT_EQ (p.getPatchName(), "");
    EXPECT_EQ (p.getContour(), Contour()) << "one ah at 0.8";
    EXPECT_EQ (p.getContour().points[0].lvl, 0.8f);
    EXPECT_EQ (valueOf (p, ParamIndex::singers), 6.0f);
    EXPECT_EQ (valueOf (p, ParamIndex::restart), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (p, ParamIndex::vibDepth), 22.0f);

    // The next save holds every parameter with its value, also those the block lacked.
    const auto saved = xmlOf (saveState (p));
    ASSERT_NE (saved, nullptr);
    // The count includes a contour, although the restored block had none: the default one is
    // written out.
    EXPECT_EQ (saved->getNumChildElements(), numParams + 1);
    for (const auto& entry : paramSpecs())
    {
        auto* e = paramElement (*saved, entry.id);
        ASSERT_NE (e, nullptr) << entry.id;
        ASSERT_TRUE (e->hasAttribute ("value")) << entry.id;
    }
    EXPECT_EQ (paramElement (*saved, "restart")->getDoubleAttribute ("value"), 1.0);
    EXPECT_EQ (paramElement (*saved, "singers")->getDoubleAttribute ("value"), 6.0);
}

// Two rules meet here: a finite number is pulled to the nearest allowed value, so 99 singers
// become 8 and choir 2.7 becomes 3, while anything that is not a finite number counts as missing
// and gives the default.
TEST (HostState, BadValuesAreClampedOrTakenAsMissing)
{
    struct Case
    {
        const char* id;
        const char* stored;
        float expected;
    };
    const Case cases[] = {
        { "singers", "99", 8.0f },          // above the range
        { "dur", "-5", 500.0f },            // below it
        { "choir", "2.7", 3.0f },           // a choice is whole
        { "reverb", "nan", 0.45f },         // not finite: the default
        { "attack", "inf", 300.0f },
        { "release", "-inf", 1000.0f },
        { "vibDepth", "1e999", 22.0f },     // overflows to infinity
        { "speed", "fast", 1.0f },          // not a number
        { "echoFb", "", 0.35f },
        { "vibRate", "6.5", 6.5f },         // a good value stays
    };

    auto xml = xmlOf (tunedState());
    for (const auto& c : cases)
        paramElement (*xml, c.id)->setAttribute ("value", c.stored);

    CantrelProcessor p;
    p.setParam (ParamIndex::reverb, 0.9f); // the processor's own value does not survive a bad one
    restoreState (p, blockOf (*xml));

    const auto saved = xmlOf (saveState (p));
    for (const auto& c : cases)
    {
        const int index = paramIndexForId (c.id);
        EXPECT_FLOAT_EQ (valueOf (p, index), c.expected) << c.id << " = " << c.stored;
        // The saved element is checked besides the live value, because a bad text left in the tree
        // would come back with the next save.
        EXPECT_FLOAT_EQ ((float) paramElement (*saved, c.id)->getDoubleAttribute ("value"), c.expected) << c.id;
    }
}

TEST (HostState, ExtraAndRepeatedElementsAreDropped)
{
    auto xml = xmlOf (tunedState());
    // A deep copy, appended after the original. addChildElement hands ownership to the tree, which
    // is why these elements are made with a bare new and not deleted here.
    auto* secondContour = new juce::XmlElement (*xml->getChildByName ("contour"));
    secondContour->setAttribute ("text", "stale");
    // The sound is changed as well as the text, so that the contour comparison below can tell
    // which of the two was taken.
    secondContour->getChildByName ("point")->setAttribute ("snd", "oo");
    xml->addChildElement (secondContour);

    auto* duplicate = new juce::XmlElement ("PARAM");
    duplicate->setAttribute ("id", "singers");
    duplicate->setAttribute ("value", 7.0);
    xml->addChildElement (duplicate);

    auto* unknown = new juce::XmlElement ("PARAM");
    unknown->setAttribute ("id", "noSuchParameter");
    unknown->setAttribute ("value", 1.0);
    xml->addChildElement (unknown);

    CantrelProcessor p;
    restoreState (p, blockOf (*xml));
    EXPECT_EQ (valueOf (p, ParamIndex::singers), 3.0f) << "the first element for a parameter counts";
    EXPECT_EQ (p.getContour(), customContour()) << "the first contour counts";

    const auto saved = xmlOf (saveState (p));
    EXPECT_EQ (saved->getNumChildElements(), numParams + 1);
    EXPECT_EQ (paramElement (*saved, "noSuchParameter"), nullptr);
    EXPECT_EQ (saved->getChildByName ("contour")->getStringAttribute ("text"), "see");

    // An edit afterwards still leaves one contour, the new one.
    p.setContour (Contour());
    const auto edited = xmlOf (saveState (p));
    int contours = 0;
    for (auto* c : edited->getChildWithTagNameIterator ("contour"))
    {
        ++contours;
        EXPECT_EQ (c->getStringAttribute ("text"), "");
    }
    // A second contour left in the tree, or the old one with its text "see", would fail here.
    EXPECT_EQ (contours, 1);
}

// The listener is added after construction, so only the calls below are counted: one notice for
// each edit. A restore must stay silent, as the change came from the host itself.
TEST (HostState, EditsTellTheHostButSavingAndRestoringDoNot)
{
    CantrelProcessor p;
    HostListener host;
    p.addListener (&host);

    p.setContour (customContour());
    EXPECT_EQ (host.stateChanges, 1);
    p.setPatchName ("Renamed");
    EXPECT_EQ (host.stateChanges, 2);

    const auto block = saveState (p);
    restoreState (p, block);
    EXPECT_EQ (host.stateChanges, 2);

    // host is declared after p and so is destroyed first; without this the processor would be left
    // holding a pointer to a dead listener.
    p.removeListener (&host);
}

// Hosts save and restore on threads of their own while the editor edits the contour and the name.
// Under a race detector this shows up any unguarded access; without one it must at least not crash
// and every block must stay whole.
TEST (HostStateThreads, SavingAndRestoringOnAnotherThreadWhileTheEditorEdits)
{
    Tuned tuned;
    auto& p = tuned.p;
    // Saved before the thread starts, so the thread has a block that no concurrent edit has
    // touched.
    const auto initial = saveState (p);
    std::atomic<bool> stop { false };
    std::atomic<int> badBlocks { 0 };

    // The thread only counts bad blocks, in an atomic; the result is judged on the main thread
    // after the join. It ends after 400 rounds or at the stop flag, whichever comes first.
    std::thread host ([&] {
        for (int i = 0; ! stop && i < 400; ++i)
        {
            const auto block = saveState (p);
            const auto xml = xmlOf (block);
            int contours = 0;
            if (xml != nullptr)
                for (auto* c : xml->getChildWithTagNameIterator ("contour"))
                    contours += c->hasTagName ("contour") ? 1 : 0;
            // The null test comes first so that the child count is never asked of a missing tree.
            if (xml == nullptr || contours != 1 || xml->getNumChildElements() != numParams + 1)
                ++badBlocks;
            // Even rounds go back to the initial state and odd ones restore the block just saved,
            // so the restored contour and name keep changing under the editor.
            restoreState (p, (i % 2) == 0 ? initial : block);
        }
    });

    auto contour = customContour();
    for (int i = 0; i < 400; ++i)
    {
        // The level cycles through 0.00 to 0.99, so successive edits differ: i = 250 gives 0.50.
        contour.points[0].lvl = (float) (i % 100) / 100.0f;
        p.setContour (contour);
        p.setPatchName ("Edit " + juce::String (i));
        (void) p.getPatchName();
    }
    stop = true;
    // The join must come before the checks below and before tuned is destroyed, since the thread
    // uses p and the local variables by reference.
    host.join();

    EXPECT_EQ (badBlocks.load(), 0);
    const auto xml = xmlOf (saveState (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), numParams + 1);
}
