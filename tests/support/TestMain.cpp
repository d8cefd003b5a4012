#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The parameter state starts a timer, so every processor needs JUCE's message machinery.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
