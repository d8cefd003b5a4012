#pragma once

#include "engine/EngineShared.h"
#include "engine/Voice.h"

#include <cstdint>

namespace Cantrel
{

/** Per-sample values of one voice over a stretch of at most one control block, handed from the
    source stage to the filters and from the filters to the mix. */
struct RenderScratch
{
    static constexpr int length = controlBlockSamples;

    alignas (32) float signal[length][maxSingers];          ///< each singer's source, then its filtered output
    alignas (32) float bypass[length][maxSingers];          ///< percussion and frication noise past the filters
    alignas (32) std::int32_t sounding[length][maxSingers]; ///< -1 sounding, 0 waiting for its entry
    alignas (32) float flow[maxSingers];                    ///< glottal flow of the sample being prepared
    int waitingSamples = 0;  ///< the stretch's first samples in which some singers still wait
};

} // namespace Cantrel
