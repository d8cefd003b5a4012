// One libFuzzer target per reader of outside input; CANTREL_FUZZ_TARGET names which. The checks
// are those the unit tests replay the corpus and the kept regression inputs through.

#include "support/FuzzChecks.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const Cantrel::Test::FuzzTarget* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Processors need JUCE's message machinery; it lives for the whole run.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    (void) juceRuntime;

    for (const auto& t : Cantrel::Test::fuzzTargets())
        if (std::strcmp (t.name, CANTREL_FUZZ_TARGET) == 0)
            target = &t;
    if (target == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto fault = target->check (data, size);
    if (! fault.empty())
    {
        std::fprintf (stderr, "%s: %s\n", CANTREL_FUZZ_TARGET, fault.c_str());
        std::abort();
    }
    return 0;
}
