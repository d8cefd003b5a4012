/*
 * Turns a contour into a value tree and back. Writing goes from writeContour down to one subtree
 * for the pitch lane and one for each point in use; reading mirrors it, but checks limits,
 * replaces bad numbers and sorts, because the tree may come from anywhere. Both directions share
 * one set of identifiers and the same default values, so a property left out by the writer reads
 * back as the value it stood for. A property added on one side needs its counterpart, with the
 * same fallback, on the other.
 */
#include "model/ContourXml.h"

#include "model/PhoneticTables.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
// The property and type names of the format. Renaming one makes the reader miss that property in
// trees saved earlier and fall back to its default.
struct Ids
{
    const juce::Identifier contour { "contour" }, loopStart { "loopStart" }, loopEnd { "loopEnd" }, grid { "grid" },
        text { "text" }, pitch { "pitch" }, nodes { "nodes" }, vib { "vib" }, t0 { "t0" }, t1 { "t1" },
        depth { "depth" }, rate { "rate" }, point { "point" }, t { "t" }, snd { "snd" }, lvl { "lvl" },
        curve { "curve" }, spread { "spread" }, cons { "cons" }, consLen { "consLen" }, lean { "lean" },
        leanAmt { "leanAmt" }, breath { "breath" }, bright { "bright" }, rest { "rest" }, tight { "tight" },
        rep { "rep" };
    const juce::Identifier alt[Point::numAlternates] { "alt1", "alt2", "alt3" };
    const juce::Identifier altChance[Point::numAlternates] { "alt1Chance", "alt2Chance", "alt3Chance" };
};

const Ids& ids()
{
    // Built on the first call and then shared, so the names are not looked up in JUCE's string
    // pool again for each point.
    static const Ids instance;
    return instance;
}

// Untouched instances that supply the fallbacks, so a changed default in Point or VibRegion
// changes what missing properties read as.
const Point defaultPoint {};
const VibRegion defaultRegion {};

// --- writing ---------------------------------------------------------------------------------

float finiteOr (float value, float fallback) { return std::isfinite (value) ? value : fallback; }

// Stores the float widened to double, which loses nothing; a NaN or infinity is replaced by the
// fallback.
void setNumber (juce::ValueTree& tree, const juce::Identifier& id, float value, float fallback)
{
    tree.setProperty (id, static_cast<double> (finiteOr (value, fallback)), nullptr);
}

juce::String vowelKey (int sound) { return vowelSpec (sound).key; }

/** One decimal, fixed notation; a value that rounds to zero is written without a sign. */
juce::String tenths (float value)
{
    // For example, -35.54 gives "-35.5", while -0.04 rounds to "-0.0" and is returned as "0.0".
    const juce::String text (static_cast<double> (value), 1);
    return text == "-0.0" ? juce::String ("0.0") : text;
}

juce::String nodeText (const Pitch& pitch)
{
    juce::String text;
    // Sixteen bytes a node is an estimate that saves regrowing the string: "1200.0,120.0;" takes
    // 13. Longer nodes still fit, as the string grows when needed.
    text.preallocateBytes (static_cast<size_t> (pitch.nodeCount) * 16);
    for (int i = 0; i < pitch.nodeCount; ++i)
    {
        const auto& n = pitch.nodes[i];
        // A node with either number not finite is dropped whole; readNodes would skip it too.
        if (std::isfinite (n.t) && std::isfinite (n.v))
            text << tenths (n.t) << ',' << tenths (n.v) << ';';
    }
    return text;
}

juce::ValueTree pitchTree (const Pitch& pitch)
{
    const auto& id = ids();
    juce::ValueTree tree (id.pitch);
    tree.setProperty (id.nodes, nodeText (pitch), nullptr);

    for (int r = 0; r < pitch.regionCount; ++r)
    {
        const auto& region = pitch.regions[r];
        juce::ValueTree vib (id.vib);
        setNumber (vib, id.t0, region.t0, defaultRegion.t0);
        setNumber (vib, id.t1, region.t1, defaultRegion.t1);
        setNumber (vib, id.depth, region.depth, defaultRegion.depth);
        setNumber (vib, id.rate, region.rate, defaultRegion.rate);
        tree.appendChild (vib, nullptr);
    }
    return tree;
}

juce::ValueTree pointTree (const Point& p)
{
    const auto& id = ids();
    juce::ValueTree tree (id.point);

    setNumber (tree, id.t, p.t, defaultPoint.t);
    tree.setProperty (id.snd, vowelKey (p.snd), nullptr);
    setNumber (tree, id.lvl, p.lvl, defaultPoint.lvl);
    tree.setProperty (id.curve, curveKey (p.curve), nullptr);
    setNumber (tree, id.spread, p.spread, defaultPoint.spread);
    tree.setProperty (id.cons, consonantSpec (p.cons).key, nullptr);

    // A length of 1 is left out, and so is a non-finite one, which counts as 1. The reader assumes
    // 1 when the property is missing.
    if (const float consLen = finiteOr (p.consLen, 1.0f); consLen != 1.0f)
        setNumber (tree, id.consLen, consLen, 1.0f);

    // A negative lean means none and has no row in the vowel table, so an empty key is written
    // instead of looking one up.
    tree.setProperty (id.lean, p.lean < 0 ? juce::String() : vowelKey (p.lean), nullptr);
    setNumber (tree, id.leanAmt, p.leanAmt, defaultPoint.leanAmt);
    setNumber (tree, id.vib, p.vib, defaultPoint.vib);
    setNumber (tree, id.breath, p.breath, defaultPoint.breath);
    setNumber (tree, id.bright, p.bright, defaultPoint.bright);

    // A sung point, with its negative rest kind, gets no rest property.
    if (p.rest >= 0)
        tree.setProperty (id.rest, restKey (p.rest), nullptr);
    // Infinity becomes 0 here and is then left out like any tightness of 0 or less.
    if (const float tight = finiteOr (p.tight, 0.0f); tight > 0.0f)
        setNumber (tree, id.tight, tight, 0.0f);
    if (p.rep >= 1)
        tree.setProperty (id.rep, gridKey (p.rep), nullptr);

    for (int a = 0; a < Point::numAlternates; ++a)
    {
        // An empty alternate writes neither its sound nor its chance. The slot number is part of
        // the property name, so later alternates keep their place.
        if (p.alt[a].snd < 0)
            continue;
        tree.setProperty (id.alt[a], vowelKey (p.alt[a].snd), nullptr);
        setNumber (tree, id.altChance[a], p.alt[a].chance, 0.0f);
    }
    return tree;
}

// --- reading ---------------------------------------------------------------------------------

/** A property as a float, or the fallback when it is missing or not a finite number once
    narrowed (JUCE reads "nan" and "inf" as numbers, and a huge double overflows the float). */
float readNumber (const juce::ValueTree& tree, const juce::Identifier& id, float fallback)
{
    // A missing property would convert to 0, not to the fallback: an absent loopStart would become
    // a loop edge at 0 ms where -1, not set, is meant.
    if (! tree.hasProperty (id))
        return fallback;
    const auto value = static_cast<float> (static_cast<double> (tree.getProperty (id)));
    return std::isfinite (value) ? value : fallback;
}

// A missing property gives an empty string, which goes through the table lookup like any other
// key.
juce::String readKey (const juce::ValueTree& tree, const juce::Identifier& id) { return tree.getProperty (id).toString(); }

/** Nodes from "t,v;t,v;..." text: empty pieces skipped, a piece without a comma is a time with
    value 0, pieces with a non-finite number skipped, at most maxNodes read. */
void readNodes (const juce::String& text, Pitch& pitch)
{
    // The scan works on UTF-8 bytes. Both separators are ASCII and so cannot occur inside a
    // multi-byte character.
    const char* p = text.toRawUTF8();
    const char* const end = p + text.getNumBytesAsUTF8();

    while (p < end && pitch.nodeCount < Pitch::maxNodes)
    {
        const char* pieceEnd = std::find (p, end, ';');
        if (pieceEnd != p)
        {
            // Without a comma this is pieceEnd, so the whole piece is the time: "0.0,-35.5;;450"
            // gives the nodes (0, -35.5) and (450, 0). Text that is no number reads as 0.
            const char* comma = std::find (p, pieceEnd, ',');
            const auto time = static_cast<float> (juce::String::fromUTF8 (p, static_cast<int> (comma - p)).getDoubleValue());
            const auto value = comma == pieceEnd ? 0.0f
                                                 : static_cast<float> (juce::String::fromUTF8 (comma + 1, static_cast<int> (pieceEnd - comma - 1)).getDoubleValue());
            if (std::isfinite (time) && std::isfinite (value))
                pitch.nodes[pitch.nodeCount++] = { time, value };
        }
        // Steps over the separator only if there was one; the last piece may end without it, and p
        // must not pass end.
        p = pieceEnd == end ? end : pieceEnd + 1;
    }

    // The sort is stable, so nodes sharing a time keep their order in the text.
    std::stable_sort (pitch.nodes.get(), pitch.nodes.get() + pitch.nodeCount,
                      [] (const BendNode& a, const BendNode& b) { return a.t < b.t; });
}

void readPitch (const juce::ValueTree& tree, Pitch& pitch)
{
    const auto& id = ids();
    readNodes (tree.getProperty (id.nodes).toString(), pitch);

    for (const auto& child : tree)
    {
        if (! child.hasType (id.vib))
            continue;
        const VibRegion region { readNumber (child, id.t0, defaultRegion.t0), readNumber (child, id.t1, defaultRegion.t1),
                                 readNumber (child, id.depth, defaultRegion.depth), readNumber (child, id.rate, defaultRegion.rate) };
        // A negative result means the region was not added, and the remaining children are not
        // tried.
        if (pitch.addRegion (region) < 0)
            break;
    }
}

Point readPoint (const juce::ValueTree& tree)
{
    const auto& id = ids();
    Point p;
    p.t = readNumber (tree, id.t, 0.0f);
    // Row 6 is "ah", the sound given to a point whose key is missing or unknown.
    p.snd = vowelIndexFromKey (readKey (tree, id.snd), 6);
    p.lvl = readNumber (tree, id.lvl, defaultPoint.lvl);
    p.curve = curveFromKey (readKey (tree, id.curve));
    p.spread = readNumber (tree, id.spread, defaultPoint.spread);
    p.cons = consonantFromKey (readKey (tree, id.cons));
    // Held to 0.25..4, so 0.1 reads as 0.25 and 9 as 4. readNumber has to come first, since clamp
    // would let a NaN through.
    p.consLen = std::clamp (readNumber (tree, id.consLen, 1.0f), 0.25f, 4.0f);
    p.lean = vowelIndexFromKey (readKey (tree, id.lean), -1);
    p.leanAmt = readNumber (tree, id.leanAmt, defaultPoint.leanAmt);
    p.vib = readNumber (tree, id.vib, defaultPoint.vib);
    p.breath = readNumber (tree, id.breath, defaultPoint.breath);
    p.bright = readNumber (tree, id.bright, defaultPoint.bright);
    p.rest = restKindFromKey (readKey (tree, id.rest));
    p.tight = std::clamp (readNumber (tree, id.tight, 0.0f), 0.0f, 1.0f);
    p.rep = gridFromKey (readKey (tree, id.rep));

    for (int a = 0; a < Point::numAlternates; ++a)
    {
        p.alt[a].snd = vowelIndexFromKey (readKey (tree, id.alt[a]), -1);
        p.alt[a].chance = readNumber (tree, id.altChance[a], 0.0f);
    }
    return p;
}
} // namespace

juce::ValueTree writeContour (const Contour& contour)
{
    const auto& id = ids();
    juce::ValueTree tree (id.contour);

    setNumber (tree, id.loopStart, contour.loopStart, -1.0f);
    setNumber (tree, id.loopEnd, contour.loopEnd, -1.0f);
    if (contour.grid >= 1)
        tree.setProperty (id.grid, gridKey (contour.grid), nullptr);
    if (contour.text.isNotEmpty())
        tree.setProperty (id.text, contour.text, nullptr);

    // An empty pitch lane gets no child; the reader then keeps the lane of a new contour.
    if (contour.pitch.nodeCount > 0 || contour.pitch.regionCount > 0)
        tree.appendChild (pitchTree (contour.pitch), nullptr);

    for (int i = 0; i < contour.count; ++i)
        tree.appendChild (pointTree (contour.points[i]), nullptr);

    return tree;
}

Contour readContour (const juce::ValueTree& tree)
{
    const auto& id = ids();

    Contour result;
    // A new contour already counts one point, which would otherwise stay in slot 0 ahead of the
    // points read.
    result.count = 0;
    result.loopStart = readNumber (tree, id.loopStart, -1.0f);
    result.loopEnd = readNumber (tree, id.loopEnd, -1.0f);
    result.grid = gridFromKey (readKey (tree, id.grid));
    result.text = readKey (tree, id.text);

    if (const auto pitch = tree.getChildWithName (id.pitch); pitch.isValid())
        readPitch (pitch, result.pitch);

    for (const auto& child : tree)
    {
        if (result.count >= Contour::maxPoints)
            break;
        // Children of other types, the pitch child among them, are passed over, so their position
        // among the points does not matter.
        if (child.hasType (id.point))
            result.points[result.count++] = readPoint (child);
    }

    // Without points everything read so far is dropped too: loop, grid, text and pitch.
    if (result.count == 0)
        return {};

    // Points at the same time keep their order in the tree, which agrees with insertPoint placing
    // a new point after those at its own time.
    std::stable_sort (result.points, result.points + result.count, [] (const Point& a, const Point& b) { return a.t < b.t; });
    return result;
}

} // namespace Cantrel
