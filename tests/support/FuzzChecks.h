#pragma once

#include "model/Contour.h"
#include "model/Patch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Cantrel::Test
{

/** One reader of outside input under test. `check` feeds it one input, then checks what came out
    (every value usable, the writer's form read back unchanged) and returns a description of the
    first fault found, or an empty string. The fuzz targets trap on a fault; the unit tests replay
    the seed corpus and the kept regression inputs through the same checks. */
struct FuzzTarget
{
    const char* name; ///< folder name of its corpus and regression inputs
    std::string (*check) (const std::uint8_t* data, std::size_t size);
};

/** The host state block (`setStateInformation` with arbitrary bytes): a processor restores it,
    saves it again and renders a note. */
std::string checkStateBlock (const std::uint8_t* data, std::size_t size);

/** A patch file with arbitrary content, read, written and read again. */
std::string checkPatchFile (const std::uint8_t* data, std::size_t size);

/** A contour element as XML text, read with `readContour` and written back. */
std::string checkContourElement (const std::uint8_t* data, std::size_t size);

/** A syllable line: the first two bytes choose the total length and the step, the rest is the
    line as text (UTF-8, or Windows-1252 where that is not valid). */
std::string checkSyllableLine (const std::uint8_t* data, std::size_t size);

/** The four targets, by name: "state", "patch_file", "contour", "syllables". */
const std::array<FuzzTarget, 4>& fuzzTargets();

/** Total length and step (ms) that checkSyllableLine takes from its first two bytes. */
struct SyllableSpacing
{
    float totalMs;
    float stepMs;
};
SyllableSpacing syllableSpacing (std::uint8_t lengthByte, std::uint8_t stepByte);

/** What every contour that a reader hands out must satisfy (1..32 points in time order, finite
    numbers, every index inside its table, nodes and regions within capacity); empty when it does. */
std::string contourFault (const Contour& contour);

/** The same for a patch: parameter rows that exist (never "volume"), finite values inside their
    ranges, a level inside the range of "trim", and a sound contour. */
std::string patchFault (const Patch& patch);

} // namespace Cantrel::Test
