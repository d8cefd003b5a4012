/*
 * Gives the JUCE plug-in wrapper a new processor, which it then owns.
 */
#include "plugin/CantrelProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CantrelProcessor();
}
