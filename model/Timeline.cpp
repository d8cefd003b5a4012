#include "model/Timeline.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
float finiteOr (float value, float missing) { return std::isfinite (value) ? value : missing; }

float clampedProgress (float u) { return u < 0.0f ? 0.0f : std::min (u, 1.0f); }

bool isSung (const Point& p) { return p.rest < 0; }

/** Orders indices 0..n-1 by time, keeping equal times in their given order. Insertion sort:
    n is at most 32 and std::stable_sort may allocate. */
void sortByTime (int* order, const float* times, int n)
{
    for (int i = 0; i < n; ++i)
        order[i] = i;

    for (int i = 1; i < n; ++i)
    {
        const int moving = order[i];
        int j = i;
        for (; j > 0 && times[order[j - 1]] > times[moving]; --j)
            order[j] = order[j - 1];
        order[j] = moving;
    }
}
} // namespace

float curveShape (int c, float u)
{
    switch (c)
    {
        case 1: return clampedProgress (u);
        case 2: { const float v = clampedProgress (u); return v * v; }
        case 3: { const float v = 1.0f - clampedProgress (u); return 1.0f - v * v; }
        case 4: return u < 0.8f ? 0.0f : smooth ((u - 0.8f) / 0.2f);
        case 5: return u < 0.2f ? smooth (u / 0.2f) : 1.0f;
        default: return smooth (u);
    }
}

void Timeline::append (const Point& p, int contourIndex, float time)
{
    points[count] = p;
    points[count].t = time;
    source[count] = contourIndex;
    ++count;
}

void Timeline::build (const Contour& contour, float lengthMs, int playMode)
{
    mode = playMode;

    // A count from outside the type's own operations is kept within its slots.
    const int n = std::clamp (contour.count, 1, Contour::maxPoints);

    float times[Contour::maxPoints];
    for (int i = 0; i < n; ++i)
        times[i] = finiteOr (contour.points[i].t, 0.0f);

    int order[Contour::maxPoints];
    sortByTime (order, times, n);

    const int first = order[0];
    const int last = order[n - 1];

    length = std::max (times[last] + minTail, std::max (finiteOr (lengthMs, defaultLength), 1.0f));

    const float start = finiteOr (contour.loopStart, -1.0f);
    const float end = finiteOr (contour.loopEnd, -1.0f);
    loopStart = start < 0.0f ? 0.0f : std::min (start, length - minTail);
    if (end < 0.0f)
        loopEnd = length;
    else if (end < loopStart + minTail)
        loopEnd = loopStart + minTail;
    else
        loopEnd = std::min (end, length);
    wholeLoop = loopStart <= 0.0f && loopEnd >= length;

    // In Loop mode the last point is copied one length before the start and the first one
    // length after the end, so the move across the wrap is an ordinary segment.
    const bool wrap = mode == loop && n >= 2;

    count = 0;
    if (wrap)
        append (contour.points[last], last, times[last] - length);
    for (int k = 0; k < n; ++k)
        append (contour.points[order[k]], order[k], times[order[k]]);
    if (wrap)
        append (contour.points[first], first, times[first] + length);
}

float Timeline::contourTime (double elapsedMs) const
{
    const double e = std::isfinite (elapsedMs) && elapsedMs > 0.0 ? elapsedMs : 0.0;
    const double len = length, start = loopStart, end = loopEnd;

    if (mode == once)
        return (float) std::min (e, len);

    if (mode == loop)
    {
        if (wholeLoop)
            return (float) std::fmod (e, len);
        if (e < end)
            return (float) e;
        return (float) (start + std::fmod (e - end, end - start));
    }

    if (wholeLoop)
    {
        const double r = std::fmod (e, 2.0 * len);
        return (float) (r < len ? r : 2.0 * len - r);
    }
    if (e < end)
        return (float) e;

    const double span = end - start;
    const double f = std::fmod (e - end, 2.0 * span);
    return (float) (f < span ? end - f : start + f - span);
}

Timeline::Segment Timeline::segmentAt (float x, int& hint) const
{
    if (count < 2 || x <= points[0].t)
        return { 0, 0.0f };
    if (x >= points[count - 1].t)
        return { count - 1, 0.0f };

    int i = hint < 0 ? 0 : std::min (hint, count - 2);
    while (i > 0 && x < points[i].t)
        --i;
    while (i < count - 2 && x >= points[i + 1].t)
        ++i;
    hint = i;

    const Point& from = points[i];
    const Point& to = points[i + 1];
    const float gap = std::max (to.t - from.t, 1.0f);

    // A tight sung point is reached by a quicker move at the end of the gap ("snap").
    float move = gap;
    if (isSung (to) && to.tight > 0.0f)
        move = std::max (gap + (std::min (30.0f, gap) - gap) * to.tight, 1.0f);

    const float u = (x - (to.t - move)) / move;
    return { i, curveShape (from.curve, u) };
}

float Timeline::levelAt (float x, int* nearestPoint) const
{
    if (count <= 0)
    {
        if (nearestPoint != nullptr)
            *nearestPoint = 0;
        return 0.0f;
    }

    int hint = 0;
    const Segment s = segmentAt (x, hint);
    const int i = s.index;
    const int j = std::min (i + 1, count - 1);
    const Point& p = points[i];
    const Point& q = points[j];

    if (nearestPoint != nullptr)
        *nearestPoint = s.fraction < 0.5f && isSung (p) ? source[i] : source[j];

    if (isSung (p))
        return isSung (q) && i < count - 1 ? p.lvl + (q.lvl - p.lvl) * s.fraction : p.lvl;

    // Silences and percussion draw as nothing; the lip trill, rolled R and fry sound at their level.
    return p.rest <= 7 ? 0.0f : p.lvl;
}

} // namespace Cantrel
