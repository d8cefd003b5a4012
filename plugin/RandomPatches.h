#pragma once

#include "model/Patch.h"

#include <juce_core/juce_core.h>

namespace Cantrel
{

/** What the editor's Random button makes: a new patch in a style (0 "Any" .. 8, as
    randomStyles lists them), levelled by the test-chord measurement. Synchronous. */
Patch randomPatch (int style, juce::Random& random);

/** What the Vary button makes (the editor passes amount 0.08): a nudged copy, levelled anew. */
Patch varyPatch (const Patch& patch, juce::Random& random, float amount);

} // namespace Cantrel
