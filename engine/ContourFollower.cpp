/*
 * Holds a private copy of a contour, cleans its values, and turns it into a timeline whose points
 * are resolved into ready sounds, rests and indices. Setting a contour runs the whole chain: copy,
 * sanitise, build the timeline, resolve the points, then link the rests to their voiced
 * neighbours. A change of length or mode repeats everything after the cleaning, from the stored
 * copy. The time and spread queries only read the result, so they have to follow a build.
 */
#include "engine/ContourFollower.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
// std::clamp passes a NaN straight through, so values are tested here before being limited. An
// infinity also becomes the fallback, not the nearer limit.
float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

// Point values are held to the editor's ranges: a tightness of 10 would make the formant
// smoother diverge, a negative lean or level would turn a bandwidth negative.
float inRange (float value, float fallback, float lo, float hi) noexcept { return std::clamp (finiteOr (value, fallback), lo, hi); }

// A contour from outside may hold anything a file or a caller put in it; the engine's copy never
// lets a non-finite or out-of-range value reach a filter or an index.
void sanitiseContour (Contour& c) noexcept
{
    // At least one point remains, so later code can read point 0 without a check.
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
        // Compacts the nodes in place: kept never passes i, so no unread node is overwritten.
        // Times 0, NaN, 50 leave two nodes, with 50 moved to slot 1. A bad time drops the node,
        // whereas a bad value only becomes 0.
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

ContourFollower::ContourFollower (const EngineShared& engineShared, const SoundTables& soundTables) noexcept
    : shared (engineShared), tables (soundTables)
{
    // Only the contour default is set here; no timeline is built yet. The two references are
    // stored, so their objects must outlive this one.
    ownContour.points[0].lvl = 0.8f;
}

void ContourFollower::setContour (const Contour& newContour)
{
    ownContour = newContour;
    sanitiseContour (ownContour);
    rebuild();
}

void ContourFollower::rebuild()
{
    // The length is remembered in whole ms while the timeline gets the exact value: going from
    // 500.2 to 500.9 alone causes no rebuild.
    builtLength = (int) param (ParamIndex::dur);
    builtMode = (int) param (ParamIndex::mode);
    ownTimeline.build (ownContour, param (ParamIndex::dur), shared.choiceParam (ParamIndex::mode));

    // The rests copy sounds from their neighbours, so every point has to be resolved first.
    resolvePoints();
    resolveRests();
}

bool ContourFollower::rebuildIfLayoutChanged()
{
    if ((int) param (ParamIndex::dur) == builtLength && (int) param (ParamIndex::mode) == builtMode)
        return false;
    rebuild();
    return true;
}

// Limits every index once, so that evaluation can use the tables without further checks.
void ContourFollower::resolvePoints()
{
    const int count = std::clamp (ownTimeline.count, 0, maxTimelinePoints);
    for (int i = 0; i < count; ++i)
    {
        const Point& p = ownTimeline.points[i];
        auto& r = resolvedPoints[i];
        r.t = p.t;
        r.curve = p.curve >= 0 && p.curve < numCurves ? p.curve : 0;
        r.snd = clampedSound (p.snd);
        r.sound = tables.vowels[r.snd];
        // Without a lean the lean set equals the sound, so any lean amount then changes nothing.
        r.leanSound = p.lean >= 0 ? tables.vowels[clampedSound (p.lean)] : r.sound;
        r.leanAmt = p.leanAmt;
        r.lvl = p.lvl;
        r.vib = p.vib;
        r.breath = p.breath;
        r.bright = p.bright;
        r.spread = p.spread;
        r.tight = p.tight;
        r.consLen = p.consLen;
        r.cons = p.cons >= 1 && p.cons < numConsonants ? p.cons : 0;
        r.source = std::clamp (ownTimeline.source[i], 0, Contour::maxPoints - 1);
        r.hasAlternates = hasUsableAlternate (p);
        r.rest = p.rest < 0 ? RestKind::none : std::min (p.rest, numRestKinds - 1);
        r.rep = std::clamp (p.rep, 0, numGridSteps - 1);
    }
}

// For voiced, rest, rest, voiced, both rests get 0 as previous and 3 as next. If no point is
// voiced, both links stay -1 and the rest keeps its own sound.
void ContourFollower::resolveRests()
{
    const int count = std::clamp (ownTimeline.count, 0, maxTimelinePoints);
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

float ContourFollower::spreadAt (float contourTime) const
{
    const int count = std::clamp (ownTimeline.count, 1, maxTimelinePoints);
    int hint = 0;
    const int i = std::clamp (ownTimeline.segmentAt (contourTime, hint).index, 0, count - 1);
    const int j = std::min (i + 1, count - 1);

    const auto valueOf = [] (const ResolvedPoint& p) { return (1.0f - p.tight) * p.spread; };
    const float a = valueOf (resolvedPoints[i]);
    const float b = valueOf (resolvedPoints[j]);

    float fraction = 0.0f;
    // The divisor is at least 1 ms, so two points at one time cannot divide by zero. From 0.2 to 0
    // over 100 ms, the value 25 ms in is 0.15.
    if (i < count - 1)
        fraction = std::clamp ((contourTime - resolvedPoints[i].t) / std::max (resolvedPoints[j].t - resolvedPoints[i].t, 1.0f), 0.0f, 1.0f);

    return a + (b - a) * fraction;
}

float ContourFollower::voiceContourTime (const Voice& voice, double elapsedMs) const
{
    // A negative releaseElapsed means no release. Times before the release still follow the
    // timeline; after a release at 1000 ms with contour time 300, an elapsed 1050 gives 350, held
    // at the timeline's length.
    if (voice.releaseElapsed < 0.0 || voice.releaseElapsed > elapsedMs)
        return ownTimeline.contourTime (elapsedMs);

    return (float) std::min ((double) voice.releaseContourTime + (elapsedMs - voice.releaseElapsed), (double) ownTimeline.length);
}

} // namespace Cantrel
