#pragma once

#include "model/SoundCodes.h"

#include <juce_core/juce_core.h>

#include <array>

namespace Cantrel
{

/** One vowel or hum. Frequencies and bandwidths in Hz. */
struct VowelSpec
{
    const char* key;   ///< key in files and syllable text
    const char* label; ///< display name
    float f1, f2, f3;  ///< formant centre frequencies
    float b1, b2, b3;  ///< formant bandwidths
    float nasal;       ///< 0..1, drives the nasal resonance and anti-resonance pair
    float nasalZero;   ///< where the nasal anti-resonance moves at full nasal amount
    float lowpass;     ///< one-pole low-pass cut-off on the sound; 40000 leaves it open
    float gain;        ///< output level of the sound
    bool hum;
};

enum class ConsonantKind : int { none = 0, nasal = 1, approximant = 2, aspirate = 3, fricative = 4, plosive = 5 };

/** One consonant. Frequencies in Hz; "not set" values are 0 (formants), -1 (levels) or <= 0
    (noise, burst and locus centres) and leave the engine to derive them from the vowel. */
struct ConsonantSpec
{
    const char* key;
    const char* label;
    int nasalHum;                ///< sound index of the hum a nasal sings, -1 none
    float f1, f2, f3;            ///< approximant formant targets, 0 = not set
    float b1, b2, b3;
    float gain;                  ///< approximant output level, -1 = not set
    float voicing;               ///< voiced-source level, -1 = not set
    float aspiration;            ///< aspiration-noise level, -1 = not set
    float noiseFreq, noiseWidth; ///< frication band centre and width; centre <= 0 = not set
    float durationMs;            ///< nominal length, scaled by the point's consLen
    ConsonantKind kind;
    bool voiced;
    float burstFreq, burstWidth; ///< plosive release burst; centre <= 0 = not set
    float locusF2;               ///< F2 the formants glide from and to; <= 0 = not set
    float noiseLevel;            ///< 0..1 frication level
};

/** A letter group of the syllable parser and the sound (vowel) or consonant index it spells. */
struct LetterGroup
{
    const char* letters;
    int index;
};

constexpr int numVowelSpellings = 32;
constexpr int numConsonantSpellings = 30;

/** The tables themselves, in index order; for walking every row. */
const std::array<VowelSpec, numVowels>& vowelSpecs();
const std::array<ConsonantSpec, numConsonants>& consonantSpecs();

/** Keys and labels of rest kinds, curve shapes and grid steps, in index order. */
const std::array<const char*, numRestKinds>& restKeys();
const std::array<const char*, numRestKinds>& restLabels();
const std::array<const char*, numCurves>& curveKeys();
const std::array<const char*, numCurves>& curveLabels();
const std::array<const char*, numGridSteps>& gridKeys();
const std::array<const char*, numGridSteps>& gridLabels();

/** Letter groups in the order the syllable parser tries them (longer groups first). */
const std::array<LetterGroup, numVowelSpellings>& vowelSpellings();
const std::array<LetterGroup, numConsonantSpellings>& consonantSpellings();

// Lookups. Every one is pure, exact and case-sensitive on text, and clamps an index into its
// table, so no argument can read outside a table. Returned keys and labels are static texts.

/** "rest-" + rest key -> rest kind + 16 (or -1 for no such kind); a vowel key -> 0..15; else -1. */
int soundIndexFromName (juce::StringRef name);

/** Above 15: "rest-" + the rest key of index - 16 (clamped); otherwise the vowel key (negative -> row 0). */
juce::String soundNameFromIndex (int soundIndex);

/** Above 15: the rest label of index - 16 (clamped); otherwise the vowel label (negative -> row 0). */
const char* soundLabel (int soundIndex);

/** Index 0..15 of a vowel key, else the fallback. */
int vowelIndexFromKey (juce::StringRef key, int fallback);

/** Vowel row, index clamped to 0..15. */
const VowelSpec& vowelSpec (int soundIndex);

/** Vowel a diphthong glides to: ee (10) for ay, eye, oy; oo (3) for ow, ohoo; -1 for every other index. */
int offglideVowel (int soundIndex);

/** Default lean neighbour of a sound; -1 for a negative index or a sound with none; above 15 as 15. */
int leanVowel (int soundIndex);

/** Consonant index 1..22 of a key; 0 for "" and for anything unknown. */
int consonantFromKey (juce::StringRef key);

/** Consonant row, index clamped to 0..22. */
const ConsonantSpec& consonantSpec (int consonantIndex);

/** Rest kind 0..10 of a key, or -1. */
int restKindFromKey (juce::StringRef key);
const char* restKey (int restKind);   ///< negative -> "fade", above 10 as 10
const char* restLabel (int restKind); ///< negative -> "Rest", above 10 as 10

/** Curve 0..5 of a key; 0 ("s") when no key matches. */
int curveFromKey (juce::StringRef key);
const char* curveKey (int curve);   ///< clamped to 0..5
const char* curveLabel (int curve); ///< clamped to 0..5

/** Grid 1..6 for "4" .. "32"; 0 for anything else, "" included. */
int gridFromKey (juce::StringRef key);
const char* gridKey (int grid);   ///< clamped to 0..6 ("" for 0)
const char* gridLabel (int grid); ///< clamped to 0..6 ("Once" for 0)

/** Repeat period in beats of the host tempo; 0 for a negative index, above 6 as 6. */
float gridBeats (int grid);

} // namespace Cantrel
