#pragma once

#include "model/Patch.h"

#include <functional>

namespace Cantrel
{

/** The fixed test the level of a patch is judged by: a four-note chord (C3, G3, C4, E4 at
    velocity 102 on channel 1, never released) played for five seconds at 48 kHz in blocks of
    256, the level taken over the left channel's last three seconds, once the chord has settled. */
namespace LevelTest
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int renderSamples = 240000;  ///< blocks are rendered while their first sample is below this
constexpr int windowStart = 96000;     ///< first sample of the measured window
constexpr int windowLength = 144000;   ///< the window ends at sample 239999
constexpr int chordNotes[] { 48, 55, 60, 64 };
constexpr int velocity = 102;
constexpr float volume = 0.8f;         ///< the volume every patch is measured at
constexpr float targetDb = -24.0f;     ///< the window's level the trim aims for
constexpr float maxTrimDb = 18.0f;     ///< the trim stays within +-this
constexpr float loudPeak = 0.6f;       ///< a trimmed peak above this asks for a second, trimmed rendering
} // namespace LevelTest

/** Level of one rendering of the test chord. */
struct ChordLevel
{
    float levelDb = 0.0f; ///< 20 log10 (RMS of the window + 1e-12)
    float peak = 0.0f;    ///< largest absolute sample of the whole rendering
};

/** Takes a rendering's left channel block by block: the peak over every sample, the sum of
    squares (in double) over the measured window. */
class ChordMeter
{
public:
    void add (const float* left, int numSamples);
    ChordLevel result() const;

private:
    long long position = 0;
    double sumOfSquares = 0.0;
    float peak = 0.0f;
};

/** Renders the test chord through a private processor holding the patch, at volume 0.8 and the
    given trim (dB) whatever the patch's own "volume" and "trim" say. Runs synchronously on the
    caller's thread; about five seconds of audio as fast as the machine renders it. */
ChordLevel renderChordLevel (const Patch& patch, float trimDb);

/** The trim (dB, one decimal) that brings the test chord to -24 dB, within +-18 dB: the first
    rendering at trim 0 gives the trim; when the trimmed peak would be loud (above 0.6) a second
    rendering at that trim corrects it, since the limiter makes loud patches grow less than the trim. */
float settleTrim (const std::function<ChordLevel (float trimDb)>& renderAtTrim);

/** Measures the patch, stores the trim in its level and returns it. */
float measurePatchLevel (Patch& patch);

} // namespace Cantrel
