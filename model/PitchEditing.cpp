/*
 * Rewrites a curve's nodes for painting, ramps, erasing and smoothing. paintNode and rampSpan walk
 * the old nodes once in time order, carry the survivors into a NodeList with the new nodes slotted
 * in, and copy it back; anchorSpan works through paintNode and eraseSpan through rampSpan.
 * smoothSpan alone edits values in place. The curve has to own a node block and be sorted by time.
 */
#include "model/PitchEditing.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
constexpr float sameTimeMs = 0.5f;
constexpr float anchorGapMs = 20.0f;
constexpr float minRampStepMs = 5.0f;
constexpr float rampClearance = 0.6f;
constexpr float flatCents = 0.05f;

/** A new node list in a fresh block of the curve's capacity; extra nodes are dropped. */
class NodeList
{
public:
    NodeList() : block (new BendNode[Pitch::maxNodes]()) {}

    void add (BendNode n)
    {
        if (count < Pitch::maxNodes)
            block[count++] = n;
    }

    void copyInto (Pitch& curve) const
    {
        std::copy (block.get(), block.get() + Pitch::maxNodes, curve.nodes.get());
        curve.nodeCount = count;
    }

private:
    std::unique_ptr<BendNode[]> block;
    int count = 0;
};
} // namespace

float roundTenth (float x)
{
    // Adding zero turns a negative zero into a plain one, so a node never reads "-0.0".
    return roundHalfAway (x * 10.0f) / 10.0f + 0.0f;
}

void paintNode (Pitch& curve, float fromTime, float time, float cents)
{
    const BendNode painted { std::max (roundTenth (time), 0.0f), roundTenth (cents) };
    // The 0.5 ms margin spares the node placed by the previous step: painting from 15 to 30
    // removes nodes between 15.5 and 29.5, while the one at 15 stays.
    const float crossedFrom = std::min (fromTime, painted.t) + sameTimeMs;
    const float crossedTo = std::max (fromTime, painted.t) - sameTimeMs;

    NodeList list;
    bool placed = false;

    for (int i = 0; i < curve.nodeCount; ++i)
    {
        const BendNode& n = curve.nodes[i];
        const bool underPaint = std::abs (n.t - painted.t) <= sameTimeMs || (crossedFrom < n.t && n.t < crossedTo);
        if (underPaint)
            continue;

        if (! placed && n.t > painted.t)
        {
            list.add (painted);
            placed = true;
        }
        list.add (n);
    }

    if (! placed)
        list.add (painted);

    list.copyInto (curve);
}

float bendInside (const Pitch& curve, float time)
{
    if (curve.nodeCount <= 0)
        return 0.0f;
    if (time < curve.nodes[0].t || time > curve.nodes[curve.nodeCount - 1].t)
        return 0.0f;
    return curve.bendAt (time);
}

void anchorSpan (Pitch& curve, const Pitch& beforeStroke, float start, float end, float length)
{
    // With a start closer to 0, the anchor would land within 0.5 ms of the span's first node and
    // replace it. A start of 100 puts the anchor at 80 and clears the old nodes in between; a
    // start of 10 puts it at 0.
    if (start > sameTimeMs)
    {
        const float before = std::max (start - anchorGapMs, 0.0f);
        paintNode (curve, start, before, bendInside (beforeStroke, before));
    }

    if (end < length - sameTimeMs)
    {
        const float after = end + anchorGapMs;
        paintNode (curve, end, after, bendInside (beforeStroke, after));
    }
}

void smoothSpan (Pitch& curve, float a, float b)
{
    const float lo = std::min (a, b);
    const float hi = std::max (a, b);
    const std::unique_ptr<BendNode[]> previous (new BendNode[Pitch::maxNodes]());

    for (int pass = 0; pass < 2; ++pass)
    {
        // Each pass averages from a snapshot, so no node mixes in a neighbour already changed in
        // the same pass. Values 0, 40, 0 become 0, 20, 0 and then 0, 10, 0.
        std::copy (curve.nodes.get(), curve.nodes.get() + curve.nodeCount, previous.get());

        for (int k = 1; k < curve.nodeCount - 1; ++k)
            if (lo < previous[k].t && previous[k].t < hi)
                curve.nodes[k].v = roundTenth ((2.0f * previous[k].v + previous[k - 1].v + previous[k + 1].v) / 4.0f);
    }
}

void rampSpan (Pitch& curve, float t0, float y0, float t1, float y1, float step)
{
    if (t0 > t1)
    {
        std::swap (t0, t1);
        std::swap (y0, y1);
    }

    const float h = std::max (t0, 0.0f);
    const float l = std::max (step, minRampStepMs);
    const float span = t1 - h;
    const int steps = static_cast<int> (span / l);
    // Truncation keeps the spacing from falling below the step: a span of 100 with step 30 gives 3
    // segments of 33.3 ms. Anything under two steps is one segment.
    const int n = steps < 2 ? 1 : steps;
    const float clearance = rampClearance * l;

    const auto cleared = [&] (float t) {
        return (h - sameTimeMs <= t && t <= t1 + sameTimeMs)
            || (t > t1 && t - t1 < clearance)
            || (t < h && h - t < clearance);
    };

    const auto addRamp = [&] (NodeList& list) {
        // A span under 0.5 ms gets a single node holding y0, since its ends count as the same
        // time.
        const int last = span < sameTimeMs ? 0 : n;
        for (int k = 0; k <= last; ++k)
        {
            const float fk = static_cast<float> (k);
            const float fn = static_cast<float> (n);
            list.add ({ roundTenth (h + span * fk / fn), roundTenth (y0 + (y1 - y0) * fk / fn) });
        }
    };

    NodeList list;
    bool placed = false;

    for (int i = 0; i < curve.nodeCount; ++i)
    {
        const BendNode& old = curve.nodes[i];
        if (! placed && old.t >= h)
        {
            addRamp (list);
            placed = true;
        }
        if (! cleared (old.t))
            list.add ({ roundTenth (old.t), roundTenth (old.v) });
    }

    if (! placed)
        addRamp (list);

    list.copyInto (curve);
}

bool eraseSpan (Pitch& curve, float a, float b)
{
    if (a > b)
        std::swap (a, b);

    // The step covers the whole span, so the ramp is just its end nodes, and the cleared margin
    // widens with it: erasing 100..200 also drops old nodes after 40 and before 260.
    rampSpan (curve, a, 0.0f, b, 0.0f, std::max (b - a, minRampStepMs));

    // rampSpan has rounded the nodes to tenths, so the smallest bend that counts here is 0.1
    // cents.
    const bool bent = std::any_of (curve.nodes.get(), curve.nodes.get() + curve.nodeCount,
                                   [] (const BendNode& n) { return std::abs (n.v) > flatCents; });
    if (! bent)
        curve.nodeCount = 0;
    return bent;
}

} // namespace Cantrel
