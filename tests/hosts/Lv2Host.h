#pragma once

// A minimal LV2 host on lilv, doing what Ardour, Carla and jalv do with the built bundle: discover it
// on an LV2 path, instantiate it with the features JUCE's wrapper requires, connect every port, feed
// MIDI and parameter changes as atom events, run blocks, save and restore state, apply presets.

#include "HostSignal.h"

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace CantrelHostTest
{

inline constexpr const char* pluginUri = "urn:oskvar:cantrel";

/** URID map and unmap as a host provides them; thread-safe because the plug-in may map from its
    own threads. */
class UridMap
{
public:
    UridMap();
    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map mapFeatureData {};
    LV2_URID_Unmap unmapFeatureData {};

private:
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

/** One preset as the bundle publishes it; `program` is its position in the bundle's numbering. */
struct Lv2Preset
{
    std::string uri;
    std::string label;
    int program = -1;
};

/** The process-wide lilv world with the built bundle loaded from an LV2 path, as hosts scan it. */
class Lv2World
{
public:
    static Lv2World& get();

    LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* plugin() const { return cantrel; }
    UridMap& urids() { return uridMap; }

    /** A node for a URI, owned by the world helper. */
    const LilvNode* uri (const std::string& text);

    /** The presets the bundle publishes, in program order. */
    std::vector<Lv2Preset> presets();

    /** Identifiers of the parameters the plug-in declares writable, each with its label and
        default, as a host reads them from the bundle. */
    struct ParameterInfo { std::string label; float defaultValue = 0.0f; };
    std::map<std::string, ParameterInfo> parameters();

    /** The identifier of a parameter URI ("urn:oskvar:cantrel:dur" -> "dur"), or empty. */
    static std::string parameterIdOf (const std::string& uri);

private:
    Lv2World();
    ~Lv2World();

    LilvWorld* lilvWorld = nullptr;
    const LilvPlugin* cantrel = nullptr;
    UridMap uridMap;
    std::map<std::string, LilvNode*> nodes;
};

/** One running instance of the plug-in. Events are queued at absolute sample positions counted from
    the instance's first rendered sample and delivered in whichever block holds them. */
class Lv2Instance
{
public:
    explicit Lv2Instance (double sampleRate, int maxBlockLength = 4096);
    ~Lv2Instance();

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    void midi (int64_t frame, std::vector<uint8_t> bytes);
    void noteOn (int64_t frame, int note, int velocity = 100, int channel = 0);
    void noteOff (int64_t frame, int note, int channel = 0);

    /** Sends patch:Set for a parameter (identifier, plain value) at the start of the next block. */
    void setParameter (const std::string& id, float plainValue);
    void apply (const std::vector<std::pair<std::string, float>>& settings);

    /** The last value the host knows: the bundle's default, then what it set or the plug-in reported. */
    float parameter (const std::string& id) const;

    /** Renders samples in blocks of at most blockSize and returns the stereo output. */
    Stereo render (int64_t numSamples, int blockSize = 512);

    /** The latency the plug-in reported on its latency port after the last block. */
    float latency() const { return latencyValue; }

    /** The plug-in's state as a host saves it in a session (lilv's serialised form). */
    std::string saveState();
    /** Restores a state saved with saveState (from any instance). */
    void restoreState (const std::string& serialised);
    /** The plug-in's own state block, the bytes its processor saves, taken through its state
        interface as a host's save would; empty when it stores none. */
    std::vector<uint8_t> pluginStateBlock();
    /** Applies a preset of the bundle, as a host's preset menu does. */
    void applyPreset (const Lv2Preset& preset);

    int64_t position() const { return renderedSamples; }
    double sampleRate() const { return rate; }

private:
    struct Port
    {
        uint32_t index = 0;
        std::string symbol;
        bool input = false, audio = false, control = false, atom = false;
        float value = 0.0f;               // control ports
        std::vector<uint64_t> atomBuffer;  // atom ports; 64-bit words for the alignment atoms need
    };

    struct Event
    {
        int64_t frame;
        std::vector<uint8_t> bytes;
    };

    void buildFeatures();
    void connectPorts();
    void runBlock (int length, Stereo& out);
    void writeInputSequence (int length);
    void readOutputSequence();
    const LV2_Feature* const* featureList() const { return features.data(); }

    static const void* portValueForState (const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValueFromState (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);

    double rate;
    int maxBlock;
    Lv2World& host;

    std::vector<Port> ports;
    std::vector<std::vector<float>> audioOut;
    int atomIn = -1, atomOut = -1, latencyPort = -1;

    int32_t minBlockOption = 1, maxBlockOption, nominalBlockOption;
    float sampleRateOption;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    LilvInstance* instance = nullptr;
    std::vector<Event> pendingMidi;
    std::vector<std::pair<std::string, float>> pendingParameters;
    std::map<std::string, float> knownValues;
    float latencyValue = -1.0f;
    int64_t renderedSamples = 0;
};

} // namespace CantrelHostTest
