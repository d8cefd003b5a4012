// The random and varied patch makers against a second, deliberately plain rendering of their
// rules: the style profiles written out again as tables of names, every draw taken in the order the
// rules give it from a twin generator. A patch that differs in one value or one draw shows here.

#include "engine/PatchMaker.h"
#include "engine/RandomContour.h"
#include "model/FactoryPatches.h"
#include "model/ParamTable.h"
#include "model/PhoneticTables.h"
#include "model/Pitch.h"
#include "model/PitchEditing.h"
#include "model/SyllableParser.h"

#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Cantrel;
namespace P = ParamIndex;

namespace
{

/** The draw operations, spelled out as the maker's rules define them. */
struct Twin
{
    // Held by reference, so each draw advances the caller's generator and a test can check
    // afterwards where the sequence stands.
    juce::Random& g;

    float r() { return g.nextFloat(); }
    int next (int n) { return g.nextInt (n); }
    float uniform (float a, float b) { return a + (b - a) * r(); }
    // Equal ratios are equally likely, so both bounds must be positive. With bounds 0.05 and 0.4,
    // a draw of 0.5 gives 0.05 times the root of 8, about 0.141.
    float logUniform (float a, float b) { return a * std::pow (b / a, r()); }
    // The comparison is strict and a draw lies below 1, so a chance of 0 never passes, yet it
    // still spends its draw.
    bool chance (float p) { return r() < p; }
    // Returns the first index whose running total exceeds a draw scaled to the sum. With weights
    // 7, 1, 2 a scaled draw of 7.5 passes over 7 and stops at 8, giving index 1. The strict test
    // keeps a zero weight from winning inside the loop; the last index is the fallback when
    // rounding leaves the total short.
    int weighted (const std::vector<float>& w)
    {
        float sum = 0.0f;
        for (float x : w)
            sum += x;
        const float x = r() * sum;
        float running = 0.0f;
        for (size_t i = 0; i < w.size(); ++i)
        {
            running += w[i];
            if (running > x)
                return (int) i;
        }
        return (int) w.size() - 1;
    }
    // Spends one draw whatever the list holds. An entry listed twice is twice as likely, and the
    // list must not be empty.
    template <typename T>
    T pick (const std::vector<T>& list) { return list[(size_t) next ((int) list.size())]; }
};

int sound (const char* key) { return soundIndexFromName (key); }
// Looking keys up by text keeps the tables below independent of index order. An unknown key
// records a test failure and yields 0, so the run continues.
int consonant (const char* key)
{
    for (int i = 0; i < numConsonants; ++i)
        if (juce::String (consonantSpecs()[(size_t) i].key) == key)
            return i;
    ADD_FAILURE() << "no consonant " << key;
    return 0;
}
int curve (const char* key)
{
    for (int i = 0; i < numCurves; ++i)
        if (juce::String (curveKeys()[(size_t) i]) == key)
            return i;
    ADD_FAILURE() << "no curve " << key;
    return 0;
}
int restKind (const char* key)
{
    for (int i = 0; i < numRestKinds; ++i)
        if (juce::String (restKeys()[(size_t) i]) == key)
            return i;
    ADD_FAILURE() << "no rest " << key;
    return 0;
}
int gridIndex (const char* key)
{
    for (int i = 0; i < numGridSteps; ++i)
        if (juce::String (gridKeys()[(size_t) i]) == key)
            return i;
    ADD_FAILURE() << "no grid " << key;
    return 0;
}

// Order and duplicates are kept, because a pick maps its draw to a position in the list.
std::vector<int> sounds (std::initializer_list<const char*> keys)
{
    std::vector<int> out;
    for (auto k : keys)
        out.push_back (sound (k));
    return out;
}
std::vector<int> curves (std::initializer_list<const char*> keys)
{
    std::vector<int> out;
    for (auto k : keys)
        out.push_back (curve (k));
    return out;
}
std::vector<int> consonants (std::initializer_list<const char*> keys)
{
    std::vector<int> out;
    for (auto k : keys)
        out.push_back (consonant (k));
    return out;
}

// Each minimum and maximum pair bounds one draw, and the point count includes its maximum. The
// opening point picks from the first sound list; the other points and the alternative sounds pick
// from the later one. The index drawn from the mode weights is itself the mode value.
struct Profile
{
    float minLength, maxLength;
    int minPoints, maxPoints;
    std::vector<int> first, later, curveList;
    float consonantChance, minLevel, maxLevel, minSpread, maxSpread;
    std::vector<float> modes;
};

// Rows follow the order of the style enum, starting at 1, and a number outside 1 to 8 reads the
// first row. The last two rows serve only for their length range and mode weights, since those
// styles build their contour from text.
const Profile& profile (int style)
{
    static const std::vector<Profile> table {
        { 4000, 10000, 2, 4, sounds ({ "mm", "oo", "oh", "ah" }), sounds ({ "oo", "oh", "aw", "ah", "uh", "eh", "ohoo", "ow" }),
          curves ({ "s", "s", "in", "out", "linear" }), 0.08f, 0.6f, 0.95f, 0.25f, 0.7f, { 4, 3, 3 } },
        { 3000, 9000, 2, 3, sounds ({ "mm", "nn", "ng" }), sounds ({ "oo", "oh", "aw", "ah", "eh", "ee" }),
          curves ({ "s", "in", "out" }), 0.0f, 0.75f, 1.0f, 0.3f, 0.8f, { 7, 1, 2 } },
        { 2000, 6000, 3, 6, sounds ({ "oo", "oh", "ah", "eh", "ee" }),
          sounds ({ "mm", "oo", "oh", "aw", "ah", "uh", "eh", "ih", "ee", "ay", "eye", "ow", "oy", "ohoo" }),
          curves ({ "s", "linear", "move", "hold", "in", "out" }), 0.3f, 0.55f, 1.0f, 0.2f, 0.9f, { 2, 4, 4 } },
        { 1200, 3000, 3, 5, sounds ({ "ah", "oh", "ee", "oo" }), sounds ({ "ah", "oh", "ee", "oo", "eh", "aw", "ih", "ay", "eye", "ow" }),
          curves ({ "hold", "hold", "move", "s" }), 0.6f, 0.7f, 1.0f, 0.05f, 0.3f, { 0, 1, 0 } },
        { 3000, 8000, 2, 4, sounds ({ "mm", "nn", "ng" }), sounds ({ "mm", "nn", "ng", "mm", "oo" }),
          curves ({ "s", "in", "out", "linear" }), 0.05f, 0.55f, 0.9f, 0.3f, 0.8f, { 3, 4, 3 } },
        { 6000, 14000, 2, 5, sounds ({ "oo", "ee", "ih", "ah" }), sounds ({ "oo", "ee", "ih", "ah", "eh", "ng", "ay", "ohoo" }),
          curves ({ "s", "s", "in", "out" }), 0.05f, 0.5f, 0.9f, 0.4f, 1.0f, { 3, 3, 4 } },
        { 2500, 6000, 3, 6, sounds ({ "ah" }), sounds ({ "ah" }), curves ({ "s" }), 0.0f, 0.6f, 1.0f, 0.15f, 0.4f, { 3, 5, 0 } },
        { 2000, 4000, 4, 8, sounds ({ "ah" }), sounds ({ "ah" }), curves ({ "hold" }), 0.0f, 0.7f, 1.0f, 0.05f, 0.2f, { 0, 1, 0 } },
    };
    return table[(size_t) (style >= 1 && style <= 8 ? style - 1 : 0)];
}

// Counting starts at 1, which leaves 0 free to ask for a drawn style.
enum { pad = 1, bloom, moving, chant, hum, ethereal, syllables, rhythmic };

// A negative index, as an empty sound slot has, is not a hum.
bool isHumSound (int s) { return s >= 0 && s <= 2; }

// Draws come in blocks: the point count, all the times, then each point complete before the next,
// and last the optional rest and loop. Moving a draw from one block to another would shift every
// value after it.
Contour styleContour (int s, float L, int m, Twin& d)
{
    const auto& pr = profile (s);
    const int n = juce::jlimit (1, 32, pr.minPoints + d.next (pr.maxPoints - pr.minPoints + 1));
    // The first point always sits at 0. With a length of 8000 and 3 points the spacing is 3680, so
    // the second point lands between 2392 and 4232, and the third between 6072 and its cap of
    // 7600. The profiles ask for at least 2 points, and with 1 the dividing loop would not run.
    std::vector<float> times { 0.0f };
    for (int i = 1; i < n; ++i)
        times.push_back (std::min (L * 0.92f / (float) (n - 1) * ((float) i - 0.35f + 0.5f * d.r()), 0.95f * L));
    // This time replaces the jittered one from the loop, whose draw has been spent all the same.
    if (s == bloom && n >= 2)
        times[1] = (0.35f + 0.3f * d.r()) * L;
    std::sort (times.begin(), times.end());

    const auto styleConsonants = s == chant  ? consonants ({ "l", "m", "n", "d", "t", "b", "k", "s", "v", "r", "h", "y", "g" })
                                 : s == moving ? consonants ({ "l", "m", "n", "w", "y", "r", "v", "h", "d", "b", "th", "z", "sh" })
                                               : consonants ({ "l", "m", "n", "w", "y", "h" });
    // Points are appended from index 0, so the count must start empty for the look back at the
    // previous point to hold.
    Contour c;
    c.count = 0;
    for (int i = 0; i < n; ++i)
    {
        Point p;
        p.snd = d.pick (i == 0 ? pr.first : pr.later);
        // A sound equal to its predecessor is redrawn at most six times, after which a repeat
        // stands. The number of draws therefore depends on the sounds drawn, and the limit is part
        // of the rule.
        if (i > 0)
            for (int k = 0; k < 6 && p.snd == c.points[i - 1].snd; ++k)
                p.snd = d.pick (pr.later);
        p.t = roundHalfAway (times[(size_t) i]);
        p.lvl = d.uniform (pr.minLevel, pr.maxLevel);
        // Applied after the level draw, so a hum can fall below the profile's minimum: 0.6 becomes
        // 0.48.
        if (isHumSound (p.snd))
            p.lvl *= 0.8f;
        p.curve = d.pick (pr.curveList);
        p.spread = d.uniform (pr.minSpread, pr.maxSpread);
        // The conditions before the chance short-circuit, so the first point and hums spend no
        // draw here, while a profile with chance 0 still spends one for its other points.
        if (i > 0 && ! isHumSound (p.snd) && d.chance (pr.consonantChance))
        {
            p.cons = d.pick (styleConsonants);
            p.consLen = d.uniform (0.7f, 1.6f);
        }
        if (i > 0 && s == moving && d.chance (0.3f))
            p.tight = d.uniform (0.6f, 1.0f);
        if (i > 0 && s == chant && d.chance (0.5f))
            p.tight = d.uniform (0.6f, 1.0f);
        p.lean = leanVowel (p.snd);
        p.leanAmt = d.uniform (0.0f, 0.35f);
        p.vib = d.uniform (0.6f, 1.3f);
        p.breath = d.uniform (0.6f, 1.4f);
        p.bright = d.uniform (0.75f, 1.2f);

        // The three-way choice costs nothing; only the test after it draws.
        const float altChance = s == moving || s == chant ? 0.45f : s == hum ? 0.15f : 0.25f;
        if (d.chance (altChance))
        {
            const int wanted = d.chance (0.3f) ? 2 : 1;
            // Counts the slots filled, not the attempts, so the alternatives stay packed from slot
            // 0 even when the first attempt is dropped.
            int made = 0;
            for (int a = 0; a < wanted; ++a)
            {
                int snd = d.pick (pr.later);
                // Up to eight redraws avoid the point's own sound and, on the second attempt, the
                // first alternative. After that a clash with the point's own sound drops the
                // attempt, while a repeat of the first alternative is kept.
                for (int k = 0; k < 8 && (snd == p.snd || (a == 1 && made == 1 && snd == p.alt[0].snd)); ++k)
                    snd = d.pick (pr.later);
                if (snd == p.snd)
                    continue;
                p.alt[made].snd = snd;
                p.alt[made].chance = d.uniform (0.15f, 0.4f);
                ++made;
            }
        }
        c.points[c.count++] = p;
    }

    // An upper limit of 31 leaves room for one more point within the 32 that the count above
    // allows. The chance is drawn only when style and count qualify.
    if ((s == moving || s == chant) && c.count >= 3 && c.count <= 31 && d.chance (0.35f))
    {
        // Gives 0 to count minus 2, so a following point always exists.
        const int k = d.next (c.count - 1);
        const float gap = c.points[k + 1].t - c.points[k].t;
        // In a shorter gap no rest is added and its two draws are not taken.
        if (gap > 500.0f)
        {
            Point rest;
            // The rest starts ahead of the next point by 30 percent of the gap, at most 350: a gap
            // of 600 gives 180, a gap of 2000 gives 350.
            rest.t = roundHalfAway (c.points[k + 1].t - std::min (0.3f * gap, 350.0f));
            rest.rest = d.chance (0.6f) ? restKind ("breath") : restKind ("glottal");
            rest.tight = d.uniform (0.6f, 0.9f);
            // Shifts the tail up by one slot. Source and target overlap, so the copy has to run
            // from the end.
            std::copy_backward (c.points + k + 1, c.points + c.count, c.points + c.count + 1);
            c.points[k + 1] = rest;
            ++c.count;
        }
    }

    // The count includes a rest inserted just before, so the loop may begin on that rest if it
    // became the second point.
    if (m != 0 && c.count > 2 && d.chance (0.35f))
    {
        c.loopStart = c.points[1].t;
        c.loopEnd = c.points[c.count - 1].t;
    }
    return c;
}

// Each syllable draws in a fixed order: separator, consonant table, consonant, vowel, capitals,
// ending. Several of these draws are conditional, so the two kinds of line consume different
// amounts.
juce::String syllableLine (Twin& d, int count, bool rhythmicLine)
{
    // The empty entries are weights: 2 in 13 soft picks give no opening consonant, and 5 in 12
    // endings below add nothing.
    const std::vector<juce::String> soft { "", "", "l", "m", "n", "w", "y", "h", "v", "th", "r", "sh", "z" };
    const std::vector<juce::String> hard { "d", "t", "b", "p", "k", "g", "d", "b", "dm", "ts", "ch", "bl", "dr" };
    const std::vector<juce::String> vowels { "ah", "oo", "ee", "oh", "ay", "eye", "ow", "eh", "aw", "oy", "ah", "oo", "ee", "oh" };
    const std::vector<juce::String> codas { "", "", "", "", "", "m", "n", "s", "ng", "t", "mm", "sh" };

    juce::String line;
    for (int i = 0; i < count; ++i)
    {
        // Only the plain line draws for its separator, and not before the first syllable.
        if (i > 0)
            line += rhythmicLine ? " " : (d.chance (0.15f) ? ", " : " ");
        const float r = d.r();
        // One draw chooses the table and a second the entry within it.
        line += d.pick (r < (rhythmicLine ? 0.75f : 0.35f) ? hard : soft);
        auto vowel = d.pick (vowels);
        // Of the vowels listed only "eye" has more than two letters, so the chance is drawn for
        // that one alone.
        if (rhythmicLine && vowel.length() > 2 && d.chance (0.5f))
            vowel = d.pick (std::vector<juce::String> { "a", "oo", "ee", "u" });
        if (d.chance (rhythmicLine ? 0.25f : 0.12f))
            vowel = vowel.toUpperCase();
        line += vowel;
        // A plain line always picks an ending, possibly an empty one; a rhythmic line first draws
        // whether to pick at all.
        if (! rhythmicLine || d.chance (0.3f))
            line += d.pick (codas);
    }
    if (! rhythmicLine && d.chance (0.4f))
        line += ".";
    return line;
}

// Writes a line of steps, parses it at a fixed step size, then decorates and trims the result. The
// length passed in is replaced by count times step, which gives 2000 for 16 short steps or 8 long
// ones, and 4000 for 16 long ones.
Contour rhythmicPattern (Twin& d, float& length)
{
    const bool short16 = d.r() < 0.35f;
    const float step = short16 ? 125.0f : 250.0f;
    // The short step fixes the count without a draw; otherwise 8 is twice as likely as 16.
    const int count = short16 ? 16 : d.pick (std::vector<int> { 8, 8, 16 });

    juce::String line;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            line += " ";
        // Drawn for the first step too, although that step is a syllable whatever comes out.
        const int kind = d.weighted ({ 6.0f, 1.2f, 1.5f, 0.5f });
        if (i == 0 || kind == 0)
            line += syllableLine (d, 1, true);
        else if (kind == 1)
            line += "_";
        else if (kind == 2)
            line += ".";
        else
            line += d.pick (std::vector<juce::String> { "brr", "rr" });
    }

    // The length given here is far beyond any pattern; the loop at the end enforces the real one.
    auto c = parseSyllables (line, 1.0e9f, step);
    // The step line is not kept as the patch's text, unlike the line of the syllables style.
    c.text = {};
    for (int i = 1; i < c.count; ++i)
    {
        auto& p = c.points[i];
        if (p.rest == restKind ("fade") && p.cons == 0 && d.chance (0.6f))
        {
            // The click is listed twice and so takes half of the picks.
            p.rest = d.pick (std::vector<int> { restKind ("click"), restKind ("click"), restKind ("pop"), restKind ("fry") });
            p.lvl = d.uniform (0.6f, 0.9f);
            p.tight = 0.9f;
            if (p.rest == restKind ("click") && d.chance (0.3f))
                p.rep = gridIndex (short16 ? "32" : "16");
        }
    }
    c.grid = gridIndex (short16 ? "16" : "8");
    length = (float) count * step;
    // Walks downwards so that a removal does not shift points still to be visited. The first point
    // is never removed.
    for (int i = c.count - 1; i > 0; --i)
        if (c.points[i].t >= length)
            c.removePoint (i);
    return c;
}

void shapePitch (Contour& c, int s, float L, int m, Twin& d)
{
    const float shapeChance = s == moving || s == syllables ? 0.55f
                              : s == ethereal              ? 0.45f
                              : s == hum                   ? 0.25f
                              : s == rhythmic              ? 0.2f
                                                           : 0.35f;
    // A contour left plain costs exactly this one draw.
    if (! d.chance (shapeChance))
        return;

    for (int i = 0; i < c.count; ++i)
    {
        if (c.points[i].rest != -1)
            continue;
        const float t = c.points[i].t;
        const float p = i > 0 ? c.points[i - 1].t : -1000.0f;
        if (t - p > 250.0f && d.chance (s == ethereal ? 0.2f : s == chant ? 0.35f : 0.5f))
        {
            const float depth = s == chant ? d.uniform (40, 150) : s == rhythmic ? d.uniform (100, 300) : d.uniform (80, 400);
            const float width = d.uniform (160, 420);
            // Mostly the curve gets the negative depth; otherwise half of it upwards, so a depth
            // of 200 gives -200 or 100.
            const float signedDepth = d.r() < 0.85f ? -depth : depth / 2.0f;
            c.pitch.scoop (t, signedDepth, std::min (width, 0.8f * (t - p)), L);
        }
        const float e = i + 1 < c.count ? c.points[i + 1].t : L;
        // The margins drawn below take at most 600 at the start and 400 at the end, so a span over
        // 1400 leaves the region about 400 or more.
        if (e - t > 1400.0f && s != rhythmic && d.chance (0.45f))
        {
            VibRegion region;
            region.t0 = roundHalfAway (t + d.uniform (250, 600));
            region.t1 = roundHalfAway (e - d.uniform (150, 400));
            if (region.t0 > region.t1)
                std::swap (region.t0, region.t1);
            region.depth = roundHalfAway (d.uniform (18, 60));
            region.rate = roundHalfAway (10.0f * d.uniform (4.6f, 6.2f)) / 10.0f;
            // Tested only after the four region draws, so a full list of 16 changes the result but
            // not the sequence.
            if (c.pitch.regionCount < 16)
                c.pitch.regions[c.pitch.regionCount++] = region;
        }
    }

    if ((s == pad || s == ethereal) && d.chance (0.35f))
    {
        // Separate statements fix the order of position, depth and width, because C++ does not
        // specify the order in which function arguments are evaluated.
        const float a = d.r();
        const float depth = (float) d.pick (std::vector<int> { -200, -100, 100, 200, 500, 700 });
        const float b = d.r();
        const float start = (0.3f + 0.3f * a) * L;
        c.pitch.lift (start, start + (0.15f + 0.2f * b) * L, depth, L);
    }

    if (m == 0 && c.count >= 2 && d.chance (0.3f))
    {
        // The fall begins at 85 percent of the length or 200 after the last point, whichever is
        // later, and needs more than 150 of room. With length 8000 and the last point at 7600 it
        // starts at 7800 and just fits.
        const float e = std::max (0.85f * L, c.points[c.count - 1].t + 200.0f);
        if (L - 150.0f > e)
            c.pitch.fall (e, L, -d.uniform (200, 900), L);
    }
}

/** The random patch, rule by rule: a list of (index, value) in the order the rules add them. */
Patch referenceRandomPatch (int s, juce::Random& g)
{
    Twin d { g };
    // A style outside 1 to 8 is replaced by a drawn one, which puts one extra draw ahead of
    // everything else.
    if (s < 1 || s > 8)
        s = 1 + d.next (8);
    const auto& pr = profile (s);
    const juce::StringArray names { "pad", "bloom", "moving vowels", "chant", "hum", "ethereal", "syllables", "rhythmic" };

    Patch patch;
    patch.name = "Random " + names[s - 1];
    // Rounded to whole hundreds: 4321 becomes 4300. The rhythmic style spends this draw too,
    // though its pattern overwrites the length.
    float L = 100.0f * roundHalfAway (d.logUniform (pr.minLength, pr.maxLength) / 100.0f);
    const int m = d.weighted (pr.modes);

    if (s == syllables)
    {
        // The argument is evaluated before the call, so the count of 3 to 8 is drawn ahead of the
        // text.
        const auto line = syllableLine (d, 3 + d.next (6), false);
        patch.contour = parseSyllables (line, L, 0.0f);
        patch.contour.text = line;
    }
    else if (s == rhythmic)
        patch.contour = rhythmicPattern (d, L);
    else
        patch.contour = styleContour (s, L, m, d);
    shapePitch (patch.contour, s, L, m, d);

    const bool lined = s == syllables || s == rhythmic;
    // Clamps to the range of the parameter table. The order of the calls matters twice, for the
    // draws and for the position of each pair in the list.
    const auto add = [&] (int index, float value) {
        const auto& entry = paramSpecs()[(size_t) index];
        patch.params.push_back ({ index, juce::jlimit (entry.minimum, entry.maximum, value) });
    };
    add (P::dur, L);
    add (P::mode, (float) m);
    add (P::spreadMs, s == rhythmic ? d.uniform (20, 120) : s == syllables ? d.uniform (60, 300) : s == chant ? d.uniform (200, 400) : d.uniform (200, 1200));
    // Drawn for the lined styles as well, which then ignore it.
    const float joinDraw = d.r();
    add (P::join, lined ? 1.0f : (joinDraw < 0.7f ? 0.0f : 1.0f));
    add (P::restart, 1.0f);
    add (P::speed, s == chant ? d.uniform (0.8f, 1.2f) : d.logUniform (0.6f, 1.5f));
    add (P::velSpeed, lined ? 0.0f : d.uniform (0.1f, 0.7f));
    add (P::speedVar, lined ? 0.0f : d.uniform (0.05f, 0.45f));
    float lfo = 0.0f;
    // Lined styles skip the chance altogether, and the amount is drawn only when the chance
    // passes.
    if (! lined && d.chance (0.35f))
        lfo = d.uniform (0.1f, 0.5f);
    add (P::lfoSpeed, lfo);
    add (P::lfoRate, d.logUniform (0.05f, 0.4f));
    const float women = 2, men = 3, mixed = 4, children = 5, satb = 0;
    // The second weight is 0, so choice 1 does not come up here. Two styles pick from lists
    // instead, where a repeated entry counts double.
    add (P::choir, s == ethereal ? d.pick (std::vector<float> { women, children, satb, women })
                   : s == hum    ? d.pick (std::vector<float> { men, satb, mixed, men })
                                 : (float) d.weighted ({ 4, 0, 1.5f, 1.5f, 2, 0.7f }));
    add (P::singers, (float) (4 + d.next (5)));
    add (P::satbPer, (float) (2 + d.next (3)));
    add (P::balS, d.uniform (0.7f, 1.2f));
    add (P::balA, d.uniform (0.7f, 1.2f));
    add (P::balT, d.uniform (0.7f, 1.2f));
    add (P::balB, d.uniform (0.7f, 1.2f));
    add (P::detune, d.uniform (0.25f, 0.7f));
    add (P::onsetSpread, d.uniform (0.2f, 0.8f));
    add (P::scoop, s == chant ? d.uniform (10, 50) : d.uniform (20, 110));
    add (P::scoopTime, d.logUniform (120, 500));
    add (P::variety, d.uniform (0.3f, 0.8f));
    add (P::drift, d.uniform (0.25f, 0.75f));
    add (P::life, d.uniform (0.5f, 1.5f));
    add (P::leanRate, d.logUniform (0.04f, 0.2f));
    add (P::vibDepth, s == hum ? d.uniform (4, 14) : s == ethereal ? d.uniform (14, 32) : d.uniform (10, 28));
    add (P::vibRate, d.uniform (4.4f, 5.8f));
    add (P::vibDelay, d.uniform (200, 900));
    add (P::oq, s == hum || s == ethereal ? d.uniform (0.6f, 0.8f) : d.uniform (0.45f, 0.75f));
    add (P::breath, s == ethereal ? d.uniform (0.5f, 0.85f) : d.uniform (0.2f, 0.6f));
    add (P::breathOn, d.uniform (0.2f, 0.8f));
    add (P::breathDecay, d.logUniform (250, 1500));
    add (P::sing, d.uniform (0.1f, 0.55f));
    add (P::artic, s == chant ? d.uniform (0.75f, 1.0f) : d.uniform (0.5f, 0.9f));
    add (P::sib, d.uniform (0.6f, 1.2f));
    // Resolved by name, so the numeric value follows the choice list if that is reordered.
    const auto onsetItem = [] (const char* name) { return (float) onsetChoices().indexOf (name); };
    const auto codaItem = [] (const char* name) { return (float) codaChoices().indexOf (name); };
    if (s == chant)
        add (P::onset, d.pick (std::vector<float> { onsetItem ("None"), onsetItem ("M"), onsetItem ("N"), onsetItem ("L"), onsetItem ("Y") }));
    else
        add (P::onset, d.chance (0.2f) ? d.pick (std::vector<float> { onsetItem ("M"), onsetItem ("N"), onsetItem ("H") }) : 0.0f);
    if (s == chant)
        add (P::coda, d.pick (std::vector<float> { codaItem ("None"), codaItem ("M"), codaItem ("N"), codaItem ("S") }));
    else
        add (P::coda, d.chance (0.15f) ? d.pick (std::vector<float> { codaItem ("M"), codaItem ("N"), codaItem ("S") }) : 0.0f);
    const bool slowStyle = s == pad || s == bloom || s == ethereal;
    add (P::attack, s == chant || s == syllables ? d.logUniform (30, 150) : s == rhythmic ? d.logUniform (15, 50) : slowStyle ? d.logUniform (250, 1500) : d.logUniform (80, 600));
    add (P::release, s == chant || s == syllables ? d.logUniform (300, 1200) : s == rhythmic ? d.logUniform (200, 600) : slowStyle ? d.logUniform (1200, 3500) : d.logUniform (600, 2000));
    // Depends on what the pitch shaping left behind. Both cases spend one draw, so only the range
    // differs.
    const bool bent = patch.contour.pitch.nodeCount > 0 || patch.contour.pitch.regionCount > 0;
    add (P::pitchVar, bent ? d.uniform (0.15f, 0.55f) : d.uniform (0.1f, 0.4f));
    add (P::bendRange, 2.0f);
    // Drawn before the type but used only for the mix: the on or off decision has its place ahead
    // of the type draw. The echo further down works the same way.
    const float c = d.r();
    add (P::ensType, (float) d.weighted ({ 1, 2, 1.5f }));
    add (P::ensMix, c < (s == pad || s == ethereal ? 0.65f : 0.4f) ? d.uniform (0.25f, 0.7f) : 0.0f);
    add (P::ensRate, d.logUniform (0.2f, 1.2f));
    add (P::ensDepth, d.uniform (0.3f, 0.8f));
    const float e = d.r();
    add (P::echoSync, 1.0f);
    add (P::echoBeat, (float) d.pick (std::vector<int> { 2, 3, 4, 5, 6, 7 }));
    add (P::echoTime, 375.0f);
    add (P::echoFb, d.uniform (0.2f, 0.55f));
    add (P::echoTone, d.uniform (0.25f, 0.6f));
    add (P::echoPing, d.uniform (0.5f, 1.0f));
    add (P::echoMix, e < (s == chant || s == ethereal ? 0.55f : 0.25f) ? d.uniform (0.15f, 0.4f) : 0.0f);
    add (P::reverb, s == ethereal ? d.uniform (0.55f, 0.8f) : s == chant ? d.uniform (0.4f, 0.7f) : d.uniform (0.3f, 0.65f));
    add (P::revSize, d.uniform (0.6f, 0.95f));
    add (P::revTone, d.uniform (0.35f, 0.7f));
    return patch;
}

/** Vary, rule by rule; the lower margin of a moved point reads its predecessor as already moved. */
Patch referenceVariedPatch (const Patch& original, juce::Random& g, float a)
{
    Twin t { g };
    // Each call spends one draw and returns a nudge between -a and a.
    const auto d = [&] { return t.uniform (-a, a); };
    Patch patch = original;

    for (auto& pair : patch.params)
    {
        const auto& entry = paramSpecs()[(size_t) pair.index];
        const int i = pair.index;
        // Parameters skipped here cost no draw, so this list shapes the sequence as well as the
        // values.
        if (entry.choices != nullptr || entry.stepped || i == P::dur || i == P::volume || i == P::bendRange || i == P::echoTime || i == P::trim)
            continue;
        // A skewed range moves by ratio: from 0.1 to 10 a nudge of 0.1 multiplies by 100 to the
        // power 0.1, about 1.58. This needs a positive minimum; other ranges move by a share of
        // their width.
        const float moved = entry.skewed && entry.minimum > 0.0f ? pair.value * std::pow (entry.maximum / entry.minimum, d())
                                                               : pair.value + d() * (entry.maximum - entry.minimum);
        pair.value = juce::jlimit (entry.minimum, entry.maximum, moved);
    }
    // Stays 0 when the patch has no length entry, and the last point's limit is then taken from
    // its own time.
    float D = 0.0f;
    for (const auto& pair : patch.params)
        if (pair.index == P::dur)
            D = pair.value;

    auto& c = patch.contour;
    for (int i = 0; i < c.count; ++i)
    {
        auto& p = c.points[i];
        p.lvl = juce::jlimit (0.1f, 1.0f, p.lvl + d());
        p.spread = juce::jlimit (0.0f, 1.0f, p.spread + d());
        // Empty slots have a negative sound and spend no draw.
        for (auto& alt : p.alt)
            if (alt.snd >= 0)
                alt.chance = juce::jlimit (0.05f, 1.0f, alt.chance + d());
        if (i == 0)
            continue;
        const float lo = c.points[i - 1].t + 50.0f;
        // The successor has not moved yet, so its old time sets the upper limit. When less than
        // the two margins of 50 remains, the point stays put and its draw is not taken.
        const float hi = i + 1 < c.count ? c.points[i + 1].t - 50.0f : (D > 0.0f ? D : p.t * 1.2f);
        if (hi > lo)
            p.t = roundHalfAway (juce::jlimit (lo, hi, (1.0f + d()) * p.t));
    }
    // One factor serves the whole curve, keeping its proportions, and is drawn even when there are
    // no nodes. With an amount of 0.6 it runs from -0.2 to 2.2, so the curve can turn over.
    const float k = 1.0f + 2.0f * d();
    for (int i = 0; i < c.pitch.nodeCount; ++i)
        c.pitch.nodes[i].v = roundTenth (k * c.pitch.nodes[i].v);
    for (int i = 0; i < c.pitch.regionCount; ++i)
    {
        auto& region = c.pitch.regions[i];
        // Depth moves three times as far as rate. At an amount of 0.6 the factor can go negative,
        // and the clamp then gives 0.
        region.depth = roundHalfAway (juce::jlimit (0.0f, 150.0f, (1.0f + 3.0f * d()) * region.depth));
        region.rate = roundTenth (juce::jlimit (2.0f, 9.0f, (1.0f + d()) * region.rate));
    }
    // The loop is tied again to the second and last points, since these may have moved.
    if (c.loopStart >= 0.0f && c.loopStart < c.loopEnd && c.count > 2)
    {
        c.loopStart = c.points[1].t;
        c.loopEnd = c.points[c.count - 1].t;
    }
    // Varying a patch twice adds the suffix only once.
    if (! patch.name.endsWith (" (varied)"))
        patch.name += " (varied)";
    return patch;
}

// Values are compared exactly, without tolerance, since both sides should do the same arithmetic.
// The contour is checked whole and then point by point, so that a failure names its index.
void expectSame (const Patch& made, const Patch& expected)
{
    EXPECT_EQ (made.name, expected.name);
    EXPECT_EQ (made.contour.text, expected.contour.text);
    EXPECT_TRUE (made.contour == expected.contour);
    for (int i = 0; i < std::min (made.contour.count, expected.contour.count); ++i)
        EXPECT_TRUE (made.contour.points[i] == expected.contour.points[i]) << "point " << i;
    EXPECT_EQ (made.contour.pitch.nodeCount, expected.contour.pitch.nodeCount);
    EXPECT_EQ (made.contour.pitch.regionCount, expected.contour.pitch.regionCount);
    // Ends the comparison when the sizes differ, because the loop below indexes both lists.
    ASSERT_EQ (made.params.size(), expected.params.size());
    for (size_t i = 0; i < made.params.size(); ++i)
    {
        EXPECT_EQ (made.params[i].index, expected.params[i].index) << "pair " << i;
        EXPECT_EQ (made.params[i].value, expected.params[i].value) << paramSpecs()[(size_t) expected.params[i].index].id;
    }
}

} // namespace

// Styles 0 and 9 lie outside the valid range and exercise the drawn style.
TEST (PatchMakerReference, RandomPatchesDrawEveryValueInTheirOrder)
{
    for (int style = 0; style <= 9; ++style)
        for (int seed = 0; seed < 120; ++seed)
        {
            SCOPED_TRACE ("style " + std::to_string (style) + " seed " + std::to_string (seed));
            // Multiplying by 11 gives every pair of style and seed its own number, as style stays
            // below 11.
            auto random = Cantrel::Test::testRandom (seed * 11 + style);
            auto twin = Cantrel::Test::testRandom (seed * 11 + style);
            const auto made = makeRandomPatch (style, random);
            expectSame (made, referenceRandomPatch (style, twin));
            // Catches a surplus or missing draw at the very end, which would leave every value
            // equal.
            ASSERT_EQ (random.nextInt (1 << 30), twin.nextInt (1 << 30)) << "a draw more or less";
        }
}

TEST (PatchMakerReference, VariedPatchesDrawEveryNudgeInTheirOrder)
{
    for (int seed = 0; seed < 200; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        auto source = Cantrel::Test::testRandom (seed);
        // Every third seed starts from a factory patch, wrapping round the list; the others start
        // from a random one.
        auto original = seed % 3 == 0 ? factoryPatches()[(size_t) seed % factoryPatches().size()]
                                      : makeRandomPatch (seed % 9, source);
        // Volume and trim are among the parameters that varying leaves alone, so adding them makes
        // sure that rule is put to use.
        addParam (original, P::volume, 0.4f);
        addParam (original, P::trim, 3.0f);
        original.contour.pitch.addRegion ({ 300.0f, 1300.0f, 33.0f, 5.4f });

        // The small amount gives gentle nudges, the large one drives values into their clamps.
        const float amount = seed % 2 == 0 ? 0.08f : 0.6f;
        auto random = Cantrel::Test::testRandom (seed + 5000);
        auto twin = Cantrel::Test::testRandom (seed + 5000);
        // The two calls use separate generators, so the order in which the arguments are evaluated
        // does not matter.
        expectSame (makeVariedPatch (original, random, amount), referenceVariedPatch (original, twin, amount));
        ASSERT_EQ (random.nextInt (1 << 30), twin.nextInt (1 << 30)) << "a draw more or less";
    }
}
