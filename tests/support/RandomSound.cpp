/*
 * Draws parameter sets and contours from the caller's random generator, so the same seed gives the
 * same sound. Adding, removing or moving a draw changes everything drawn after it. In
 * randomContour the points come first, because the loop is picked from their times.
 */
#include "support/RandomSound.h"

#include "model/PhoneticTables.h"

#include <algorithm>
#include <cmath>

namespace Cantrel::Test
{

namespace
{
float uniform (juce::Random& rng, float low, float high) { return low + (high - low) * rng.nextFloat(); }
// Both ends can come up: nextInt (n) stops at n - 1, hence the + 1. With low -1 and high 3 it
// draws 0..4 and returns -1..3.
int between (juce::Random& rng, int low, int high) { return low + rng.nextInt (high - low + 1); }
} // namespace

ParamValues randomParamValues (juce::Random& rng)
{
    ParamValues values {};
    const auto& specs = paramSpecs();
    for (int i = 0; i < numParams; ++i)
    {
        const auto& entry = specs[(size_t) i];
        const float v = uniform (rng, entry.minimum, entry.maximum);
        // Rounding gives the end values half the share of the inner ones: over 0..3, 0 comes from
        // draws below 0.5, while 1 takes 0.5 to 1.5.
        values[(size_t) i] = entry.stepped || entry.choices != nullptr ? std::round (v) : v;
    }
    return values;
}

Contour randomContour (juce::Random& rng, float lengthMs)
{
    Contour c;
    c.count = 0;
    const int points = between (rng, 1, Contour::maxPoints);
    for (int i = 0; i < points; ++i)
    {
        Point p;
        p.t = std::round (uniform (rng, 0.0f, lengthMs));
        p.snd = between (rng, 0, numVowels - 1);
        p.lvl = rng.nextFloat();
        p.curve = between (rng, 0, numCurves - 1);
        p.spread = rng.nextFloat();
        p.cons = between (rng, 0, numConsonants - 1);
        p.consLen = uniform (rng, 0.25f, 4.0f);
        p.lean = between (rng, -1, numVowels - 1);
        p.leanAmt = rng.nextFloat();
        p.vib = uniform (rng, 0.0f, 2.0f);
        p.breath = uniform (rng, 0.0f, 2.0f);
        p.bright = uniform (rng, 0.0f, 2.0f);
        p.rest = rng.nextBool() ? -1 : between (rng, 0, numRestKinds - 1);
        p.tight = rng.nextFloat();
        p.rep = between (rng, 0, numGridSteps - 1);
        for (auto& alt : p.alt)
            alt = rng.nextBool() ? Alternate {} : Alternate { between (rng, 0, numVowels - 1), rng.nextFloat() };
        c.insertPoint (p);
    }

    if (rng.nextBool())
    {
        // The two picks may come in either order or be the same point, so they are ordered below
        // and a loop can have zero length.
        const float a = c.points[rng.nextInt (c.count)].t, b = c.points[rng.nextInt (c.count)].t;
        c.loopStart = std::min (a, b);
        c.loopEnd = std::max (a, b);
    }
    c.grid = between (rng, 0, numGridSteps - 1);

    const int nodes = rng.nextInt (40);
    for (int i = 0; i < nodes; ++i)
        c.pitch.nodes[i] = { std::round (uniform (rng, 0.0f, lengthMs) * 10.0f) / 10.0f, std::round (uniform (rng, -1200.0f, 1200.0f) * 10.0f) / 10.0f };
    c.pitch.nodeCount = nodes;
    std::sort (c.pitch.nodes.get(), c.pitch.nodes.get() + nodes, [] (const BendNode& a, const BendNode& b) { return a.t < b.t; });

    const int regions = rng.nextInt (5);
    // The braces evaluate their values left to right, which keeps the four draws in a fixed order
    // for a seed.
    for (int r = 0; r < regions; ++r)
        c.pitch.addRegion ({ uniform (rng, 0.0f, lengthMs), uniform (rng, 0.0f, lengthMs), uniform (rng, 0.0f, 100.0f), uniform (rng, 0.5f, 12.0f) });
    return c;
}

} // namespace Cantrel::Test
