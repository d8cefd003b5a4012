/*
 * Draws the notes' contours: timed points with sounds, levels, consonants and rests, and
 * optionally a pitch lane with scoops, vibrato, lifts and falls. Most styles are built point by
 * point from a profile of ranges and sound lists, while Syllables and Rhythmic compose a line of
 * text and let the syllable parser turn it into points. Pitch shaping is a separate pass over a
 * finished contour, since it reads the gaps between points and skips rests. Every choice comes
 * from the generator passed in, so the order of the draws is part of the result.
 */
#include "engine/RandomContour.h"

#include "engine/RandomDraws.h"
#include "model/PhoneticTables.h"
#include "model/Pitch.h"
#include "model/SyllableParser.h"

#include <algorithm>

namespace Cantrel
{

namespace
{
using namespace Draw;

// Sound indices.
constexpr int mm = 0, nn = 1, ng = 2, oo = 3, oh = 4, aw = 5, ah = 6, uh = 7, eh = 8, ih = 9, ee = 10,
              ay = 11, eye = 12, ow = 13, oy = 14, ohoo = 15;
// Curve indices.
constexpr int sCurve = 0, linear = 1, slowIn = 2, slowOut = 3, hold = 4, move = 5;
// Consonant indices.
constexpr int cM = 1, cN = 2, cL = 3, cW = 4, cY = 5, cH = 6, cS = 7, cSh = 8, cB = 10, cT = 11, cD = 12,
              cK = 13, cG = 14, cV = 16, cTh = 17, cZ = 18, cR = 21;
// Grid indices.
constexpr int grid8 = 2, grid16 = 4, grid32 = 6;

// Relies on the three hums being the lowest consecutive sound indices; -1, the mark for no sound,
// is not a hum.
bool isHum (int sound) { return sound >= mm && sound <= ng; }

const std::vector<int>& styleConsonants (int style)
{
    // Built once and returned by reference, so callers may keep the reference but each call costs
    // no allocation.
    static const std::vector<int> chant { cL, cM, cN, cD, cT, cB, cK, cS, cV, cR, cH, cY, cG };
    static const std::vector<int> moving { cL, cM, cN, cW, cY, cR, cV, cH, cD, cB, cTh, cZ, cSh };
    static const std::vector<int> soft { cL, cM, cN, cW, cY, cH };
    return style == Style::chant ? chant : style == Style::movingVowels ? moving : soft;
}

float alternateChance (int style)
{
    if (style == Style::movingVowels || style == Style::chant)
        return 0.45f;
    return style == Style::hum ? 0.15f : 0.25f;
}

/** The first n - 1 times are spread evenly with a little jitter each; Bloom then opens its hum
    somewhere in the middle third. */
std::vector<float> drawTimes (int style, float length, int n, juce::Random& random)
{
    // Gives n times starting at 0. For 4000 ms and five points the step is 920 ms, and the second
    // point falls between 598 and 1058. The jitter spans half a step, so neighbours cannot cross,
    // and the cap holds the last point at 3800. With n = 1 the loop never runs, which also avoids
    // dividing by zero.
    std::vector<float> times { 0.0f };
    for (int i = 1; i < n; ++i)
        times.push_back (std::min (length * 0.92f / (float) (n - 1) * ((float) i - 0.35f + 0.5f * random.nextFloat()),
                                   0.95f * length));

    if (style == Style::bloom && n >= 2)
        times[1] = (0.35f + 0.3f * random.nextFloat()) * length;

    // Later steps measure gaps from one point to the next, so the times must ascend even after
    // Bloom has replaced one.
    std::sort (times.begin(), times.end());
    return times;
}

int drawSound (const std::vector<int>& list, int previous, juce::Random& random)
{
    int sound = pickFrom (random, list);
    // The limit on redraws guarantees an end even when the list holds nothing but the previous
    // sound; a repeat is then accepted. The first point passes -1, which matches no sound in the
    // lists.
    for (int redraw = 0; redraw < 6 && sound == previous; ++redraw)
        sound = pickFrom (random, list);
    return sound;
}

/** One or two alternates unlike the point's sound (and unlike each other where the draws allow). */
void drawAlternates (Point& point, const StyleProfile& profile, int style, juce::Random& random)
{
    if (! withChance (random, alternateChance (style)))
        return;

    const int wanted = withChance (random, 0.3f) ? 2 : 1;
    int made = 0;
    // Slots fill by the number made, not by the attempt, so if the first attempt fails the second
    // still goes into slot 0 and no gap is left.
    for (int a = 0; a < wanted; ++a)
    {
        const auto clashes = [&] (int sound) { return sound == point.snd || (made > 0 && sound == point.alt[0].snd); };
        int sound = pickFrom (random, profile.sounds);
        for (int redraw = 0; redraw < 8 && clashes (sound); ++redraw)
            sound = pickFrom (random, profile.sounds);

        // After eight redraws a match with the point's own sound is dropped, while a match with
        // the first alternate is kept.
        if (sound == point.snd)
            continue;

        point.alt[made].snd = sound;
        point.alt[made].chance = uniform (random, 0.15f, 0.4f);
        ++made;
    }
}

Point drawPoint (int style, const StyleProfile& profile, int i, float time, int previousSound, juce::Random& random)
{
    Point p;
    p.snd = drawSound (i == 0 ? profile.firstSounds : profile.sounds, i == 0 ? -1 : previousSound, random);
    p.t = roundHalfAway (time);
    // Hums are sung softer: a range of 0.6 to 0.95 becomes 0.48 to 0.76.
    p.lvl = uniform (random, profile.minLevel, profile.maxLevel) * (isHum (p.snd) ? 0.8f : 1.0f);
    p.curve = pickFrom (random, profile.curves);
    p.spread = uniform (random, profile.minSpread, profile.maxSpread);

    // The opening point never gets a consonant here, and neither does a hum. The chance is drawn
    // only once both tests pass.
    if (i > 0 && ! isHum (p.snd) && withChance (random, profile.consonantChance))
    {
        p.cons = pickFrom (random, styleConsonants (style));
        p.consLen = uniform (random, 0.7f, 1.6f);
    }

    // Moving vowels tighten about 30 % of their later points and Chant half; other styles keep the
    // point's default and draw nothing.
    if (i > 0 && (style == Style::movingVowels || style == Style::chant)
        && withChance (random, style == Style::chant ? 0.5f : 0.3f))
        p.tight = uniform (random, 0.6f, 1.0f);

    // Depends on the sound chosen above, so it must follow that draw.
    p.lean = leanVowel (p.snd);
    p.leanAmt = uniform (random, 0.0f, 0.35f);
    p.vib = uniform (random, 0.6f, 1.3f);
    p.breath = uniform (random, 0.6f, 1.4f);
    p.bright = uniform (random, 0.75f, 1.2f);
    drawAlternates (p, profile, style, random);
    return p;
}

/** A breath or glottal stop before a point that follows a long gap, so the line catches a breath. */
void maybeInsertBreath (Contour& contour, juce::Random& random)
{
    const int n = contour.count;
    if (n < 3 || n > 31 || ! withChance (random, 0.35f))
        return;

    // Picks one gap at random, from 0 to n - 2 so that a next point exists. If that gap is short
    // nothing is inserted, even when a longer one lies elsewhere.
    const int k = random.nextInt (n - 1);
    const float gap = contour.points[k + 1].t - contour.points[k].t;
    if (gap <= 500.0f)
        return;

    Point rest;
    // The rest takes the end of the gap: 180 ms of a 600 ms gap, but no more than 350 ms of a long
    // one.
    rest.t = roundHalfAway (contour.points[k + 1].t - std::min (0.3f * gap, 350.0f));
    rest.rest = withChance (random, 0.6f) ? RestKind::breath : RestKind::glottal;
    rest.tight = uniform (random, 0.6f, 0.9f);
    contour.insertPoint (rest);
}

float pitchShapingChance (int style)
{
    // Drawn once per contour: when it misses, the contour gets no scoop, vibrato region, lift or
    // fall.
    switch (style)
    {
        case Style::movingVowels:
        case Style::syllables: return 0.55f;
        case Style::ethereal:  return 0.45f;
        case Style::hum:       return 0.25f;
        case Style::rhythmic:  return 0.2f;
        default:               return 0.35f;
    }
}

void maybeScoop (Contour& contour, int style, float t, float previous, float length, juce::Random& random)
{
    const float chance = style == Style::ethereal ? 0.2f : style == Style::chant ? 0.35f : 0.5f;
    if (! withChance (random, chance))
        return;

    const float depth = style == Style::chant      ? uniform (random, 40.0f, 150.0f)
                        : style == Style::rhythmic ? uniform (random, 100.0f, 300.0f)
                                                   : uniform (random, 80.0f, 400.0f);
    const float width = uniform (random, 160.0f, 420.0f);
    // About 85 % of scoops have a negative depth; the rest are positive at half size, so a drawn
    // 300 gives either -300 or 150.
    const float signedDepth = random.nextFloat() < 0.85f ? -depth : depth / 2.0f;
    // The width is capped at 80 % of the time since the previous point, so a 300 ms gap allows at
    // most 240 ms and the scoop does not reach back over that point.
    contour.pitch.scoop (t, signedDepth, std::min (width, 0.8f * (t - previous)), length);
}

void maybeVibratoRegion (Contour& contour, float t, float next, juce::Random& random)
{
    if (! withChance (random, 0.45f))
        return;

    VibRegion region;
    // The caller passes only gaps above 1400 ms. The start comes at most 600 ms in and the end at
    // most 400 ms early, so at least about 400 ms of vibrato remains.
    region.t0 = roundHalfAway (t + uniform (random, 250.0f, 600.0f));
    region.t1 = roundHalfAway (next - uniform (random, 150.0f, 400.0f));
    region.depth = roundHalfAway (uniform (random, 18.0f, 60.0f));
    region.rate = roundHalfAway (10.0f * uniform (random, 4.6f, 6.2f)) / 10.0f;
    contour.pitch.addRegion (region); // refuses when the lane is full
}
} // namespace

const StyleProfile& styleProfile (int style)
{
    // One row per style, in the order of the style numbers from Pad to Rhythmic; a new style needs
    // its row in the matching place. Repeating an entry raises its odds, as with hold in the Chant
    // row.
    static const StyleProfile profiles[] = {
        { 4000, 10000, 2, 4, { mm, oo, oh, ah }, { oo, oh, aw, ah, uh, eh, ohoo, ow }, { sCurve, sCurve, slowIn, slowOut, linear },
          0.08f, 0.6f, 0.95f, 0.25f, 0.7f, { 4, 3, 3 } },
        { 3000, 9000, 2, 3, { mm, nn, ng }, { oo, oh, aw, ah, eh, ee }, { sCurve, slowIn, slowOut },
          0.0f, 0.75f, 1.0f, 0.3f, 0.8f, { 7, 1, 2 } },
        { 2000, 6000, 3, 6, { oo, oh, ah, eh, ee }, { mm, oo, oh, aw, ah, uh, eh, ih, ee, ay, eye, ow, oy, ohoo },
          { sCurve, linear, move, hold, slowIn, slowOut }, 0.3f, 0.55f, 1.0f, 0.2f, 0.9f, { 2, 4, 4 } },
        { 1200, 3000, 3, 5, { ah, oh, ee, oo }, { ah, oh, ee, oo, eh, aw, ih, ay, eye, ow }, { hold, hold, move, sCurve },
          0.6f, 0.7f, 1.0f, 0.05f, 0.3f, { 0, 1, 0 } },
        { 3000, 8000, 2, 4, { mm, nn, ng }, { mm, nn, ng, mm, oo }, { sCurve, slowIn, slowOut, linear },
          0.05f, 0.55f, 0.9f, 0.3f, 0.8f, { 3, 4, 3 } },
        { 6000, 14000, 2, 5, { oo, ee, ih, ah }, { oo, ee, ih, ah, eh, ng, ay, ohoo }, { sCurve, sCurve, slowIn, slowOut },
          0.05f, 0.5f, 0.9f, 0.4f, 1.0f, { 3, 3, 4 } },
        { 2500, 6000, 3, 6, { ah }, { ah }, { sCurve }, 0.0f, 0.6f, 1.0f, 0.15f, 0.4f, { 3, 5, 0 } },
        { 2000, 4000, 4, 8, { ah }, { ah }, { hold }, 0.0f, 0.7f, 1.0f, 0.05f, 0.2f, { 0, 1, 0 } },
    };
    // Styles count from 1 and rows from 0. A number outside the range gets the Pad row instead of
    // reading past the table.
    return profiles[style >= Style::pad && style <= Style::rhythmic ? style - 1 : 0];
}

Contour buildStyleContour (int style, float lengthMs, int mode, juce::Random& random)
{
    const auto& profile = styleProfile (style);
    // The added 1 makes the upper bound reachable: a profile of 2 to 4 points draws nextInt (3),
    // so 2, 3 or 4.
    const int n = juce::jlimit (1, Contour::maxPoints,
                                profile.minPoints + random.nextInt (profile.maxPoints - profile.minPoints + 1));
    const auto times = drawTimes (style, lengthMs, n, random);

    Contour contour;
    // Points are written from slot 0 up, whatever count a fresh contour starts with.
    contour.count = 0;
    for (int i = 0; i < n; ++i)
    {
        // Read from the point just stored, so points must be drawn in order for neighbouring
        // sounds to differ.
        const int previousSound = i > 0 ? contour.points[i - 1].snd : -1;
        contour.points[contour.count++] = drawPoint (style, profile, i, times[(size_t) i], previousSound, random);
    }

    if (style == Style::movingVowels || style == Style::chant)
        maybeInsertBreath (contour, random);

    // Placed after the breath, whose insertion changes the count and may shift the points. Mode 0
    // never gets a loop, and the others need three points for the two ends to differ.
    if (mode != 0 && contour.count > 2 && withChance (random, 0.35f))
    {
        contour.loopStart = contour.points[1].t;
        contour.loopEnd = contour.points[contour.count - 1].t;
    }
    return contour;
}

juce::String makeSyllableLine (juce::Random& random, int syllableCount, bool rhythmic)
{
    static const std::vector<const char*> softOnsets { "", "", "l", "m", "n", "w", "y", "h", "v", "th", "r", "sh", "z" };
    static const std::vector<const char*> hardOnsets { "d", "t", "b", "p", "k", "g", "d", "b", "dm", "ts", "ch", "bl", "dr" };
    static const std::vector<const char*> vowels { "ah", "oo", "ee", "oh", "ay", "eye", "ow", "eh", "aw", "oy", "ah", "oo", "ee", "oh" };
    static const std::vector<const char*> codas { "", "", "", "", "", "m", "n", "s", "ng", "t", "mm", "sh" };

    juce::String line;
    for (int i = 0; i < syllableCount; ++i)
    {
        // Rhythmic text uses plain spaces only; elsewhere about 15 % of the breaks become commas.
        if (i > 0)
            line << (! rhythmic && withChance (random, 0.15f) ? ", " : " ");

        // Rhythmic syllables take a hard onset in about 75 % of cases, the others in 35 %.
        const float onsetDraw = random.nextFloat();
        line << pickFrom (random, onsetDraw < (rhythmic ? 0.75f : 0.35f) ? hardOnsets : softOnsets);

        juce::String vowel = pickFrom (random, vowels);
        // Only "eye" is longer than two letters, so this swaps half of those for a shorter vowel.
        if (rhythmic && vowel.length() > 2 && withChance (random, 0.5f))
            vowel = pickFrom (random, { "a", "oo", "ee", "u" });
        if (withChance (random, rhythmic ? 0.25f : 0.12f))
            vowel = vowel.toUpperCase();
        line << vowel;

        if (! rhythmic || withChance (random, 0.3f))
            line << pickFrom (random, codas);
    }

    if (! rhythmic && withChance (random, 0.4f))
        line << ".";
    return line;
}

Contour syllablesContour (float lengthMs, juce::Random& random)
{
    // Gives 3 to 8 syllables.
    const int syllables = 3 + random.nextInt (6);
    const auto line = makeSyllableLine (random, syllables, false);
    auto contour = parseSyllables (line, lengthMs, 0.0f);
    // Keeps the source line with the contour, so the text that produced the points stays
    // available.
    contour.text = line;
    return contour;
}

RhythmicPattern rhythmicContour (juce::Random& random)
{
    const bool sixteenths = random.nextFloat() < 0.35f;
    const float step = sixteenths ? 125.0f : 250.0f;
    // Sixteen steps of 125 ms or eight of 250 ms last 2000 ms; sixteen of 250 ms last 4000 ms.
    const int steps = sixteenths ? 16 : pickFrom (random, { 8, 8, 16 });

    juce::String line;
    for (int i = 0; i < steps; ++i)
    {
        if (i > 0)
            line << " ";

        // Of a total weight of 9.2, a syllable has 6, about 65 %. The draw is made for the first
        // step too, but that step is always a syllable so the pattern opens with a sound.
        const int kind = weightedPick (random, { 6.0f, 1.2f, 1.5f, 0.5f });
        if (i == 0 || kind == 0)
            line << makeSyllableLine (random, 1, true);
        else if (kind == 1)
            line << "_";
        else if (kind == 2)
            line << ".";
        else
            line << pickFrom (random, { "brr", "rr" });
    }

    // The parser is given a length far beyond any pattern here, together with the step; the
    // pattern's real length, at most 4000 ms, is stored beside the contour and applied by the
    // trimming below.
    RhythmicPattern pattern { parseSyllables (line, 1.0e9f, step), step * (float) steps };
    auto& contour = pattern.contour;

    // Plain rests become the pattern's percussion.
    for (int i = 1; i < contour.count; ++i)
    {
        // Starts from the second point, so the opening is never turned into percussion. Rests of
        // another kind, or with a consonant, keep what the parser gave them.
        auto& p = contour.points[i];
        if (p.rest != RestKind::fade || p.cons != 0 || ! withChance (random, 0.6f))
            continue;

        p.rest = pickFrom (random, { RestKind::click, RestKind::click, RestKind::pop, RestKind::fry });
        p.lvl = uniform (random, 0.6f, 0.9f);
        p.tight = 0.9f;
        // The repeat grid is one level finer than the pattern's own: sixteenths in an eighth
        // pattern, thirty-seconds in a sixteenth one.
        if (p.rest == RestKind::click && withChance (random, 0.3f))
            p.rep = sixteenths ? grid32 : grid16;
    }

    contour.grid = sixteenths ? grid16 : grid8;
    // Trims from the end and stops at the first point inside the pattern. A point exactly at the
    // length belongs to the next round and goes too; one point is always kept.
    while (contour.count > 1 && contour.points[contour.count - 1].t >= pattern.lengthMs)
        contour.removePoint (contour.count - 1);
    return pattern;
}

void shapeRandomPitch (Contour& contour, int style, float lengthMs, int mode, juce::Random& random)
{
    if (! withChance (random, pitchShapingChance (style)))
        return;

    for (int i = 0; i < contour.count; ++i)
    {
        const float t = contour.points[i].t;
        if (contour.points[i].rest != RestKind::none)
            continue;

        // Pretending an earlier point at -1000 lets a first point at 0 pass the gap test and
        // allows its scoop up to 800 ms, more than the widest drawn.
        const float previous = i > 0 ? contour.points[i - 1].t : -1000.0f;
        if (t - previous > 250.0f)
            maybeScoop (contour, style, t, previous, lengthMs, random);

        const float next = i + 1 < contour.count ? contour.points[i + 1].t : lengthMs;
        if (next - t > 1400.0f && style != Style::rhythmic)
            maybeVibratoRegion (contour, t, next, random);
    }

    if ((style == Style::pad || style == Style::ethereal) && withChance (random, 0.35f))
    {
        // Named so that the draws run in a fixed order: start, depth, length. With both at 0.5 and
        // 10000 ms, the lift runs from 4500 to 7000; at the extremes it still ends by 95 % of the
        // length.
        const float a = random.nextFloat();
        const float depth = (float) pickFrom (random, { -200, -100, 100, 200, 500, 700 });
        const float b = random.nextFloat();
        const float start = (0.3f + 0.3f * a) * lengthMs;
        contour.pitch.lift (start, start + (0.15f + 0.2f * b) * lengthMs, depth, lengthMs);
    }

    if (mode == 0 && contour.count >= 2 && withChance (random, 0.3f))
    {
        // The fall starts at 85 % of the length or 200 ms after the last point, whichever is
        // later. For 4000 ms, a last point at 3500 gives 3700; one at 3700 gives 3900, which
        // leaves less than 150 ms, so no fall is made.
        const float fallStart = std::max (0.85f * lengthMs, contour.points[contour.count - 1].t + 200.0f);
        if (lengthMs - 150.0f > fallStart)
            contour.pitch.fall (fallStart, lengthMs, -uniform (random, 200.0f, 900.0f), lengthMs);
    }
}

} // namespace Cantrel
