/*
 * Both functions let the patch maker draw from the caller's random generator, then pass the new
 * patch through the level measurement before returning it.
 */
#include "plugin/RandomPatches.h"

#include "engine/PatchMaker.h"
#include "plugin/LevelMeasurement.h"

namespace Cantrel
{

Patch randomPatch (int style, juce::Random& random)
{
    auto patch = makeRandomPatch (style, random);
    measurePatchLevel (patch);
    return patch;
}

Patch varyPatch (const Patch& patch, juce::Random& random, float amount)
{
    auto varied = makeVariedPatch (patch, random, amount);
    measurePatchLevel (varied);
    return varied;
}

} // namespace Cantrel
