#pragma once

#include "engine/FormantSet.h"
#include "model/SoundCodes.h"

namespace Cantrel
{

/** The engine's forms of the phonetic tables: every vowel and consonant as formant values, and
    the mouth shapes of the lip trill and the rolled R. Built once; read-only after. */
struct SoundTables
{
    SoundTables();

    FormantSet vowels[numVowels];
    ConsonantSet consonants[numConsonants];
    FormantSet trill;
    FormantSet roll;
};

} // namespace Cantrel
