/*
 * Turns each row of the parameter table into a host parameter: a choice where the row has a list,
 * otherwise a float whose text conversions go back to the table by index.
 */
#include "plugin/ParameterLayout.h"

#include "model/ParamTable.h"

#include <cmath>

namespace Cantrel
{

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < numParams; ++i)
    {
        const auto& row = paramSpecs()[(size_t) i];
        const juce::ParameterID id { row.id, 1 };

        if (row.choices != nullptr)
        {
            layout.add (std::make_unique<juce::AudioParameterChoice> (id, row.name, *row.choices, (int) row.defaultValue));
            continue;
        }

        float skew = 1.0f;
        if (row.skewed)
        {
            // Puts the range's geometric mean at the middle of the control. For 20 to 2000 the
            // centre is 200, its proportion 180/1980 = 0.091, and the skew 0.289 raises that to
            // 0.5. The minimum must be above zero, or the centre falls onto it.
            const float centre = std::sqrt (row.minimum * row.maximum);
            skew = std::log (0.5f) / std::log ((centre - row.minimum) / (row.maximum - row.minimum));
        }

        const juce::NormalisableRange<float> range (row.minimum, row.maximum, row.stepped ? 1.0f : 0.0f, skew, false);
        const auto attributes = juce::AudioParameterFloatAttributes()
                                    .withStringFromValueFunction ([i] (float v, int) { return formatParamValue (i, v); })
                                    .withValueFromStringFunction ([i] (const juce::String& t) { return parseParamText (i, t); });

        layout.add (std::make_unique<juce::AudioParameterFloat> (id, row.name, range, row.defaultValue, attributes));
    }
    return layout;
}

} // namespace Cantrel
