#pragma once

#include "engine/RenderScratch.h"
#include "engine/RingStage.h"
#include "engine/Voice.h"

#include <cstdint>

namespace Cantrel
{

/** Which singers sound on each side: -1 where one does, 0 elsewhere and past the last singer. */
struct SideMasks
{
    alignas (32) std::int32_t left[maxSingers] = {};
    alignas (32) std::int32_t right[maxSingers] = {};
};

/** The sums of samples 0..count-1 of the first n singers on each side (and, with rare sources,
    of their bypass noise) into the ring stage's inputs, in singer order, leaving out singers
    still waiting for their entry. */
void mixStretch (const RenderScratch& r, const SideMasks& sides, int singers, int count, bool rare,
                 const RingStage::Inputs& out) noexcept;

} // namespace Cantrel
