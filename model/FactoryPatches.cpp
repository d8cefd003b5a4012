/*
 * Builds the list of factory patches once, from recipes written out in code. A recipe gives its
 * contour either as points, made by small functions with chained setters, or as a syllable line
 * for the parser; makeParams combines its parameters with those of a group. Builder appends the
 * finished patch and returns a reference to it, through which some recipes go on to shape the
 * pitch lane. That reference lasts only until the next patch is added. Times in the contour are in
 * milliseconds, while a recipe's length is given in seconds.
 */
#include "model/FactoryPatches.h"

#include "model/ParamTable.h"
#include "model/PhoneticTables.h"
#include "model/SyllableParser.h"

#include <cmath>
#include <initializer_list>

namespace Cantrel
{
namespace
{

// Sound indices (rows of vowelSpecs), rest kinds and play modes, named as the recipes name them.
namespace Snd { enum : int { mm, nn, ng, oo, oh, aw, ah, uh, eh, ih, ee, ay, eye, ow, oy, ohoo }; }
namespace Rest { enum : int { fade, breath, glottal, click, pop, kick, hat, snare, trill, roll, fry }; }
// Stored as a float in the mode parameter, so the order of the values matters.
enum Mode : int { once, loop, backAndForth };

// An index into the consonant table, so it has to follow that table if its rows move.
constexpr int consonantL = 3;

/** The twelve values of a point recipe; the makers below give the defaults of each kind of point
    and the chained setters the fields a recipe lists in brackets. */
struct PointRecipe
{
    float timeMs = 0.0f;
    // Rests keep this sound as well, since their makers do not set one.
    int sound = Snd::ah;
    float level = 0.0f;
    int curve = 0;
    float spread = 0.4f;
    int consonant = 0;
    float leanAmount = 0.25f;
    float breathScale = 1.0f;
    float brightScale = 1.0f;
    // Negative means sung; 0 and up are the Rest kinds.
    int restKind = -1;
    float tightness = 0.0f;
    // A grid index, as in Point::rep; 0 means no repeat.
    int repeat = 0;

    // This setter and those below return a changed copy, so they can be chained on the temporary
    // that a maker returns, in any order.
    PointRecipe withTight (float v) const    { auto r = *this; r.tightness = v; return r; }
    PointRecipe withSpread (float v) const   { auto r = *this; r.spread = v; return r; }
    PointRecipe withCurve (int v) const      { auto r = *this; r.curve = v; return r; }
    PointRecipe withLeanAmount (float v) const { auto r = *this; r.leanAmount = v; return r; }
    PointRecipe withBreath (float v) const   { auto r = *this; r.breathScale = v; return r; }
    PointRecipe withBright (float v) const   { auto r = *this; r.brightScale = v; return r; }
    PointRecipe withRepeat (int v) const     { auto r = *this; r.repeat = v; return r; }

    Point toPoint() const
    {
        Point p;
        p.t = timeMs;
        p.snd = sound;
        p.lvl = level;
        p.curve = curve;
        p.spread = spread;
        p.cons = consonant;
        p.consLen = 1.0f;
        // The lean is not part of a recipe but follows from the sound. The index is limited to the
        // table's rows for this lookup only; p.snd keeps the value as given.
        p.lean = leanVowel (juce::jlimit (0, numVowels - 1, sound));
        p.leanAmt = leanAmount;
        p.vib = 1.0f;
        p.breath = breathScale;
        p.bright = brightScale;
        p.rest = restKind;
        p.tight = tightness;
        p.rep = repeat;
        return p; // alternates stay empty
    }
};

PointRecipe sung (float ms, int sound, float level)
{
    PointRecipe r;
    r.timeMs = ms;
    r.sound = sound;
    r.level = level;
    return r;
}

// A rest without a level of its own: level stays 0 and repeat 0. Use beat for rests that need
// them.
PointRecipe rest (float ms, int kind, float tightness)
{
    PointRecipe r;
    r.timeMs = ms;
    r.restKind = kind;
    r.tightness = tightness;
    return r;
}

// A rest kind with a level and a repeat. For example, beat (0, Rest::click, 0.8f, 4, 0.9f) is a
// click at 0 ms, level 0.8, grid index 4, tightness 0.9.
PointRecipe beat (float ms, int kind, float level, int repeat, float tightness)
{
    PointRecipe r = rest (ms, kind, tightness);
    r.level = level;
    r.repeat = repeat;
    return r;
}

// A sung point starting with consonant L. Its spread is 0.15 where other sung points start from
// 0.4.
PointRecipe lPoint (float ms, int sound, float level)
{
    PointRecipe r = sung (ms, sound, level);
    r.curve = 4; // hold, then move
    r.spread = 0.15f;
    r.consonant = consonantL;
    return r;
}

// Chooses the shared parameters makeParams adds: none adds nothing, notes adds three, and
// syllables adds the same three and three more.
enum class Group { none, notes, syllables };

using Pairs = std::initializer_list<ParamValue>;

// Joins length and mode, the group's values and the recipe's own, in that order. "Mm bop", 2 s in
// the syllables group with two values of its own, gets 2 + 3 + 3 + 2 = 10 entries, starting with a
// duration of 2000 ms.
std::vector<ParamValue> makeParams (float seconds, Mode mode, Group group, Pairs own)
{
    namespace P = ParamIndex;
    std::vector<ParamValue> params { { P::dur, seconds * 1000.0f }, { P::mode, (float) mode } };

    if (group != Group::none)
        params.insert (params.end(), { { P::velSpeed, 0.0f }, { P::speedVar, 0.0f }, { P::join, 1.0f } });

    if (group == Group::syllables)
        params.insert (params.end(), { { P::attack, 25.0f }, { P::release, 400.0f }, { P::spreadMs, 60.0f } });

    // Nothing here removes duplicates: a parameter set by both group and recipe would be listed
    // twice, the recipe's value last.
    params.insert (params.end(), own);
    return params;
}

/** Times of the points that are sung (no rest kind), in contour order. */
std::vector<float> sungTimes (const Contour& c)
{
    // An index into this list counts sung points only, so it differs from the slot in the contour
    // as soon as a rest comes before it.
    std::vector<float> times;
    for (int i = 0; i < c.count; ++i)
        if (c.points[i].rest < 0)
            times.push_back (c.points[i].t);
    return times;
}

// Collects the patches in the order they are added. The returned references point into the vector,
// and adding another patch may move its elements, so finish with one patch before starting the
// next.
class Builder
{
public:
    // The points are stored as listed, without sorting or a limit check, so a recipe must give
    // them in time order and no more than Contour::maxPoints of them.
    Patch& fromPoints (const char* name, float seconds, Mode mode, Group group, Pairs pairs,
                       std::initializer_list<PointRecipe> points)
    {
        Patch& patch = add (name, seconds, mode, group, pairs);
        // A new contour already counts one point; starting from 0 lets the recipe's first point
        // take its slot.
        patch.contour.count = 0;
        for (const auto& r : points)
            patch.contour.points[patch.contour.count++] = r.toPoint();
        return patch;
    }

    // Hands the line to the parser with the length in ms. The recipes pass a stepMs of 250 or 0;
    // those with 250 have eight tokens, and 8 x 250 is their full 2000 ms.
    Patch& fromSyllables (const char* name, float seconds, Mode mode, Group group, Pairs pairs,
                          const char* line, float stepMs)
    {
        Patch& patch = add (name, seconds, mode, group, pairs);
        patch.contour = parseSyllables (line, seconds * 1000.0f, stepMs);
        // Set after the parse, because the assignment above replaces the whole contour, text
        // included.
        patch.contour.text = line;
        return patch;
    }

    std::vector<Patch> patches;

private:
    Patch& add (const char* name, float seconds, Mode mode, Group group, Pairs pairs)
    {
        Patch patch;
        patch.name = name;
        patch.params = makeParams (seconds, mode, group, pairs);
        patch.level = 0.0f;
        patches.push_back (std::move (patch));
        return patches.back();
    }
};

// The position in this list matters to code that picks patches by index, such as the seed writer,
// so a recipe added in the middle shifts the ones after it.
std::vector<Patch> buildFactoryPatches()
{
    namespace P = ParamIndex;
    using namespace Snd;
    const Group none = Group::none, notes = Group::notes, syllables = Group::syllables;

    Builder b;

    b.fromPoints ("Hum blooming into Ah", 7, once, none, {},
                  { sung (0, mm, 0.45f), sung (1400, mm, 0.5f).withSpread (0.7f),
                    sung (4500, ah, 0.95f).withSpread (0.7f).withBright (1.2f) });

    b.fromPoints ("Mmm, Oh, Ah", 7, once, none, {},
                  { sung (0, mm, 0.4f), sung (1000, mm, 0.45f), sung (3000, oh, 0.75f).withSpread (0.5f),
                    sung (5500, ah, 0.95f).withSpread (0.6f) });

    // The last point returns to the first one's sound and level 100 ms before the 8 s loop ends,
    // so the wrap joins equal values.
    b.fromPoints ("Ooh, Ah swells", 8, loop, none, {},
                  { sung (0, oo, 0.5f), sung (4000, ah, 0.95f).withSpread (0.6f), sung (7900, oo, 0.5f) });

    // Begins and ends on the same level and breath, so that the loop closes without a jump.
    b.fromPoints ("Breathing Ah", 6, loop, none, {},
                  { sung (0, ah, 0.35f).withBreath (1.6f),
                    sung (3000, ah, 1.0f).withSpread (0.3f).withBreath (0.6f).withBright (1.3f),
                    sung (5900, ah, 0.35f).withBreath (1.6f) });

    b.fromPoints ("Ng opening to Ee", 6, once, none, { { P::choir, 2 } },
                  { sung (0, ng, 0.5f), sung (1200, ng, 0.55f), sung (3800, ee, 0.9f).withSpread (0.6f) });

    b.fromPoints ("Men: hum opening to Oh", 9, once, none, { { P::choir, 3 }, { P::vibDepth, 12 } },
                  { sung (0, mm, 0.5f), sung (2000, mm, 0.55f).withCurve (2),
                    sung (6500, oh, 0.95f).withSpread (0.8f) });

    b.fromPoints ("Slow drift Ee, Ah, Ooh", 12, backAndForth, none, {},
                  { sung (0, ee, 0.7f), sung (6000, ah, 0.95f).withSpread (0.7f),
                    sung (12000, oo, 0.6f).withSpread (0.7f) });

    // Three points 800 ms apart fill the 2.4 s, and the way from the last one back to the start is
    // 800 ms as well, so the pulse stays even.
    b.fromPoints ("Lah loh lee", 2.4f, loop, none, { { P::artic, 1 }, { P::attack, 150 } },
                  { lPoint (0, ah, 0.85f), lPoint (800, oh, 0.8f), lPoint (1600, ee, 0.75f) });

    b.fromPoints ("Cathedral Ah", 6, once, none,
                  { { P::singers, 8 }, { P::detune, 0.6f }, { P::vibDepth, 20 }, { P::reverb, 0.6f }, { P::release, 1800 } },
                  { sung (0, ah, 0.9f).withLeanAmount (0.4f) });

    b.fromPoints ("Ahs, a hint of S", 6, once, none, { { P::coda, 3 }, { P::release, 700 } },
                  { sung (0, ah, 0.85f) });

    // Four beats of 500 ms, each cut off by a glottal rest 120 ms before the next. The rest at
    // 1880 does the same for the first beat of the next pass.
    b.fromPoints ("Dah dah dah", 2, loop, none,
                  { { P::attack, 40 }, { P::release, 400 }, { P::onsetSpread, 0.15f }, { P::scoop, 25 } },
                  { sung (0, ah, 0.85f).withTight (1), rest (380, Rest::glottal, 1),
                    sung (500, ah, 0.8f).withTight (1), rest (880, Rest::glottal, 1),
                    sung (1000, oh, 0.8f).withTight (1), rest (1380, Rest::glottal, 1),
                    sung (1500, ah, 0.75f).withTight (1), rest (1880, Rest::glottal, 1) });

    // Both breaths begin 700 ms before the next sung point: 3300 to 4000 and 7100 to 7800.
    b.fromPoints ("Phrases with breaths", 9, once, none, {},
                  { sung (0, oh, 0.6f), sung (2200, ah, 0.9f).withSpread (0.5f), rest (3300, Rest::breath, 0.7f),
                    sung (4000, ee, 0.7f).withTight (0.6f), sung (6000, ah, 0.9f).withSpread (0.5f),
                    rest (7100, Rest::breath, 0.7f), sung (7800, oo, 0.6f).withTight (0.6f) });

    b.fromPoints ("Snapping vowels", 3.2f, loop, none, { { P::attack, 120 } },
                  { sung (0, ee, 0.8f).withSpread (0.2f).withTight (1), sung (800, ah, 0.85f).withSpread (0.2f).withTight (1),
                    sung (1600, oh, 0.8f).withSpread (0.2f).withTight (1), sung (2400, oo, 0.7f).withSpread (0.2f).withTight (1) });

    b.fromSyllables ("Doo pa doo pa", 2, loop, none,
                     { { P::velSpeed, 0 }, { P::speedVar, 0 }, { P::attack, 30 }, { P::release, 500 } },
                     "doo pa doo pa doo pa doo PA", 250);

    // Two halves of 1000 ms with the same layout: a repeated click or pop, a vowel after 500 ms
    // and a glottal rest after 900 ms.
    b.fromPoints ("Clicks and pops into vowels", 2, loop, none,
                  { { P::velSpeed, 0 }, { P::speedVar, 0 }, { P::attack, 30 }, { P::release, 500 } },
                  { beat (0, Rest::click, 0.8f, 4, 0.9f), sung (500, oo, 0.75f).withTight (0.8f),
                    rest (900, Rest::glottal, 1), beat (1000, Rest::pop, 0.85f, 2, 0.9f),
                    sung (1500, ah, 0.8f).withTight (0.8f), rest (1900, Rest::glottal, 1) });

    b.fromPoints ("Brrr into Ah, rr into Ee", 6, once, none, {},
                  { beat (0, Rest::trill, 0.7f, 0, 0.9f), sung (1200, ah, 0.9f),
                    beat (3000, Rest::roll, 0.75f, 0, 0.9f), sung (3600, ee, 0.85f).withTight (0.5f) });

    b.fromPoints ("Creak opening to Oh", 6, once, none, { { P::choir, 3 } },
                  { beat (0, Rest::fry, 0.8f, 0, 0.6f), sung (1800, oh, 0.9f).withSpread (0.5f) });

    b.fromSyllables ("Too mmmay pow", 5, once, none, { { P::velSpeed, 0 }, { P::speedVar, 0 }, { P::attack, 60 } },
                     "too mmmay pow ehxxEH", 0);

    b.fromSyllables ("Lah dee dah", 3, loop, none, { { P::velSpeed, 0 }, { P::speedVar, 0 }, { P::attack, 60 } },
                     "lah dee dah, lah dee DOO.", 0);

    {
        auto& patch = b.fromSyllables ("Scoops and a fall", 5, once, none,
                                       { { P::velSpeed, 0 }, { P::speedVar, 0 }, { P::attack, 60 }, { P::vibDepth, 0 } },
                                       "ooh ah, oh AH.", 0);
        auto& c = patch.contour;
        // Counts every slot, rests included, unlike sungTimes. The numbers below depend on how
        // this line parses, so check them again when the text changes.
        auto at = [&c] (int n) { return c.points[n].t; };
        // The last argument of the pitch calls is the patch's length in ms, here 5 s as 5000. It
        // has to change together with the seconds given above.
        c.pitch.scoop (0, -300, 300, 5000);
        c.pitch.scoop (at (1), -200, 260, 5000);
        c.pitch.scoop (at (3), -500, 340, 5000);
        c.pitch.scoop (at (4), -300, 280, 5000);
        // The fall takes the 450 ms before slot 5 and ends exactly on it.
        c.pitch.fall (at (5) - 450, at (5), -700, 5000);
        // The vibrato starts 200 ms after its note and stops 500 ms before slot 3, leaving the
        // scoops at both notes without it.
        c.pitch.addRegion ({ at (1) + 200, at (3) - 500, 35, 5.2f });
        c.pitch.addRegion ({ at (4) + 250, at (5) - 350, 45, 5.5f });
    }

    {
        auto& patch = b.fromSyllables ("Doo wah, sh-boom", 4, loop, notes,
                                       { { P::choir, 3 }, { P::singers, 6 }, { P::attack, 40 }, { P::release, 700 },
                                         { P::reverb, 0.35f }, { P::pitchVar, 0.4f } },
                                       "doo WAH, doo wah, sh-boom", 0);
        // The times are copied out before the loop, and scoop is called on the pitch lane only, so
        // the loop does not disturb what it runs over.
        for (float t : sungTimes (patch.contour))
            patch.contour.pitch.scoop (t, -180, 220, 4000);
    }

    {
        auto& patch = b.fromSyllables ("Ah, ay, mee, ah", 9, once, notes,
                                       { { P::choir, 0 }, { P::singers, 8 }, { P::attack, 400 }, { P::release, 2500 },
                                         { P::reverb, 0.7f }, { P::revSize, 0.92f }, { P::spreadMs, 500 } },
                                       "ah, AY, mee, ah.", 0);
        // The indices below need at least four sung points, one for each of the line's four
        // syllables.
        const auto s = sungTimes (patch.contour);
        patch.contour.pitch.addRegion ({ s[1] + 400, s[2] - 300, 30, 5 });
        // Ends at a fixed 8600 ms, 400 ms before the end of the 9 s patch, as no later sung point
        // marks the end.
        patch.contour.pitch.addRegion ({ s[3] + 500, 8600, 40, 5.2f });
    }

    b.fromSyllables ("Bah dah bah", 2, loop, syllables, { { P::choir, 4 }, { P::singers, 6 } },
                     "bah dah . bah dah dah . bAH", 250);

    {
        auto& patch = b.fromSyllables ("Shoo bee doo wah", 2, loop, syllables,
                                       { { P::choir, 2 }, { P::singers, 5 }, { P::echoMix, 0.2f }, { P::echoBeat, 5 } },
                                       "shoo bee doo _ wah . doo wAH", 250);
        // Only the last sung point is scooped; back() needs the line to have at least one.
        patch.contour.pitch.scoop (sungTimes (patch.contour).back(), -300, 200, 2000);
    }

    b.fromSyllables ("Mm bop", 2, loop, syllables, { { P::choir, 0 }, { P::singers, 6 } },
                     "mm bop mm bop mmm bAH _ .", 250);

    {
        auto& patch = b.fromSyllables ("Loo lay lullaby", 7, once, notes,
                                       { { P::choir, 5 }, { P::singers, 6 }, { P::breath, 0.55f }, { P::attack, 200 },
                                         { P::release, 2000 }, { P::reverb, 0.6f } },
                                       "loo lay loo lee loo.", 0);
        const auto s = sungTimes (patch.contour);
        // Starts at 1, so the opening note is the only one without a scoop.
        for (size_t i = 1; i < s.size(); ++i)
            patch.contour.pitch.scoop (s[i], -120, 260, 7000);
        patch.contour.pitch.addRegion ({ s.back() + 300, 6600, 28, 4.8f });
    }

    b.fromSyllables ("Ohm, hum, ohm", 10, once, notes,
                     { { P::choir, 3 }, { P::singers, 8 }, { P::vibDepth, 8 }, { P::attack, 500 }, { P::release, 3000 },
                       { P::reverb, 0.65f }, { P::revSize, 0.95f } },
                     "ohmmm, hummm, OHMMM.", 0);

    b.fromPoints ("Eye, ay, ow glides", 10, backAndForth, none,
                  { { P::choir, 0 }, { P::attack, 600 }, { P::release, 2500 }, { P::ensMix, 0.45f }, { P::reverb, 0.6f } },
                  { sung (0, eye, 0.7f), sung (3500, ay, 0.85f).withSpread (0.7f), sung (7000, ow, 0.9f).withSpread (0.7f),
                    sung (10000, oy, 0.7f).withSpread (0.6f) });

    // The lift is applied through the returned reference, straight to the stored patch. It runs
    // from 5000 to 8000 ms, inside the move from the point at 4000 to the one at 9000.
    b.fromPoints ("Oh-oo, oy, rising", 12, once, none,
                  { { P::choir, 2 }, { P::breath, 0.6f }, { P::attack, 1200 }, { P::release, 3500 }, { P::reverb, 0.75f },
                    { P::ensMix, 0.4f } },
                  { sung (0, ohoo, 0.6f), sung (4000, oy, 0.8f).withSpread (0.8f), sung (9000, ee, 0.7f).withSpread (0.8f) })
        .contour.pitch.lift (5000, 8000, 500, 12000);

    b.fromSyllables ("Shh-ah waves", 6, loop, notes,
                     { { P::breath, 0.55f }, { P::sib, 1.4f }, { P::artic, 1 }, { P::attack, 300 }, { P::release, 1500 },
                       { P::reverb, 0.55f } },
                     "ssshhhAH, ssshhh oh,", 0);

    b.fromSyllables ("Zoo vah zee buzz", 4, loop, notes,
                     { { P::choir, 4 }, { P::artic, 1 }, { P::attack, 80 }, { P::release, 900 } },
                     "zzzoo vvvah zzzEE vvvoh", 0);

    b.fromSyllables ("Rrrah, rrroh!", 3, once, notes,
                     { { P::choir, 3 }, { P::singers, 8 }, { P::artic, 1 }, { P::attack, 40 }, { P::release, 900 },
                       { P::reverb, 0.5f } },
                     "rrrAH rrroh rrrEE.", 0);

    // In the syllables group, so attack, release and spreadMs come from makeParams and are not
    // repeated here.
    b.fromPoints ("Clicks and doo", 2, loop, syllables, { { P::choir, 4 }, { P::singers, 5 } },
                  { sung (0, oo, 0.85f).withTight (0.9f), beat (375, Rest::click, 0.8f, 0, 0.9f),
                    sung (500, oo, 0.8f).withTight (0.9f), beat (750, Rest::click, 0.8f, 4, 0.9f),
                    sung (1000, ah, 0.85f).withTight (0.9f), rest (1250, Rest::glottal, 1),
                    beat (1500, Rest::pop, 0.85f, 0, 0.9f), sung (1750, oo, 0.8f).withTight (0.9f) });

    b.fromPoints ("Creaky monks", 8, once, none,
                  { { P::choir, 3 }, { P::singers, 8 }, { P::vibDepth, 6 }, { P::attack, 200 }, { P::release, 2500 },
                    { P::reverb, 0.7f } },
                  { beat (0, Rest::fry, 0.7f, 0, 0.9f), sung (1600, oh, 0.8f).withSpread (0.5f),
                    sung (5000, oo, 0.85f).withSpread (0.6f) });

    // One full sine over the 8 s: with u from 0 to 1, the bend is 700 at 2 s, 0 at 4 s, -700 at 6
    // s and 0 again at 8 s, so the loop joins at the same pitch.
    b.fromPoints ("Siren swoops", 8, loop, none,
                  { { P::choir, 2 }, { P::vibDepth, 0 }, { P::attack, 300 }, { P::release, 1500 }, { P::reverb, 0.55f },
                    { P::pitchVar, 0.5f } },
                  { sung (0, oo, 0.8f), sung (4000, ee, 0.85f).withSpread (0.6f) })
        .contour.pitch.applyShape (0, 8000, [] (float u) { return 700.0f * std::sin (juce::MathConstants<float>::twoPi * u); }, 8000);

    {
        auto& patch = b.fromSyllables ("Gospel scoops", 6, once, notes,
                                       { { P::choir, 0 }, { P::singers, 8 }, { P::vibDepth, 0 }, { P::attack, 60 },
                                         { P::release, 1500 }, { P::reverb, 0.5f }, { P::pitchVar, 0.45f } },
                                       "oh, OH yeah, yeah.", 0);
        auto& lane = patch.contour.pitch;
        const auto s = sungTimes (patch.contour);
        lane.scoop (s[0], -400, 350, 6000);
        lane.scoop (s[1], -500, 380, 6000);
        lane.scoop (s[2], -200, 250, 6000);
        // The vibrato ends at 5300 ms, exactly where the fall begins, so the two do not overlap.
        // The fall ends 100 ms before the patch does.
        lane.addRegion ({ s[3] + 300, 5300, 55, 5.6f });
        lane.fall (5300, 5900, -500, 6000);
    }

    {
        auto& patch = b.fromSyllables ("Falling sighs", 6, loop, notes,
                                       { { P::choir, 4 }, { P::breath, 0.6f }, { P::attack, 120 }, { P::release, 1200 },
                                         { P::reverb, 0.6f } },
                                       "ah. ah. ah.", 0);
        // The square makes the sigh drop slowly at first: halfway, at u = 0.5, the bend is -87.5,
        // and at the end -350. It starts 300 ms after each sung point and lasts 650 ms.
        for (float t : sungTimes (patch.contour))
            patch.contour.pitch.applyShape (t + 300, t + 950, [] (float u) { return -350.0f * u * u; }, 6000);
    }

    {
        // Bound to the lane inside the stored patch; it must not be used after another patch is
        // added.
        auto& lane = b.fromPoints ("Wide vibrato aria", 9, once, none,
                                   { { P::choir, 2 }, { P::singers, 6 }, { P::vibDepth, 0 }, { P::attack, 300 },
                                     { P::release, 2500 }, { P::reverb, 0.65f }, { P::pitchVar, 0.6f } },
                                   { sung (0, ah, 0.9f), sung (5000, ah, 1.0f) })
                         .contour.pitch;
        lane.scoop (0, -200, 400, 9000); // the span is 0..160 ms: the part before 0 is cut
        lane.addRegion ({ 800, 8500, 80, 5.4f });
    }

    {
        auto& lane = b.fromPoints ("Octave leap and fall", 7, once, none,
                                   { { P::choir, 0 }, { P::singers, 8 }, { P::attack, 200 }, { P::release, 2000 },
                                     { P::reverb, 0.55f }, { P::pitchVar, 0.35f } },
                                   { sung (0, oh, 0.8f), sung (3000, ah, 0.95f).withSpread (0.5f) })
                         .contour.pitch;
        // The rise ends at 3000 ms, just as the second point is reached, and the fall below ends
        // with the patch at 7000 ms.
        lane.lift (2400, 3000, 1200, 7000);
        lane.fall (5600, 7000, -1200, 7000);
    }

    // A member of a local object is not moved by a plain return, so without std::move the whole
    // list would be copied.
    return std::move (b.patches);
}

} // namespace

const std::vector<Patch>& factoryPatches()
{
    // Built on the first call, which C++ guarantees happens once even with several threads. The
    // reference stays valid until the program ends; a caller wanting to change a patch copies it.
    static const std::vector<Patch> list = buildFactoryPatches();
    return list;
}

} // namespace Cantrel
