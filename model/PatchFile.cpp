#include "model/PatchFile.h"

#include "model/ContourXml.h"
#include "model/ParamTable.h"
#include "model/UntrustedXml.h"

#include <cmath>

namespace Cantrel
{

namespace
{
const char* const rootTag = "CantrelPatch";
const char* const paramTag = "param";
const char* const contourTag = "contour";

ParamValues valuesToWrite (const Patch& patch)
{
    auto values = defaultParamValues();
    for (const auto& pair : patch.params)
        if (pair.index >= 0 && pair.index < numParams && std::isfinite (pair.value))
            values[(size_t) pair.index] = pair.value;

    values[ParamIndex::trim] = std::isfinite (patch.level) ? patch.level : paramSpecs()[ParamIndex::trim].defaultValue;
    return values;
}

/** The file's text, or nothing when it cannot be read or is too large to be a patch. Reading at
    most one byte past the limit keeps a device or an endless stream from being read forever. */
std::optional<juce::String> loadText (const juce::File& file)
{
    if (file.isDirectory())
        return std::nullopt;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, static_cast<ssize_t> (maxPatchFileBytes + 1));
    if (static_cast<juce::int64> (bytes.getSize()) > maxPatchFileBytes)
        return std::nullopt;

    return decodeUntrustedText (bytes.getData(), static_cast<int> (bytes.getSize()));
}

/** The patch document, parsed from its text only, refusing what the XML parser cannot take safely. */
std::unique_ptr<juce::XmlElement> parsePatchDocument (const juce::String& text)
{
    auto root = parseUntrustedXml (text);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
        return nullptr;
    return root;
}

void readParam (const juce::XmlElement& element, Patch& patch)
{
    const int index = paramIndexForId (element.getStringAttribute ("id"));
    if (index < 0 || index == ParamIndex::volume)
        return;

    const auto& entry = paramSpecs()[(size_t) index];
    const float raw = element.hasAttribute ("value")
                        ? static_cast<float> (element.getStringAttribute ("value").getDoubleValue())
                        : entry.defaultValue;
    const float value = sanitiseParamValue (index, raw); // a non-finite value becomes the default

    if (index == ParamIndex::trim)
        patch.level = value;
    else
        patch.params.push_back ({ index, value });
}

/** Writes the text to a temporary file beside the target, which then replaces the target. The
    stream takes a short write (a full disc, a file size limit) for success, so the written size
    is checked before anything replaces an existing file. */
bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    const juce::TemporaryFile temp (file);
    const auto bytes = text.getNumBytesAsUTF8();
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (text.toRawUTF8(), bytes))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.getFile().getSize() == static_cast<juce::int64> (bytes) && temp.overwriteTargetFileWithTemporary();
}
} // namespace

bool writePatchFile (const Patch& patch, const juce::File& file)
{
    const auto values = valuesToWrite (patch);

    juce::XmlElement root (rootTag);
    root.setAttribute ("version", "1");
    root.setAttribute ("name", patch.name);

    for (int i = 0; i < numParams; ++i)
    {
        if (i == ParamIndex::volume)
            continue;
        auto* param = root.createNewChildElement (paramTag);
        param->setAttribute ("id", paramSpecs()[(size_t) i].id);
        param->setAttribute ("value", static_cast<double> (values[(size_t) i]));
    }

    root.addChildElement (writeContour (patch.contour).createXml().release());

    // A missing folder is made here; any other failure shows when the temporary file is written.
    file.getParentDirectory().createDirectory();
    return replaceFileWithText (file, root.toString());
}

std::optional<Patch> readPatchFile (const juce::File& file)
{
    const auto text = loadText (file);
    if (! text.has_value())
        return std::nullopt;

    const auto root = parsePatchDocument (*text);
    if (root == nullptr)
        return std::nullopt;

    Patch patch;
    patch.name = root->hasAttribute ("name") ? root->getStringAttribute ("name") : file.getFileNameWithoutExtension();

    const juce::XmlElement* contour = nullptr;
    for (const auto* child : root->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (paramTag))
            readParam (*child, patch);
        else if (contour == nullptr && child->getTagName().equalsIgnoreCase (contourTag))
            contour = child;
    }

    if (contour != nullptr)
        patch.contour = readContour (juce::ValueTree::fromXml (*contour));
    return patch;
}

juce::File patchesFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                            .getChildFile ("Oskvar")
                            .getChildFile ("Cantrel")
                            .getChildFile ("Patches");
    folder.createDirectory();
    return folder;
}

} // namespace Cantrel
