#pragma once

#include "model/Contour.h"

#include <gtest/gtest.h>

namespace Cantrel::Test
{

/** Checks the model's invariants on a contour: 1..32 points in time order within 0..length, every
    field inside the range its readers expect, nodes in time order within the capacity, regions
    with t0 <= t1 within theirs, and a loop that is either unset or ordered. */
inline void expectValidContour (const Contour& c, float lengthMs)
{
    ASSERT_GE (c.count, 1);
    ASSERT_LE (c.count, Contour::maxPoints);

    for (int i = 0; i < c.count; ++i)
    {
        SCOPED_TRACE ("point " + std::to_string (i));
        const auto& p = c.points[i];
        EXPECT_GE (p.t, 0.0f);
        EXPECT_LE (p.t, lengthMs);
        if (i > 0)
        {
            EXPECT_LE (c.points[i - 1].t, p.t);
        }
        EXPECT_TRUE (p.snd >= 0 && p.snd <= 15) << p.snd;
        EXPECT_TRUE (p.lvl >= 0.0f && p.lvl <= 1.0f) << p.lvl;
        EXPECT_TRUE (p.curve >= 0 && p.curve <= 5) << p.curve;
        EXPECT_TRUE (p.spread >= 0.0f && p.spread <= 1.0f) << p.spread;
        EXPECT_TRUE (p.cons >= 0 && p.cons <= 22) << p.cons;
        EXPECT_TRUE (p.consLen >= 0.25f && p.consLen <= 4.0f) << p.consLen;
        EXPECT_TRUE (p.lean >= -1 && p.lean <= 15) << p.lean;
        EXPECT_TRUE (p.leanAmt >= 0.0f && p.leanAmt <= 1.0f) << p.leanAmt;
        EXPECT_TRUE (p.vib >= 0.0f && p.vib <= 2.0f) << p.vib;
        EXPECT_TRUE (p.breath >= 0.0f && p.breath <= 2.0f) << p.breath;
        EXPECT_TRUE (p.bright >= 0.0f && p.bright <= 2.0f) << p.bright;
        EXPECT_TRUE (p.rest >= -1 && p.rest <= 10) << p.rest;
        EXPECT_TRUE (p.tight >= 0.0f && p.tight <= 1.0f) << p.tight;
        EXPECT_TRUE (p.rep >= 0 && p.rep <= 6) << p.rep;
        for (const auto& alt : p.alt)
        {
            EXPECT_TRUE (alt.snd >= -1 && alt.snd <= 15) << alt.snd;
            EXPECT_TRUE (alt.chance >= 0.0f && alt.chance <= 1.0f) << alt.chance;
        }
    }

    const auto& pitch = c.pitch;
    ASSERT_TRUE (pitch.nodeCount >= 0 && pitch.nodeCount <= Pitch::maxNodes);
    for (int k = 1; k < pitch.nodeCount; ++k)
        EXPECT_LE (pitch.nodes[k - 1].t, pitch.nodes[k].t) << "node " << k;

    ASSERT_TRUE (pitch.regionCount >= 0 && pitch.regionCount <= Pitch::maxRegions);
    for (int r = 0; r < pitch.regionCount; ++r)
        EXPECT_LE (pitch.regions[r].t0, pitch.regions[r].t1) << "region " << r;

    if (c.loopStart < 0.0f)
    {
        EXPECT_EQ (c.loopEnd, -1.0f);
    }
    else
    {
        EXPECT_LE (c.loopStart, c.loopEnd);
    }
}

} // namespace Cantrel::Test
