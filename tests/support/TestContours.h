#pragma once

#include "model/Contour.h"

#include <initializer_list>

namespace Cantrel::Test
{

/** A contour of exactly these points, inserted as the editor inserts them (in time order). */
inline Contour contourOf (std::initializer_list<Point> points)
{
    Contour c;
    c.count = 0;
    for (const auto& p : points)
        c.insertPoint (p);
    return c;
}

} // namespace Cantrel::Test
