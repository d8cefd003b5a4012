#pragma once

#include "engine/RandomContour.h"
#include "model/Patch.h"

#include <juce_core/juce_core.h>

namespace Cantrel
{

/** The nine style names offered by the Random button: "Any", then styles 1..8. */
const juce::StringArray& randomStyles();

/** Appends a parameter pair with the value clamped into the row's range; an index that names no
    row appends nothing. */
void addParam (Patch& patch, int index, float value);

/** A new patch in a style (1..8; any other number picks one of the eight), drawn from the
    generator: name, contour, the 55 parameters other than "volume" and "trim", level 0.
    The level is left for the level measurement to set. */
Patch makeRandomPatch (int style, juce::Random& random);

/** A copy of a patch nudged by up to +-amount (a fraction of each range, or of each value for
    times, levels and bends): continuous parameters, point levels, spreads, alternate chances and
    times, bends and vibrato regions. Stepped and choice parameters, "dur", "volume", "bendRange",
    "echoTime" and "trim" stay; the level is left as it was for the level measurement to set. */
Patch makeVariedPatch (const Patch& patch, juce::Random& random, float amount);

} // namespace Cantrel
