#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Cantrel
{

/** The 57 host parameters, flat, in the order and with the ranges, defaults and texts of the
    parameter table. It lives beside the processor so that the table itself needs only juce_core. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

} // namespace Cantrel
