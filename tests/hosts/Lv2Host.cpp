/*
 * Hosts the built Cantrel LV2 bundle in-process through lilv, the way a real host would, so that
 * tests can play it, set it and save it. One shared Lv2World discovers the plug-in and reads its
 * presets and parameters, and each Lv2Instance takes its URID map and cached nodes from there.
 * Notes and parameter changes are only queued when requested; render() cuts time into blocks, and
 * each block writes the queue into the input atom port, runs the plug-in, then reads back the
 * parameter values it reports. State and presets bypass that queue and go straight to the plug-in
 * through lilv's state calls.
 */
#include "Lv2Host.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#ifndef CANTREL_LV2_BUNDLE
 #error "CANTREL_LV2_BUNDLE must name the built Cantrel.lv2 bundle folder"
#endif

namespace CantrelHostTest
{

namespace
{
constexpr size_t atomBufferBytes = 65536;  // well above the bundle's rsz:minimumSize

// Text of a string or URI node. A null node, which lilv returns for a missing value, and nodes of
// other kinds give an empty string.
std::string nodeString (const LilvNode* node)
{
    return node != nullptr && (lilv_node_is_string (node) || lilv_node_is_uri (node)) ? lilv_node_as_string (node) : std::string();
}

[[noreturn]] void fail (const std::string& what) { throw std::runtime_error (what); }

/** Decodes JUCE's own base64 form, in which its LV2 wrapper stores the state block: the byte count,
    a dot, then six bits a character from the alphabet below, lowest bits first. */
std::vector<uint8_t> decodeJuceBase64 (const std::string& text)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    // Without a byte count before the dot there is nothing to size the result by, so such text,
    // the empty string included, decodes to no bytes.
    if (dot == std::string::npos || dot == 0)
        return {};

    // The count fixes the size in advance: text that ends early leaves the remaining bytes zero,
    // and surplus characters are ignored. For example "1.BA" gives one byte: B is 2 and sets bit
    // 1, A is 1 and sets bit 6, the first bit of its group, so the byte is 2 + 64 = 66.
    std::vector<uint8_t> bytes (std::strtoul (text.substr (0, dot).c_str(), nullptr, 10), 0);
    size_t bit = 0;
    for (size_t i = dot + 1; i < text.size(); ++i)
    {
        const auto value = alphabet.find (text[i]);
        // Characters outside the alphabet, such as line breaks, are skipped without using up any
        // bits.
        if (value == std::string::npos)
            continue;
        for (int b = 0; b < 6 && bit < bytes.size() * 8; ++b, ++bit)
            if (((value >> b) & 1u) != 0)
                bytes[bit / 8] |= (uint8_t) (1u << (bit % 8));
    }
    return bytes;
}
} // namespace

//==============================================================================
UridMap::UridMap()
{
    // The C callbacks carry no object of their own, so the handle brings them back to this map.
    // Both structs hold its address, so the map must stay where it was built for as long as a
    // plug-in or lilv may call it.
    mapFeatureData.handle = this;
    mapFeatureData.map = [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); };
    unmapFeatureData.handle = this;
    unmapFeatureData.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); };
}

LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard (lock);
    // The candidate number is one more than the URIs known so far, so numbers run 1, 2, 3 and 0
    // stays free, which LV2 reserves for "no URID". If the URI is already known, emplace leaves
    // its entry alone and the first number is returned; adding to uris only when the entry is new
    // keeps uris[id - 1] matched to ids.
    const auto [it, added] = ids.emplace (uri, (LV2_URID) uris.size() + 1);
    if (added)
        uris.push_back (uri);
    return it->second;
}

const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Numbers never handed out, 0 among them, give null rather than an out-of-range read.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

//==============================================================================
Lv2World& Lv2World::get()
{
    // Built on first use and shared from then on, so the bundles are scanned once per process and
    // all instances agree on URIDs.
    static Lv2World instance;
    return instance;
}

Lv2World::Lv2World()
{
    lilvWorld = lilv_world_new();

    // The bundle's folder first, then the system's LV2 vocabulary bundles, so that lilv knows the
    // plug-in classes as it does inside a host.
    const std::string bundle = CANTREL_LV2_BUNDLE;
    // An LV2 path names the folders that contain bundles, not the bundles themselves, so the last
    // path component is cut off: "/build/Cantrel.lv2" becomes "/build". The option has to be set
    // before lilv_world_load_all, which does the scan.
    const std::string path = bundle.substr (0, bundle.find_last_of ('/')) + ":/usr/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2";
    LilvNode* pathNode = lilv_new_string (lilvWorld, path.c_str());
    lilv_world_set_option (lilvWorld, LILV_OPTION_LV2_PATH, pathNode);
    lilv_node_free (pathNode);
    lilv_world_load_all (lilvWorld);

    // Null when the scan did not find the plug-in; the Lv2Instance constructor turns that into an
    // error.
    cantrel = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), uri (pluginUri));
}

Lv2World::~Lv2World()
{
    // The cached nodes belong to the world, so they are freed before it.
    for (auto& entry : nodes)
        lilv_node_free (entry.second);
    lilv_world_free (lilvWorld);
}

const LilvNode* Lv2World::uri (const std::string& text)
{
    // Looking up a new text inserts a null entry, which is then filled; later calls return the
    // same node. The cache owns the nodes, so callers can use uri() inline in a lilv call and must
    // not free the result.
    auto& node = nodes[text];
    if (node == nullptr)
        node = lilv_new_uri (lilvWorld, text.c_str());
    return node;
}

std::string Lv2World::parameterIdOf (const std::string& uri)
{
    const std::string prefix = std::string (pluginUri) + ":";
    // rfind with position 0 tests for a prefix: the plug-in URI followed by ":dur" gives "dur",
    // and any other URI gives an empty string.
    return uri.rfind (prefix, 0) == 0 ? uri.substr (prefix.size()) : std::string();
}

std::vector<Lv2Preset> Lv2World::presets()
{
    std::vector<Lv2Preset> result;
    LilvNodes* related = lilv_plugin_get_related (cantrel, uri (LV2_PRESETS__Preset));

    LILV_FOREACH (nodes, i, related)
    {
        const LilvNode* preset = lilv_nodes_get (related, i);
        // The bundle's manifest usually only points at a preset's own file, so that file is loaded
        // before the label is looked up.
        lilv_world_load_resource (lilvWorld, preset);

        Lv2Preset p;
        p.uri = lilv_node_as_uri (preset);
        LilvNode* label = lilv_world_get (lilvWorld, preset, uri (LILV_NS_RDFS "label"), nullptr);
        p.label = nodeString (label);
        lilv_node_free (label);

        // JUCE numbers its program presets "<plug-in URI>:preset<n>" from 1.
        const std::string stem = std::string (pluginUri) + ":preset";
        // The suffix counts from 1 and program from 0, so ":preset39" becomes program 38. A preset
        // with another form of URI keeps the program value Lv2Preset starts with.
        if (p.uri.rfind (stem, 0) == 0)
            p.program = std::atoi (p.uri.c_str() + stem.size()) - 1;
        result.push_back (p);
    }
    lilv_nodes_free (related);

    // lilv promises no program order, so callers that index the result depend on this sort.
    std::sort (result.begin(), result.end(), [] (const Lv2Preset& a, const Lv2Preset& b) { return a.program < b.program; });
    return result;
}

std::map<std::string, Lv2World::ParameterInfo> Lv2World::parameters()
{
    std::map<std::string, ParameterInfo> result;
    // The parameters are not control ports here: the plug-in lists them as patch:writable
    // properties, which are set by messages through the atom port.
    LilvNodes* writable = lilv_plugin_get_value (cantrel, uri (LV2_PATCH__writable));

    LILV_FOREACH (nodes, i, writable)
    {
        const LilvNode* param = lilv_nodes_get (writable, i);
        ParameterInfo info;
        LilvNode* label = lilv_world_get (lilvWorld, param, uri (LILV_NS_RDFS "label"), nullptr);
        LilvNode* def = lilv_world_get (lilvWorld, param, uri (LV2_CORE__default), nullptr);
        info.label = nodeString (label);
        // NaN marks a parameter that declares no default, which keeps it apart from a real default
        // of 0.
        info.defaultValue = def != nullptr ? lilv_node_as_float (def) : NAN;
        lilv_node_free (label);
        lilv_node_free (def);
        result[parameterIdOf (lilv_node_as_uri (param))] = info;
    }
    lilv_nodes_free (writable);
    return result;
}

//==============================================================================
Lv2Instance::Lv2Instance (double sampleRate, int maxBlockLength)
    : rate (sampleRate),
      maxBlock (maxBlockLength),
      host (Lv2World::get()),
      maxBlockOption (maxBlockLength),
      nominalBlockOption (std::min (maxBlockLength, 512)),
      sampleRateOption ((float) sampleRate)
{
    if (host.plugin() == nullptr)
        fail ("the Cantrel bundle was not found on the LV2 path");

    // Starts the host's view of each value at its declared default, so parameter() can answer
    // before anything has been rendered.
    for (const auto& [id, info] : host.parameters())
        knownValues[id] = info.defaultValue;

    // The order matters: the features must exist before instantiation, which receives them, and
    // the ports must be connected before the plug-in is run.
    buildFeatures();
    instance = lilv_plugin_instantiate (host.plugin(), rate, featureList());
    if (instance == nullptr)
        fail ("the plug-in refused to instantiate");

    connectPorts();
    lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    if (instance != nullptr)
    {
        // LV2 pairs each activate with a deactivate, which comes before the instance is freed.
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Lv2Instance::buildFeatures()
{
    auto& urids = host.urids();
    const LV2_URID atomInt = urids.map (LV2_ATOM__Int);
    const LV2_URID atomFloat = urids.map (LV2_ATOM__Float);

    // Each option points at a member of this object rather than holding a copy, so those members
    // must outlive the plug-in and the object must not be moved. The all-zero entry ends the list.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlockOption },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlockOption },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &nominalBlockOption },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), atomFloat, &sampleRateOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    mapFeature = { LV2_URID__map, &urids.mapFeatureData };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeatureData };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The null pointer ends the array, as LV2 expects of a feature list.
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
}

void Lv2Instance::connectPorts()
{
    const LilvPlugin* plugin = host.plugin();
    const auto is = [&] (const LilvPort* port, const char* cls) { return lilv_port_is_a (plugin, port, host.uri (cls)); };

    const uint32_t count = lilv_plugin_get_num_ports (plugin);
    // Sized once, before any connection: the plug-in is given addresses inside these Port entries,
    // and a later resize could move them.
    ports.resize (count);
    std::vector<float> defaults (count, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    for (uint32_t i = 0; i < count; ++i)
    {
        const LilvPort* lp = lilv_plugin_get_port_by_index (plugin, i);
        Port& p = ports[i];
        p.index = i;
        p.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, lp));
        p.input = is (lp, LV2_CORE__InputPort);
        p.audio = is (lp, LV2_CORE__AudioPort);
        p.control = is (lp, LV2_CORE__ControlPort);
        p.atom = is (lp, LV2_ATOM__AtomPort);

        if (p.control)
        {
            // lilv reports NaN for a port without a default; such a port starts at 0.
            p.value = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (instance, i, &p.value);
            if (! p.input && p.symbol == "latency")
                latencyPort = (int) i;
        }
        else if (p.atom)
        {
            // Elements of uint64_t give the 8-byte alignment atoms need; 65536 bytes make 8192 of
            // them. The port's index is then remembered as the one input or output sequence that
            // runBlock uses.
            p.atomBuffer.assign (atomBufferBytes / sizeof (uint64_t), 0);
            lilv_instance_connect_port (instance, i, p.atomBuffer.data());
            (p.input ? atomIn : atomOut) = (int) i;
        }
        else if (p.audio)
        {
            if (p.input)
                fail ("an instrument should have no audio input, but port " + p.symbol + " is one");
            // One buffer per output channel, each holding maxBlock samples, which is why no block
            // may be longer than that.
            audioOut.emplace_back ((size_t) maxBlock, 0.0f);
            lilv_instance_connect_port (instance, i, audioOut.back().data());
        }
    }
}

//==============================================================================
void Lv2Instance::midi (int64_t frame, std::vector<uint8_t> bytes)
{
    pendingMidi.push_back ({ frame, std::move (bytes) });
    // Events may be queued in any order, but writeInputSequence takes them from the front. The
    // stable sort keeps events on the same frame in the order they were queued, so a note-off
    // followed by a note-on of the same note stays that way round.
    std::stable_sort (pendingMidi.begin(), pendingMidi.end(), [] (const Event& a, const Event& b) { return a.frame < b.frame; });
}

void Lv2Instance::noteOn (int64_t frame, int note, int velocity, int channel)
{
    // The status byte holds the message kind in its upper four bits and the channel, 0 to 15, in
    // the lower four: channel 2 gives 0x92. By MIDI convention a velocity of 0 acts as a note-off.
    midi (frame, { (uint8_t) (0x90 | channel), (uint8_t) note, (uint8_t) velocity });
}

void Lv2Instance::noteOff (int64_t frame, int note, int channel)
{
    midi (frame, { (uint8_t) (0x80 | channel), (uint8_t) note, 0 });
}

void Lv2Instance::setParameter (const std::string& id, float plainValue)
{
    // The plug-in hears of the change at the start of the next rendered block, while parameter()
    // returns the new value at once. A value the plug-in reports later replaces it.
    pendingParameters.emplace_back (id, plainValue);
    knownValues[id] = plainValue;
}

void Lv2Instance::apply (const std::vector<std::pair<std::string, float>>& settings)
{
    for (const auto& [id, value] : settings)
        setParameter (id, value);
}

float Lv2Instance::parameter (const std::string& id) const
{
    const auto it = knownValues.find (id);
    return it != knownValues.end() ? it->second : NAN;
}

Stereo Lv2Instance::render (int64_t numSamples, int blockSize)
{
    // Keeps a block within the connected buffers and at least one sample long, since a length of 0
    // would never finish the loop below.
    blockSize = std::clamp (blockSize, 1, maxBlock);
    Stereo out;
    out.left.reserve ((size_t) numSamples);
    out.right.reserve ((size_t) numSamples);

    for (int64_t done = 0; done < numSamples;)
    {
        // The last block takes what is left: 1000 samples in blocks of 512 run as 512 and 488.
        const int length = (int) std::min<int64_t> (blockSize, numSamples - done);
        runBlock (length, out);
        done += length;
    }
    return out;
}

void Lv2Instance::runBlock (int length, Stereo& out)
{
    writeInputSequence (length);

    if (atomOut >= 0)
    {
        // Before each run the output port has to announce its free space as a Chunk, because the
        // plug-in overwrites this header with its own sequence. The size leaves out the 8-byte
        // atom header itself: 65536 - 8 = 65528.
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (ports[(size_t) atomOut].atomBuffer.data());
        seq->atom.type = host.urids().map (LV2_ATOM__Chunk);
        seq->atom.size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
    }

    lilv_instance_run (instance, (uint32_t) length);
    readOutputSequence();

    if (latencyPort >= 0)
        latencyValue = ports[(size_t) latencyPort].value;

    // at() throws if the plug-in has no audio output; with a single output, that channel is used
    // for both sides.
    const auto& left = audioOut.at (0);
    const auto& right = audioOut.size() > 1 ? audioOut[1] : left;
    out.left.insert (out.left.end(), left.begin(), left.begin() + length);
    out.right.insert (out.right.end(), right.begin(), right.begin() + length);
    // Advanced last, because writeInputSequence measures event frames against the start of the
    // current block. It is never reset between render() calls, so frames passed to midi() count
    // from the instance's first sample.
    renderedSamples += length;
}

void Lv2Instance::writeInputSequence (int length)
{
    if (atomIn < 0)
        return;

    auto& urids = host.urids();
    auto& buffer = ports[(size_t) atomIn].atomBuffer;
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urids.mapFeatureData);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (buffer.data()), atomBufferBytes);

    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    // Parameter changes go in at frame 0, ahead of the notes, because a sequence must be in time
    // order. A setting queued together with a note is therefore already in the block when that
    // note arrives.
    for (const auto& [id, value] : pendingParameters)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urids.map ((std::string (pluginUri) + ":" + id).c_str()));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }
    pendingParameters.clear();

    const LV2_URID midiEvent = urids.map (LV2_MIDI__MidiEvent);
    const int64_t blockEnd = renderedSamples + length;
    auto it = pendingMidi.begin();
    for (; it != pendingMidi.end() && it->frame < blockEnd; ++it)
    {
        // Turns a frame on the instance's timeline into an offset in this block. With 512 samples
        // rendered and a length of 256, an event at 700 lands at 188, and one at 768 waits for the
        // next block. An event whose time has already passed is played at offset 0.
        lv2_atom_forge_frame_time (&forge, std::max<int64_t> (0, it->frame - renderedSamples));
        lv2_atom_forge_atom (&forge, (uint32_t) it->bytes.size(), midiEvent);
        lv2_atom_forge_write (&forge, it->bytes.data(), (uint32_t) it->bytes.size());
    }
    // Drops just the events written above; later ones stay queued in order.
    pendingMidi.erase (pendingMidi.begin(), it);

    lv2_atom_forge_pop (&forge, &sequence);
}

void Lv2Instance::readOutputSequence()
{
    if (atomOut < 0)
        return;

    auto& urids = host.urids();
    const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*> (ports[(size_t) atomOut].atomBuffer.data());
    // If the plug-in wrote no sequence, the Chunk type set before the run is still there, and the
    // contents must not be walked as events.
    if (seq->atom.type != urids.map (LV2_ATOM__Sequence))
        return;

    const LV2_URID patchSet = urids.map (LV2_PATCH__Set);
    const LV2_URID atomFloat = urids.map (LV2_ATOM__Float);
    const LV2_URID atomObject = urids.map (LV2_ATOM__Object);

    LV2_ATOM_SEQUENCE_FOREACH (seq, ev)
    {
        if (ev->body.type != atomObject)
            continue;

        const auto* obj = reinterpret_cast<const LV2_Atom_Object*> (&ev->body);
        if (obj->body.otype != patchSet)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // Looks up both keys in one pass and leaves a pointer null if its key is absent; the final
        // 0 ends the list of keys.
        lv2_atom_object_get (obj, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);
        if (property == nullptr || value == nullptr || value->type != atomFloat)
            continue;

        const char* uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        // Keeps parameter() in step with changes the plug-in makes itself, for instance after a
        // state has been restored.
        if (uri != nullptr)
            knownValues[Lv2World::parameterIdOf (uri)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    }
}

//==============================================================================
const void* Lv2Instance::portValueForState (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto* me = static_cast<Lv2Instance*> (self);
    for (const auto& p : me->ports)
    {
        // Called by lilv for each port value it saves. Only input controls are settings; for other
        // symbols a null result with size and type 0 says there is no value.
        if (p.control && p.input && p.symbol == symbol)
        {
            *size = sizeof (float);
            *type = me->host.urids().map (LV2_ATOM__Float);
            return &p.value;
        }
    }
    *size = 0;
    *type = 0;
    return nullptr;
}

void Lv2Instance::setPortValueFromState (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto* me = static_cast<Lv2Instance*> (self);
    // Anything but a single float is ignored. An accepted value goes into the field the port is
    // connected to, so the plug-in reads it on its next run.
    if (size != sizeof (float) || type != me->host.urids().map (LV2_ATOM__Float))
        return;
    for (auto& p : me->ports)
        if (p.control && p.input && p.symbol == symbol)
            std::memcpy (&p.value, value, sizeof (float));
}

std::string Lv2Instance::saveState()
{
    auto& urids = host.urids();
    // Collects the input control values through portValueForState and the plug-in's own properties
    // through its state interface.
    LilvState* state = lilv_state_new_from_instance (host.plugin(), instance, &urids.mapFeatureData,
                                                     nullptr, nullptr, nullptr, nullptr,
                                                     portValueForState, this,
                                                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featureList());
    if (state == nullptr)
        fail ("lilv could not take the plug-in's state");

    // The text needs a subject URI to describe; this one only labels the state. The string is
    // allocated by lilv and so is released with lilv_free.
    char* text = lilv_state_to_string (host.world(), &urids.mapFeatureData, &urids.unmapFeatureData,
                                       state, "urn:cantrel-host-test:state", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

void Lv2Instance::restoreState (const std::string& serialised)
{
    LilvState* state = lilv_state_new_from_string (host.world(), &host.urids().mapFeatureData, serialised.c_str());
    if (state == nullptr)
        fail ("lilv could not read a saved state back");
    // Acts on the plug-in at once but leaves the host's side alone: parameter() keeps its old
    // answers until a later block brings reports from the plug-in, and changes still queued by
    // setParameter are sent afterwards, on top of the restored state.
    lilv_state_restore (state, instance, setPortValueFromState, this, 0, featureList());
    lilv_state_free (state);
}

std::vector<uint8_t> Lv2Instance::pluginStateBlock()
{
    // Calls the plug-in's save function directly rather than through lilv, to get at the raw bytes
    // of its state block. A plug-in without the interface gives an empty result.
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr || state->save == nullptr)
        return {};

    struct Stored
    {
        LV2_URID key, stringType;
        std::string text;
    } stored { host.urids().map ((std::string (pluginUri) + ":StateString").c_str()), host.urids().map (LV2_ATOM__String), {} };

    // Keeps the one property wanted and accepts the rest with success, so that saving carries on.
    // strnlen stops at a terminator if the size includes one and never reads past the size. If the
    // property is never stored, the text stays empty and decodes to no bytes.
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) {
        auto* s = static_cast<Stored*> (handle);
        if (key == s->key && type == s->stringType && value != nullptr)
            s->text.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
        return LV2_STATE_SUCCESS;
    };
    state->save (lilv_instance_get_handle (instance), store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featureList());
    return decodeJuceBase64 (stored.text);
}

void Lv2Instance::applyPreset (const Lv2Preset& preset)
{
    LilvNode* node = lilv_new_uri (host.world(), preset.uri.c_str());
    // Loads the preset's own file into the world first, since the state is then built from what
    // the world knows about this URI.
    lilv_world_load_resource (host.world(), node);
    LilvState* state = lilv_state_new_from_world (host.world(), &host.urids().mapFeatureData, node);
    lilv_node_free (node);
    if (state == nullptr)
        fail ("lilv could not read preset " + preset.uri);
    // As with restoreState, the values reach the plug-in directly, without waiting for a block.
    lilv_state_restore (state, instance, setPortValueFromState, this, 0, featureList());
    lilv_state_free (state);
}

} // namespace CantrelHostTest
