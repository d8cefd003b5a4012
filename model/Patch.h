#pragma once

#include "model/Contour.h"

#include <vector>

namespace Cantrel
{

/** One parameter setting of a patch: a row of the parameter table and its plain value. */
struct ParamValue
{
    int index = 0;
    float value = 0.0f;
};

/** A sound: name, contour, the parameters it sets and its level trim. */
struct Patch
{
    juce::String name;
    Contour contour;
    std::vector<ParamValue> params;
    float level = 0.0f; ///< dB; becomes the "trim" parameter when applied
};

} // namespace Cantrel
