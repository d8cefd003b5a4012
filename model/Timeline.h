#pragma once

#include "model/Contour.h"
#include "model/Point.h"

namespace Cantrel
{

/** Clamped smoothstep: 0 for x <= 0, 1 for x >= 1, x^2 (3 - 2x) between. */
inline float smooth (float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;
    return x * x * (3.0f - 2.0f * x);
}

/** Progress 0..1 of a move with curve shape c (0..5; anything else is an S-curve) at position u,
    where u runs from 0 at the start of the move to 1 at its end and may lie outside that range. */
float curveShape (int c, float u);

/** A contour prepared for playing: its points in time order (with wrap points in Loop mode), its
    length and its resolved loop. Maps a voice's elapsed time to contour time and finds the move
    under way at a contour time. A plain value: building and querying allocate nothing and are
    safe on the audio thread. */
class Timeline
{
public:
    static constexpr int maxPoints = Contour::maxPoints + 2; ///< contour points plus two wrap points
    static constexpr float minTail = 50.0f;                  ///< ms the timeline runs past its last point, and the shortest loop
    static constexpr float defaultLength = 6000.0f;          ///< ms, also stands in for a length that is not a number

    enum Mode : int { once = 0, loop = 1, backAndForth = 2 };

    /** The pair of points around a contour time: the move runs from point `index` to the next one
        and has got `fraction` (0..1) of the way. */
    struct Segment
    {
        int index = 0;
        float fraction = 0.0f;
    };

    /** Rebuilds every field from the contour for a length in ms and a play mode (0 Once,
        1 Loop, 2 or anything else Back and forth). Times that are not finite count as missing:
        a point's time as 0, a loop bound as unset, the length as defaultLength. */
    void build (const Contour& contour, float lengthMs, int playMode);

    /** Contour time in ms after an elapsed time in ms: Once stops at the length, Loop cycles the
        loop after a first pass, Back and forth turns at the loop's ends. Negative or non-finite
        elapsed times count as 0. */
    float contourTime (double elapsedMs) const;

    /** The segment at contour time x (ms). `hint` is the caller's search start, updated to the
        segment found, so that time moving forward costs constant time; reset it to 0 or -1 after
        a rebuild. Any hint is safe. Before the first point, past the last one or with fewer
        than two points the fraction is 0 and the hint is left alone. */
    Segment segmentAt (float x, int& hint) const;

    /** Level (0..1) at contour time x for drawing; rests other than the lip trill, rolled R and
        fry draw as 0. When asked, also gives the index of the nearer contour point. */
    float levelAt (float x, int* nearestPoint = nullptr) const;

    Point points[maxPoints];
    int source[maxPoints] = {}; ///< contour index each timeline point copies
    int count = 0;
    float length = defaultLength; ///< ms
    int mode = once;
    float loopStart = 0.0f;            ///< ms, always set
    float loopEnd = defaultLength;     ///< ms, always set, at least minTail after loopStart
    bool wholeLoop = true;

private:
    void append (const Point& p, int contourIndex, float time);
};

} // namespace Cantrel
