#pragma once

#include "model/Pitch.h"
#include "model/Point.h"

#include <juce_core/juce_core.h>

namespace Cantrel
{

/** A sung contour: up to 32 points in time order, a loop, a text grid, the syllable line it was
    set from and its pitch lane. A value with fixed capacity, copied whole between threads. */
class Contour
{
public:
    static constexpr int maxPoints = 32;

    /** Inserts after every point at or before its time; returns its index, or -1 when full. */
    int insertPoint (const Point& p);

    /** Removes a point; the last remaining point and out-of-range indices are left alone. */
    void removePoint (int index);

    /** Stretches the contour in time (points and loop to whole ms, nodes to 0.1 ms). */
    void scaleTime (float factor);

    /** Copies everything but the syllable text, without allocating: the audio thread's take-over,
        which must never release the last reference to a string. */
    void copySoundFrom (const Contour& other);

    /** Compares everything that affects the sound; the text and unused slots are ignored. */
    bool operator== (const Contour& o) const;
    bool operator!= (const Contour& o) const { return ! (*this == o); }

    Point points[maxPoints];
    int count = 1;
    float loopStart = -1.0f; ///< ms, -1 = not set
    float loopEnd = -1.0f;   ///< ms, -1 = not set
    int grid = 0;            ///< grid index 0..6 used when spacing a syllable line
    juce::String text;       ///< the syllable line the contour was last set from
    Pitch pitch;
};

} // namespace Cantrel
