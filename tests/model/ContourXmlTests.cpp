/*
 * Checks both directions between a contour and its XML: the exact text the writer produces, and
 * what the reader makes of complete, sparse and broken input. The helpers join the two halves,
 * either by sending a contour through writer, text, parser and reader, or by feeding the reader
 * text written by hand. The writer leaves some attributes out at their default values, so the
 * reader's fallbacks have to agree with it or a round trip would change the contour. Equality
 * ignores the text field, so tests that care about it compare it separately.
 */
#include "model/ContourXml.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Cantrel;

namespace
{
juce::String singleLine (const juce::ValueTree& tree)
{
    return tree.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** Through the full text form, as host state and patch files carry it. */
Contour viaText (const Contour& c)
{
    // Going through text turns each property into a string, so the reader has to parse the numbers
    // and does not find the values the writer stored.
    const auto text = writeContour (c).createXml()->toString();
    const auto xml = juce::parseXML (text);
    return readContour (juce::ValueTree::fromXml (*xml));
}

Contour readText (const char* xmlText)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (xmlText));
    // Text that does not parse becomes an invalid tree, for which the reader gives a default
    // contour.
    return readContour (xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree());
}

/** A contour with every field away from its default. */
Contour everyFieldSet()
{
    Contour c;
    // Dropping the default point first makes a and b the only points; otherwise a would be
    // inserted after it at time 0.
    c.count = 0;
    c.loopStart = 250.0f;
    c.loopEnd = 1750.5f;
    c.grid = 5;
    c.text = juce::String::fromUTF8 ("too mmmay, \"pow\" <eh> & \xc3\xa9");

    Point a;
    a.t = 0.0f;
    a.snd = 12;
    a.lvl = 0.55f;
    a.curve = 3;
    a.spread = 0.9f;
    a.cons = 22;
    a.consLen = 2.5f;
    // No lean is -1 and is written as an empty string, while a rest of -1 leaves its attribute
    // out.
    a.lean = -1;
    a.leanAmt = 0.7f;
    a.vib = 1.8f;
    a.breath = 0.1f;
    a.bright = 1.9f;
    a.rest = -1;
    a.tight = 0.33f;
    a.rep = 6;
    a.alt[0] = { 3, 0.2f };
    a.alt[2] = { 15, 0.75f };
    c.insertPoint (a);

    Point b;
    b.t = 1234.0f;
    b.snd = 0;
    b.curve = 5;
    b.cons = 20;
    b.lean = 15;
    b.rest = 10;
    b.rep = 1;
    // Sound 0 is a real entry, mm, so this alternate must be written; the two unset ones of this
    // point leave no attributes.
    b.alt[1] = { 0, 1.0f };
    c.insertPoint (b);

    c.pitch.nodes[0] = { 10.0f, -35.5f };
    c.pitch.nodes[1] = { 1200.0f, 100.0f };
    // Nodes are written with one decimal, so the values here have no more than that and survive
    // the round trip exactly.
    c.pitch.nodes[2] = { 1500.3f, 0.0f };
    c.pitch.nodeCount = 3;
    c.pitch.addRegion ({ 100.0f, 900.0f, 45.0f, 5.2f });
    c.pitch.addRegion ({ 1000.0f, 1800.0f, 30.0f, 6.0f });
    return c;
}
} // namespace

TEST (ContourXml, DefaultContourWritesTheExpectedText)
{
    // Attributes such as grid, text, rest, rep and tight are left out at their defaults, while
    // cons is written even when empty. The long decimals come from floats widened to double: 0.8f
    // prints as 0.800000011920929, and reading that back gives the same float.
    EXPECT_EQ (singleLine (writeContour (Contour {})),
               "<contour loopStart=\"-1.0\" loopEnd=\"-1.0\">"
               "<point t=\"0.0\" snd=\"ah\" lvl=\"0.800000011920929\" curve=\"s\" spread=\"0.4000000059604645\" cons=\"\""
               " lean=\"aw\" leanAmt=\"0.25\" vib=\"1.0\" breath=\"1.0\" bright=\"1.0\"/>"
               "</contour>");
}

TEST (ContourXml, EveryFieldIsWrittenInOrderUnderItsConditions)
{
    // The pitch child comes before the points. The first point has no rest attribute and the
    // second no consLen or tight, as those fields hold their defaults. The index tables show
    // through here: grid 5 is 16t, sound 12 is eye and rep 6 is 32.
    EXPECT_EQ (singleLine (writeContour (everyFieldSet())),
               "<contour loopStart=\"250.0\" loopEnd=\"1750.5\" grid=\"16t\""
               " text=\"too mmmay, &quot;pow&quot; &lt;eh&gt; &amp; &#233;\">"
               "<pitch nodes=\"10.0,-35.5;1200.0,100.0;1500.3,0.0;\">"
               "<vib t0=\"100.0\" t1=\"900.0\" depth=\"45.0\" rate=\"5.199999809265137\"/>"
               "<vib t0=\"1000.0\" t1=\"1800.0\" depth=\"30.0\" rate=\"6.0\"/></pitch>"
               "<point t=\"0.0\" snd=\"eye\" lvl=\"0.550000011920929\" curve=\"out\" spread=\"0.8999999761581421\" cons=\"ng\""
               " consLen=\"2.5\" lean=\"\" leanAmt=\"0.699999988079071\" vib=\"1.799999952316284\" breath=\"0.1000000014901161\""
               " bright=\"1.899999976158142\" tight=\"0.3300000131130219\" rep=\"32\" alt1=\"oo\" alt1Chance=\"0.2000000029802322\""
               " alt3=\"ohoo\" alt3Chance=\"0.75\"/>"
               "<point t=\"1234.0\" snd=\"mm\" lvl=\"0.800000011920929\" curve=\"move\" spread=\"0.4000000059604645\" cons=\"x\""
               " lean=\"ohoo\" leanAmt=\"0.25\" vib=\"1.0\" breath=\"1.0\" bright=\"1.0\" rest=\"fry\" rep=\"4\" alt2=\"mm\" alt2Chance=\"1.0\"/>"
               "</contour>");
}

TEST (ContourXml, EveryFieldRoundTrips)
{
    const Contour original = everyFieldSet();
    const Contour back = viaText (original);
    EXPECT_EQ (back, original);
    EXPECT_EQ (back.text, original.text);
    EXPECT_EQ (viaText (Contour {}), Contour {});
}

TEST (ContourXml, PitchChildOnlyWhenTheLaneHoldsSomething)
{
    Contour c;
    EXPECT_FALSE (writeContour (c).getChildWithName ("pitch").isValid());

    c.pitch.addRegion ({ 0.0f, 500.0f, 30.0f, 5.5f });
    const auto pitch = writeContour (c).getChildWithName ("pitch");
    ASSERT_TRUE (pitch.isValid());
    // A missing property would also read as an empty string, so its presence is checked first.
    EXPECT_TRUE (pitch.hasProperty ("nodes"));
    EXPECT_EQ (pitch["nodes"].toString(), "");
    EXPECT_EQ (writeContour (c).getChild (0).getType().toString(), "pitch");
}

TEST (ContourXml, OutOfRangeIndicesWriteTheNearestEntry)
{
    Contour c;
    // Each index lies past the end of its table, so the last key is written: curve 9 becomes move,
    // the key of 5, and rest 15 becomes fry, the key of 10.
    c.grid = 8;
    c.points[0].snd = 99;
    c.points[0].curve = 9;
    c.points[0].cons = 40;
    c.points[0].lean = 20;
    c.points[0].rest = 15;
    c.points[0].rep = 9;
    c.points[0].alt[0] = { 30, 0.5f };

    const auto tree = writeContour (c);
    const auto point = tree.getChildWithName ("point");
    EXPECT_EQ (tree["grid"].toString(), "32");
    EXPECT_EQ (point["snd"].toString(), "ohoo");
    EXPECT_EQ (point["curve"].toString(), "move");
    EXPECT_EQ (point["cons"].toString(), "ng");
    EXPECT_EQ (point["lean"].toString(), "ohoo");
    EXPECT_EQ (point["rest"].toString(), "fry");
    EXPECT_EQ (point["rep"].toString(), "32");
    EXPECT_EQ (point["alt1"].toString(), "ohoo");

    // Below the table the first entry is used, so -3 gives mm, the key of 0.
    c.points[0].snd = -3;
    EXPECT_EQ (writeContour (c).getChildWithName ("point")["snd"].toString(), "mm");
}

TEST (ContourXml, NonFiniteNumbersAreNeverWritten)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    Contour c;
    c.loopStart = nan;
    c.loopEnd = -inf;
    auto& p = c.points[0];
    p.t = inf;
    p.lvl = nan;
    p.spread = inf;
    p.consLen = nan;
    p.leanAmt = -inf;
    p.vib = nan;
    p.breath = inf;
    p.bright = nan;
    p.tight = inf;
    p.alt[0] = { 4, nan };
    // Nodes 1 and 2 each have one bad half, and either half is enough to drop the node. The nodes
    // at 10 and 30 remain and close up, so 30 is read back at index 1.
    c.pitch.nodes[0] = { 10.0f, 5.0f };
    c.pitch.nodes[1] = { nan, 5.0f };
    c.pitch.nodes[2] = { 20.0f, -inf };
    c.pitch.nodes[3] = { 30.0f, 7.0f };
    c.pitch.nodeCount = 4;
    c.pitch.addRegion ({ 0.0f, 100.0f, nan, inf });

    // Lower case lets one search catch spellings such as NaN and INF.
    const auto text = writeContour (c).createXml()->toString().toLowerCase();
    EXPECT_FALSE (text.contains ("nan")) << text;
    EXPECT_FALSE (text.contains ("inf")) << text;

    // Each is written as what its reader assumes when it is missing.
    const Contour back = viaText (c);
    const Point def;
    EXPECT_EQ (back.loopStart, -1.0f);
    EXPECT_EQ (back.loopEnd, -1.0f);
    const auto& q = back.points[0];
    EXPECT_EQ (q.t, 0.0f);
    EXPECT_EQ (q.lvl, def.lvl);
    EXPECT_EQ (q.spread, def.spread);
    EXPECT_EQ (q.consLen, 1.0f);
    EXPECT_EQ (q.leanAmt, def.leanAmt);
    EXPECT_EQ (q.vib, 1.0f);
    EXPECT_EQ (q.breath, 1.0f);
    EXPECT_EQ (q.bright, 1.0f);
    // Infinity counts as missing and is not clamped, so tight ends at 0 and not at its upper limit
    // of 1.
    EXPECT_EQ (q.tight, 0.0f);
    EXPECT_EQ (q.alt[0].chance, 0.0f);
    ASSERT_EQ (back.pitch.nodeCount, 2);
    EXPECT_EQ (back.pitch.nodes[1].t, 30.0f);
    EXPECT_EQ (back.pitch.regions[0].depth, 30.0f);
    EXPECT_EQ (back.pitch.regions[0].rate, 5.5f);
}

TEST (ContourXml, MissingAttributesReadAsTheirDefaults)
{
    // The point child has to be there: without one the reader drops everything else and returns a
    // default contour.
    const Contour c = readText ("<contour><pitch><vib/></pitch><point/></contour>");
    EXPECT_EQ (c.loopStart, -1.0f);
    EXPECT_EQ (c.loopEnd, -1.0f);
    EXPECT_EQ (c.grid, 0);
    EXPECT_TRUE (c.text.isEmpty());
    EXPECT_EQ (c.pitch.nodeCount, 0);
    ASSERT_EQ (c.pitch.regionCount, 1);
    EXPECT_EQ (c.pitch.regions[0], (VibRegion { 0.0f, 0.0f, 30.0f, 5.5f }));

    ASSERT_EQ (c.count, 1);
    Point expected;
    // The writer stores -1 as an empty key, and the reader takes a missing or unknown key as no
    // lean too.
    expected.lean = -1; // the reader's one default that differs from a new point's
    EXPECT_EQ (c.points[0], expected);
}

TEST (ContourXml, MalformedInputsFallBack)
{
    struct Case
    {
        const char* name;
        const char* xml;
        std::function<void (const Contour&)> check;
    };

    // An ASSERT would not compile here, since it returns void from a lambda that returns a
    // reference. EXPECT is enough, as slot 0 exists whatever the count.
    const auto onePoint = [] (const Contour& c) -> const Point& {
        EXPECT_EQ (c.count, 1);
        return c.points[0];
    };
    // Pairs let one comparison cover the number, order and values of the used nodes.
    const auto nodes = [] (const Contour& c) {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < c.pitch.nodeCount; ++i)
            out.emplace_back (c.pitch.nodes[i].t, c.pitch.nodes[i].v);
        return out;
    };
    using NodeList = std::vector<std::pair<float, float>>;
    // Every # in the child becomes its number, so the children get times 0, 1, 2 and so on.
    const auto manyChildren = [] (const char* open, const char* child, int n, const char* close) {
        juce::String s (open);
        for (int i = 0; i < n; ++i)
            s << juce::String (child).replace ("#", juce::String (i));
        return (s + close).toStdString();
    };
    juce::String manyNodes;
    for (int i = 0; i < 3000; ++i)
        manyNodes << i << "," << (i % 7) << ";";
    // These strings must outlive the cases, which keep only the pointers from c_str().
    const auto manyNodesXml = "<contour><pitch nodes=\"" + manyNodes.toStdString() + "\"/><point/></contour>";
    const auto fortyPoints = manyChildren ("<contour>", "<point t=\"#\"/>", 40, "</contour>");
    const auto seventeenVibs = manyChildren ("<contour><pitch>", "<vib t0=\"#\" t1=\"1000\"/>", 17, "</pitch><point/></contour>");

    // The node cases show the grammar: semicolons separate the pieces, the last one being
    // optional, and a comma separates time from value. A piece without a comma gets value 0, and
    // text that is no number reads as 0, so "abc" gives a node at 0 with value 0. A non-finite
    // half drops its own piece and leaves the others.
    const std::vector<Case> cases {
        { "not XML at all", "this is not xml", [] (const Contour& c) { EXPECT_EQ (c, Contour {}); } },
        { "another root is read all the same", "<patch loopEnd=\"900\"><point t=\"5\"/></patch>",
          [&] (const Contour& c) { EXPECT_EQ (onePoint (c).t, 5.0f); EXPECT_EQ (c.loopEnd, 900.0f); } },
        { "no point child", "<contour loopStart=\"10\" text=\"la\"><pitch nodes=\"1,2;\"/></contour>",
          [] (const Contour& c) { EXPECT_EQ (c, Contour {}); EXPECT_TRUE (c.text.isEmpty()); } },
        { "garbage numbers read as the framework reads them", "<contour><point t=\"12abc\" lvl=\"abc\" spread=\"\"/></contour>",
          [&] (const Contour& c) { const auto& p = onePoint (c); EXPECT_EQ (p.t, 12.0f); EXPECT_EQ (p.lvl, 0.0f); EXPECT_EQ (p.spread, 0.0f); } },
        { "non-finite numbers read as missing",
          "<contour loopStart=\"1e999\" loopEnd=\"nan\"><point t=\"inf\" lvl=\"nan\" consLen=\"-inf\" tight=\"nan\""
          " vib=\"1e300\" alt1=\"oo\" alt1Chance=\"inf\"/></contour>",
          [&] (const Contour& c) {
              // As a double, 1e999 is already infinite, so it falls back just like the attributes
              // spelled nan or inf.
              EXPECT_EQ (c.loopStart, -1.0f);
              EXPECT_EQ (c.loopEnd, -1.0f);
              const auto& p = onePoint (c);
              EXPECT_EQ (p.t, 0.0f);
              EXPECT_EQ (p.lvl, 0.8f);
              EXPECT_EQ (p.consLen, 1.0f);
              EXPECT_EQ (p.tight, 0.0f);
              EXPECT_EQ (p.vib, 1.0f); // finite as a double, but not as the float field
              EXPECT_EQ (p.alt[0].chance, 0.0f);
          } },
        { "clamped and unclamped numbers", "<contour><point consLen=\"10\" tight=\"-0.5\" lvl=\"7\"/><point t=\"1\" consLen=\"0.1\" tight=\"3\"/></contour>",
          [] (const Contour& c) {
              ASSERT_EQ (c.count, 2);
              // The reader holds consLen to 0.25 to 4 and tight to 0 to 1, while lvl passes
              // through as 7.
              EXPECT_EQ (c.points[0].consLen, 4.0f);
              EXPECT_EQ (c.points[0].tight, 0.0f);
              EXPECT_EQ (c.points[0].lvl, 7.0f);
              EXPECT_EQ (c.points[1].consLen, 0.25f);
              EXPECT_EQ (c.points[1].tight, 1.0f);
          } },
        { "unknown keys take their fallbacks",
          "<contour grid=\"7\"><point snd=\"xyz\" curve=\"zig\" cons=\"q\" lean=\"q\" rest=\"sleep\" rep=\"64\" alt2=\"zz\" alt2Chance=\"0.5\"/></contour>",
          [&] (const Contour& c) {
              // An unknown key takes the field's fallback and not the nearest entry, unlike an
              // index out of range in the writer: rep 64 becomes 0, not the entry for 32.
              EXPECT_EQ (c.grid, 0);
              const auto& p = onePoint (c);
              EXPECT_EQ (p.snd, 6);
              EXPECT_EQ (p.curve, 0);
              EXPECT_EQ (p.cons, 0);
              EXPECT_EQ (p.lean, -1);
              EXPECT_EQ (p.rest, -1);
              EXPECT_EQ (p.rep, 0);
              EXPECT_EQ (p.alt[1].snd, -1);
              // The chance is kept although its sound is unknown, yet the share comes out as 0.
              EXPECT_EQ (p.alt[1].chance, 0.5f);
              EXPECT_EQ (p.alternateShare (2), 0.0f);
          } },
        { "keys are case-sensitive", "<contour><point snd=\"AH\"/><point snd=\"Oh\"/></contour>",
          [] (const Contour& c) { ASSERT_EQ (c.count, 2); EXPECT_EQ (c.points[0].snd, 6); EXPECT_EQ (c.points[1].snd, 6); } },
        { "node text in the wider grammar", "<contour><pitch nodes=\"10,5;20,-3\"/><point/></contour>",
          [&] (const Contour& c) { EXPECT_EQ (nodes (c), (NodeList { { 10.0f, 5.0f }, { 20.0f, -3.0f } })); } },
        { "only separators", "<contour><pitch nodes=\";;\"/><point/></contour>",
          [&] (const Contour& c) { EXPECT_EQ (c.pitch.nodeCount, 0); } },
        { "a piece that is no number", "<contour><pitch nodes=\"abc\"/><point/></contour>",
          [&] (const Contour& c) { EXPECT_EQ (nodes (c), (NodeList { { 0.0f, 0.0f } })); } },
        { "a piece without a comma", "<contour><pitch nodes=\"7\"/><point/></contour>",
          [&] (const Contour& c) { EXPECT_EQ (nodes (c), (NodeList { { 7.0f, 0.0f } })); } },
        { "times are not rounded", "<contour><pitch nodes=\"10.04,5\"/><point/></contour>",
          [&] (const Contour& c) { EXPECT_EQ (nodes (c), (NodeList { { 10.04f, 5.0f } })); } },
        { "pieces with non-finite numbers are skipped", "<contour><pitch nodes=\"nan,5;10,inf;-inf;20,1;\"/><point/></contour>",
          [&] (const Contour& c) { EXPECT_EQ (nodes (c), (NodeList { { 20.0f, 1.0f } })); } },
        { "nodes out of order are sorted, stably", "<contour><pitch nodes=\"30,1;10,2;30,3;20,4\"/><point/></contour>",
          [&] (const Contour& c) { EXPECT_EQ (nodes (c), (NodeList { { 10, 2 }, { 20, 4 }, { 30, 1 }, { 30, 3 } })); } },
        { "too many nodes", manyNodesXml.c_str(),
          [&] (const Contour& c) {
              // The first nodes in the text win. Their times count up from 0, so time 2047 in the
              // last slot means that 2048 were kept and the rest ignored.
              ASSERT_EQ (c.pitch.nodeCount, Pitch::maxNodes);
              EXPECT_EQ (c.pitch.nodes[Pitch::maxNodes - 1].t, 2047.0f);
          } },
        { "too many points", fortyPoints.c_str(),
          [] (const Contour& c) { ASSERT_EQ (c.count, Contour::maxPoints); EXPECT_EQ (c.points[31].t, 31.0f); } },
        { "too many regions", seventeenVibs.c_str(),
          [] (const Contour& c) { ASSERT_EQ (c.pitch.regionCount, Pitch::maxRegions); EXPECT_EQ (c.pitch.regions[15].t0, 15.0f); } },
        { "a region in the wrong order", "<contour><pitch><vib t0=\"900\" t1=\"100\"/></pitch><point/></contour>",
          [] (const Contour& c) {
              // The two ends are swapped and the region is kept.
              ASSERT_EQ (c.pitch.regionCount, 1);
              EXPECT_EQ (c.pitch.regions[0].t0, 100.0f);
              EXPECT_EQ (c.pitch.regions[0].t1, 900.0f);
          } },
        { "points out of order come back sorted, stably",
          "<contour><point t=\"500\" snd=\"oo\"/><other/><point t=\"100\" snd=\"ee\"/><point t=\"500\" snd=\"oh\"/></contour>",
          [] (const Contour& c) {
              // The point at 100 ms moves to the front, and the two at 500 keep their text order,
              // oo before oh. The unknown child between them is skipped.
              ASSERT_EQ (c.count, 3);
              EXPECT_EQ (c.points[0].snd, 10);
              EXPECT_EQ (c.points[1].snd, 3);
              EXPECT_EQ (c.points[2].snd, 4);
          } },
        { "the pitch child is found wherever it stands", "<contour><point/><pitch nodes=\"5,6;\"/><pitch nodes=\"7,8;\"/></contour>",
          [&] (const Contour& c) { EXPECT_EQ (nodes (c), (NodeList { { 5.0f, 6.0f } })); } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        // The contour is a temporary that lives until check returns, so the references taken
        // inside the checks stay valid.
        testCase.check (readText (testCase.xml));
    }

    EXPECT_EQ (readContour (juce::ValueTree()), Contour {});
}
