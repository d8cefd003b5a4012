#include "engine/ChoirEngine.h"

#include "model/PhoneticTables.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
constexpr double twoPi = 6.283185307179586;

float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

// Point values are held to the editor's ranges: a tightness of 10 would make the formant
// smoother diverge, a negative lean or level would turn a bandwidth negative.
float inRange (float value, float fallback, float lo, float hi) noexcept { return std::clamp (finiteOr (value, fallback), lo, hi); }

// A contour from outside may hold anything a file or a caller put in it; the engine's copy never
// lets a non-finite or out-of-range value reach a filter or an index.
void sanitiseContour (Contour& c) noexcept
{
    c.count = std::clamp (c.count, 1, Contour::maxPoints);
    c.loopStart = finiteOr (c.loopStart, -1.0f);
    c.loopEnd = finiteOr (c.loopEnd, -1.0f);

    const Point fallback;
    for (int i = 0; i < c.count; ++i)
    {
        auto& p = c.points[i];
        p.t = finiteOr (p.t, fallback.t);
        p.lvl = inRange (p.lvl, fallback.lvl, 0.0f, 1.0f);
        p.spread = inRange (p.spread, fallback.spread, 0.0f, 1.0f);
        p.consLen = inRange (p.consLen, fallback.consLen, 0.25f, 4.0f);
        p.leanAmt = inRange (p.leanAmt, fallback.leanAmt, 0.0f, 1.0f);
        p.vib = inRange (p.vib, fallback.vib, 0.0f, 2.0f);
        p.breath = inRange (p.breath, fallback.breath, 0.0f, 2.0f);
        p.bright = inRange (p.bright, fallback.bright, 0.0f, 2.0f);
        p.tight = inRange (p.tight, fallback.tight, 0.0f, 1.0f);
        for (auto& a : p.alt)
            a.chance = inRange (a.chance, 0.0f, 0.0f, 1.0f);
    }

    auto& lane = c.pitch;
    if (lane.hasNodeBlock())
    {
        int kept = 0;
        for (int i = 0; i < std::clamp (lane.nodeCount, 0, Pitch::maxNodes); ++i)
        {
            auto node = lane.nodes[(size_t) i];
            if (! std::isfinite (node.t))
                continue;
            node.v = finiteOr (node.v, 0.0f);
            lane.nodes[(size_t) kept++] = node;
        }
        lane.nodeCount = kept;
    }
    else
    {
        lane.nodeCount = 0;
    }

    int keptRegions = 0;
    for (int i = 0; i < std::clamp (lane.regionCount, 0, Pitch::maxRegions); ++i)
    {
        auto region = lane.regions[i];
        if (! std::isfinite (region.t0) || ! std::isfinite (region.t1))
            continue;
        region.depth = finiteOr (region.depth, VibRegion {}.depth);
        region.rate = finiteOr (region.rate, VibRegion {}.rate);
        lane.regions[keptRegions++] = region;
    }
    lane.regionCount = keptRegions;
}

bool hasUsableAlternate (const Point& p) noexcept
{
    for (const auto& a : p.alt)
        if (a.snd >= 0 && a.chance > 0.0f)
            return true;
    return false;
}

int clampedSound (int snd) noexcept { return std::clamp (snd, 0, numVowels - 1); }
} // namespace

ChoirEngine::ChoirEngine()
{
    buildSoundTables();
    params = defaultParamValues();
    contour = Contour {};
    contour.points[0].lvl = 0.8f;
    prepare (48000.0);
}

void ChoirEngine::buildSoundTables()
{
    for (int i = 0; i < numVowels; ++i)
    {
        const auto& row = vowelSpec (i);
        auto& s = vowelSets[i];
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

    for (int k = 1; k < numConsonants; ++k)
    {
        const auto& row = consonantSpec (k);
        auto& c = consonantSets[k];
        for (int v = 0; v < FormantSet::numValues; ++v)
            c.values[v] = 0.0f;

        if (row.nasalHum >= 0)
        {
            c.values = vowelSets[clampedSound (row.nasalHum)];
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

    trillSet = vowelSets[3];
    trillSet.logF2 = std::log2 (650.0f);
    trillSet.logLowpass = std::log2 (900.0f);
    trillSet.bw1 = 90.0f;
    trillSet.bw2 = 110.0f;

    rollSet = vowelSets[7];
    rollSet.logF1 = std::log2 (450.0f);
    rollSet.logF2 = std::log2 (1250.0f);
    rollSet.logF3 = std::log2 (1650.0f);
    rollSet.bw3 = 150.0f;
}

void ChoirEngine::prepare (double newSampleRate)
{
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 48000.0;
    invSampleRate = (float) (1.0 / sampleRate);
    blockMs = (float) (128000.0 / sampleRate);
    maxFreq = (float) (sampleRate * 0.45);
    slowCoef = (float) (1.0 - std::exp (-4.5 * (double) blockMs / 40.0));
    fastCoef = (float) (1.0 - std::exp (-4.5 * (double) blockMs / 12.0));

    for (auto& v : voices)
    {
        v.active = false;
        v.held = false;
        v.level = 0.0f;
    }

    lastVoice = -1;
    dirty = true;
    rebuild();
}

void ChoirEngine::setParameters (const ParamValues& values)
{
    ParamValues clean;
    for (int i = 0; i < numParams; ++i)
        clean[(size_t) i] = sanitiseParamValue (i, values[(size_t) i]);

    if ((int) clean[ParamIndex::dur] != builtLength || (int) clean[ParamIndex::mode] != builtMode)
        dirty = true;

    params = clean;

    if (dirty)
        rebuild();
}

void ChoirEngine::setContour (const Contour& newContour)
{
    contour = newContour;
    sanitiseContour (contour);
    dirty = true;
    rebuild();
}

int ChoirEngine::choiceParam (int index) const noexcept
{
    return (int) std::round (params[(size_t) index]);
}

void ChoirEngine::rebuild()
{
    builtLength = (int) param (ParamIndex::dur);
    builtMode = (int) param (ParamIndex::mode);
    timeline.build (contour, param (ParamIndex::dur), choiceParam (ParamIndex::mode));

    resolvePoints();
    resolveRests();

    for (auto& v : voices)
        v.singers.segmentCache.fill (0);

    dirty = false;
}

void ChoirEngine::resolvePoints()
{
    const int count = std::clamp (timeline.count, 0, maxTimelinePoints);
    for (int i = 0; i < count; ++i)
    {
        const Point& p = timeline.points[i];
        auto& r = resolvedPoints[i];
        r.t = p.t;
        r.curve = p.curve >= 0 && p.curve < numCurves ? p.curve : 0;
        r.snd = clampedSound (p.snd);
        r.sound = vowelSets[r.snd];
        r.leanSound = p.lean >= 0 ? vowelSets[clampedSound (p.lean)] : r.sound;
        r.leanAmt = p.leanAmt;
        r.lvl = p.lvl;
        r.vib = p.vib;
        r.breath = p.breath;
        r.bright = p.bright;
        r.spread = p.spread;
        r.tight = p.tight;
        r.consLen = p.consLen;
        r.cons = p.cons >= 1 && p.cons < numConsonants ? p.cons : 0;
        r.source = std::clamp (timeline.source[i], 0, Contour::maxPoints - 1);
        r.hasAlternates = hasUsableAlternate (p);
        r.rest = p.rest < 0 ? RestKind::none : std::min (p.rest, numRestKinds - 1);
        r.rep = std::clamp (p.rep, 0, numGridSteps - 1);
    }
}

void ChoirEngine::resolveRests()
{
    const int count = std::clamp (timeline.count, 0, maxTimelinePoints);
    for (int j = 0; j < count; ++j)
    {
        auto& r = resolvedPoints[j];
        r.prevVoiced = -1;
        r.nextVoiced = -1;
        if (r.rest == RestKind::none)
            continue;

        for (int k = j - 1; k >= 0 && r.prevVoiced < 0; --k)
            if (resolvedPoints[k].rest == RestKind::none)
                r.prevVoiced = k;
        for (int k = j + 1; k < count && r.nextVoiced < 0; ++k)
            if (resolvedPoints[k].rest == RestKind::none)
                r.nextVoiced = k;

        // A rest carries the vowel the mouth is moving to.
        const int carrier = r.nextVoiced >= 0 ? r.nextVoiced : r.prevVoiced;
        if (carrier >= 0)
        {
            r.sound = resolvedPoints[carrier].sound;
            r.leanSound = resolvedPoints[carrier].leanSound;
        }
    }
}

float ChoirEngine::spreadAt (float contourTime) const
{
    const int count = std::clamp (timeline.count, 1, maxTimelinePoints);
    int hint = 0;
    const int i = std::clamp (timeline.segmentAt (contourTime, hint).index, 0, count - 1);
    const int j = std::min (i + 1, count - 1);

    const auto valueOf = [] (const ResolvedPoint& p) { return (1.0f - p.tight) * p.spread; };
    const float a = valueOf (resolvedPoints[i]);
    const float b = valueOf (resolvedPoints[j]);

    float fraction = 0.0f;
    if (i < count - 1)
        fraction = std::clamp ((contourTime - resolvedPoints[i].t) / std::max (resolvedPoints[j].t - resolvedPoints[i].t, 1.0f), 0.0f, 1.0f);

    return a + (b - a) * fraction;
}

float ChoirEngine::voiceContourTime (const Voice& voice, double elapsedMs) const
{
    if (voice.releaseElapsed < 0.0 || voice.releaseElapsed > elapsedMs)
        return timeline.contourTime (elapsedMs);

    return (float) std::min ((double) voice.releaseContourTime + (elapsedMs - voice.releaseElapsed), (double) timeline.length);
}

void ChoirEngine::renderChunk (float* left, float* right, int numSamples)
{
    // A longer request is rendered as consecutive chunks rather than left half written.
    for (; numSamples > controlBlock; numSamples -= controlBlock, left += controlBlock, right += controlBlock)
        renderChunk (left, right, controlBlock);

    const int n = numSamples;
    if (n <= 0)
        return;

    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);

    // The processor writes these directly; a bad value must not poison every voice's pitch.
    if (! std::isfinite (bendTarget))
        bendTarget = 0.0f;
    if (! std::isfinite (tempo) || tempo <= 0.0)
        tempo = 120.0;

    bend += (bendTarget - bend) * 0.5f;

    lfoPhase += (double) n / sampleRate * (double) param (ParamIndex::lfoRate);
    if (lfoPhase > 1000.0)
        lfoPhase -= 1000.0;
    const double lfo = std::pow (2.0, std::sin (twoPi * lfoPhase) * (double) param (ParamIndex::lfoSpeed));

    const double stepMs = (double) n * 1000.0 / sampleRate;
    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        v.elapsed += stepMs * (double) v.speed * lfo;
        v.spreadNow = spreadAt (voiceContourTime (v, v.elapsed));
        if (v.held)
            lastPosition = v.elapsed;
    }

    ringStage.begin (n);
    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        renderVoice (v, n);
        if (ringStage.isFull())
            ringStage.run (left, right);
    }
    if (! ringStage.isEmpty())
        ringStage.run (left, right);

    clock += n;
}

void ChoirEngine::silenceAll()
{
    for (auto& v : voices)
    {
        v.active = false;
        v.held = false;
        v.level = 0.0f;
        v.elapsed = 0.0;
    }
    lastVoice = -1;
    lastPosition = 0.0;
}

int ChoirEngine::totalSingers() const noexcept
{
    int total = 0;
    for (const auto& v : voices)
        if (v.active)
            total += v.singerCount;
    return total;
}

int ChoirEngine::focusVoice() const noexcept
{
    if (lastVoice >= 0 && voices[lastVoice].active)
        return lastVoice;
    for (int i = 0; i < maxVoices; ++i)
        if (voices[i].active)
            return i;
    return -1;
}

void ChoirEngine::fillDisplay (VoiceDisplay& display) const
{
    const int focus = focusVoice();

    display.activeVoices = 0;
    for (const auto& v : voices)
        if (v.active)
            ++display.activeVoices;

    display.focusFrequency = 0.0f;
    display.focusPosition = 0.0f;
    if (focus >= 0)
    {
        const auto& f = voices[focus];
        display.focusFrequency = f.f0;
        display.focusPosition = voiceContourTime (f, f.elapsed);
        std::copy (std::begin (f.altChoice), std::end (f.altChoice), std::begin (display.focusAlternates));
    }

    display.positionCount = 0;
    for (int i = 0; i < maxVoices; ++i)
    {
        const auto& v = voices[i];
        if (! v.active || ! (v.level > 0.01f))
            continue;
        display.positions[display.positionCount] = voiceContourTime (v, v.elapsed);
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
        if (s.delaySamples[j] > 0 || s.snap[j])
            continue;
        display.singerPositions[display.singerCount] = s.contourTime[j];
        display.singerSections[display.singerCount] = s.section[j] >= 0 ? s.section[j]
                                                      : (s.formantScale[j] > 0.1f ? Section::soprano : Section::bass);
        ++display.singerCount;
    }
}

} // namespace Cantrel
