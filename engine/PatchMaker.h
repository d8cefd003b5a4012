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

/** A copy of a patch nudged by fresh draws d in -amount .. amount: continuous parameters by d of
    their range (skewed ones by d of their range on a log scale), point levels, spreads and alternate
    chances by d, point times by d of themselves (50 ms clear of their neighbours, in order), bends
    by 2d, vibrato depths by 3d and rates by d of themselves. Stepped and choice parameters, "dur",
    "volume", "bendRange", "echoTime" and "trim" stay, a set loop moves to the second and last
    points, " (varied)" is added to the name once; the level is left for the level measurement. */
Patch makeVariedPatch (const Patch& patch, juce::Random& random, float amount);

} // namespace Cantrel
