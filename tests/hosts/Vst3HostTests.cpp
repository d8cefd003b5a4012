// The built VST3 module, loaded through JUCE's VST3 hosting as a DAW loads it, with nothing of the
// program linked in.

#include "ExpectedParameters.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <set>

using namespace CantrelHostTest;

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

void applySteadyUnison (Vst3Plugin& plugin)
{
    for (const auto& s : steadyUnisonSettings)
        plugin.setParameterText (s.id, s.text);
}

/** One note held from the current position for `holdSeconds`, rendered for `totalSeconds`. */
Stereo renderNote (Vst3Plugin& plugin, int note, double holdSeconds, double totalSeconds, int blockSize = 512)
{
    const auto rate = plugin.sampleRate();
    plugin.noteOn (plugin.position(), note);
    plugin.noteOff (plugin.position() + (juce::int64) (holdSeconds * rate), note);
    return plugin.render ((juce::int64) (totalSeconds * rate), blockSize);
}

/** The wrapper names each parameter's VST3 id after a hash of its identifier, so automation and
    saved sessions find it again; this is that id as JUCE's hosting reports it. */
juce::String vst3IdFor (const char* identifier)
{
    auto hash = (juce::uint32) juce::String (identifier).hashCode();
    hash &= 0x7fffffffu;  // the wrapper keeps ids positive for hosts that dislike negative ones
    return juce::String (hash);
}

// A silent render would make every check on it below pass or mean nothing.
#define ASSERT_SOUNDS(render) \
    ASSERT_FALSE (isAllZero (render)) << "the plug-in made no sound"
} // namespace

//==============================================================================
TEST (Vst3Module, DescribesCantrelByOskvar)
{
    const auto d = describeVst3Module();
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "Cantrel");
    EXPECT_EQ (d.manufacturerName, "Oskvar");
    EXPECT_EQ (d.version, "0.1.1");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Instrument")) << d.category;
    EXPECT_TRUE (d.category.contains ("Synth")) << d.category;
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Vst3Module, IsAnInstrumentWithMidiInputAndStereoOutput)
{
    Vst3Plugin plugin (48000.0);
    auto& p = plugin.processor();
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_NEAR (p.getTailLengthSeconds(), 8.0, 1.0 / 48000.0);
}

TEST (Vst3Module, PublishesTheParameterTableInOrder)
{
    Vst3Plugin plugin (48000.0);
    const auto& params = plugin.processor().getParameters();
    ASSERT_GE (params.size(), (int) expectedParameters.size());

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* p = params[(int) i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (p->getName (1024), utf8 (expected.name));
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), utf8 (expected.defaultText));
        EXPECT_TRUE (p->isAutomatable());
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), vst3IdFor (expected.id));
    }

    // Whatever follows the table is the wrapper's own: its bypass switch, a program selector when
    // there are programs, and the MIDI-controller slots that hosts do not automate.
    int extraAutomatable = 0;
    for (int i = (int) expectedParameters.size(); i < params.size(); ++i)
        if (params[i]->isAutomatable() && params[i] != plugin.processor().getBypassParameter())
            ++extraAutomatable;
    EXPECT_NE (plugin.processor().getBypassParameter(), nullptr);
    EXPECT_LE (extraAutomatable, 1) << "only a program selector may join the table";
}

TEST (Vst3Module, ReportsTheLimiterLookAheadAsLatency)
{
    for (const auto& [rate, latency] : { std::pair { 48000.0, 72 }, std::pair { 44100.0, 66 }, std::pair { 96000.0, 144 } })
    {
        Vst3Plugin plugin (rate);
        plugin.render (512);
        // The module announces a new latency from its own message thread; the host learns of it
        // when its message loop runs, as a DAW's does.
        for (int waited = 0; plugin.processor().getLatencySamples() != latency && waited < 2000; waited += 10)
            pumpMessages (10);
        EXPECT_EQ (plugin.processor().getLatencySamples(), latency) << rate << " Hz";
    }
}

TEST (Vst3Module, RunsBlocksOfEverySizeWithFiniteBoundedOutput)
{
    for (const int blockSize : { 1, 37, 512, 4096 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        Vst3Plugin plugin (48000.0);
        for (const int note : { 48, 60, 64, 67 })
            plugin.noteOn (3, note, 110);
        for (const int note : { 48, 60, 64, 67 })
            plugin.noteOff (19200, note);
        const auto out = plugin.render (28800, blockSize);
        EXPECT_TRUE (allFinite (out));
        EXPECT_LE (peak (out), 1.0f) << "the output limiter clips at full scale";
    }
}

TEST (Vst3Module, IsSilentWithoutNotes)
{
    Vst3Plugin plugin (48000.0);
    EXPECT_LT (peak (plugin.render (48000)), 1.0e-6f);  // -120 dBFS
}

//==============================================================================
TEST (Vst3Sound, SingsANoteAtItsPitch)
{
    Vst3Plugin plugin (48000.0);
    applySteadyUnison (plugin);
    const auto out = renderNote (plugin, 57, 2.0, 2.0);
    ASSERT_SOUNDS (out);

    const auto steady = out.slice (48000, 24000);  // after the attack and the breath onset
    EXPECT_GT (toDecibels (rms (steady)), -60.0);  // the first program opens on a soft hum, about -50 dBFS
    EXPECT_LE (peak (out), 1.0f);
    EXPECT_NEAR (centsBetween (estimatePitch (steady, 48000.0), noteFrequency (57)), 0.0, 50.0);  // half a semitone
}

TEST (Vst3Sound, BendsWithThePitchWheel)
{
    // VST3 has no MIDI pitch bend: the wrapper receives it as a controller parameter, a path of its own.
    Vst3Plugin plugin (48000.0);
    applySteadyUnison (plugin);
    plugin.midi (0, juce::MidiMessage::pitchWheel (1, 16383));
    const auto out = renderNote (plugin, 57, 2.0, 2.0);
    ASSERT_SOUNDS (out);

    const auto steady = out.slice (48000, 24000);
    EXPECT_NEAR (centsBetween (estimatePitch (steady, 48000.0), noteFrequency (57)), 200.0, 50.0);
}

TEST (Vst3Sound, FollowsTheHostsVolume)
{
    Vst3Plugin loud (48000.0), muted (48000.0);
    muted.setParameterText ("volume", "0");
    const auto a = renderNote (loud, 60, 1.0, 1.0);
    const auto b = renderNote (muted, 60, 1.0, 1.0);
    ASSERT_SOUNDS (a);

    // The output gain glides for 50 ms after a change; past that a volume of zero is silence.
    EXPECT_LT (peak (b.slice (4800, b.size())), 1.0e-6f);
    EXPECT_GT (peak (a.slice (4800, a.size())), 1.0e-3f);
}

TEST (Vst3Sound, FallsSilentWithinItsTailAfterTheLastNote)
{
    Vst3Plugin plugin (48000.0);
    const auto out = renderNote (plugin, 60, 0.5, 9.0);
    ASSERT_SOUNDS (out);

    const float notePeak = peak (out.slice (0, 24000));
    const float afterTail = peak (out.slice (24000 + 8 * 48000, out.size()));
    EXPECT_LT (afterTail, notePeak * 1.0e-3f);  // 60 dB under the note, 8 s after it ended
}

//==============================================================================
namespace
{
void makeDistinctSound (Vst3Plugin& plugin)
{
    plugin.setParameterText ("volume", "50%");
    plugin.setParameterText ("choir", "Men");
    plugin.setParameterText ("vibDepth", "45");
    plugin.setParameterText ("release", "250");
    plugin.render (512);
    pumpMessages();
}

std::vector<juce::String> texts (Vst3Plugin& plugin)
{
    std::vector<juce::String> result;
    for (const auto& expected : expectedParameters)
        result.push_back (plugin.parameter (expected.id).getCurrentValueAsText());
    return result;
}
} // namespace

TEST (Vst3State, ASavedSessionRestoresTheParameters)
{
    Vst3Plugin original (48000.0);
    makeDistinctSound (original);
    const auto saved = original.saveState();

    Vst3Plugin fresh (48000.0);
    fresh.render (512);
    ASSERT_TRUE (fresh.saveState() != saved) << "the plug-in saved nothing of the changed settings";

    Vst3Plugin restored (48000.0);
    restored.restoreState (saved);
    restored.render (512);
    pumpMessages();

    EXPECT_EQ (texts (restored), texts (original));
    EXPECT_EQ (restored.parameter ("volume").getCurrentValueAsText(), "50%");
    EXPECT_EQ (restored.parameter ("choir").getCurrentValueAsText(), "Men");
}

TEST (Vst3State, ARestoredStateSoundsIdentical)
{
    Vst3Plugin original (48000.0);
    makeDistinctSound (original);
    const auto saved = original.saveState();

    Vst3Plugin restored (48000.0);
    restored.restoreState (saved);
    restored.render (512);
    pumpMessages();

    Vst3Plugin untouched (48000.0);
    untouched.render (512);

    const auto a = renderNote (original, 62, 0.5, 1.0);
    const auto b = renderNote (restored, 62, 0.5, 1.0);
    const auto c = renderNote (untouched, 62, 0.5, 1.0);
    ASSERT_SOUNDS (a);

    ASSERT_GT (maxDifference (a, c), 1.0e-3f) << "the chosen settings should be audible";
    EXPECT_EQ (maxDifference (a, b), 0.0f);  // same code, same state, same input
}

namespace
{
constexpr int lastProgram = factoryProgramCount - 1;

/** The plug-in on the last program with the listener's own changes over it, as a project saves it. */
void chooseLastProgramAndTweakIt (Vst3Plugin& plugin)
{
    plugin.setProgram (lastProgram);
    plugin.render (512);  // the program change reaches the module with the next block
    pumpMessages();
    makeDistinctSound (plugin);  // a vibrato depth and release of its own: the program's are 22 and 2000
}

/** Sets every parameter of the table to a value away from its default, through the host. */
void moveEveryParameter (Vst3Plugin& plugin)
{
    for (const auto& expected : expectedParameters)
    {
        auto& p = plugin.parameter (expected.id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.getDefaultValue() < 0.5f ? 0.75f : 0.25f);
        p.endChangeGesture();
    }
    plugin.render (512);
    pumpMessages();
}
} // namespace

TEST (Vst3State, ASavedSessionRestoresTheProgramAndKeepsTheChangesOverIt)
{
    Vst3Plugin original (48000.0);
    ASSERT_EQ (original.programNames().size(), factoryProgramCount) << "the plug-in must list its factory programs";
    chooseLastProgramAndTweakIt (original);
    const auto saved = original.saveState();
    const auto tweaked = original.savedParameterValues();
    ASSERT_FALSE (tweaked.empty());

    Vst3Plugin reopened (48000.0);
    reopened.restoreState (saved);
    reopened.render (512);
    pumpMessages();
    EXPECT_EQ (reopened.processor().getCurrentProgram(), lastProgram);
    EXPECT_EQ (reopened.savedParameterValues(), tweaked);

    // A host that restores its own program selection after the state sends the program back.
    reopened.setProgram (lastProgram);
    reopened.render (512);
    pumpMessages();
    EXPECT_EQ (reopened.processor().getCurrentProgram(), lastProgram);
    EXPECT_EQ (reopened.savedParameterValues(), tweaked) << "the program's patch came back over the session";
}

TEST (Vst3State, AnInPlaceRestoreBringsBackTheSavedProgram)
{
    Vst3Plugin plugin (48000.0);
    ASSERT_EQ (plugin.programNames().size(), factoryProgramCount) << "the plug-in must list its factory programs";
    chooseLastProgramAndTweakIt (plugin);
    const auto saved = plugin.saveState();
    const auto tweaked = plugin.savedParameterValues();

    // Another program after saving, then an undo or A/B compare restores the saved state.
    plugin.setProgram (0);
    plugin.render (512);
    pumpMessages();
    const auto firstProgram = plugin.savedParameterValues();
    ASSERT_NE (firstProgram, tweaked);

    plugin.restoreState (saved);
    plugin.render (512);
    pumpMessages();
    EXPECT_EQ (plugin.processor().getCurrentProgram(), lastProgram);
    EXPECT_EQ (plugin.savedParameterValues(), tweaked);

    // Choosing the other program again applies it: the host knows it is no longer the current one.
    plugin.setProgram (0);
    plugin.render (512);
    pumpMessages();
    EXPECT_EQ (plugin.processor().getCurrentProgram(), 0);
    EXPECT_EQ (plugin.savedParameterValues(), firstProgram);
}

TEST (Vst3State, EveryParameterComesBackAfterARestore)
{
    Vst3Plugin plugin (48000.0);
    moveEveryParameter (plugin);
    const auto moved = texts (plugin);
    const auto movedValues = plugin.savedParameterValues();
    for (size_t i = 0; i < expectedParameters.size(); ++i)
        ASSERT_NE (moved[i], utf8 (expectedParameters[i].defaultText)) << expectedParameters[i].id << " did not move";
    const auto saved = plugin.saveState();

    // In place, after a program has changed them (a program keeps only the volume) ...
    plugin.setProgram (lastProgram);
    plugin.render (512);
    pumpMessages();
    plugin.restoreState (saved);
    plugin.render (512);
    pumpMessages();

    // ... and in a fresh instance.
    Vst3Plugin reopened (48000.0);
    reopened.restoreState (saved);
    reopened.render (512);
    pumpMessages();

    for (auto* restored : { &plugin, &reopened })
    {
        const auto values = restored->savedParameterValues();
        const auto restoredTexts = texts (*restored);
        for (size_t i = 0; i < expectedParameters.size(); ++i)
        {
            const auto* id = expectedParameters[i].id;
            EXPECT_EQ (restoredTexts[i], moved[i]) << id << ", as the host shows it";
            ASSERT_EQ (values.count (id), 1u) << id;
            EXPECT_EQ (values.at (id), movedValues.at (id)) << id << ", as the plug-in holds it";
        }
    }
}

//==============================================================================
TEST (Vst3Programs, ListTheFactoryPatches)
{
    Vst3Plugin plugin (48000.0);
    const auto names = plugin.programNames();
    ASSERT_EQ (names.size(), factoryProgramCount) << "the plug-in must list its factory programs";
    EXPECT_EQ (names[0], firstProgramName);
    EXPECT_EQ (names[names.size() - 1], lastProgramName);
    EXPECT_EQ (plugin.processor().getCurrentProgram(), 0);
}

TEST (Vst3Programs, ChoosingOneAppliesItsPatch)
{
    Vst3Plugin plugin (48000.0);
    ASSERT_EQ (plugin.programNames().size(), factoryProgramCount) << "the plug-in must list its factory programs";

    plugin.setProgram (factoryProgramCount - 1);
    plugin.render (512);  // the program change reaches the module with the next block
    pumpMessages();
    EXPECT_EQ (plugin.processor().getCurrentProgram(), factoryProgramCount - 1);

    const auto values = plugin.savedParameterValues();
    ASSERT_FALSE (values.empty()) << "the plug-in saved no parameter values";
    for (const auto& expected : lastProgramSettings)
    {
        const auto it = values.find (expected.id);
        ASSERT_NE (it, values.end()) << expected.id;
        EXPECT_NEAR (it->second, expected.value, 1e-3f * std::max (1.0f, expected.value)) << expected.id;
    }
}

TEST (Vst3Programs, ChoosingOneChangesTheSound)
{
    Vst3Plugin first (48000.0), last (48000.0);
    ASSERT_EQ (first.programNames().size(), factoryProgramCount) << "the plug-in must list its factory programs";

    last.setProgram (factoryProgramCount - 1);
    last.render (512);
    first.render (512);
    pumpMessages();

    const auto a = renderNote (first, 60, 1.0, 1.5);
    const auto b = renderNote (last, 60, 1.0, 1.5);
    ASSERT_SOUNDS (a);
    EXPECT_GT (maxDifference (a, b), 1.0e-3f) << "two programs should not sound the same";
}
