/*
 * Converts the phonetic rows into the engine's formant values. Vowels come first, because humming
 * consonants and the trill and roll shapes start as copies of finished vowels. Frequencies are
 * stored as log2 of hertz, which the filter design undoes with exp2; bandwidths and gains stay
 * linear.
 */
#include "engine/SoundTables.h"

#include "model/PhoneticTables.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
int clampedSound (int snd) noexcept { return std::clamp (snd, 0, numVowels - 1); }
} // namespace

SoundTables::SoundTables()
{
    for (int i = 0; i < numVowels; ++i)
    {
        const auto& row = vowelSpec (i);
        auto& s = vowels[i];
        s.logF1 = std::log2 ((float) row.f1);
        s.logF2 = std::log2 ((float) row.f2);
        s.logF3 = std::log2 ((float) row.f3);
        s.bw1 = (float) row.b1;
        s.bw2 = (float) row.b2;
        s.bw3 = (float) row.b3;
        s.nasal = (float) row.nasal;
        s.logNasalZero = std::log2 ((float) row.nasalZero);
        s.logLowpass = std::log2 ((float) row.lowpass);
        s.gain = (float) row.gain;
        s.aspiration = 0.0f;
        s.voicing = 1.0f;
        s.level = s.vib = s.breath = s.bright = 1.0f;
    }

    // Entry 0 is skipped. Later blocks overwrite earlier ones, so their order decides which value
    // of a row wins.
    for (int k = 1; k < numConsonants; ++k)
    {
        const auto& row = consonantSpec (k);
        auto& c = consonants[k];
        for (int v = 0; v < FormantSet::numValues; ++v)
            c.values[v] = 0.0f;

        // The whole vowel is copied, but only the values up to iGain are flagged here. Running
        // this later would wipe out the row's own formants and gains.
        if (row.nasalHum >= 0)
        {
            c.values = vowels[clampedSound (row.nasalHum)];
            for (int v = 0; v <= FormantSet::iGain; ++v)
                c.overrides[v] = true;
        }
        if (row.f1 > 0)
        {
            c.values.logF1 = std::log2 ((float) row.f1);
            c.values.logF2 = std::log2 ((float) row.f2);
            c.values.logF3 = std::log2 ((float) row.f3);
            c.values.bw1 = (float) row.b1;
            c.values.bw2 = (float) row.b2;
            c.values.bw3 = (float) row.b3;
            for (int v = FormantSet::iLogF1; v <= FormantSet::iBw3; ++v)
                c.overrides[v] = true;
        }
        // Zero is a real setting for gain, voicing and aspiration, so a negative entry means the
        // row leaves the value alone.
        if (row.gain >= 0)
        {
            c.values.gain = (float) row.gain;
            c.overrides[FormantSet::iGain] = true;
        }
        if (row.voicing >= 0)
        {
            c.values.voicing = (float) row.voicing;
            c.overrides[FormantSet::iVoicing] = true;
        }
        if (row.aspiration >= 0)
        {
            c.values.aspiration = (float) row.aspiration;
            c.overrides[FormantSet::iAspiration] = true;
        }
        // A noise band silences the voicing whatever the row says: voicing 0.5 set above ends as
        // 0.
        if (row.noiseFreq > 0)
        {
            c.values.voicing = 0.0f;
            c.overrides[FormantSet::iVoicing] = true;
            c.hasNoiseBand = true;
            c.noiseFreq = (float) row.noiseFreq;
            c.noiseWidth = (float) row.noiseWidth;
        }
        if (row.durationMs > 0)
            c.durationMs = (float) row.durationMs;
    }

    // Values not replaced below remain those of the vowel; F2 becomes log2(650), about 9.34.
    trill = vowels[3];
    trill.logF2 = std::log2 (650.0f);
    trill.logLowpass = std::log2 (900.0f);
    trill.bw1 = 90.0f;
    trill.bw2 = 110.0f;

    roll = vowels[7];
    roll.logF1 = std::log2 (450.0f);
    roll.logF2 = std::log2 (1250.0f);
    roll.logF3 = std::log2 (1650.0f);
    roll.bw3 = 150.0f;
}

} // namespace Cantrel
