// The processor's programs (the factory patches) and the state block the host saves and restores.

#include "plugin/CantrelProcessor.h"

#include "model/ContourXml.h"
#include "model/FactoryPatches.h"
#include "model/UntrustedXml.h"

#include <array>
#include <cmath>
#include <optional>

using namespace Cantrel;

namespace
{

const juce::Identifier stateType { "Cantrel" };
const juce::Identifier contourType { "contour" };
const juce::Identifier patchNameKey { "patchName" };
const juce::Identifier programKey { "program" };
const juce::Identifier paramType { "PARAM" }; // as the parameter state stores each parameter
const juce::Identifier idKey { "id" };
const juce::Identifier valueKey { "value" };

/** Removes every "contour" child, so that a tree that arrived with several keeps none of them,
    and appends the given one last. */
void replaceContourChildren (juce::ValueTree& state, const juce::ValueTree& contour)
{
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (contourType))
            state.removeChild (i, nullptr);

    state.appendChild (contour, nullptr);
}

/** A stored parameter value, or nothing when it is missing, not a number or not finite. */
std::optional<double> readStoredNumber (const juce::var& stored)
{
    double value = 0.0;
    if (stored.isString())
    {
        const auto text = stored.toString().trim();
        auto p = text.getCharPointer();
        value = juce::CharacterFunctions::readDoubleValue (p);
        if (text.isEmpty() || ! p.isEmpty())
            return std::nullopt;
    }
    else if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
    {
        value = (double) stored;
    }
    else
    {
        return std::nullopt;
    }

    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

/** The program a block names, or nothing when it names none of the list: blocks saved before the
    number was kept have none, and a damaged one must not choose a program by chance. */
std::optional<int> storedProgram (const juce::ValueTree& state, int numPrograms)
{
    const auto stored = readStoredNumber (state.getProperty (programKey));
    if (! stored || *stored != std::floor (*stored) || *stored < 0.0 || *stored >= (double) numPrograms)
        return std::nullopt;
    return (int) *stored;
}

/** Gives a restored tree exactly one "PARAM" child per parameter, each with a legal value:
    a missing, unreadable or non-finite value takes the parameter's default (what restoring would
    give it anyway, but written into the tree so the next save holds every value), a value out of
    range is clamped, and children naming no parameter or repeating one are dropped. */
void completeParameters (juce::ValueTree& state)
{
    const auto& specs = paramSpecs();
    std::array<bool, numParams> seen {};

    for (int i = 0; i < state.getNumChildren();)
    {
        auto child = state.getChild (i);
        if (! child.hasType (paramType))
        {
            ++i;
            continue;
        }

        const int index = paramIndexForId (child.getProperty (idKey).toString());
        if (index < 0 || seen[(size_t) index])
        {
            state.removeChild (i, nullptr);
            continue;
        }

        seen[(size_t) index] = true;
        const auto stored = readStoredNumber (child.getProperty (valueKey));
        const auto& entry = specs[(size_t) index];
        const float value = stored ? sanitiseParamValue (index, (float) juce::jlimit ((double) entry.minimum, (double) entry.maximum, *stored))
                                   : entry.defaultValue;
        child.setProperty (valueKey, (double) value, nullptr);
        ++i;
    }

    for (int index = 0; index < numParams; ++index)
    {
        if (seen[(size_t) index])
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idKey, specs[(size_t) index].id, nullptr);
        child.setProperty (valueKey, (double) specs[(size_t) index].defaultValue, nullptr);
        state.appendChild (child, nullptr);
    }
}

/** The XML of a block that copyXmlToBinary made, framed as getXmlFromBinary reads it (the magic
    number, a length above 0, at most that many bytes of text). A host hands over whatever a
    project file holds, so the text is decoded with a check (JUCE's plain UTF-8 decoding reads
    past the end of malformed text; it is taken as Windows-1252 instead, as is UTF-8 that is not
    strictly well-formed) and parsed by the parser for untrusted text. */
std::unique_ptr<juce::XmlElement> xmlFromStateBlock (const void* data, int size)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!", as copyXmlToBinary writes it
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return nullptr;
    return parseUntrustedXml (decodeUntrustedText (juce::addBytesToPointer (data, 8), juce::jmin (size - 8, length)));
}

} // namespace

int CantrelProcessor::getNumPrograms()
{
    return (int) factoryPatches().size();
}

int CantrelProcessor::getCurrentProgram()
{
    return currentProgram;
}

void CantrelProcessor::setCurrentProgram (int index)
{
    const auto& list = factoryPatches();
    if (! juce::isPositiveAndBelow (index, (int) list.size()))
        return;

    currentProgram = index;
    applyPatch (list[(size_t) index]);
    ++voiceResetCount;
}

const juce::String CantrelProcessor::getProgramName (int index)
{
    const auto& list = factoryPatches();
    return juce::isPositiveAndBelow (index, (int) list.size()) ? list[(size_t) index].name : juce::String();
}

juce::String CantrelProcessor::getPatchName() const
{
    const juce::ScopedLock lock (stateLock);
    return patchName;
}

void CantrelProcessor::storePatchName (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    patchName = name;
}

void CantrelProcessor::setPatchName (const juce::String& name)
{
    storePatchName (name);
    syncStateTree();
}

void CantrelProcessor::syncStateTree()
{
    const auto contourTree = writeContour (getContour());
    {
        const juce::ScopedLock lock (stateLock);
        replaceContourChildren (parameters.state, contourTree);
        parameters.state.setProperty (patchNameKey, patchName, nullptr);
    }

    // The contour and the name are no host parameters: without this the host would not know
    // that the project has changed.
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void CantrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The contour and name go into the copy rather than the live tree, so a host saving on its own
    // thread never changes the editor's tree.
    const auto contourTree = writeContour (getContour());
    juce::ValueTree state;
    juce::String name;
    int program = 0;
    {
        const juce::ScopedLock lock (stateLock);
        state = parameters.copyState();
        name = patchName;
        program = currentProgram;
    }

    replaceContourChildren (state, contourTree);
    state.setProperty (patchNameKey, name, nullptr);
    state.setProperty (programKey, program, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void CantrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = xmlFromStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateType.toString()))
        return;

    // Everything is worked out on a private tree first; the live one is replaced in one step.
    auto state = juce::ValueTree::fromXml (*xml);
    const auto name = state.getProperty (patchNameKey).toString();
    const auto storedContour = state.getChildWithName (contourType);
    const Contour contour = storedContour.isValid() ? readContour (storedContour) : Contour();

    // The block's values are the sound: its program is taken as the current one but not applied
    // over them, so a host that shows it, or sends its program selection back, keeps the user's
    // changes.
    const int program = storedProgram (state, getNumPrograms()).value_or (currentProgram.load());

    completeParameters (state);
    replaceContourChildren (state, writeContour (contour));
    state.setProperty (patchNameKey, name, nullptr);
    state.removeProperty (programKey, nullptr); // kept in currentProgram alone, written into each save

    {
        const juce::ScopedLock lock (stateLock);
        parameters.replaceState (state);
        patchName = name;
        currentProgram = program;
    }
    {
        const juce::SpinLock::ScopedLockType lock (contourLock);
        pendingContour = contour;
        contourDirty = true;
    }
    ++voiceResetCount;
}
