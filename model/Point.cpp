/*
 * Splits the range 0..1 between a point's main sound and its alternates, and compares points by
 * exact field values. The draw walks the same shares that the share query reports.
 */
#include "model/Point.h"

#include <algorithm>
#include <iterator>

namespace Cantrel
{

namespace
{
float clampedChance (const Alternate& a) { return std::clamp (a.chance, 0.0f, 1.0f); }

float alternateSum (const Point& p)
{
    float sum = 0.0f;
    // An alternate without a sound adds nothing, whatever its chance.
    for (const auto& a : p.alt)
        if (a.snd >= 0)
            sum += clampedChance (a);
    return sum;
}
} // namespace

float Point::alternateShare (int which) const
{
    const float sum = alternateSum (*this);

    if (which == 0)
        return sum <= 1.0f ? 1.0f - sum : 0.0f;

    const auto& a = alt[std::clamp (which, 1, numAlternates) - 1];
    if (a.snd < 0)
        return 0.0f;
    // Chances summing above 1 are scaled to fill the range: 0.8, 0.8 and 0.4 sum to 2, giving
    // shares 0.4, 0.4 and 0.2 and leaving the main sound 0.
    return sum > 1.0f ? clampedChance (a) * (1.0f / sum) : clampedChance (a);
}

int Point::pickAlternate (float x) const
{
    for (int i = 1; i <= numAlternates; ++i)
    {
        const float share = alternateShare (i);
        if (x < share)
            return i;
        x -= share;
    }
    return 0;
}

bool Point::operator== (const Point& o) const
{
    return t == o.t && snd == o.snd && lvl == o.lvl && curve == o.curve && spread == o.spread
        && cons == o.cons && consLen == o.consLen && lean == o.lean && leanAmt == o.leanAmt
        && vib == o.vib && breath == o.breath && bright == o.bright && rest == o.rest
        && tight == o.tight && rep == o.rep && std::equal (std::begin (alt), std::end (alt), std::begin (o.alt));
}

} // namespace Cantrel
