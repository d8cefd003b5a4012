#pragma once

#include "model/Contour.h"
#include "model/ParamTable.h"

#include <juce_core/juce_core.h>

namespace Cantrel::Test
{

/** Seeded random values over every row's whole range; stepped and choice rows get whole numbers. */
ParamValues randomParamValues (juce::Random& rng);

/** A seeded random contour over the whole field space the model allows: 1..32 points within
    lengthMs with every field drawn over its range, alternates, a loop or none, a repeat grid, and a
    pitch lane of bend nodes and vibrato regions. */
Contour randomContour (juce::Random& rng, float lengthMs);

} // namespace Cantrel::Test
