#include "engine/ChoirEngine.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

// Placeholder control update: only the release timing and the singers' place in the contour, so
// that voices free their slots and the display can follow them.
void ChoirEngine::updateVoiceControl (Voice& voice)
{
    if (voice.releasing && voice.releaseHoldMs > 0.0f)
        voice.releaseHoldMs -= blockMs;

    voice.releaseDecay = std::exp (-blockMs * 4.6f / std::max (10.0f, param (ParamIndex::release)) / 128.0f);

    auto& s = voice.singers;
    for (int j = 0; j < std::clamp (voice.singerCount, 0, maxSingers); ++j)
    {
        const double e = voice.elapsed - (double) (s.spreadPos[j] * voice.spreadNow * param (ParamIndex::spreadMs));
        s.contourTime[j] = voiceContourTime (voice, e);
        s.age[j] += blockMs;
        s.snap[j] = false;
    }
}

} // namespace Cantrel
