/*
 * Edits a contour's fixed point array in place, and copies and compares contours. Slots 0 to count
 * - 1 hold the points in use, and inserting or removing one shifts its neighbours so that no gap
 * appears.
 */
#include "model/Contour.h"

#include <algorithm>

namespace Cantrel
{

int Contour::insertPoint (const Point& p)
{
    if (count >= maxPoints)
        return -1;

    int index = 0;
    while (index < count && points[index].t <= p.t)
        ++index;

    // The ranges overlap, so the copy runs from the back: inserting 900 between 0 and 1800 first
    // moves 1800 to slot 2.
    std::copy_backward (points + index, points + count, points + count + 1);
    points[index] = p;
    ++count;
    return index;
}

void Contour::removePoint (int index)
{
    if (count < 2 || index < 0 || index >= count)
        return;
    std::copy (points + index + 1, points + count, points + index);
    --count;
}

void Contour::scaleTime (float factor)
{
    for (int i = 0; i < count; ++i)
        points[i].t = roundHalfAway (points[i].t * factor);

    // A negative edge means not set, so it is left unscaled.
    if (loopStart >= 0.0f)
        loopStart = roundHalfAway (loopStart * factor);
    if (loopEnd >= 0.0f)
        loopEnd = roundHalfAway (loopEnd * factor);

    pitch.scaleTime (factor);
}

void Contour::copySoundFrom (const Contour& other)
{
    std::copy (other.points, other.points + maxPoints, points);
    count = other.count;
    loopStart = other.loopStart;
    loopEnd = other.loopEnd;
    grid = other.grid;
    pitch = other.pitch;
}

bool Contour::operator== (const Contour& o) const
{
    return count == o.count && loopStart == o.loopStart && loopEnd == o.loopEnd && grid == o.grid
        && pitch == o.pitch && std::equal (points, points + count, o.points);
}

} // namespace Cantrel
