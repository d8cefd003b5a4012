#pragma once

#include "engine/Voice.h"

namespace Cantrel
{

// The sources a singer sounds only now and then: the lip trill and rolled R on its glottal
// source, the percussion hits and the frication noise, which pass the filters.

/** Whether some of the first n singers has a trill, a hit or frication noise to run this block. */
bool hasRareSources (const SingerBank& s, int count) noexcept;

/** Trill, percussion and frication of singer j for one sample, on its source and bypass noise,
    from its glottal flow at a sample rate in Hz. */
void rareSources (SingerBank& s, int j, float& source, float flow, float& bypass, float sampleRate) noexcept;

} // namespace Cantrel
