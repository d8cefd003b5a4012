/*
 * Advances the voices and renders them in chunks of at most 128 samples, with bend, speed LFO and
 * contour positions updated once per chunk before any audio is made. The stages work on one shared
 * state, so setters write there first and then let the follower rebuild its timeline. Each rebuild
 * must be followed by clearing the singers' segment hints.
 */
#include "engine/ChoirEngine.h"

#include "engine/Angles.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
constexpr double twoPi = Angles::twoPiDouble;
} // namespace

ChoirEngine::ChoirEngine()
{
    shared.params = defaultParamValues();
    prepare (48000.0);
}

void ChoirEngine::prepare (double newSampleRate)
{
    shared.rate.set (newSampleRate);

    for (auto& v : shared.voices)
    {
        v.active = false;
        v.held = false;
        v.level = 0.0f;
    }

    allocator.forget (false);
    follower.rebuild();
    forgetSegmentHints();
}

void ChoirEngine::setParameters (const ParamValues& values)
{
    // The new values must be stored before the layout check below, which works from the shared
    // state.
    for (int i = 0; i < numParams; ++i)
        shared.params[(size_t) i] = sanitiseParamValue (i, values[(size_t) i]);

    if (follower.rebuildIfLayoutChanged())
        forgetSegmentHints();
}

void ChoirEngine::setContour (const Contour& newContour)
{
    follower.setContour (newContour);
    forgetSegmentHints();
}

void ChoirEngine::setTempo (double bpm) noexcept
{
    // Infinity would pass the comparison with 0, so finiteness is tested as well.
    shared.tempo = std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0;
}

void ChoirEngine::setBendTarget (float semitones) noexcept
{
    bendTarget = std::isfinite (semitones) ? semitones : 0.0f;
}

void ChoirEngine::noteOn (int note, float velocity) { allocator.noteOn (note, velocity); }
void ChoirEngine::noteOff (int note) { allocator.noteOff (note); }
void ChoirEngine::allNotesOff() { allocator.allNotesOff(); }

void ChoirEngine::forgetSegmentHints() noexcept
{
    // The hints index the timeline that was just rebuilt.
    for (auto& v : shared.voices)
        v.singers.segmentCache.fill (0);
}

void ChoirEngine::renderChunk (float* left, float* right, int numSamples)
{
    // A longer request is rendered as consecutive chunks rather than left half written.
    for (; numSamples > controlBlock; numSamples -= controlBlock, left += controlBlock, right += controlBlock)
        renderChunk (left, right, controlBlock);

    // At most 128 samples are left here: a request for 300 has already rendered two chunks of 128,
    // leaving 44.
    const int n = numSamples;
    if (n <= 0)
        return;

    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);

    // Half the remaining distance is covered per chunk, so a bend from 0 to 2 reads 1, 1.5, 1.75.
    // Shorter chunks therefore glide faster in time.
    shared.bend += (bendTarget - shared.bend) * 0.5f;

    lfoPhase += (double) n / shared.rate.sampleRate * (double) shared.param (ParamIndex::lfoRate);
    // Dropping whole cycles leaves the sine unchanged and keeps the phase small enough to stay
    // precise.
    if (lfoPhase > 1000.0)
        lfoPhase -= 1000.0;
    // The exponent swings evenly around 0: a depth of 1 moves the speed between half and double,
    // and 0 leaves it alone.
    const double lfo = std::pow (2.0, std::sin (twoPi * lfoPhase) * (double) shared.param (ParamIndex::lfoSpeed));

    const double stepMs = (double) n * 1000.0 / shared.rate.sampleRate;
    for (auto& v : shared.voices)
    {
        if (! v.active)
            continue;
        v.elapsed += stepMs * (double) v.speed * lfo;
        v.spreadNow = follower.spreadAt (follower.voiceContourTime (v, v.elapsed));
        // Released voices keep advancing but no longer report their position to the allocator.
        if (v.held)
            allocator.heldVoiceAt (v.elapsed);
    }

    renderer.render (left, right, n);
    shared.clock += n;
}

void ChoirEngine::silenceAll()
{
    for (auto& v : shared.voices)
    {
        v.active = false;
        v.held = false;
        v.level = 0.0f;
        v.elapsed = 0.0;
    }
    allocator.forget (true);
}

int ChoirEngine::totalSingers() const noexcept
{
    int total = 0;
    for (const auto& v : shared.voices)
        if (v.active)
            total += v.singerCount;
    return total;
}

// Prefers the allocator's last voice while it is active, then the lowest active slot, which need
// not be the newest; -1 means silence.
int ChoirEngine::focusVoice() const noexcept
{
    const int lastVoice = allocator.lastVoice();
    if (lastVoice >= 0 && shared.voices[lastVoice].active)
        return lastVoice;
    for (int i = 0; i < maxVoices; ++i)
        if (shared.voices[i].active)
            return i;
    return -1;
}

void ChoirEngine::fillDisplay (VoiceDisplay& display) const
{
    const int focus = focusVoice();

    display.activeVoices = 0;
    const auto& voices = shared.voices;
    for (const auto& v : voices)
        if (v.active)
            ++display.activeVoices;

    display.focusFrequency = 0.0f;
    display.focusPosition = 0.0f;
    if (focus >= 0)
    {
        const auto& f = voices[focus];
        display.focusFrequency = f.f0;
        display.focusPosition = follower.voiceContourTime (f, f.elapsed);
        std::copy (std::begin (f.altChoice), std::end (f.altChoice), std::begin (display.focusAlternates));
    }

    display.positionCount = 0;
    for (int i = 0; i < maxVoices; ++i)
    {
        const auto& v = voices[i];
        // Quiet voices count in activeVoices but get no position, so positionCount may be smaller.
        // The negated comparison also skips a level that is NaN.
        if (! v.active || ! (v.level > 0.01f))
            continue;
        display.positions[display.positionCount] = follower.voiceContourTime (v, v.elapsed);
        display.isFocus[display.positionCount] = i == focus;
        ++display.positionCount;
    }

    display.singerCount = 0;
    if (focus < 0)
        return;

    const auto& f = voices[focus];
    const auto& s = f.singers;
    for (int j = 0; j < std::clamp (f.singerCount, 0, maxSingers); ++j)
    {
        // Singers still waiting out their delay, or with snap set, are left out, so the arrays are
        // packed and j is not the display index.
        if (s.delaySamples[j] > 0 || s.snap[j])
            continue;
        display.singerPositions[display.singerCount] = s.contourTime[j];
        // A negative section means none is assigned, so the formant scale picks one: 0.2 shows as
        // soprano, 0.1 or less as bass.
        display.singerSections[display.singerCount] = s.section[j] >= 0 ? s.section[j]
                                                      : (s.formantScale[j] > 0.1f ? Section::soprano : Section::bass);
        ++display.singerCount;
    }
}

} // namespace Cantrel
