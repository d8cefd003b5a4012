#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace Cantrel
{

constexpr int numParams = 57;

/** Row indices of the parameter table; the order is the host's parameter order and is fixed. */
namespace ParamIndex
{
enum : int
{
    dur, spreadMs, mode, join, restart, speed, velSpeed, speedVar, lfoSpeed, lfoRate,
    choir, singers, satbPer, balS, balA, balT, balB, detune, onsetSpread, scoop,
    scoopTime, variety, drift, life, leanRate, vibDepth, vibRate, vibDelay, oq, breath,
    breathOn, breathDecay, sing, artic, sib, onset, coda, attack, release, reverb,
    volume, bendRange, ensType, ensMix, ensRate, ensDepth, echoSync, echoTime, echoBeat, echoFb,
    echoTone, echoPing, echoMix, revSize, revTone, trim, pitchVar
};
} // namespace ParamIndex

/** One row of the parameter table. Ranges and defaults are raw values in the row's unit. */
struct ParamSpec
{
    const char* id;
    const char* name;
    const char* group;
    float minimum;
    float maximum;
    float defaultValue;
    bool skewed;
    bool stepped;
    const char* unit;                  ///< "ms", "x", "%", "Hz", "ct", "soft", "st", "dB" or ""
    const juce::StringArray* choices;  ///< the row's choice list, or nullptr
};

using ParamValues = std::array<float, numParams>;

/** The 57 rows, in index order. */
const std::array<ParamSpec, numParams>& paramSpecs();

/** Every row's default value, in index order. */
ParamValues defaultParamValues();

/** Index of the row with this identifier, or -1. */
int paramIndexForId (const juce::String& id);

/** The text a host and the editor show for a raw value of row index (0..56). */
juce::String formatParamValue (int index, float value);

/** Reads text typed into a host back into a raw value of row index: the inverse of
    formatParamValue ("50%" -> 0.5, "1.5 s" -> 1500); a bare number is taken in the row's unit. */
float parseParamText (int index, const juce::String& text);

/** Clamps a value from outside into the row's range and makes it whole on stepped rows;
    a value that is not finite becomes the row's default. */
float sanitiseParamValue (int index, float value);

/** Length of an echo-beat item in quarter-note beats. */
float echoBeatLength (int item);

/** Consonant index a new note starts with, from the raw "onset" value. */
int onsetConsonant (float value);

/** Consonant index sung at release, from the raw "coda" value. */
int codaConsonant (float value);

const juce::StringArray& modeChoices();
const juce::StringArray& joinChoices();
const juce::StringArray& restartChoices();
const juce::StringArray& choirChoices();
const juce::StringArray& onsetChoices();
const juce::StringArray& codaChoices();
const juce::StringArray& ensTypeChoices();
const juce::StringArray& echoSyncChoices();
const juce::StringArray& echoBeatChoices();

} // namespace Cantrel
