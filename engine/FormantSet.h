#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Cantrel
{

/** One sound as the engine interpolates, smooths and renders it. Frequencies are base-2 logarithms
    of Hz so that they interpolate in pitch space. The first twelve values are the sound values that
    lean, alternates, diphthongs and consonants act on; the last four are the point values. */
struct FormantSet
{
    static constexpr int numValues = 16;
    static constexpr int numSoundValues = 12;

    /** Value indices, in member order. */
    enum Index : int
    {
        iLogF1, iLogF2, iLogF3, iBw1, iBw2, iBw3, iNasal, iLogNasalZero, iLogLowpass, iGain,
        iAspiration, iVoicing, iLevel, iVib, iBreath, iBright
    };

    float logF1 = 0.0f, logF2 = 0.0f, logF3 = 0.0f; ///< log2 Hz
    float bw1 = 0.0f, bw2 = 0.0f, bw3 = 0.0f;       ///< Hz
    float nasal = 0.0f;                             ///< 0..1
    float logNasalZero = 0.0f;                      ///< log2 Hz
    float logLowpass = 0.0f;                        ///< log2 Hz
    float gain = 0.0f;
    float aspiration = 0.0f;
    float voicing = 0.0f;
    float level = 1.0f;
    float vib = 1.0f;
    float breath = 1.0f;
    float bright = 1.0f;

    float& operator[] (int i) noexcept { return this->*members[i]; }
    float operator[] (int i) const noexcept { return this->*members[i]; }

private:
    // Member pointers keep indexed access well defined and let the compiler fold the offsets.
    static constexpr float FormantSet::* members[numValues] = {
        &FormantSet::logF1, &FormantSet::logF2, &FormantSet::logF3, &FormantSet::bw1,
        &FormantSet::bw2, &FormantSet::bw3, &FormantSet::nasal, &FormantSet::logNasalZero,
        &FormantSet::logLowpass, &FormantSet::gain, &FormantSet::aspiration, &FormantSet::voicing,
        &FormantSet::level, &FormantSet::vib, &FormantSet::breath, &FormantSet::bright
    };
};

static_assert (sizeof (FormantSet) == FormantSet::numValues * sizeof (float) && std::is_trivially_copyable_v<FormantSet>,
               "a FormantSet is its sixteen values in index order");

/** A FormantSet's values as a plain array in index order: loops over it run in SIMD lanes, where
    indexing through the member pointers keeps them one value at a time. */
struct FormantValues
{
    float v[FormantSet::numValues];

    explicit FormantValues (const FormantSet& set) noexcept { std::memcpy (v, &set, sizeof v); }
    void storeInto (FormantSet& set) const noexcept { std::memcpy (&set, v, sizeof v); }
};

/** value[i] += (to[i] - value[i]) * weight for the values first..end-1. */
inline void moveTowards (FormantSet& value, const FormantSet& to, float weight,
                         int first = 0, int end = FormantSet::numValues) noexcept
{
    FormantValues moved (value);
    const FormantValues goal (to);
    for (int i = first; i < end; ++i)
        moved.v[i] += (goal.v[i] - moved.v[i]) * weight;
    moved.storeInto (value);
}

/** The engine-side form of one consonant row. */
struct ConsonantSet
{
    FormantSet values;
    bool overrides[FormantSet::numValues] = {}; ///< set: the consonant replaces that vowel value while it sounds
    bool hasNoiseBand = false;                  ///< a frication noise band
    float noiseFreq = 0.0f;                     ///< Hz, centre of the band (0 without one)
    float noiseWidth = 0.0f;                    ///< Hz, width of the band
    float durationMs = 100.0f;                  ///< nominal length
};

/** One timeline point prepared for fast evaluation. Every index in it lies inside its table. */
struct ResolvedPoint
{
    float t = 0.0f;    ///< ms of contour time
    int curve = 0;     ///< curve shape to the next point, 0..5
    FormantSet sound;  ///< vowel set of the point's sound (a rest carries the vowel it moves to)
    FormantSet leanSound;
    float leanAmt = 0.0f;
    float lvl = 0.8f;
    float vib = 1.0f;
    float breath = 1.0f;
    float bright = 1.0f;
    float spread = 0.4f;
    float tight = 0.0f;
    float consLen = 1.0f;
    int cons = 0;             ///< consonant 1..22, or 0 for none
    int source = 0;           ///< index of the contour point this one comes from
    bool hasAlternates = false;
    int rest = -1;            ///< rest kind 0..10, or -1 when sung
    int rep = 0;              ///< repeat grid index 0..6
    int snd = 0;              ///< sound index 0..15
    int prevVoiced = -1;      ///< for a rest: nearest earlier sung point, or -1
    int nextVoiced = -1;      ///< for a rest: nearest later sung point, or -1
};

} // namespace Cantrel
