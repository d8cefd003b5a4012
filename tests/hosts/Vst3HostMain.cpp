#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// JUCE's VST3 hosting creates and talks to the module on the message thread: the test's main thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
