#include "engine/ChoirEngine.h"

#include <algorithm>

namespace Cantrel
{

// Placeholder renderer: silent, but it runs the control blocks, the onset delays and the release
// envelope exactly as the real one does, so that voices advance and free their slots.
void ChoirEngine::renderVoice (Voice& voice, float* left, float* right, int numSamples)
{
    juce::ignoreUnused (left, right);
    auto& s = voice.singers;
    const int singerCount = std::clamp (voice.singerCount, 0, maxSingers);

    for (int i = 0; i < numSamples; ++i)
    {
        if (voice.blockPos == 0)
            updateVoiceControl (voice);
        voice.blockPos = (voice.blockPos + 1) % controlBlock;

        if (voice.releasing && voice.releaseHoldMs <= 0.0f)
        {
            voice.level *= voice.releaseDecay;
            if (voice.level < 0.0001f)
            {
                voice.active = false;
                voice.level = 0.0f;
                return;
            }
        }

        for (int j = 0; j < singerCount; ++j)
            if (s.delaySamples[j] >= 1)
                --s.delaySamples[j];
    }
}

} // namespace Cantrel
