#pragma once

#include "engine/RenderScratch.h"
#include "engine/Voice.h"

namespace Cantrel
{

/** Runs the filter cascade (nasal pole and zero, three formants, low-pass) of the first n singers
    over samples 0..count-1 of the stretch, in place on its signal; the singers still waiting for
    their entry keep their state through the stretch's first waitingSamples. */
void filterStretch (SingerBank& s, RenderScratch& r, int singers, int count) noexcept;

} // namespace Cantrel
