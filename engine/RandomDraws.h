#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace Cantrel
{

/** The draws the patch makers take from the editor's generator. Every call advances the
    generator; the makers' results depend on making exactly these draws in a fixed order. */
namespace Draw
{

/** a + (b - a) x r, r in [0, 1). */
inline float uniform (juce::Random& random, float a, float b) { return a + (b - a) * random.nextFloat(); }

/** a x (b / a)^r: even odds per octave between a and b (both above 0). */
inline float logUniform (juce::Random& random, float a, float b)
{
    return a * std::pow (b / a, random.nextFloat());
}

/** True with probability p. */
inline bool withChance (juce::Random& random, float p) { return random.nextFloat() < p; }

/** Index of the first running sum of the weights above r x (their sum); the last index if none is. */
inline int weightedPick (juce::Random& random, const float* weights, int count)
{
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
        total += weights[i];

    const float x = random.nextFloat() * total;
    float running = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        running += weights[i];
        if (running > x)
            return i;
    }
    return count - 1;
}

inline int weightedPick (juce::Random& random, std::initializer_list<float> weights)
{
    return weightedPick (random, weights.begin(), (int) weights.size());
}

/** One item of a non-empty list, each entry equally likely (an item listed twice is twice as likely). */
template <typename T>
T pickFrom (juce::Random& random, std::initializer_list<T> items)
{
    return items.begin()[random.nextInt ((int) items.size())];
}

template <typename T>
T pickFrom (juce::Random& random, const std::vector<T>& items)
{
    return items[(size_t) random.nextInt ((int) items.size())];
}

} // namespace Draw
} // namespace Cantrel
