#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The processor's parameters talk to the message manager, so benchmarks run inside a JUCE
// initialiser, as the program does.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
