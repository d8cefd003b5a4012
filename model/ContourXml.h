#pragma once

#include "model/Contour.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Cantrel
{

/** The contour as the value tree of type "contour" that host state and patch files embed: loop,
    grid and text as properties, an optional "pitch" child (node list and "vib" regions) and one
    "point" child per point in use. Numbers are doubles widened from the fields; sounds, curves,
    consonants, rests and grids are written as their table keys. A number that is not finite is
    written as the value its reader would assume when it is missing. */
juce::ValueTree writeContour (const Contour& contour);

/** Reads a tree written by writeContour, accepting anything: missing or non-finite numbers take
    their defaults, unknown keys their fallbacks, surplus points (beyond 32), nodes (beyond 2048)
    and regions (beyond 16) are ignored, and points and nodes come back in time order. A tree
    without any "point" child (or an invalid one) reads as a new contour. The tree's own type is
    not checked. */
Contour readContour (const juce::ValueTree& tree);

} // namespace Cantrel
