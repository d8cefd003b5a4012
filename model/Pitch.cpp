/*
 * Evaluates and reshapes a bend curve held as nodes, with vibrato regions stored beside it and
 * summed on their own. bendAt finds the segment around a time and takes its end slopes from
 * tangentAt; both rely on the nodes being sorted by time. scoop, lift and fall express a gesture
 * as a shape relative to the current bend and pass it to applyShape, which samples it through
 * paintNode and then calls anchorSpan.
 */
#include "model/Pitch.h"

#include "model/PitchEditing.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace Cantrel
{

float roundHalfAway (float x) { return std::round (x); }

namespace
{
constexpr float minGapMs = 0.001f;

std::unique_ptr<BendNode[]> makeNodeBlock() { return std::unique_ptr<BendNode[]> (new BendNode[Pitch::maxNodes]()); }

float smoothStep (float x)
{
    if (x <= 0.0f) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    return x * x * (3.0f - 2.0f * x);
}

float scaledTenths (float t, float factor) { return roundHalfAway (t * factor * 10.0f) / 10.0f; }
} // namespace

Pitch::Pitch() : nodes (makeNodeBlock()) {}

Pitch::Pitch (const Pitch& other) : nodes (makeNodeBlock())
{
    *this = other;
}

// Takes over the block and leaves the source without one but with its old nodeCount, so readers
// have to test the block, not the count.
Pitch::Pitch (Pitch&& other) noexcept
    : nodes (std::move (other.nodes)), nodeCount (other.nodeCount), regionCount (other.regionCount)
{
    std::copy (std::begin (other.regions), std::end (other.regions), std::begin (regions));
}

Pitch& Pitch::operator= (const Pitch& other)
{
    if (this == &other)
        return *this;

    // A moved-from value gets a block again; only the message thread ever assigns into one.
    if (nodes == nullptr)
        nodes = makeNodeBlock();

    if (other.nodes != nullptr)
        std::copy (other.nodes.get(), other.nodes.get() + maxNodes, nodes.get());
    else
        std::fill (nodes.get(), nodes.get() + maxNodes, BendNode {});

    nodeCount = other.nodes != nullptr ? other.nodeCount : 0;
    std::copy (std::begin (other.regions), std::end (other.regions), std::begin (regions));
    regionCount = other.regionCount;
    return *this;
}

Pitch& Pitch::operator= (Pitch&& other) noexcept
{
    if (this == &other)
        return *this;
    nodes = std::move (other.nodes);
    nodeCount = other.nodeCount;
    std::copy (std::begin (other.regions), std::end (other.regions), std::begin (regions));
    regionCount = other.regionCount;
    return *this;
}

float Pitch::tangentAt (int k) const
{
    const auto slope = [this] (int a) {
        return (nodes[a + 1].v - nodes[a].v) / std::max (nodes[a + 1].t - nodes[a].t, minGapMs);
    };

    if (k == 0)
        return slope (0);
    if (k == nodeCount - 1)
        return slope (nodeCount - 2);

    // Harmonic mean of the neighbouring slopes: 1 and 3 cents per ms give 1.5. It stays below
    // twice the smaller slope, which keeps the cubic from overshooting its nodes. At a peak, a dip
    // or the edge of a plateau the tangent is level.
    const float dl = slope (k - 1);
    const float dr = slope (k);
    if (dl * dr <= 0.0f)
        return 0.0f;
    return 2.0f * dl * dr / (dl + dr);
}

float Pitch::bendAt (float t) const
{
    if (nodes == nullptr || nodeCount <= 0)
        return 0.0f;

    const BendNode* n = nodes.get();
    if (t <= n[0].t)
        return n[0].v;
    if (t >= n[nodeCount - 1].t)
        return n[nodeCount - 1].v;

    // Segment i with n[i].t <= t < n[i+1].t.
    const auto* upper = std::upper_bound (n, n + nodeCount, t, [] (float time, const BendNode& b) { return time < b.t; });
    // upper is the first node later than t, so its predecessor starts the segment: with nodes at
    // 0, 100 and 200, t = 100 gives i = 1.
    const int i = std::clamp (static_cast<int> (upper - n) - 1, 0, nodeCount - 2);

    const float h = std::max (n[i + 1].t - n[i].t, minGapMs);
    const float s = (t - n[i].t) / h;
    const float s2 = s * s;
    const float s3 = s2 * s;

    // Cubic Hermite form; the tangents are cents per ms, so h scales them to s, which runs 0..1.
    // Nodes (0, 0), (100, 100), (200, 100) give the first segment tangents 1 and 0, so t = 50
    // yields 12.5 + 50 = 62.5 cents.
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * n[i].v
         + (s3 - 2.0f * s2 + s) * h * tangentAt (i)
         + (3.0f * s2 - 2.0f * s3) * n[i + 1].v
         + (s3 - s2) * h * tangentAt (i + 1);
}

float Pitch::vibratoAt (float t, float rateScale, float depthScale, float phase) const
{
    constexpr float twoPi = 6.28318530717958647692f;
    float sum = 0.0f;

    for (int r = 0; r < regionCount; ++r)
    {
        const auto& g = regions[r];
        if (! (g.t0 < t && t < g.t1))
            continue;

        const float p = (t - g.t0) / std::max (g.t1 - g.t0, 1.0f);
        // Fades in over the first 35 % of the region and out over the last 10 %. In a region of
        // 0..1000 ms the envelope is 0.5 at both 175 and 950 ms.
        const float envelope = smoothStep (p / 0.35f) * (1.0f - smoothStep ((p - 0.9f) / 0.1f));
        sum += std::sin (twoPi * g.rate * rateScale * (t - g.t0) / 1000.0f + phase) * depthScale * g.depth * envelope;
    }
    return sum;
}

int Pitch::addRegion (VibRegion region)
{
    if (regionCount >= maxRegions)
        return -1;
    if (region.t0 > region.t1)
        std::swap (region.t0, region.t1);
    regions[regionCount] = region;
    return regionCount++;
}

void Pitch::removeRegion (int index)
{
    if (index < 0 || index >= regionCount)
        return;
    std::copy (regions + index + 1, regions + regionCount, regions + index);
    --regionCount;
}

void Pitch::scaleTime (float factor)
{
    for (int i = 0; i < nodeCount; ++i)
        nodes[i].t = scaledTenths (nodes[i].t, factor);

    for (int r = 0; r < regionCount; ++r)
    {
        // Regions land on whole ms while nodes keep tenths: at factor 1.25 a node at 10.3 moves to
        // 12.9, a region edge at 101 to 126.
        regions[r].t0 = roundHalfAway (regions[r].t0 * factor);
        regions[r].t1 = roundHalfAway (regions[r].t1 * factor);
    }
}

void Pitch::applyShape (float start, float end, const Shape& shape, float length)
{
    constexpr float sampleMs = 15.0f;
    constexpr float sampleSlackMs = 0.1f;

    const float s = std::max (start, 0.0f);
    const float e = std::min (end, length);
    if (s >= e)
        return;

    // Painting replaces nodes as it goes, so the old curve is copied first for anchorSpan to read.
    const Pitch beforeStroke (*this);
    float previous = s;

    for (int i = 0;; ++i)
    {
        const float x = s + sampleMs * static_cast<float> (i);
        if (x > e + sampleSlackMs)
            break;
        // The slack only absorbs rounding; a sample never lands beyond the span's end.
        const float at = std::min (x, e);
        paintNode (*this, previous, at, shape ((at - s) / (e - s)));
        previous = at;
    }

    // Closes a span that is no multiple of 15 ms: 0..40 is sampled at 0, 15 and 30, then gets its
    // last node at 40.
    if (previous < e)
    {
        paintNode (*this, previous, e, shape (1.0f));
        previous = e;
    }

    anchorSpan (*this, beforeStroke, s, previous, length);
}

void Pitch::scoop (float t, float depth, float width, float length)
{
    const float spanEnd = t + 0.4f * width;
    // Read before drawing, because the shape is evaluated while applyShape is already replacing
    // nodes. The offset from it is depth at u = 0, an eighth of that at u = 0.5 and none at u = 1.
    const float base = bendAt (spanEnd);
    applyShape (std::max (t - 0.6f * width, 0.0f), spanEnd,
                [base, depth] (float u) {
                    const float rest = 1.0f - u;
                    return base + depth * (rest * rest * rest);
                },
                length);
}

namespace
{
/** The shape of a glide from a to rampEnd held until end, eased by ease(p). The position is
    measured from the start the span is actually drawn from, so a start before 0 still glides
    from a and reaches its depth at rampEnd. */
template <typename Ease>
Pitch::Shape glideShape (float base, float a, float rampEnd, float depth, float end, Ease ease)
{
    // Has to match the start applyShape cuts to, or u would map to the wrong time. With a = -50
    // and rampEnd = 50 the first sample is at 0 ms with p = 0.5.
    const float drawnFrom = std::max (a, 0.0f);
    return [=] (float u) {
        const float x = drawnFrom + (end - drawnFrom) * u;
        const float p = std::min (1.0f, (x - a) / std::max (rampEnd - a, 1.0f));
        return base + depth * ease (p);
    };
}
} // namespace

void Pitch::lift (float start, float rampEnd, float depth, float end)
{
    // end doubles as the length, so anchorSpan places no node after the span.
    applyShape (start, end, glideShape (bendAt (start), start, rampEnd, depth, end, smoothStep), end);
}

void Pitch::fall (float start, float rampEnd, float depth, float end)
{
    applyShape (start, end, glideShape (bendAt (start), start, rampEnd, depth, end, [] (float p) { return p * p; }), end);
}

bool Pitch::operator== (const Pitch& o) const
{
    if (nodeCount != o.nodeCount || regionCount != o.regionCount)
        return false;
    for (int i = 0; i < nodeCount; ++i)
        if (! (nodes[i].t == o.nodes[i].t && nodes[i].v == o.nodes[i].v))
            return false;
    return std::equal (regions, regions + regionCount, o.regions);
}

} // namespace Cantrel
