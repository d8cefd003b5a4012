#pragma once

#include <juce_core/juce_core.h>

namespace Cantrel::Test
{

/** A generator for the n-th case of a property test. juce::Random's first draws from small
    neighbouring seeds are all close to 0, so the seeds are spread over the generator's 48 bits. */
inline juce::Random testRandom (int n)
{
    return juce::Random ((juce::int64) (((juce::uint64) (juce::uint32) n + 1) * 0x9E3779B97F4A7C15ull >> 8));
}

} // namespace Cantrel::Test
