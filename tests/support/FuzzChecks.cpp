/*
 * Feeds arbitrary bytes to the readers of host state, patch files, contour elements and syllable
 * lines, and returns a description of the first broken rule, or an empty string if none is found.
 * What a reader hands out is first checked against its ranges, and the same contour rules serve
 * all four checks. State, patches and contours are then written and read again to see that they
 * stay the same, while a syllable line is parsed twice. The state check reuses its processors and
 * the patch check its file names, so calls within a process must not overlap.
 */
#include "support/FuzzChecks.h"

#include "model/ContourXml.h"
#include "model/ParamTable.h"
#include "model/PatchFile.h"
#include "model/PhoneticTables.h"
#include "model/SyllableParser.h"
#include "model/UntrustedXml.h"
#include "plugin/CantrelProcessor.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace Cantrel::Test
{

namespace
{

// --- what readers must hand out ---------------------------------------------------------------

template <typename... Parts>
std::string describe (const Parts&... parts)
{
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

// Both ends belong to the range, so callers pass a table's size minus one as the upper limit.
bool inRange (int value, int low, int high) { return value >= low && value <= high; }

std::string pointFault (const Point& p, int i)
{
    // Finiteness is tested before any range, because a NaN compares false with both limits and
    // would pass the checks on consLen and tight below.
    const float numbers[] = { p.t, p.lvl, p.spread, p.consLen, p.leanAmt, p.vib, p.breath, p.bright, p.tight,
                              p.alt[0].chance, p.alt[1].chance, p.alt[2].chance };
    for (const float x : numbers)
        if (! std::isfinite (x))
            return describe ("point ", i, " holds a number that is not finite");

    // lean and rest may also be -1, one below their first table entry; the other indices start at
    // 0.
    if (! inRange (p.snd, 0, numVowels - 1) || ! inRange (p.curve, 0, numCurves - 1) || ! inRange (p.cons, 0, numConsonants - 1)
        || ! inRange (p.lean, -1, numVowels - 1) || ! inRange (p.rest, -1, numRestKinds - 1) || ! inRange (p.rep, 0, numGridSteps - 1))
        return describe ("point ", i, " holds an index outside its table");

    for (const auto& alt : p.alt)
        if (! inRange (alt.snd, -1, numVowels - 1))
            return describe ("point ", i, " has an alternate outside the sound table");

    if (p.consLen < 0.25f || p.consLen > 4.0f || p.tight < 0.0f || p.tight > 1.0f)
        return describe ("point ", i, " has a consonant length or tightness outside its range");
    return {};
}

std::string pitchFault (const Pitch& pitch)
{
    // The counts are checked first because the loops below use them to index the node and region
    // arrays.
    if (! pitch.hasNodeBlock() || ! inRange (pitch.nodeCount, 0, Pitch::maxNodes) || ! inRange (pitch.regionCount, 0, Pitch::maxRegions))
        return "pitch lane beyond its capacity";

    for (int i = 0; i < pitch.nodeCount; ++i)
    {
        if (! std::isfinite (pitch.nodes[i].t) || ! std::isfinite (pitch.nodes[i].v))
            return describe ("bend node ", i, " is not finite");
        // Equal times are in order: nodes at 10 and 10 pass, nodes at 10 and 9 do not.
        if (i > 0 && pitch.nodes[i].t < pitch.nodes[i - 1].t)
            return describe ("bend node ", i, " is out of time order");
    }

    for (int r = 0; r < pitch.regionCount; ++r)
    {
        const auto& region = pitch.regions[r];
        if (! std::isfinite (region.t0) || ! std::isfinite (region.t1) || ! std::isfinite (region.depth) || ! std::isfinite (region.rate))
            return describe ("vibrato region ", r, " is not finite");
        if (region.t0 > region.t1)
            return describe ("vibrato region ", r, " ends before it starts");
    }
    return {};
}

/** The point without the chances of alternates that are off: they are read but never written,
    and nothing sings them. */
Point audibleFields (Point p)
{
    for (auto& alt : p.alt)
        if (alt.snd < 0)
            alt.chance = 0.0f;
    return p;
}

std::string pointDifference (const Point& a, const Point& b)
{
    // Integer fields are compared as floats so that one table can hold them all. Nothing is lost,
    // as a float holds integers exactly up to 16777216, far above these table indices.
    const std::pair<const char*, std::pair<float, float>> fields[] = {
        { "t", { a.t, b.t } }, { "snd", { (float) a.snd, (float) b.snd } }, { "lvl", { a.lvl, b.lvl } },
        { "curve", { (float) a.curve, (float) b.curve } }, { "spread", { a.spread, b.spread } },
        { "cons", { (float) a.cons, (float) b.cons } }, { "consLen", { a.consLen, b.consLen } },
        { "lean", { (float) a.lean, (float) b.lean } }, { "leanAmt", { a.leanAmt, b.leanAmt } }, { "vib", { a.vib, b.vib } },
        { "breath", { a.breath, b.breath } }, { "bright", { a.bright, b.bright } }, { "rest", { (float) a.rest, (float) b.rest } },
        { "tight", { a.tight, b.tight } }, { "rep", { (float) a.rep, (float) b.rep } },
    };
    for (const auto& [name, values] : fields)
        if (values.first != values.second)
            return describe (name, " ", values.first, " became ", values.second);
    for (int k = 0; k < Point::numAlternates; ++k)
        if (! (a.alt[k] == b.alt[k]))
            return describe ("alternate ", k + 1, " (", a.alt[k].snd, ", ", a.alt[k].chance, ") became (", b.alt[k].snd, ", ",
                             b.alt[k].chance, ")");
    return {};
}

/** Where two contours differ, or an empty string when they are equal (text included). */
std::string contourDifference (const Contour& a, const Contour& b)
{
    if (a.text != b.text)
        return describe ("text \"", a.text, "\" became \"", b.text, "\"");
    // The counts are compared before any point, so that the loop below can use one index for both
    // contours.
    if (a.count != b.count || a.loopStart != b.loopStart || a.loopEnd != b.loopEnd || a.grid != b.grid)
        return describe ("count, loop or grid (", a.count, ", ", a.loopStart, "..", a.loopEnd, ", ", a.grid, ") became (",
                         b.count, ", ", b.loopStart, "..", b.loopEnd, ", ", b.grid, ")");
    for (int i = 0; i < a.count; ++i)
        if (auto difference = pointDifference (audibleFields (a.points[i]), audibleFields (b.points[i])); ! difference.empty())
            return describe ("point ", i, ": ", difference);
    if (a.pitch != b.pitch)
        return "the pitch lane changed";
    return {};
}

/** Where contour b, read back from the written form of a, differs from a beyond the rounding of
    bend nodes to tenths; empty when it does not. */
std::string differenceBeyondNodeRounding (const Contour& a, const Contour& b)
{
    if (a.pitch.nodeCount != b.pitch.nodeCount)
        return describe (a.pitch.nodeCount, " bend nodes became ", b.pitch.nodeCount);

    // Half a tenth from the rounding, plus the float's own precision at that magnitude.
    const auto near = [] (float x, float y) { return std::abs (x - y) <= 0.05f + 1.0e-6f * std::abs (x); };
    // For a node at 123.44 the allowance is about 0.0501, so 123.4 passes and 123.3 is reported.
    for (int i = 0; i < a.pitch.nodeCount; ++i)
        if (! near (a.pitch.nodes[i].t, b.pitch.nodes[i].t) || ! near (a.pitch.nodes[i].v, b.pitch.nodes[i].v))
            return describe ("bend node ", i, " moved beyond its rounding");

    // The copy of a takes over b's nodes, which have just been found close enough. The exact
    // comparison then judges the rest: text, points, loop, grid and vibrato regions. The equal
    // node counts keep the refill within the capacity.
    Contour rounded = a;
    rounded.pitch.nodeCount = 0;
    for (int i = 0; i < b.pitch.nodeCount; ++i)
        rounded.pitch.nodes[rounded.pitch.nodeCount++] = b.pitch.nodes[i];
    return contourDifference (rounded, b);
}

/** The contour written by writeContour, turned into XML text and back, as a patch file or the
    host state carries it. */
Contour throughXmlText (const Contour& contour)
{
    const auto text = writeContour (contour).createXml()->toString();
    const auto xml = parseUntrustedXml (text);
    // Text that the parser refuses gives a default contour instead of an error, and it is left to
    // the caller's comparison to notice.
    return xml != nullptr ? readContour (juce::ValueTree::fromXml (*xml)) : Contour();
}

/** Text from outside as the readers decode it: UTF-8 when it is well-formed, else Windows-1252. */
juce::String decodedText (const std::uint8_t* data, std::size_t size)
{
    // The size is capped at the largest int before the cast, since a larger one could turn
    // negative.
    return decodeUntrustedText (data, static_cast<int> (juce::jmin (size, (std::size_t) std::numeric_limits<int>::max())));
}

// --- host state -------------------------------------------------------------------------------

juce::MemoryBlock saveState (CantrelProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** The processors the state check reuses: building one per input would cost more than the check. */
struct StateRig
{
    StateRig()
    {
        // The baseline is taken after a program change, and both processors are put back to it
        // before each input.
        restored.setCurrentProgram (3);
        baseline = saveState (restored);
        buffer.setSize (2, blockSize);
        midi.ensureSize (256);
    }

    std::string renderFault()
    {
        // Preparing again for each input sets the sample rate and block size that the two blocks
        // below rely on.
        restored.prepareToPlay (48000.0, blockSize);
        for (int block = 0; block < 2; ++block)
        {
            midi.clear();
            // The first block starts a note and bends it 17 samples in; the second has no events,
            // so it renders what the first left sounding. A wheel value of 12000 lies 3808 above
            // the centre of 8192, a little under half of the upward range.
            if (block == 0)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 17);
            }
            restored.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (const float x = buffer.getSample (ch, i); ! std::isfinite (x) || std::abs (x) > 1.0f)
                        return describe ("output sample ", i, " of block ", block, " is ", x);
        }
        return {};
    }

    static constexpr int blockSize = 256;
    CantrelProcessor restored, fresh;
    juce::MemoryBlock baseline;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// The rig is built on the first call, so a run that never checks host state does not pay for two
// processors.
StateRig& stateRig()
{
    // Never destroyed: its processors must not outlive the message machinery they were built on.
    static auto* rig = new StateRig();
    return *rig;
}

/** Whether a block must be taken: it carries the magic number, a length and XML text with the
    processor's root and no document type. */
bool stateBlockIsAcceptable (const std::uint8_t* data, std::size_t size)
{
    // The header takes 8 bytes and at least one byte of text must follow. Testing the size first
    // also keeps both integer reads inside the data.
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return false;
    // A length with its top bit set turns negative in the cast, so ff ff ff ff reads as -1 and is
    // refused below.
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (data + 4));
    if (length <= 0)
        return false;
    // The block may claim more text than it holds, so the smaller number counts: with a size of 20
    // and a length of 100, 12 bytes are decoded.
    const auto xml = parseUntrustedXml (decodedText (data + 8, (std::size_t) juce::jmin (length, static_cast<int> (size - 8))));
    return xml != nullptr && xml->hasTagName ("Cantrel");
}

std::string parameterFault (CantrelProcessor& p)
{
    const auto& specs = paramSpecs();
    for (int i = 0; i < numParams; ++i)
    {
        // The value is loaded once, so that the number reported is the number tested even if the
        // parameter changes meanwhile.
        const float v = p.parameters.getRawParameterValue (specs[(size_t) i].id)->load();
        if (! std::isfinite (v) || v < specs[(size_t) i].minimum || v > specs[(size_t) i].maximum)
            return describe ("parameter ", specs[(size_t) i].id, " is ", v);
    }
    return {};
}

// --- patch files ------------------------------------------------------------------------------

/** A folder of this process for the files the patch check writes, removed at exit. */
struct ScratchFolder
{
    // The process id in the name keeps fuzzers running side by side out of each other's files.
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("cantrel-fuzz-" + juce::String (static_cast<int> (getpid()))))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

const juce::File& scratchFolder()
{
    // The static is built on first use and destroyed at normal exit, which is when the folder is
    // deleted.
    static ScratchFolder scratch;
    return scratch.folder;
}

/** The values applying a patch would give every row but "volume": defaults, then the pairs in order. */
ParamValues effectiveValues (const Patch& patch)
{
    auto values = defaultParamValues();
    // A later pair for the same row wins: 0.2 and then 0.7 for one index leaves 0.7. The index is
    // not checked here, so a patch must have passed patchFault first.
    for (const auto& pair : patch.params)
        values[(size_t) pair.index] = pair.value;
    values[ParamIndex::trim] = patch.level;
    return values;
}

// An empty result means that either the write or the read failed; the callers report both in the
// same way.
std::optional<Patch> writtenAndRead (const Patch& patch, const char* fileName)
{
    const auto file = scratchFolder().getChildFile (fileName);
    if (! writePatchFile (patch, file))
        return std::nullopt;
    return readPatchFile (file);
}

} // namespace

std::string contourFault (const Contour& c)
{
    // A contour has at least one point. Checking the count first keeps the loop inside the array
    // and lets callers read the last point once this function has found no fault.
    if (! inRange (c.count, 1, Contour::maxPoints))
        return describe ("contour has ", c.count, " points");
    if (! std::isfinite (c.loopStart) || ! std::isfinite (c.loopEnd))
        return "loop bound is not finite";
    if (! inRange (c.grid, 0, numGridSteps - 1))
        return describe ("grid ", c.grid, " is outside its table");

    for (int i = 0; i < c.count; ++i)
    {
        if (auto fault = pointFault (c.points[i], i); ! fault.empty())
            return fault;
        if (i > 0 && c.points[i].t < c.points[i - 1].t)
            return describe ("point ", i, " is out of time order");
    }
    return pitchFault (c.pitch);
}

std::string patchFault (const Patch& patch)
{
    const auto& specs = paramSpecs();
    for (const auto& pair : patch.params)
    {
        // The volume and trim rows must not appear among the pairs: trim travels as the patch
        // level, checked below. The range test also guards the table lookup that follows.
        if (! inRange (pair.index, 0, numParams - 1) || pair.index == ParamIndex::volume || pair.index == ParamIndex::trim)
            return describe ("patch sets row ", pair.index);
        const auto& entry = specs[(size_t) pair.index];
        if (! std::isfinite (pair.value) || pair.value < entry.minimum || pair.value > entry.maximum)
            return describe ("patch sets ", entry.id, " to ", pair.value);
        // Stepped and choice parameters must hold whole numbers, so 2 passes and 2.5 is a fault
        // even inside the range.
        if ((entry.stepped || entry.choices != nullptr) && pair.value != std::round (pair.value))
            return describe ("patch sets stepped ", entry.id, " to ", pair.value);
    }

    const auto& trim = specs[ParamIndex::trim];
    if (! std::isfinite (patch.level) || patch.level < trim.minimum || patch.level > trim.maximum)
        return describe ("patch level is ", patch.level);
    return contourFault (patch.contour);
}

std::string checkStateBlock (const std::uint8_t* data, std::size_t size)
{
    // Both processors start from the same sound every time, so that a fault shows on its input alone.
    auto& rig = stateRig();
    rig.restored.setStateInformation (rig.baseline.getData(), (int) rig.baseline.getSize());
    rig.fresh.setStateInformation (rig.baseline.getData(), (int) rig.baseline.getSize());
    // The comparison state is saved after the baseline has been restored, so it is what this
    // processor itself writes for it.
    const auto before = saveState (rig.restored);

    rig.restored.setStateInformation (data, static_cast<int> (size));
    const auto after = saveState (rig.restored);

    // The rule runs one way: a refused block must change nothing, but an accepted one may leave
    // the state as it was, for instance when it carries the same values.
    if (! stateBlockIsAcceptable (data, size) && after != before)
        return "a block that is no state of this processor changed the state";

    if (auto fault = parameterFault (rig.restored); ! fault.empty())
        return fault;
    if (! inRange (rig.restored.getCurrentProgram(), 0, rig.restored.getNumPrograms() - 1))
        return describe ("restored program ", rig.restored.getCurrentProgram(), " is not in the list");
    if (auto fault = contourFault (rig.restored.getContour()); ! fault.empty())
        return "restored " + fault;

    // The fresh processor has seen only the baseline during this check, so anything that the input
    // left in the other one without saving it shows up as a difference here.
    rig.fresh.setStateInformation (after.getData(), (int) after.getSize());
    if (saveState (rig.fresh) != after)
        return "a saved state restored into another processor saves differently";

    // Rendering comes last, so the sound is made from the state that the input left behind.
    return rig.renderFault();
}

std::string checkPatchFile (const std::uint8_t* data, std::size_t size)
{
    const auto input = scratchFolder().getChildFile ("input.cantrel");
    if (! input.replaceWithData (data, size))
        return "the scratch file could not be written";

    const auto read = readPatchFile (input);
    // Refusing the input is a proper outcome, so it counts as no fault; only a patch that was
    // handed out has to keep the rules.
    if (! read.has_value())
        return {};
    if (auto fault = patchFault (*read); ! fault.empty())
        return fault;

    const auto again = writtenAndRead (*read, "again.cantrel");
    if (! again.has_value())
        return "a patch that was read could not be written and read back";
    // The effective values are compared and not the lists of pairs, so the written file may order
    // pairs differently or merge repeated ones.
    if (again->name != read->name || effectiveValues (*again) != effectiveValues (*read))
        return "writing and reading a patch changed its name or values";
    if (auto difference = differenceBeyondNodeRounding (read->contour, again->contour); ! difference.empty())
        return "writing and reading a patch changed its contour: " + difference;

    // The first trip may round bend nodes to tenths. What comes back is already rounded, so a
    // second trip has to reproduce it exactly.
    const auto third = writtenAndRead (*again, "third.cantrel");
    if (! third.has_value() || third->name != again->name || effectiveValues (*third) != effectiveValues (*again))
        return "a patch file the program wrote does not read back as written";
    if (auto difference = contourDifference (again->contour, third->contour); ! difference.empty())
        return "a patch file the program wrote does not read back as written: " + difference;
    return {};
}

std::string checkContourElement (const std::uint8_t* data, std::size_t size)
{
    // The element reaches the reader only through the parser for untrusted text.
    const auto xml = parseUntrustedXml (decodedText (data, size));
    // Bytes that do not parse never reach the contour reader and count as no fault.
    if (xml == nullptr)
        return {};

    const auto read = readContour (juce::ValueTree::fromXml (*xml));
    if (auto fault = contourFault (read); ! fault.empty())
        return fault;

    const auto again = throughXmlText (read);
    if (auto difference = differenceBeyondNodeRounding (read, again); ! difference.empty())
        return "writing and reading a contour changed it: " + difference;
    // The contour has been through the written form once, so from here no rounding allowance is
    // given.
    if (auto difference = contourDifference (again, throughXmlText (again)); ! difference.empty())
        return "a contour the program wrote does not read back as written: " + difference;
    return {};
}

// Turns two input bytes into a total length and a step in milliseconds. Length bytes 0 and 255
// give 250 and 32125; step bytes up to 63 give 0, 64 gives 10 and 255 gives 1920.
SyllableSpacing syllableSpacing (std::uint8_t lengthByte, std::uint8_t stepByte)
{
    // From a quarter second to half a minute; a quarter of the step bytes spread the slots.
    return { 250.0f + 125.0f * lengthByte, stepByte < 64 ? 0.0f : 10.0f * (float) (stepByte - 63) };
}

std::string checkSyllableLine (const std::uint8_t* data, std::size_t size)
{
    // The first two bytes choose the spacing and the rest is the line, so an input of exactly two
    // bytes tests an empty line.
    if (size < 2)
        return {};
    const auto spacing = syllableSpacing (data[0], data[1]);
    const auto line = decodedText (data + 2, size - 2);

    const auto contour = parseSyllables (line, spacing.totalMs, spacing.stepMs);
    if (auto fault = contourFault (contour); ! fault.empty())
        return fault;
    // Looking at the last point is enough, because contourFault has already shown that there is
    // one and that the points are in time order.
    if (contour.points[contour.count - 1].t > spacing.totalMs)
        return "a point lies beyond the total length";
    // Parsing yields points only: loop bounds stay at -1, and the grid, text, bend nodes and
    // regions stay empty.
    if (contour.loopStart != -1.0f || contour.loopEnd != -1.0f || contour.grid != 0 || contour.text.isNotEmpty()
        || contour.pitch.nodeCount != 0 || contour.pitch.regionCount != 0)
        return "the parsed contour is not fresh";
    // A second parse of the same input would expose a result that depends on anything left over
    // from the first.
    if (parseSyllables (line, spacing.totalMs, spacing.stepMs) != contour)
        return "the same line parsed twice gives different contours";
    return {};
}

const std::array<FuzzTarget, 4>& fuzzTargets()
{
    // The table is built on the first call and lives until exit, so callers may keep the
    // reference, and start-up code in other files can use it.
    static const std::array<FuzzTarget, 4> targets { {
        { "state", checkStateBlock },
        { "patch_file", checkPatchFile },
        { "contour", checkContourElement },
        { "syllables", checkSyllableLine },
    } };
    return targets;
}

} // namespace Cantrel::Test
