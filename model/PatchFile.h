#pragma once

#include "model/Patch.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Cantrel
{

/** Largest file readPatchFile accepts, in bytes: many times the largest patch the writer makes
    (56 parameters, 32 points and 2048 bend nodes come to well under 100 kB). */
constexpr juce::int64 maxPatchFileBytes = 2 * 1024 * 1024;

/** Writes a patch as a ".cantrel" XML file: root "CantrelPatch" with "version" and "name", one
    "param" per parameter but "volume" in table order ("trim" carrying the patch level), then the
    "contour". Values the patch does not set are written as their defaults; a value that is not a
    finite number counts as not set. The parent folder is created when missing. The text goes to
    a temporary file beside the target that then replaces it, so a failed write leaves an
    existing file as it was. Returns whether the file was written completely. */
bool writePatchFile (const Patch& patch, const juce::File& file);

/** Reads a patch file, or gives nothing when the file cannot be read, is larger than
    maxPatchFileBytes, is not XML, holds what parseUntrustedXml refuses (a document type, say),
    or has a root other than "CantrelPatch" (in any case). Otherwise it never fails: unknown ids and "volume" are skipped,
    missing or non-finite values take the parameter's default, values are clamped into range and
    made whole on stepped rows, a missing "name" gives the file's name and a missing "contour" a
    new contour. Reads only the file itself; a patch file cannot make it open any other. */
std::optional<Patch> readPatchFile (const juce::File& file);

/** Documents / Oskvar / Cantrel / Patches, created (with its parents) when missing; returned
    whether or not that worked. */
juce::File patchesFolder();

} // namespace Cantrel
