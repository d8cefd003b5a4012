#pragma once

// The parameter list as hosts see it: identifier, name and the text of the default value, in the
// order hosts list them. Kept here rather than read from the program's own table on purpose: saved
// sessions and automation lanes depend on exactly these identifiers in exactly this order, so the
// host tests check the built plug-ins against this fixed copy, and a moved, renamed or re-defaulted
// row fails here even when the program's table and its own tests agree with each other.

#include <array>
#include <cstddef>

namespace CantrelHostTest
{

struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultValue;       ///< plain value in the parameter's own unit
    const char* defaultText;  ///< UTF-8
};

inline constexpr std::array<ExpectedParameter, 57> expectedParameters { {
    { "dur",         "Length",               6000.0f, "6.0 s" },
    { "spreadMs",    "Spread",               600.0f,  "600 ms" },
    { "mode",        "Play",                 0.0f,    "Once" },
    { "join",        "New notes",            0.0f,    "New notes join" },
    { "restart",     "Restart from silence", 1.0f,    "On" },
    { "speed",       "Speed",                1.0f,    "\xc3\x97" "1.00" },
    { "velSpeed",    "Velocity to speed",    0.5f,    "+50%" },
    { "speedVar",    "Per-note variation",   0.2f,    "20%" },
    { "lfoSpeed",    "LFO amount",           0.0f,    "0%" },
    { "lfoRate",     "LFO rate",             0.15f,   "0.15 Hz" },
    { "choir",       "Choir",                0.0f,    "SATB" },
    { "singers",     "Singers",              6.0f,    "6" },
    { "satbPer",     "Per section",          3.0f,    "3 singers" },
    { "balS",        "Sopranos",             1.0f,    "100%" },
    { "balA",        "Altos",                1.0f,    "100%" },
    { "balT",        "Tenors",               1.0f,    "100%" },
    { "balB",        "Basses",               1.0f,    "100%" },
    { "detune",      "Detune",               0.5f,    "50%" },
    { "onsetSpread", "Entry spread",         0.5f,    "50%" },
    { "scoop",       "Scoop",                60.0f,   "60 ct" },
    { "scoopTime",   "Scoop time",           260.0f,  "260 ms" },
    { "variety",     "Variety",              0.5f,    "50%" },
    { "drift",       "Drift",                0.5f,    "50%" },
    { "life",        "Movement",             1.0f,    "100%" },
    { "leanRate",    "Lean speed",           0.08f,   "0.08 Hz" },
    { "vibDepth",    "Vibrato depth",        22.0f,   "22 ct" },
    { "vibRate",     "Vibrato rate",         5.2f,    "5.20 Hz" },
    { "vibDelay",    "Vibrato delay",        400.0f,  "400 ms" },
    { "oq",          "Softness",             0.6f,    "50%" },
    { "breath",      "Breathiness",          0.4f,    "40%" },
    { "breathOn",    "More at start",        0.5f,    "50%" },
    { "breathDecay", "Settles over",         600.0f,  "600 ms" },
    { "sing",        "Ring",                 0.3f,    "30%" },
    { "artic",       "Consonants",           0.8f,    "80%" },
    { "sib",         "Sibilance",            1.0f,    "100%" },
    { "onset",       "Onset",                0.0f,    "None" },
    { "coda",        "Ending",               0.0f,    "None" },
    { "attack",      "Attack",               300.0f,  "300 ms" },
    { "release",     "Release",              1000.0f, "1.0 s" },
    { "reverb",      "Reverb",               0.45f,   "45%" },
    { "volume",      "Volume",               0.8f,    "80%" },
    { "bendRange",   "Bend range",           2.0f,    "\xc2\xb1" "2 st" },
    { "ensType",     "Ensemble type",        1.0f,    "Ensemble" },
    { "ensMix",      "Ensemble mix",         0.0f,    "0%" },
    { "ensRate",     "Ensemble rate",        0.6f,    "0.60 Hz" },
    { "ensDepth",    "Ensemble depth",       0.5f,    "50%" },
    { "echoSync",    "Echo sync",            1.0f,    "Tempo" },
    { "echoTime",    "Echo time",            375.0f,  "375 ms" },
    { "echoBeat",    "Echo beat",            5.0f,    "1/4" },
    { "echoFb",      "Echo feedback",        0.35f,   "35%" },
    { "echoTone",    "Echo tone",            0.5f,    "50%" },
    { "echoPing",    "Echo ping-pong",       1.0f,    "100%" },
    { "echoMix",     "Echo mix",             0.0f,    "0%" },
    { "revSize",     "Reverb size",          0.82f,   "82%" },
    { "revTone",     "Reverb tone",          0.55f,   "55%" },
    { "trim",        "Patch level",          0.0f,    "0.0 dB" },
    { "pitchVar",    "Pitch variety",        0.3f,    "30%" },
} };

/** Settings under which every singer sings the played note itself, steadily: no sections (which
    would put basses an octave down), no detune, drift, vibrato, scoop, pitch variety or entry spread,
    no breath noise, and no reverb or echo smearing the periods. The plain value is what an LV2 host sends; the text
    is what a VST3 host types (a choice takes its item's name). */
struct PlainSetting
{
    const char* id;
    float value;
    const char* text;
};

inline constexpr std::array<PlainSetting, 11> steadyUnisonSettings { {
    { "choir", 3.0f, "Men" },  // no SATB sections: every singer at the note's own pitch
    { "detune", 0.0f, "0" },
    { "drift", 0.0f, "0" },
    { "vibDepth", 0.0f, "0" },
    { "scoop", 0.0f, "0" },
    { "pitchVar", 0.0f, "0" },
    { "onsetSpread", 0.0f, "0" },
    { "breath", 0.0f, "0" },
    { "breathOn", 0.0f, "0" },
    { "reverb", 0.0f, "0" },
    { "echoMix", 0.0f, "0" },
} };

/** Names of the first and last factory programs, and how many there are. */
inline constexpr int factoryProgramCount = 39;
inline constexpr const char* firstProgramName = "Hum blooming into Ah";
inline constexpr const char* lastProgramName = "Octave leap and fall";

/** What the last factory program sets, and that a program keeps the listener's volume. */
inline constexpr std::array<PlainSetting, 6> lastProgramSettings { {
    { "dur", 7000.0f, "7.0 s" },
    { "singers", 8.0f, "8" },
    { "attack", 200.0f, "200 ms" },
    { "release", 2000.0f, "2.0 s" },
    { "reverb", 0.55f, "55%" },
    { "volume", 0.8f, "80%" },
} };

/** Index of an identifier in the expected list, or -1. */
inline int expectedIndexOf (const char* id)
{
    for (std::size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const char* a = expectedParameters[i].id;
        const char* b = id;
        while (*a != 0 && *a == *b) { ++a; ++b; }
        if (*a == 0 && *b == 0)
            return (int) i;
    }
    return -1;
}

} // namespace CantrelHostTest
