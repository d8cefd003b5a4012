// Every factory patch checked against its recipe: each pair in order, each point field by field,
// each syllable line, and the pitch lane drawn again from the recipe's own shaping arguments.
// Sounds, rests and parameters are named here by their keys and identifiers, so a mistyped enum
// or index in the builder shows up.

#include "model/FactoryPatches.h"
#include "model/ParamTable.h"
#include "model/PhoneticTables.h"
#include "model/SyllableParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

using namespace Cantrel;

namespace
{

// A pair as the recipe gives it, with the parameter named by its identifier. The identifier is
// turned into an index when a test runs, and the value is compared with exact equality, so it has
// to be written as the same float the builder uses.
struct PairRecipe
{
    const char* id;
    float value;
};

/** One point as a recipe writes it: a time, a sound or rest key and a level, then the fields
    that differ from the sung point's defaults. */
struct PointRecipe
{
    // The first three fields have no default and are filled by position from pt; the rest keep the
    // defaults below unless a with method replaces them. Changing a default here changes the
    // expectation for every point recipe that does not set that field.
    float ms;
    const char* key;
    float lvl;
    int curve = 0;
    float spread = 0.4f;
    int cons = 0;
    float leanAmt = 0.25f;
    float breath = 1.0f;
    float bright = 1.0f;
    float tight = 0.0f;
    int rep = 0;

    // Each with method changes a copy and returns it, so calls can be chained on the temporary
    // that pt returns and the order of the chain does not matter. Calling one without using its
    // result has no effect.
    PointRecipe withCurve (int v) const    { auto r = *this; r.curve = v; return r; }
    PointRecipe withSpread (float v) const { auto r = *this; r.spread = v; return r; }
    PointRecipe withCons (int v) const     { auto r = *this; r.cons = v; return r; }
    PointRecipe withLean (float v) const   { auto r = *this; r.leanAmt = v; return r; }
    PointRecipe withBreath (float v) const { auto r = *this; r.breath = v; return r; }
    PointRecipe withBright (float v) const { auto r = *this; r.bright = v; return r; }
    PointRecipe withTight (float v) const  { auto r = *this; r.tight = v; return r; }
    PointRecipe withRep (int v) const      { auto r = *this; r.rep = v; return r; }

    // Turns the recipe's keys into the full Point that the builder should have produced. Fields
    // that no with method can reach, consLen and vib, are fixed here at 1.
    Point expected() const
    {
        // The key is tried as a rest first, and a result of 0 or more means it is one. A rest
        // still needs a sound in snd, and the expected one is "ah"; for a sung point restKind is
        // negative and the key itself is looked up.
        const int restKind = restKindFromKey (key);
        Point p;
        p.t = ms;
        p.snd = restKind >= 0 ? vowelIndexFromKey ("ah", -99) : vowelIndexFromKey (key, -99);
        p.lvl = lvl;
        p.curve = curve;
        p.spread = spread;
        p.cons = cons;
        p.consLen = 1.0f;
        // Taken from the snd set above, so this has to come after it. A rest therefore gets the
        // lean of "ah".
        p.lean = leanVowel (p.snd);
        p.leanAmt = leanAmt;
        p.vib = 1.0f;
        p.breath = breath;
        p.bright = bright;
        // Stored as looked up: sungTimes relies on sung points carrying -1 here.
        p.rest = restKind;
        p.tight = tight;
        p.rep = rep;
        return p;
    }
};

// Fills the three required fields and leaves the others at their defaults, so pt (0, "ah", 0.9f)
// expects spread 0.4, leanAmt 0.25, breath and bright 1, and tight 0.
PointRecipe pt (float ms, const char* key, float lvl) { return { ms, key, lvl }; }

/** An l point: hold, then move; spread 0.15; consonant l. */
PointRecipe lpt (float ms, const char* key, float lvl) { return pt (ms, key, lvl).withCurve (4).withSpread (0.15f).withCons (3); }

using Lane = std::function<void (const Contour& parsed, Pitch& lane)>;

// One program's recipe, given either as points or as a syllable line. The tests tell the two apart
// by whether line is null. The list fills the fields by position, so a point recipe that has a
// lane must write nullptr and 0 for line and stepMs to reach it.
struct Recipe
{
    const char* name;
    // Multiplied by 1000 for the expected "dur" pair and for the length handed to the parser. The
    // last argument of the scoop, fall, lift and applyShape calls in a lane is the same length in
    // ms, so the two have to change together.
    float seconds;
    int mode;
    std::vector<PairRecipe> pairs; // after "dur" and "mode", the default group written out
    std::vector<PointRecipe> points; // empty for a syllable line
    const char* line = nullptr;
    // Passed to parseSyllables with the line. With 250, the eight syllables of "doo pa doo pa doo
    // pa doo PA" fill 2000 ms; with 0, the eight slots of "doo WAH, doo wah, sh-boom" share 4000
    // ms at 500 each.
    float stepMs = 0.0f;
    // Draws the expected pitch lane from the patch's contour. Left empty, it means that the
    // patch's lane must match a default Pitch in its node and region counts.
    Lane lane = nullptr;
};

// Takes the group by value, so appending leaves the shared defaults unchanged. The group comes
// first and the recipe's own pairs after it, and that order is tested. A key present in both would
// give two pairs, not a replacement.
std::vector<PairRecipe> with (std::vector<PairRecipe> group, std::initializer_list<PairRecipe> own)
{
    group.insert (group.end(), own);
    return group;
}

// With "dur" and "mode" in front, these land at positions 2, 3 and 4 of the expected pairs, and a
// recipe's own begin at 5.
const std::vector<PairRecipe> noteDefaults { { "velSpeed", 0 }, { "speedVar", 0 }, { "join", 1 } };
const std::vector<PairRecipe> syllableDefaults { { "velSpeed", 0 }, { "speedVar", 0 }, { "join", 1 },
                                                 { "attack", 25 }, { "release", 400 }, { "spreadMs", 60 } };

// Start times of the sung points, in point order. Rests are left out, so an index into the result
// counts sung sounds and does not shift when a comma or full stop adds a rest. A hum coda is a
// sung point too and has its own entry.
std::vector<float> sungTimes (const Contour& c)
{
    std::vector<float> times;
    for (int i = 0; i < c.count; ++i)
        if (c.points[i].rest == -1)
            times.push_back (c.points[i].t);
    return times;
}

// Start time by plain point index, rests included, unlike sungTimes. The caller must keep n below
// the contour's count.
float P (const Contour& c, int n) { return c.points[n].t; }

// Expected patches in program order; the position in this list is the program number that the
// tests compare against.
const std::vector<Recipe>& recipes()
{
    // Built on the first call, which comes from a test body, so noteDefaults and syllableDefaults
    // above are already constructed by then.
    static const std::vector<Recipe> list {
        { "Hum blooming into Ah", 7, 0, {},
          { pt (0, "mm", 0.45f), pt (1400, "mm", 0.5f).withSpread (0.7f), pt (4500, "ah", 0.95f).withSpread (0.7f).withBright (1.2f) } },
        { "Mmm, Oh, Ah", 7, 0, {},
          { pt (0, "mm", 0.4f), pt (1000, "mm", 0.45f), pt (3000, "oh", 0.75f).withSpread (0.5f), pt (5500, "ah", 0.95f).withSpread (0.6f) } },
        { "Ooh, Ah swells", 8, 1, {},
          { pt (0, "oo", 0.5f), pt (4000, "ah", 0.95f).withSpread (0.6f), pt (7900, "oo", 0.5f) } },
        { "Breathing Ah", 6, 1, {},
          { pt (0, "ah", 0.35f).withBreath (1.6f), pt (3000, "ah", 1).withSpread (0.3f).withBreath (0.6f).withBright (1.3f),
            pt (5900, "ah", 0.35f).withBreath (1.6f) } },
        { "Ng opening to Ee", 6, 0, { { "choir", 2 } },
          { pt (0, "ng", 0.5f), pt (1200, "ng", 0.55f), pt (3800, "ee", 0.9f).withSpread (0.6f) } },
        { "Men: hum opening to Oh", 9, 0, { { "choir", 3 }, { "vibDepth", 12 } },
          { pt (0, "mm", 0.5f), pt (2000, "mm", 0.55f).withCurve (2), pt (6500, "oh", 0.95f).withSpread (0.8f) } },
        { "Slow drift Ee, Ah, Ooh", 12, 2, {},
          { pt (0, "ee", 0.7f), pt (6000, "ah", 0.95f).withSpread (0.7f), pt (12000, "oo", 0.6f).withSpread (0.7f) } },
        { "Lah loh lee", 2.4f, 1, { { "artic", 1 }, { "attack", 150 } },
          { lpt (0, "ah", 0.85f), lpt (800, "oh", 0.8f), lpt (1600, "ee", 0.75f) } },
        { "Cathedral Ah", 6, 0, { { "singers", 8 }, { "detune", 0.6f }, { "vibDepth", 20 }, { "reverb", 0.6f }, { "release", 1800 } },
          { pt (0, "ah", 0.9f).withLean (0.4f) } },
        { "Ahs, a hint of S", 6, 0, { { "coda", 3 }, { "release", 700 } }, { pt (0, "ah", 0.85f) } },
        { "Dah dah dah", 2, 1, { { "attack", 40 }, { "release", 400 }, { "onsetSpread", 0.15f }, { "scoop", 25 } },
          { pt (0, "ah", 0.85f).withTight (1), pt (380, "glottal", 0).withTight (1), pt (500, "ah", 0.8f).withTight (1),
            pt (880, "glottal", 0).withTight (1), pt (1000, "oh", 0.8f).withTight (1), pt (1380, "glottal", 0).withTight (1),
            pt (1500, "ah", 0.75f).withTight (1), pt (1880, "glottal", 0).withTight (1) } },
        { "Phrases with breaths", 9, 0, {},
          { pt (0, "oh", 0.6f), pt (2200, "ah", 0.9f).withSpread (0.5f), pt (3300, "breath", 0).withTight (0.7f),
            pt (4000, "ee", 0.7f).withTight (0.6f), pt (6000, "ah", 0.9f).withSpread (0.5f), pt (7100, "breath", 0).withTight (0.7f),
            pt (7800, "oo", 0.6f).withTight (0.6f) } },
        { "Snapping vowels", 3.2f, 1, { { "attack", 120 } },
          { pt (0, "ee", 0.8f).withSpread (0.2f).withTight (1), pt (800, "ah", 0.85f).withSpread (0.2f).withTight (1),
            pt (1600, "oh", 0.8f).withSpread (0.2f).withTight (1), pt (2400, "oo", 0.7f).withSpread (0.2f).withTight (1) } },
        { "Doo pa doo pa", 2, 1, { { "velSpeed", 0 }, { "speedVar", 0 }, { "attack", 30 }, { "release", 500 } }, {},
          "doo pa doo pa doo pa doo PA", 250 },
        { "Clicks and pops into vowels", 2, 1, { { "velSpeed", 0 }, { "speedVar", 0 }, { "attack", 30 }, { "release", 500 } },
          { pt (0, "click", 0.8f).withTight (0.9f).withRep (4), pt (500, "oo", 0.75f).withTight (0.8f),
            pt (900, "glottal", 0).withTight (1), pt (1000, "pop", 0.85f).withTight (0.9f).withRep (2),
            pt (1500, "ah", 0.8f).withTight (0.8f), pt (1900, "glottal", 0).withTight (1) } },
        { "Brrr into Ah, rr into Ee", 6, 0, {},
          { pt (0, "trill", 0.7f).withTight (0.9f), pt (1200, "ah", 0.9f), pt (3000, "roll", 0.75f).withTight (0.9f),
            pt (3600, "ee", 0.85f).withTight (0.5f) } },
        { "Creak opening to Oh", 6, 0, { { "choir", 3 } },
          { pt (0, "fry", 0.8f).withTight (0.6f), pt (1800, "oh", 0.9f).withSpread (0.5f) } },
        { "Too mmmay pow", 5, 0, { { "velSpeed", 0 }, { "speedVar", 0 }, { "attack", 60 } }, {}, "too mmmay pow ehxxEH", 0 },
        { "Lah dee dah", 3, 1, { { "velSpeed", 0 }, { "speedVar", 0 }, { "attack", 60 } }, {}, "lah dee dah, lah dee DOO.", 0 },
        { "Scoops and a fall", 5, 0, { { "velSpeed", 0 }, { "speedVar", 0 }, { "attack", 60 }, { "vibDepth", 0 } }, {},
          "ooh ah, oh AH.", 0,
          [] (const Contour& c, Pitch& lane)
          {
              // These indexes count the rests. In "ooh ah, oh AH." the sung points are 0, 1, 3 and
              // 4, the comma is 2 and the full stop is 5.
              lane.scoop (0, -300, 300, 5000);
              lane.scoop (P (c, 1), -200, 260, 5000);
              lane.scoop (P (c, 3), -500, 340, 5000);
              lane.scoop (P (c, 4), -300, 280, 5000);
              // The fall ends where the full stop begins. Six slots over 5000 ms put that point at
              // 4167, so the fall runs from 3717 to 4167.
              lane.fall (P (c, 5) - 450, P (c, 5), -700, 5000);
              // From 200 ms after the second syllable to 500 ms before the third: with points at
              // 833 and 2500, that is 1033 to 2000.
              lane.addRegion ({ P (c, 1) + 200, P (c, 3) - 500, 35, 5.2f });
              lane.addRegion ({ P (c, 4) + 250, P (c, 5) - 350, 45, 5.5f });
          } },
        { "Doo wah, sh-boom", 4, 1,
          with (noteDefaults, { { "choir", 3 }, { "singers", 6 }, { "attack", 40 }, { "release", 700 }, { "reverb", 0.35f }, { "pitchVar", 0.4f } }),
          {}, "doo WAH, doo wah, sh-boom", 0,
          [] (const Contour& c, Pitch& lane)
          {
              // The hum coda of "boom" counts as sung, so this draws six scoops, at 0, 500, 1500,
              // 2000, 3500 and 3800 ms.
              for (float t : sungTimes (c))
                  lane.scoop (t, -180, 220, 4000);
          } },
        { "Ah, ay, mee, ah", 9, 0,
          with (noteDefaults, { { "choir", 0 }, { "singers", 8 }, { "attack", 400 }, { "release", 2500 }, { "reverb", 0.7f },
                                { "revSize", 0.92f }, { "spreadMs", 500 } }),
          {}, "ah, AY, mee, ah.", 0,
          [] (const Contour& c, Pitch& lane)
          {
              // Looked up with at(), so a line that parses to fewer sung points than the lane
              // needs throws and fails the test instead of reading past the end.
              const auto s = sungTimes (c);
              lane.addRegion ({ s.at (1) + 400, s.at (2) - 300, 30, 5 });
              // Starts relative to the last syllable but ends at a fixed time, 400 ms before the
              // end of the 9000 ms contour.
              lane.addRegion ({ s.at (3) + 500, 8600, 40, 5.2f });
          } },
        { "Bah dah bah", 2, 1, with (syllableDefaults, { { "choir", 4 }, { "singers", 6 } }), {}, "bah dah . bah dah dah . bAH", 250 },
        { "Shoo bee doo wah", 2, 1,
          with (syllableDefaults, { { "choir", 2 }, { "singers", 5 }, { "echoMix", 0.2f }, { "echoBeat", 5 } }), {},
          "shoo bee doo _ wah . doo wAH", 250,
          [] (const Contour& c, Pitch& lane) { lane.scoop (sungTimes (c).back(), -300, 200, 2000); } },
        { "Mm bop", 2, 1, with (syllableDefaults, { { "choir", 0 }, { "singers", 6 } }), {}, "mm bop mm bop mmm bAH _ .", 250 },
        { "Loo lay lullaby", 7, 0,
          with (noteDefaults, { { "choir", 5 }, { "singers", 6 }, { "breath", 0.55f }, { "attack", 200 }, { "release", 2000 }, { "reverb", 0.6f } }),
          {}, "loo lay loo lee loo.", 0,
          [] (const Contour& c, Pitch& lane)
          {
              const auto s = sungTimes (c);
              // Starts at 1 because the first syllable has no scoop. Slots of 1166.67 ms put the
              // others at 1167, 2333, 3500 and 4667.
              for (size_t i = 1; i < s.size(); ++i)
                  lane.scoop (s[i], -120, 260, 7000);
              lane.addRegion ({ s.back() + 300, 6600, 28, 4.8f });
          } },
        { "Ohm, hum, ohm", 10, 0,
          with (noteDefaults, { { "choir", 3 }, { "singers", 8 }, { "vibDepth", 8 }, { "attack", 500 }, { "release", 3000 },
                                { "reverb", 0.65f }, { "revSize", 0.95f } }),
          {}, "ohmmm, hummm, OHMMM.", 0 },
        { "Eye, ay, ow glides", 10, 2, { { "choir", 0 }, { "attack", 600 }, { "release", 2500 }, { "ensMix", 0.45f }, { "reverb", 0.6f } },
          { pt (0, "eye", 0.7f), pt (3500, "ay", 0.85f).withSpread (0.7f), pt (7000, "ow", 0.9f).withSpread (0.7f),
            pt (10000, "oy", 0.7f).withSpread (0.6f) } },
        { "Oh-oo, oy, rising", 12, 0,
          { { "choir", 2 }, { "breath", 0.6f }, { "attack", 1200 }, { "release", 3500 }, { "reverb", 0.75f }, { "ensMix", 0.4f } },
          { pt (0, "ohoo", 0.6f), pt (4000, "oy", 0.8f).withSpread (0.8f), pt (9000, "ee", 0.7f).withSpread (0.8f) }, nullptr, 0,
          [] (const Contour&, Pitch& lane) { lane.lift (5000, 8000, 500, 12000); } },
        { "Shh-ah waves", 6, 1,
          with (noteDefaults, { { "breath", 0.55f }, { "sib", 1.4f }, { "artic", 1 }, { "attack", 300 }, { "release", 1500 }, { "reverb", 0.55f } }),
          {}, "ssshhhAH, ssshhh oh,", 0 },
        { "Zoo vah zee buzz", 4, 1, with (noteDefaults, { { "choir", 4 }, { "artic", 1 }, { "attack", 80 }, { "release", 900 } }), {},
          "zzzoo vvvah zzzEE vvvoh", 0 },
        { "Rrrah, rrroh!", 3, 0,
          with (noteDefaults, { { "choir", 3 }, { "singers", 8 }, { "artic", 1 }, { "attack", 40 }, { "release", 900 }, { "reverb", 0.5f } }),
          {}, "rrrAH rrroh rrrEE.", 0 },
        { "Clicks and doo", 2, 1, with (syllableDefaults, { { "choir", 4 }, { "singers", 5 } }),
          { pt (0, "oo", 0.85f).withTight (0.9f), pt (375, "click", 0.8f).withTight (0.9f), pt (500, "oo", 0.8f).withTight (0.9f),
            pt (750, "click", 0.8f).withTight (0.9f).withRep (4), pt (1000, "ah", 0.85f).withTight (0.9f),
            pt (1250, "glottal", 0).withTight (1), pt (1500, "pop", 0.85f).withTight (0.9f), pt (1750, "oo", 0.8f).withTight (0.9f) } },
        { "Creaky monks", 8, 0,
          { { "choir", 3 }, { "singers", 8 }, { "vibDepth", 6 }, { "attack", 200 }, { "release", 2500 }, { "reverb", 0.7f } },
          { pt (0, "fry", 0.7f).withTight (0.9f), pt (1600, "oh", 0.8f).withSpread (0.5f), pt (5000, "oo", 0.85f).withSpread (0.6f) } },
        { "Siren swoops", 8, 1,
          { { "choir", 2 }, { "vibDepth", 0 }, { "attack", 300 }, { "release", 1500 }, { "reverb", 0.55f }, { "pitchVar", 0.5f } },
          { pt (0, "oo", 0.8f), pt (4000, "ee", 0.85f).withSpread (0.6f) }, nullptr, 0,
          [] (const Contour&, Pitch& lane)
          { lane.applyShape (0, 8000, [] (float u) { return 700.0f * std::sin (juce::MathConstants<float>::twoPi * u); }, 8000); } },
        { "Gospel scoops", 6, 0,
          with (noteDefaults, { { "choir", 0 }, { "singers", 8 }, { "vibDepth", 0 }, { "attack", 60 }, { "release", 1500 },
                                { "reverb", 0.5f }, { "pitchVar", 0.45f } }),
          {}, "oh, OH yeah, yeah.", 0,
          [] (const Contour& c, Pitch& lane)
          {
              const auto s = sungTimes (c);
              lane.scoop (s.at (0), -400, 350, 6000);
              lane.scoop (s.at (1), -500, 380, 6000);
              lane.scoop (s.at (2), -200, 250, 6000);
              // Ends at 5300, exactly where the fall on the next line starts, so the two times
              // belong together.
              lane.addRegion ({ s.at (3) + 300, 5300, 55, 5.6f });
              lane.fall (5300, 5900, -500, 6000);
          } },
        { "Falling sighs", 6, 1,
          with (noteDefaults, { { "choir", 4 }, { "breath", 0.6f }, { "attack", 120 }, { "release", 1200 }, { "reverb", 0.6f } }),
          {}, "ah. ah. ah.", 0,
          [] (const Contour& c, Pitch& lane)
          {
              // The curve is 0 at u = 0, -87.5 at 0.5 and -350 at 1, so it drops slowly at first.
              // With six slots of 1000 ms the sung points are at 0, 2000 and 4000, and each shape
              // ends 50 ms before the following full stop.
              for (float t : sungTimes (c))
                  lane.applyShape (t + 300, t + 950, [] (float u) { return -350.0f * u * u; }, 6000);
          } },
        { "Wide vibrato aria", 9, 0,
          { { "choir", 2 }, { "singers", 6 }, { "vibDepth", 0 }, { "attack", 300 }, { "release", 2500 }, { "reverb", 0.65f }, { "pitchVar", 0.6f } },
          { pt (0, "ah", 0.9f), pt (5000, "ah", 1) }, nullptr, 0,
          [] (const Contour&, Pitch& lane)
          {
              // The scoop covers the first 400 ms and the region starts at 800, so they do not
              // overlap. Times in this lane are plain numbers because none of them depends on a
              // parsed line.
              lane.scoop (0, -200, 400, 9000);
              lane.addRegion ({ 800, 8500, 80, 5.4f });
          } },
        { "Octave leap and fall", 7, 0,
          { { "choir", 0 }, { "singers", 8 }, { "attack", 200 }, { "release", 2000 }, { "reverb", 0.55f }, { "pitchVar", 0.35f } },
          { pt (0, "oh", 0.8f), pt (3000, "ah", 0.95f).withSpread (0.5f) }, nullptr, 0,
          [] (const Contour&, Pitch& lane)
          {
              // The lift ends at 3000, the time of the "ah" point, and the fall ends at 7000, the
              // end of the contour. Moving that point or changing the length means changing these
              // numbers too.
              lane.lift (2400, 3000, 1200, 7000);
              lane.fall (5600, 7000, -1200, 7000);
          } },
    };
    return list;
}

} // namespace

TEST (FactoryRecipe, ThereIsOneRecipePerPatchInOrder)
{
    const auto& list = factoryPatches();
    // Stops here when the counts differ, because the loop below indexes both lists. The other
    // tests bound their loops by both sizes, since a failed assertion in this test does not
    // prevent them from running.
    ASSERT_EQ (list.size(), recipes().size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].name, juce::String (recipes()[i].name)) << "program " << i;
}

TEST (FactoryRecipe, PairsAreLengthModeThenTheRecipesOwnInOrder)
{
    const auto& list = factoryPatches();
    for (size_t i = 0; i < recipes().size() && i < list.size(); ++i)
    {
        // Recipe and patch are matched by position, not by name. A swapped pair of programs
        // therefore fails here as well as in the name test.
        const auto& recipe = recipes()[i];
        const auto& patch = list[i];
        SCOPED_TRACE (recipe.name);

        // "Lah loh lee", for example, expects four pairs: dur 2400, mode 1, artic 1 and attack
        // 150.
        std::vector<PairRecipe> expected { { "dur", recipe.seconds * 1000.0f }, { "mode", (float) recipe.mode } };
        expected.insert (expected.end(), recipe.pairs.begin(), recipe.pairs.end());

        // Guards the indexing below. A failed ASSERT leaves the whole test, so the recipes after
        // this one are not checked in that run.
        ASSERT_EQ (patch.params.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k)
        {
            const int index = paramIndexForId (expected[k].id);
            // An unknown identifier gives -1. Without this check a misspelt recipe key could match
            // a patch pair whose index is also -1.
            ASSERT_GE (index, 0) << expected[k].id;
            EXPECT_EQ (patch.params[k].index, index) << "pair " << k << " should be " << expected[k].id;
            EXPECT_EQ (patch.params[k].value, expected[k].value) << "pair " << k << " " << expected[k].id;
        }
        EXPECT_EQ (patch.level, 0.0f);
    }
}

TEST (FactoryRecipe, PointRecipesGiveExactlyTheirPoints)
{
    const auto& list = factoryPatches();
    for (size_t i = 0; i < recipes().size() && i < list.size(); ++i)
    {
        const auto& recipe = recipes()[i];
        // Syllable recipes leave points empty, so their count would fail here; they have a test of
        // their own.
        if (recipe.line != nullptr)
            continue;
        SCOPED_TRACE (recipe.name);

        const auto& c = list[i].contour;
        // A contour built from points carries no text, no loop range and no grid.
        EXPECT_TRUE (c.text.isEmpty());
        EXPECT_EQ (c.loopStart, -1.0f);
        EXPECT_EQ (c.loopEnd, -1.0f);
        EXPECT_EQ (c.grid, 0);
        ASSERT_EQ (c.count, (int) recipe.points.size());
        for (int k = 0; k < c.count; ++k)
        {
            const Point want = recipe.points[(size_t) k].expected();
            const Point& got = c.points[k];
            SCOPED_TRACE ("point " + std::to_string (k));
            // Fields are compared one at a time so that a failure names the field. The whole-point
            // comparison at the end then covers the ones not listed.
            EXPECT_EQ (got.t, want.t);
            EXPECT_EQ (got.snd, want.snd);
            EXPECT_EQ (got.lvl, want.lvl);
            EXPECT_EQ (got.curve, want.curve);
            EXPECT_EQ (got.spread, want.spread);
            EXPECT_EQ (got.cons, want.cons);
            EXPECT_EQ (got.lean, want.lean);
            EXPECT_EQ (got.leanAmt, want.leanAmt);
            EXPECT_EQ (got.breath, want.breath);
            EXPECT_EQ (got.bright, want.bright);
            EXPECT_EQ (got.rest, want.rest);
            EXPECT_EQ (got.tight, want.tight);
            EXPECT_EQ (got.rep, want.rep);
            EXPECT_TRUE (got == want) << "a fixed field (consLen, vib, alternates) differs";
        }
    }
}

TEST (FactoryRecipe, SyllableRecipesAreTheirParsedLine)
{
    const auto& list = factoryPatches();
    for (size_t i = 0; i < recipes().size() && i < list.size(); ++i)
    {
        const auto& recipe = recipes()[i];
        if (recipe.line == nullptr)
            continue;
        SCOPED_TRACE (recipe.name);

        const auto& c = list[i].contour;
        EXPECT_EQ (c.text, juce::String (recipe.line));
        // The expectation comes from the same parser, so this proves that the builder passed the
        // right line, length and step, not that the parser is right. The last test in this file
        // pins some parsed times by hand.
        const auto parsed = parseSyllables (recipe.line, recipe.seconds * 1000.0f, recipe.stepMs);
        // The lengths must agree before the points are compared index by index.
        ASSERT_EQ (c.count, parsed.count);
        for (int k = 0; k < c.count; ++k)
            EXPECT_TRUE (c.points[k] == parsed.points[k]) << "point " << k;
        EXPECT_EQ (c.loopStart, -1.0f);
        EXPECT_EQ (c.loopEnd, -1.0f);
        EXPECT_EQ (c.grid, 0);
    }
}

// The lane drawn again, step by step, from the recipe's arguments: same nodes, same regions.
TEST (FactoryRecipe, PitchLanesAreDrawnFromTheRecipesArguments)
{
    const auto& list = factoryPatches();
    for (size_t i = 0; i < recipes().size() && i < list.size(); ++i)
    {
        const auto& recipe = recipes()[i];
        SCOPED_TRACE (recipe.name);
        const auto& c = list[i].contour;

        Pitch expected;
        // The lane gets the patch's own contour, so its syllable times are those of the built
        // points. An empty lane leaves expected as constructed, and a stray node or region in the
        // patch then fails the counts below.
        if (recipe.lane)
            recipe.lane (c, expected);

        ASSERT_EQ (c.pitch.nodeCount, expected.nodeCount);
        for (int k = 0; k < expected.nodeCount; ++k)
        {
            // Exact equality is fair here because both lanes are expected to come from the same
            // shaping calls. It shows a wrong argument in the builder, not an error inside Pitch.
            EXPECT_EQ (c.pitch.nodes[k].t, expected.nodes[k].t) << "node " << k;
            EXPECT_EQ (c.pitch.nodes[k].v, expected.nodes[k].v) << "node " << k;
        }
        ASSERT_EQ (c.pitch.regionCount, expected.regionCount);
        for (int k = 0; k < expected.regionCount; ++k)
            EXPECT_EQ (c.pitch.regions[k], expected.regions[k]) << "region " << k;
    }
}

// A few of the parsed lines written out by hand, so the lanes above rest on the right points.
TEST (FactoryRecipe, ParsedLinesPutTheirSyllablesWhereTheRecipesCountThem)
{
    // Returns a reference into the list from factoryPatches(), so that list must outlive the call.
    auto named = [] (const char* name) -> const Contour&
    {
        for (const auto& p : factoryPatches())
            if (p.name == name)
                return p.contour;
        // The lambda still has to return a contour, so an unknown name records a failure and falls
        // back to the first patch. Later checks may then fail as well, and this message tells why.
        ADD_FAILURE() << name;
        return factoryPatches().front().contour;
    };

    // "doo WAH, doo wah, sh-boom": 8 slots over 4000 ms; sh takes its own slot as a fade rest, boom
    // has a hum coda 0.6 of a slot later.
    const auto& doowah = named ("Doo wah, sh-boom");
    const auto sung = sungTimes (doowah);
    ASSERT_EQ (sung.size(), 6u) << "doo, WAH, doo, wah, boom and its hum coda";
    EXPECT_EQ (sung[0], 0.0f);
    EXPECT_EQ (sung[1], 500.0f);
    // "boom" is in the eighth slot: 7 x 500 = 3500. Its coda follows at 3500 + 0.6 x 500 = 3800.
    // The rest for "sh" at 3000 is not in the list.
    EXPECT_EQ (sung[4], 3500.0f);
    EXPECT_EQ (sung[5], 3800.0f);

    // "loo lay loo lee loo." has six slots over 7000 ms: the last sung point is at 4 x 1166.67.
    const auto& loo = named ("Loo lay lullaby");
    // 4 x 1166.67 = 4666.67, and the point is stored at a whole millisecond, 4667.
    EXPECT_EQ (sungTimes (loo).back(), 4667.0f);
    ASSERT_EQ (loo.pitch.regionCount, 1);
    // The region starts 300 ms after the last sung point: 4667 + 300 = 4967.
    EXPECT_EQ (loo.pitch.regions[0], (VibRegion { 4967, 6600, 28, 4.8f }));
}
