// The built LV2 bundle, loaded the way LV2 hosts load it (lilv, from an LV2 path), with nothing of
// the program linked in.

#include "ExpectedParameters.h"
#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <map>
#include <set>

using namespace CantrelHostTest;

namespace
{
const LilvPlugin* cantrel() { return Lv2World::get().plugin(); }
const LilvNode* uri (const char* text) { return Lv2World::get().uri (text); }

std::vector<std::pair<std::string, float>> steadyUnison()
{
    std::vector<std::pair<std::string, float>> settings;
    for (const auto& s : steadyUnisonSettings)
        settings.emplace_back (s.id, s.value);
    return settings;
}

/** One note held from frame 0 for `holdSeconds`, rendered for `totalSeconds`. */
Stereo renderNote (Lv2Instance& plugin, int note, double holdSeconds, double totalSeconds, int blockSize = 512)
{
    const auto rate = plugin.sampleRate();
    plugin.noteOn (plugin.position(), note);
    plugin.noteOff (plugin.position() + (int64_t) (holdSeconds * rate), note);
    return plugin.render ((int64_t) (totalSeconds * rate), blockSize);
}

// A silent render would make every check on it below pass or mean nothing.
#define ASSERT_SOUNDS(render) \
    ASSERT_FALSE (isAllZero (render)) << "the plug-in made no sound"
} // namespace

//==============================================================================
TEST (Lv2Bundle, IsFoundByItsUriInTheBuiltBundle)
{
    ASSERT_NE (cantrel(), nullptr) << "no " << pluginUri << " beside " << CANTREL_LV2_BUNDLE;

    LilvNode* name = lilv_plugin_get_name (cantrel());
    EXPECT_STREQ (lilv_node_as_string (name), "Cantrel");
    lilv_node_free (name);

    // The binary must be the one this build made, not an installed copy elsewhere on the path.
    char* library = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_library_uri (cantrel())), nullptr);
    EXPECT_EQ (std::string (library).rfind (std::string (CANTREL_LV2_BUNDLE) + "/", 0), 0u) << library;
    lilv_free (library);
}

TEST (Lv2Bundle, IsAnInstrumentWithMidiInputAndStereoOutput)
{
    ASSERT_NE (cantrel(), nullptr);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (cantrel()))), LV2_CORE__InstrumentPlugin);

    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (cantrel(), uri (LV2_CORE__AudioPort), uri (LV2_CORE__InputPort), nullptr), 0u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (cantrel(), uri (LV2_CORE__AudioPort), uri (LV2_CORE__OutputPort), nullptr), 2u);

    int midiInputs = 0;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (cantrel()); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (cantrel(), i);
        if (lilv_port_is_a (cantrel(), port, uri (LV2_ATOM__AtomPort))
            && lilv_port_is_a (cantrel(), port, uri (LV2_CORE__InputPort))
            && lilv_port_supports_event (cantrel(), port, uri (LV2_MIDI__MidiEvent)))
            ++midiInputs;
    }
    EXPECT_EQ (midiInputs, 1);
}

TEST (Lv2Bundle, RequiresOnlyFeaturesThisHostProvides)
{
    ASSERT_NE (cantrel(), nullptr);
    const std::set<std::string> provided { LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength };

    LilvNodes* required = lilv_plugin_get_required_features (cantrel());
    LILV_FOREACH (nodes, i, required)
        EXPECT_TRUE (provided.count (lilv_node_as_uri (lilv_nodes_get (required, i))) == 1) << lilv_node_as_uri (lilv_nodes_get (required, i));
    lilv_nodes_free (required);
}

TEST (Lv2Bundle, DeclaresEveryParameterWithItsNameAndDefault)
{
    ASSERT_NE (cantrel(), nullptr);
    const auto declared = Lv2World::get().parameters();
    EXPECT_EQ (declared.size(), expectedParameters.size());

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        const auto it = declared.find (expected.id);
        ASSERT_NE (it, declared.end());
        EXPECT_EQ (it->second.label, expected.name);
        // The wrapper prints defaults with a handful of digits; 1e-4 relative keeps 0.15 and 6000 apart from their neighbours.
        EXPECT_NEAR (it->second.defaultValue, expected.defaultValue, 1e-4f * std::max (1.0f, std::abs (expected.defaultValue)));
    }
}

//==============================================================================
class Lv2AtRate : public ::testing::TestWithParam<double> {};

TEST_P (Lv2AtRate, RunsBlocksOfEverySizeWithFiniteBoundedOutput)
{
    for (const int blockSize : { 1, 37, 512, 4096 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        Lv2Instance plugin (GetParam(), 4096);

        // A chord held over several blocks, released, then the start of the tail.
        for (const int note : { 48, 60, 64, 67 })
            plugin.noteOn (3, note, 110);
        for (const int note : { 48, 60, 64, 67 })
            plugin.noteOff ((int64_t) (0.4 * GetParam()), note);
        const auto out = plugin.render ((int64_t) (0.6 * GetParam()), blockSize);

        ASSERT_EQ (out.size(), (size_t) (int64_t) (0.6 * GetParam()));
        EXPECT_TRUE (allFinite (out));
        EXPECT_LE (peak (out), 1.0f) << "the output limiter clips at full scale";
    }
}

TEST_P (Lv2AtRate, IsSilentWithoutNotes)
{
    Lv2Instance plugin (GetParam());
    const auto out = plugin.render ((int64_t) GetParam());
    EXPECT_LT (peak (out), 1.0e-6f);  // -120 dBFS: nothing but rounding may come out of an idle choir
}

TEST_P (Lv2AtRate, ReportsTheLimiterLookAheadAsLatency)
{
    Lv2Instance plugin (GetParam());
    plugin.render (64);
    // 1.5 ms of look-ahead, to the nearest sample.
    EXPECT_EQ (plugin.latency(), std::round (0.0015 * GetParam()));
}

TEST_P (Lv2AtRate, SingsANoteAtItsPitch)
{
    Lv2Instance plugin (GetParam());
    plugin.apply (steadyUnison());
    const auto out = renderNote (plugin, 57, 2.0, 2.0);
    ASSERT_SOUNDS (out);

    // After a second the attack and the breath onset are over.
    const auto steady = out.slice ((size_t) GetParam(), (size_t) (0.5 * GetParam()));
    // The first program opens on a soft hum (about -50 dBFS): -60 dBFS is well above silence and rounding.
    EXPECT_GT (toDecibels (rms (steady)), -60.0) << "a held note at velocity 100 should be audible";
    EXPECT_LE (peak (out), 1.0f);
    // Half a semitone either way: a wrong note or octave is far outside it, glottal jitter well inside.
    EXPECT_NEAR (centsBetween (estimatePitch (steady, GetParam()), noteFrequency (57)), 0.0, 50.0);
}

TEST_P (Lv2AtRate, BendsWithThePitchWheel)
{
    Lv2Instance plugin (GetParam());
    plugin.apply (steadyUnison());
    plugin.midi (0, { 0xE0, 0x7F, 0x7F });  // wheel fully up: the default range of 2 semitones
    const auto out = renderNote (plugin, 57, 2.0, 2.0);
    ASSERT_SOUNDS (out);

    const auto steady = out.slice ((size_t) GetParam(), (size_t) (0.5 * GetParam()));
    EXPECT_NEAR (centsBetween (estimatePitch (steady, GetParam()), noteFrequency (57)), 200.0, 50.0);
}

TEST_P (Lv2AtRate, FollowsTheHostsVolume)
{
    Lv2Instance loud (GetParam()), muted (GetParam());
    muted.setParameter ("volume", 0.0f);
    const auto a = renderNote (loud, 60, 1.0, 1.0);
    const auto b = renderNote (muted, 60, 1.0, 1.0);
    ASSERT_SOUNDS (a);

    // The output gain glides for 50 ms after a change; past that a volume of zero is silence.
    EXPECT_LT (peak (b.slice ((size_t) (0.1 * GetParam()), b.size())), 1.0e-6f);
    EXPECT_GT (peak (a.slice ((size_t) (0.1 * GetParam()), a.size())), 1.0e-3f);
}

TEST_P (Lv2AtRate, FallsSilentWithinItsTailAfterTheLastNote)
{
    Lv2Instance plugin (GetParam());
    const double hold = 0.5, tail = 8.0;
    const auto out = renderNote (plugin, 60, hold, hold + tail + 0.5);
    ASSERT_SOUNDS (out);

    const float notePeak = peak (out.slice (0, (size_t) (hold * GetParam())));
    const float afterTail = peak (out.slice ((size_t) ((hold + tail) * GetParam()), out.size()));
    // The host is told the tail lasts 8 s; past it the output must be at least 60 dB under the note.
    EXPECT_LT (afterTail, notePeak * 1.0e-3f);
}

TEST_P (Lv2AtRate, StartsANoteAtItsSampleWhateverTheBlockSize)
{
    const int64_t noteFrame = 1000;
    int64_t firstSound[2] {};
    int run = 0;
    for (const int blockSize : { 37, 512 })
    {
        Lv2Instance plugin (GetParam());
        plugin.apply (steadyUnison());
        plugin.noteOn (noteFrame, 60);
        const auto out = plugin.render ((int64_t) (0.5 * GetParam()), blockSize);
        ASSERT_SOUNDS (out);

        size_t i = 0;
        while (i < out.size() && out.left[i] == 0.0f && out.right[i] == 0.0f)
            ++i;
        firstSound[run++] = (int64_t) i;
    }
    EXPECT_GE (firstSound[0], noteFrame) << "nothing may sound before the note arrives";
    EXPECT_EQ (firstSound[0], firstSound[1]) << "the note must start at its own sample, not at a block boundary";
}

INSTANTIATE_TEST_SUITE_P (Rates, Lv2AtRate, ::testing::Values (44100.0, 96000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param); });

//==============================================================================
namespace
{
/** A plug-in state different from the first sound, so that restoring it can be told apart. */
void makeDistinctSound (Lv2Instance& plugin)
{
    plugin.setParameter ("volume", 0.5f);
    plugin.setParameter ("choir", 3.0f);
    plugin.setParameter ("vibDepth", 45.0f);
    plugin.setParameter ("release", 250.0f);
    plugin.render (512);
}
} // namespace

TEST (Lv2State, ASavedSessionRestoresTheParameters)
{
    Lv2Instance original (48000.0);
    makeDistinctSound (original);
    const auto saved = original.saveState();

    Lv2Instance fresh (48000.0);
    ASSERT_TRUE (fresh.saveState() != saved) << "the plug-in saved nothing of the changed settings";

    Lv2Instance restored (48000.0);
    restored.restoreState (saved);
    restored.render (512);  // the wrapper reports the restored values on its output port

    for (const char* id : { "volume", "choir", "vibDepth", "release" })
        EXPECT_NEAR (restored.parameter (id), original.parameter (id), 1e-4f) << id;
}

TEST (Lv2State, ARestoredStateSoundsIdentical)
{
    Lv2Instance original (48000.0);
    makeDistinctSound (original);
    const auto saved = original.saveState();

    Lv2Instance restored (48000.0);
    restored.restoreState (saved);
    restored.render (512);  // the same one block the original ran while taking its settings

    Lv2Instance untouched (48000.0);
    untouched.render (512);

    const auto a = renderNote (original, 62, 0.5, 1.0);
    const auto b = renderNote (restored, 62, 0.5, 1.0);
    const auto c = renderNote (untouched, 62, 0.5, 1.0);
    ASSERT_SOUNDS (a);

    ASSERT_GT (maxDifference (a, c), 1.0e-3f) << "the chosen settings should be audible";
    // Same code, same state, same input: the engine has no randomness of its own beyond fixed seeds.
    EXPECT_EQ (maxDifference (a, b), 0.0f);
}

namespace
{
/** The "program" attribute of the root element of the plug-in's block, or empty when it has none. */
std::string storedProgram (const std::vector<uint8_t>& block)
{
    // The block is JUCE's: an eight-byte header, then the XML text.
    const std::string text (block.begin() + (std::ptrdiff_t) std::min<size_t> (8, block.size()), block.end());
    const auto root = text.find ("<Cantrel ");
    const auto rootEnd = text.find ('>', root);
    if (root == std::string::npos || rootEnd == std::string::npos)
        return {};
    const std::string startTag = text.substr (root, rootEnd - root);
    const auto at = startTag.find (" program=\"");
    if (at == std::string::npos)
        return {};
    const auto begin = at + 10;
    return startTag.substr (begin, startTag.find ('"', begin) - begin);
}
} // namespace

TEST (Lv2State, ASessionKeepsTheProgramNumberOfThePresetItStartedFrom)
{
    const auto presets = Lv2World::get().presets();
    ASSERT_EQ ((int) presets.size(), factoryProgramCount) << "the plug-in must publish its factory programs";
    const auto& last = presets.back();
    const auto lastNumber = std::to_string (last.program);

    Lv2Instance original (48000.0);
    original.applyPreset (last);
    makeDistinctSound (original);
    std::map<std::string, float> tweaked;
    for (const char* id : { "volume", "choir", "vibDepth", "release" })
        tweaked[id] = original.parameter (id);
    ASSERT_FALSE (original.pluginStateBlock().empty());
    EXPECT_EQ (storedProgram (original.pluginStateBlock()), lastNumber);
    const auto saved = original.saveState();

    Lv2Instance reopened (48000.0);
    reopened.restoreState (saved);
    reopened.render (512);
    EXPECT_EQ (storedProgram (reopened.pluginStateBlock()), lastNumber);

    // Restored in place over another preset, as an undo does.
    original.applyPreset (presets.front());
    original.render (512);
    EXPECT_EQ (storedProgram (original.pluginStateBlock()), std::to_string (presets.front().program));
    original.restoreState (saved);
    original.render (512);
    EXPECT_EQ (storedProgram (original.pluginStateBlock()), lastNumber);

    for (auto* restored : { &reopened, &original })
        for (const auto& [id, value] : tweaked)
            EXPECT_NEAR (restored->parameter (id), value, 1e-4f) << id << ": the changes over the preset stay";
}

//==============================================================================
namespace
{
bool programsArePublished (const std::vector<Lv2Preset>& presets)
{
    return ! (presets.size() == 1 && presets[0].label.empty());
}
} // namespace

TEST (Lv2Presets, AreNumberedLikeThePrograms)
{
    const auto presets = Lv2World::get().presets();
    ASSERT_FALSE (presets.empty());
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ (presets[i].program, (int) i) << presets[i].uri;
}

TEST (Lv2Presets, NameTheFactoryPatches)
{
    const auto presets = Lv2World::get().presets();
    ASSERT_TRUE (programsArePublished (presets)) << "the plug-in must publish its factory programs";

    ASSERT_EQ ((int) presets.size(), factoryProgramCount);
    EXPECT_EQ (presets.front().label, firstProgramName);
    EXPECT_EQ (presets.back().label, lastProgramName);

    std::set<std::string> labels;
    for (const auto& p : presets)
        labels.insert (p.label);
    EXPECT_EQ (labels.size(), presets.size()) << "every program needs a name of its own";
}

TEST (Lv2Presets, ApplyingOneSetsThePatch)
{
    const auto presets = Lv2World::get().presets();
    ASSERT_TRUE (programsArePublished (presets)) << "the plug-in must publish its factory programs";
    ASSERT_EQ ((int) presets.size(), factoryProgramCount);

    Lv2Instance plugin (48000.0);
    plugin.applyPreset (presets.back());
    plugin.render (512);  // the wrapper reports the program's values on its output port

    for (const auto& expected : lastProgramSettings)
        EXPECT_NEAR (plugin.parameter (expected.id), expected.value, 1e-3f * std::max (1.0f, expected.value)) << expected.id;
}

TEST (Lv2Presets, ApplyingOneChangesTheSound)
{
    const auto presets = Lv2World::get().presets();
    ASSERT_TRUE (programsArePublished (presets)) << "the plug-in must publish its factory programs";

    Lv2Instance first (48000.0), last (48000.0);
    first.applyPreset (presets.front());
    last.applyPreset (presets.back());
    const auto a = renderNote (first, 60, 1.0, 1.5);
    const auto b = renderNote (last, 60, 1.0, 1.5);
    ASSERT_SOUNDS (a);

    EXPECT_TRUE (allFinite (b));
    EXPECT_GT (maxDifference (a, b), 1.0e-3f) << "two programs should not sound the same";
}
