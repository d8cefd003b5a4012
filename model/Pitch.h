#pragma once

#include <functional>
#include <memory>

namespace Cantrel
{

/** One bend node of the pitch lane. */
struct BendNode
{
    float t = 0.0f; ///< ms of contour time
    float v = 0.0f; ///< cents of bend
};

/** One vibrato region of the pitch lane. */
struct VibRegion
{
    float t0 = 0.0f;     ///< start, ms
    float t1 = 0.0f;     ///< end, ms
    float depth = 30.0f; ///< cents
    float rate = 5.5f;   ///< Hz

    bool operator== (const VibRegion& o) const
    {
        return t0 == o.t0 && t1 == o.t1 && depth == o.depth && rate == o.rate;
    }
};

/** The pitch lane of a contour: a fixed block of bend nodes and a fixed set of vibrato regions.

    The node block is allocated once, on construction; copy-assignment into a value that has a
    block copies into it without allocating, which is what lets the audio thread take over a new
    contour. A moved-from value has no block; assigning into it gives it one again.
*/
class Pitch
{
public:
    static constexpr int maxNodes = 2048;
    static constexpr int maxRegions = 16;

    Pitch();
    Pitch (const Pitch& other);
    Pitch (Pitch&& other) noexcept;
    Pitch& operator= (const Pitch& other);
    Pitch& operator= (Pitch&& other) noexcept;
    ~Pitch() = default;

    /** Bend in cents at a time in ms: monotone cubic through the nodes, flat beyond the ends. */
    float bendAt (float t) const;

    /** Sum of the vibrato regions at time t (ms), in cents. */
    float vibratoAt (float t, float rateScale = 1.0f, float depthScale = 1.0f, float phase = 0.0f) const;

    /** Appends a region (t0, t1 put in order); returns its index, or -1 when the lane is full. */
    int addRegion (VibRegion region);

    /** Removes a region; out-of-range indices are ignored. */
    void removeRegion (int index);

    /** Stretches nodes and regions in time; values, depths and rates stay. */
    void scaleTime (float factor);

    /** A pitch shape: position u (0 at the start of its span, 1 at the end) to an absolute bend in cents. */
    using Shape = std::function<float (float)>;

    /** Draws a shape over start..end ms (cut to 0..length), sampled every 15 ms, then anchors the
        curve 20 ms outside the span so that it keeps its old course there. An empty span does nothing. */
    void applyShape (float start, float end, const Shape& shape, float length);

    /** A scoop into the curve at time t: starts depth cents away and settles fast into the bend the
        curve had at the end of the span, which runs from t - 0.6 width to t + 0.4 width. */
    void scoop (float t, float depth, float width, float length);

    /** A smooth glide by depth cents from start to rampEnd, held until end (also the length). */
    void lift (float start, float rampEnd, float depth, float end);

    /** An accelerating glide by depth cents from start to rampEnd, held until end (also the length). */
    void fall (float start, float rampEnd, float depth, float end);

    bool operator== (const Pitch& o) const;
    bool operator!= (const Pitch& o) const { return ! (*this == o); }

    /** True while the value owns a node block (false only after being moved from). */
    bool hasNodeBlock() const { return nodes != nullptr; }

    std::unique_ptr<BendNode[]> nodes;
    int nodeCount = 0;
    VibRegion regions[maxRegions];
    int regionCount = 0;

private:
    float tangentAt (int k) const;
};

/** Nearest whole number, halves away from zero. */
float roundHalfAway (float x);

} // namespace Cantrel
