#pragma once

#include "model/Patch.h"

#include <vector>

namespace Cantrel
{

/** The 39 sounds the instrument ships with, in program order.

    Built on the first call (thread-safe; a second caller waits until the list is complete) and
    constant from then on, shared by every processor in the process. Building allocates, so the
    first call must not come from the audio thread; the processor's constructor makes it. */
const std::vector<Patch>& factoryPatches();

} // namespace Cantrel
