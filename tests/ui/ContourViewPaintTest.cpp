// The contour view's drawing, painted into images and read at pixels computed from its geometry.
// Most checks compare against a second painting without the mark under test, so the glow and the
// other layers beneath cancel out; a blend then matches within 2 per channel, the rounding of
// one 8-bit blend over another.

#include "ui/ContourView.h"

#include "model/PhoneticTables.h"
#include "support/UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/UiHelpers.h"
#include "support/TestContours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace Cantrel::Ui
{
namespace
{
using Test::contourOf;
using Test::colourDistance;
using Test::paintToImage;
using Test::pixelAt;

// The fixed pixel coordinates in the tests below depend on this size. The plot runs from row 44 to
// row 302, so level 1 lies at y 44, level 0.5 at 302 - 129 = 173 and level 0 on the bottom edge.
constexpr int viewWidth = 1230, viewHeight = 328;
constexpr float bottom = 302.0f;    // 44 + (328 - 70)
constexpr int blendTolerance = 2;   // one 8-bit blend's rounding, over another's

// A fixed index, which has to be kept in step with the sound table by hand; the three below are
// looked up by name and follow the table if its order changes.
const int ah = 6;
const int mm = soundIndexFromName ("mm"); // a hum
const int ee = soundIndexFromName ("ee");
const int oo = soundIndexFromName ("oo");

/** The level whose y is the middle of a pixel row, so a line centred there covers it whole. */
float levelAtRowCentre (int row) { return (bottom - ((float) row + 0.5f)) / 258.0f; }

// Fields not set here keep the defaults of Point, so a test that needs a consonant, a spread,
// alternates or repeats sets them on the contour's copy afterwards.
Point sung (float t, int snd, float lvl)
{
    Point p;
    p.t = t;
    p.snd = snd;
    p.lvl = lvl;
    return p;
}

// Builds on sung(), so a rest still carries a valid sound index; it is the rest kind that makes
// the view draw it as a rest. Kind 0 is a real kind too, the quiet rest that Canvas starts with.
Point rest (float t, int kind, float lvl)
{
    Point p = sung (t, ah, lvl);
    p.rest = kind;
    p.tight = 0.9f;
    return p;
}

/** A view at the editor's size; by default a single quiet rest at 0 ms, so the plot is empty
    but for the flat curve along its bottom edge. */
struct Canvas
{
    Canvas()
    {
        // The bounds come first because timeToX() and levelToY() work from the view's size, and
        // tests ask for coordinates before anything is painted.
        view.setBounds (0, 0, viewWidth, viewHeight);
        view.contour = contourOf ({ rest (0, 0, 0.5f) });
    }

    // Paints the same view each time, so whatever the view keeps between paintings carries over
    // from one call to the next. Tests that need an untouched view make a second Canvas.
    juce::Image paint() { return paintToImage (view); }
    // The cast drops the fraction, which gives the column or row that contains the point: a mark
    // at 900.4 is looked for in column 900.
    int x (float t) const { return (int) view.timeToX (t); }
    int y (float level) const { return (int) view.levelToY (level); }

    ContourView view;
};

::testing::AssertionResult isBlend (const juce::Image& image, const juce::Image& under, int x, int y, juce::Colour over,
                                    int tolerance = blendTolerance)
{
    // Blends the mark's colour over the pixel from the painting without it. This holds only if the
    // two paintings differ in nothing else at that pixel, so tests build both from the same
    // contour and change one thing.
    const auto expected = pixelAt (under, x, y).overlaidWith (over);
    const auto actual = pixelAt (image, x, y);
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") " << actual.toDisplayString (true)
                                         << " instead of " << expected.toDisplayString (true);
}

::testing::AssertionResult isColour (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = blendTolerance)
{
    // With a tolerance of 0 and a pixel of another painting as the expected colour, this becomes
    // the check that a mark left the pixel untouched.
    const auto actual = pixelAt (image, x, y);
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") " << actual.toDisplayString (true)
                                         << " instead of " << expected.toDisplayString (true);
}

// Compares exactly, alpha included, with no allowance for rounding, so it suits paintings that
// should come out identical and not blends worked out by hand. An empty area counts as the same.
bool sameIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixelAt (a, x, y) != pixelAt (b, x, y))
                return false;
    return true;
}

/** Closest any pixel of an area comes to a colour (per-channel distance). */
int nearestTo (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // 255 is the largest distance a channel can have, so an empty area reports that nothing comes
    // close: a check for a colour being present then fails, while a check for its absence passes.
    int best = 255;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::min (best, colourDistance (pixelAt (image, x, y), colour));
    return best;
}

/** Columns of a row brighter in green than both neighbours: the 1-px vertical lines crossing it. */
std::vector<int> linesAcross (const juce::Image& image, int y)
{
    std::vector<int> columns;
    for (int x = 1; x < image.getWidth() - 1; ++x)
    {
        // The margin of 4 ignores the slow drift of the glow and small rounding differences. A
        // line two pixels wide with equal columns would not be counted, since neither column
        // outshines both of its neighbours, so this also checks that lines are one pixel wide.
        const int g = pixelAt (image, x, y).getGreen();
        if (g > pixelAt (image, x - 1, y).getGreen() + 4 && g > pixelAt (image, x + 1, y).getGreen() + 4)
            columns.push_back (x);
    }
    return columns;
}

// ---- background, axis, grid, guides ----

TEST (ContourViewDrawing, FillsARoundedDarkPanelThatGlowsTowardsItsCentre)
{
    // The image starts transparent, so alpha 0 in a corner proves that nothing was painted there.
    // The point (6, 164) is halfway down the left edge, and (600, 150) is close to the middle at
    // (615, 164) but off the quarter-level guides at rows 108 and 173.
    Canvas canvas;
    const auto image = canvas.paint();
    EXPECT_EQ (pixelAt (image, 0, 0).getAlpha(), 0) << "outside the rounded corner";
    EXPECT_EQ (pixelAt (image, viewWidth - 1, viewHeight - 1).getAlpha(), 0);
    EXPECT_TRUE (isColour (image, 6, 164, nightGreen)) << "the glow has faded out near the left edge";
    // Near the centre the glow colour at 0.9 lies over the dark green, less the few per cent the
    // gradient has moved on.
    EXPECT_TRUE (isColour (image, 600, 150, nightGreen.overlaidWith (juce::Colour (0xff0f2414).withAlpha (0.9f)), 3));
}

// The label count includes the one at 0 ms: 6000 / 1000 + 1 = 7, 14000 / 2000 + 1 = 8 and 30000 /
// 2000 + 1 = 16. The whole list of columns is compared, so a line too many fails as surely as a
// missing one.
TEST (ContourViewDrawing, LabelsTheTimeAxisInStepsThatSuitTheLength)
{
    struct Case { float length; int step, labels; };
    const Case cases[] = { { 6000, 1000, 7 }, { 4000, 500, 9 }, { 14000, 2000, 8 }, { 5000, 500, 11 }, { 30000, 2000, 16 } };
    for (const auto& c : cases)
    {
        Canvas canvas;
        canvas.view.lengthMs = c.length;
        const auto image = canvas.paint();

        std::vector<int> expected;
        for (int k = 0; k < c.labels; ++k)
            expected.push_back (canvas.x ((float) (k * c.step)));
        EXPECT_EQ (linesAcross (image, 41), expected) << c.length << " ms"; // above the plot: only these lines

        for (const int x : expected)
        {
            // The column two to the right serves as the background: it is clear of the one-pixel
            // line, yet so close that the glow has hardly changed.
            EXPECT_TRUE (isColour (image, x, 41, pixelAt (image, x + 2, 41).overlaidWith (mint.withAlpha (0.08f))))
                << "over the column beside it";
            EXPECT_LT (nearestTo (image, { x + 3, 306, 20, 16 }, axisGreen), 40) << "a label right of the line at " << x;
        }
        // Between two labels the bottom strip stays empty.
        EXPECT_GT (nearestTo (image, { canvas.x (0.5f * (float) c.step) + 14, 306, 10, 16 }, axisGreen), 40);
    }
}

// A grid of 1, 2 or 3 draws that many lines per beat, and both ends of the plot count: at 120 bpm
// a beat is 500 ms, so grid 2 steps by 250 ms and gives 6000 / 250 + 1 = 25 lines. Each step here
// divides 1000 ms, so axis lines, which come every 1000 ms at this length, fall on grid lines and
// add no columns of their own.
TEST (ContourViewDrawing, DrawsTheBeatGridAtTheTempoBrighterOnBeats)
{
    Canvas plain;
    plain.view.lengthMs = 6000;
    const auto under = plain.paint();

    struct Case { int grid; double bpm; float stepMs; int lines; };
    const Case cases[] = { { 1, 120, 500, 13 }, { 2, 120, 250, 25 }, { 1, 60, 1000, 7 }, { 3, 240, 250.0f / 3.0f, 73 } };
    for (const auto& c : cases)
    {
        Canvas canvas;
        canvas.view.contour.grid = c.grid;
        canvas.view.bpm = c.bpm;
        const auto image = canvas.paint();
        const float beat = (float) (60000.0 / c.bpm);

        int drawn = 0;
        for (int k = 0; (float) k * c.stepMs <= 6000.0f; ++k, ++drawn)
        {
            const float t = (float) k * c.stepMs;
            // The half millisecond added before fmod and taken off after it catches times that
            // rounding left just short of a beat. With a beat of 250, t = 249.9999 gives 250.4999,
            // then 0.4999, then about 0, which is on the beat; a plain fmod would give 249.9999
            // and call it off the beat. A true off-beat such as 83.33 stays 83.33.
            const bool onBeat = std::abs (std::fmod (t + 0.5f, beat) - 0.5f) < 1.0f;
            EXPECT_TRUE (isBlend (image, under, canvas.x (t), 60, apricot.withAlpha (onBeat ? 0.16f : 0.07f)))
                << "grid " << c.grid << " at " << t << " ms";
        }
        EXPECT_EQ (drawn, c.lines);
        // Counting the bright columns finds lines drawn at places the loop above never looks at.
        // Row 60 lies between the guides at rows 44 and 108.
        EXPECT_EQ (linesAcross (image, 60).size(), (size_t) c.lines) << "grid " << c.grid;
    }
}

TEST (ContourViewDrawing, DrawsNoGridWhoseLinesWouldCrowdCloserThanThreePixels)
{
    Canvas plain, crowded;
    for (auto* canvas : { &plain, &crowded })
        canvas->view.lengthMs = 30000;
    // At 400 bpm a beat lasts 60000 / 400 = 150 ms, which is under 6 pixels when 30000 ms share
    // the plot, so even half beats would lie closer than 3 pixels. The grid has to vanish
    // completely: the picture must equal, pixel for pixel, one with no grid set.
    crowded.view.contour.grid = 6;
    crowded.view.bpm = 400;
    EXPECT_TRUE (sameIn (plain.paint(), crowded.paint(), { 0, 0, viewWidth, viewHeight }));
}

TEST (ContourViewDrawing, DrawsFaintGuidesAtQuarterLevels)
{
    Canvas canvas;
    const auto image = canvas.paint();
    for (const float level : { 0.25f, 0.5f, 0.75f, 1.0f })
    {
        // Level 0.25 gives 302 - 64.5 = 237.5 and so row 237. The row three below it stands in for
        // the background, which works because the default contour leaves the plot empty there.
        const int y = canvas.y (level);
        EXPECT_TRUE (isColour (image, 600, y, pixelAt (image, 600, y + 3).overlaidWith (mint.withAlpha (0.06f))))
            << "level " << level << ", over the row below it";
    }
    const int between = canvas.y (0.6f);
    EXPECT_TRUE (isColour (image, 600, between, pixelAt (image, 600, between + 3), 1)) << "no guide between";
}

// ---- loop ----

TEST (ContourViewDrawing, ShadesTheLoopAndFlagsItsEndsOutsideOnceMode)
{
    // Both views hold the same loop and differ only in mode, so the once-mode painting is the
    // background for the loop's marks and shows at the same time that mode 0 draws none of them.
    Canvas once, looping;
    for (auto* canvas : { &once, &looping })
    {
        canvas->view.contour.loopStart = 1000;
        canvas->view.contour.loopEnd = 4000;
    }
    looping.view.mode = 1;
    const auto under = once.paint();
    const auto image = looping.paint();
    const float xs = looping.view.timeToX (1000), xe = looping.view.timeToX (4000);
    const auto band = skyBlue.withAlpha (0.07f);
    const auto flag = skyBlue.withAlpha (0.75f);

    for (const int y : { 38, 60, 200, 280 })
        EXPECT_TRUE (isBlend (image, under, looping.x (2500), y, band)) << "inside the loop at y " << y;
    // Rows 38 and 37 pin the top edge of the band to the pixel: it begins six rows above the
    // plot's top at 44. The tolerance of 0 means these pixels must not change at all.
    EXPECT_TRUE (isColour (image, looping.x (2500), 37, pixelAt (under, looping.x (2500), 37), 0)) << "above the band";
    EXPECT_TRUE (isColour (image, looping.x (2500), 310, pixelAt (under, looping.x (2500), 310), 0)) << "below the band";
    EXPECT_TRUE (isColour (image, looping.x (5000), 60, pixelAt (under, looping.x (5000), 60), 0)) << "after the loop";

    EXPECT_TRUE (isBlend (image, under, (int) xs, 30, flag)) << "the start marker's line";
    EXPECT_TRUE (isBlend (image, under, (int) xe, 30, flag)) << "the end marker's line";
    // Each flag is tested on both sides of its marker, tinted towards the inside of the loop and
    // unchanged outside it, so a flag drawn the wrong way round fails twice.
    EXPECT_TRUE (isBlend (image, under, (int) xs + 4, 15, flag)) << "the start flag points right";
    EXPECT_TRUE (isColour (image, (int) xs - 5, 15, pixelAt (under, (int) xs - 5, 15), 0));
    EXPECT_TRUE (isBlend (image, under, (int) xe - 5, 15, flag)) << "the end flag points left";
    EXPECT_TRUE (isColour (image, (int) xe + 5, 15, pixelAt (under, (int) xe + 5, 15), 0));
    // The limit is loose because thin, smoothed letters rarely reach their full colour; the text
    // is only required to come near it.
    EXPECT_LT (nearestTo (image, { (int) xs + 16, 8, 60, 16 }, flag.withAlpha (1.0f)), 100) << "Loop start";
}

TEST (ContourViewDrawing, ALoopThatIsNotSetCoversTheWholePlot)
{
    // Neither view sets loop points, so the markers must fall back to the two ends of the plot, at
    // columns 22 and 1208. Mode 2 is used here where the test above uses mode 1, which covers both
    // looping modes.
    Canvas once, looping;
    looping.view.mode = 2;
    const auto under = once.paint();
    const auto image = looping.paint();
    EXPECT_TRUE (isBlend (image, under, 22, 30, skyBlue.withAlpha (0.75f)));
    EXPECT_TRUE (isBlend (image, under, 1208, 30, skyBlue.withAlpha (0.75f)));
    EXPECT_TRUE (isBlend (image, under, 30, 200, skyBlue.withAlpha (0.07f)));
    EXPECT_TRUE (isBlend (image, under, 1200, 200, skyBlue.withAlpha (0.07f)));
}

TEST (ContourViewDrawing, WritesTheStrengthHintOnlyInOnceMode)
{
    Canvas once, looping;
    for (auto* canvas : { &once, &looping })
        canvas->view.contour.loopStart = 3000; // keeps the start marker clear of the hint's place
    looping.view.mode = 1;
    // A loop start left unset would put the marker at column 22, and its flag and label would run
    // through this rectangle; the painting in loop mode could then no longer show that the hint is
    // absent.
    const juce::Rectangle<int> hint (24, 10, 140, 16);
    EXPECT_LT (nearestTo (once.paint(), hint, axisGreen), 30);
    EXPECT_GT (nearestTo (looping.paint(), hint, axisGreen), 30);
}

// ---- the level curve ----

TEST (ContourViewDrawing, ColoursTheCurveByWhatSounds)
{
    // Row 173 has its centre at y 173.5, so the level is (302 - 173.5) / 258, about 0.498. A
    // single point makes the curve flat over the whole plot, and columns 300 to 359 are well away
    // from the point's own mark at 0 ms.
    const int row = 173;
    const float level = levelAtRowCentre (row);
    struct Case { const char* name; Point point; juce::Colour base; };
    const Case cases[] = {
        { "a vowel", sung (0, ah, level), springGreen },
        { "a hum", sung (0, mm, level), lime },
        { "a lip trill", rest (0, 8, level), apricot },
        { "a fry", rest (0, 10, level), apricot },
    };
    for (const auto& c : cases)
    {
        Canvas canvas;
        canvas.view.contour = contourOf ({ c.point });
        const auto image = canvas.paint();
        const auto core = c.base.interpolatedWith (mint, 0.55f);
        // The core line is drawn in short pieces; where two meet a column blends twice, so most
        // columns, not every one, carry the core colour exactly.
        int matching = 0;
        for (int x = 300; x < 360; ++x)
            matching += isColour (image, x, row, core) ? 1 : 0;
        // More than 36 of the 60 columns, that is over 60 per cent, must carry the core colour,
        // which leaves room for the columns where two pieces overlap.
        EXPECT_GT (matching, 36) << c.name;
    }
}

TEST (ContourViewDrawing, ShadesTheAreaUnderTheCurve)
{
    // The curves lie at about y 276 and y 70, so row 176 is under the high one and above the low
    // one. Three rows below level 0.5 also keeps the probe off the guide at row 173. The upper
    // limit of 20 keeps the shading faint.
    Canvas low, high;
    low.view.contour = contourOf ({ sung (0, ah, 0.1f) });
    high.view.contour = contourOf ({ sung (0, ah, 0.9f) });
    const auto lowImage = low.paint(), highImage = high.paint();
    // Between the two curves only the high one has its area: greener there, the same further down.
    const int x = 600, y = low.y (0.5f) + 3;
    EXPECT_GT (pixelAt (highImage, x, y).getGreen(), pixelAt (lowImage, x, y).getGreen() + 2);
    EXPECT_LT (pixelAt (highImage, x, y).getGreen(), pixelAt (lowImage, x, y).getGreen() + 20);
}

TEST (ContourViewDrawing, ShowsTheSpreadOfASungPointsArrivals)
{
    Canvas wide, narrow;
    wide.view.contour = contourOf ({ sung (1000, ah, 0.5f), sung (4000, ah, 0.5f) });
    // The contour is copied before either spread is set, so the two paintings differ in the first
    // point's spread alone.
    narrow.view.contour = wide.view.contour;
    wide.view.contour.points[0].spread = 0.5f;  // 0.5 × 600 ms = 300 ms
    narrow.view.contour.points[0].spread = 0.0f;
    const auto image = wide.paint(), under = narrow.paint();
    // Seven rows below the curve, clear of its line. The band should reach from 1000 to 1300 ms,
    // so 1250 falls inside it and 1350 outside.
    const int y = wide.y (0.5f) + 7;
    EXPECT_TRUE (isBlend (image, under, wide.x (1250), y, springGreen.withAlpha (0.08f)));
    EXPECT_TRUE (isColour (image, wide.x (1350), y, pixelAt (under, wide.x (1350), y), 0)) << "past 300 ms";
}

// ---- points ----

TEST (ContourViewDrawing, MarksAPointInItsGroupsColourAndRingsTheSelectedOne)
{
    // drawnLevel is where the mark is expected, which for a quiet rest is the bottom edge whatever
    // its own level: 0.6 is given and 0 is expected. edgeOffset is the distance to the left at
    // which the outline is probed; a negative value selects the triangle checks instead, one row
    // down for the inside and five rows down for the base.
    struct Case { const char* name; Point point; float drawnLevel; juce::Colour centre, edge; int edgeOffset; };
    const Case cases[] = {
        { "a vowel", sung (3000, ee, 0.5f), 0.5f, springGreen, springGreen, 8 },
        { "a hum", sung (3000, mm, 0.5f), 0.5f, lime, lime, 8 },
        { "a quiet rest on the bottom edge", rest (3000, 1, 0.6f), 0.0f, nightGreen, cyan, 6 },
        { "a sounding rest at its level", rest (3000, 3, 0.6f), 0.6f, nightGreen, apricot, -1 },
    };
    for (const auto& c : cases)
    {
        for (const bool selected : { false, true })
        {
            Canvas canvas;
            canvas.view.contour = contourOf ({ sung (0, ah, 0.9f), c.point });
            // When the tested point is not selected, the first point is, so a ring exists in both
            // paintings and the check at x + 11 proves that it belongs to the right point.
            canvas.view.selected = selected ? 1 : 0;
            const auto image = canvas.paint();
            const int x = canvas.x (3000), y = canvas.y (c.drawnLevel);
            SCOPED_TRACE (juce::String (c.name) + (selected ? ", selected" : ""));

            EXPECT_TRUE (isColour (image, x, y + (c.edgeOffset < 0 ? 1 : 0), c.centre));
            if (c.edgeOffset > 0)
                EXPECT_TRUE (isColour (image, x - c.edgeOffset, y, c.edge)) << "its outline";
            else
                EXPECT_TRUE (isColour (image, x, y + 5, c.edge)) << "the triangle's base";
            // Marks with a dark centre are hollow, so only the dots of sung points have a separate
            // dark ring to find, five pixels from the centre.
            if (c.centre != nightGreen)
            {
                EXPECT_TRUE (isColour (image, x + 5, y, nightGreen)) << "the dark ring inside";
            }
            EXPECT_EQ (colourDistance (pixelAt (image, x + 11, y), mint) <= blendTolerance, selected) << "the selection ring";
        }
    }
}

TEST (ContourViewDrawing, NamesASungPointWithItsConsonantBeforeIt)
{
    Canvas plain, spoken;
    plain.view.contour = contourOf ({ sung (0, ah, 0.9f), sung (3000, ee, 0.5f) });
    spoken.view.contour = plain.view.contour;
    spoken.view.contour.points[1].cons = consonantFromKey ("s");
    spoken.view.contour.points[1].consLen = 2;
    const int x = plain.x (3000), y = plain.y (0.5f);
    const auto label = springGreen.interpolatedWith (mint, 0.4f);

    // Must be the font the view writes these names in, since the start of the sound's name is
    // worked out from the measured width of the consonant. The name begins 3 pixels after that
    // text; without a consonant it begins at x - 8 itself.
    const auto font = uiFont (17.0f, juce::Font::bold);
    const int prefixWidth = (int) std::ceil (font.getStringWidthFloat ("SS"));
    const int labelX = x - 8 + prefixWidth + 3;
    const auto spokenImage = spoken.paint();

    EXPECT_LT (nearestTo (plain.paint(), { x - 8, y - 34, 40, 18 }, label), 8) << "Ee where the point is";
    EXPECT_LT (nearestTo (spokenImage, { x - 8, y - 34, prefixWidth, 18 }, cyan), 8) << "SS in cyan";
    // Checking that the other colour is absent, as well as that the right one is present, catches
    // a name drawn on top of its consonant or both written in one colour.
    EXPECT_GT (nearestTo (spokenImage, { x - 8, y - 34, prefixWidth, 18 }, label), 40);
    EXPECT_LT (nearestTo (spokenImage, { labelX, y - 34, 40, 18 }, label), 8) << "Ee after it";
    EXPECT_GT (nearestTo (spokenImage, { labelX, y - 34, 40, 18 }, cyan), 40);
}

TEST (ContourViewDrawing, TicksAKicksRepeatsUpToTheNextPoint)
{
    Canvas plain, repeating;
    plain.view.contour = contourOf ({ sung (0, ah, 0.9f), rest (1000, 5, 0.8f), sung (2000, ah, 0.9f) });
    repeating.view.contour = plain.view.contour;
    repeating.view.contour.points[1].rep = 2; // 1/8 at 120 bpm: every 250 ms
    const auto image = repeating.paint(), under = plain.paint();
    // Row 262. The ticks rise to level 0.6 × 0.8 = 0.48, about y 178, so this row crosses them,
    // while rows 90 to 169 compared at the end lie wholly above them.
    const int y = (int) bottom - 40;

    // Looks at three columns and takes the greatest change, because a tick at a fractional x can
    // fall mostly into a neighbouring column.
    const auto tinted = [&] (float t) {
        int most = 0;
        for (int x = repeating.x (t) - 1; x <= repeating.x (t) + 1; ++x)
            most = std::max (most, colourDistance (pixelAt (image, x, y), pixelAt (under, x, y)));
        return most > 40;
    };
    for (const float t : { 1250.0f, 1500.0f, 1750.0f })
        EXPECT_TRUE (tinted (t)) << t;
    // 1125 ms lies halfway to the first repeat, 2000 ms is the next point, where the repeats must
    // already have stopped, and 2250 ms is where one more would fall if they ran on.
    for (const float t : { 1125.0f, 2000.0f, 2250.0f })
        EXPECT_FALSE (tinted (t)) << t;
    EXPECT_TRUE (sameIn (image, under, { 0, 90, viewWidth, 80 })) << "the ticks rise to 0.6 of the Kick's level";
}

TEST (ContourViewDrawing, ListsAlternatesWithTheirSharesAndLightsTheOneSung)
{
    Canvas canvas;
    canvas.view.contour = contourOf ({ sung (0, ah, 0.9f), sung (3000, ah, 0.5f) });
    auto& point = canvas.view.contour.points[1];
    // Slot 1 stays empty. The row then has three boxes, the main sound, slot 0 and slot 2, and the
    // main sound's share is what the alternates leave over: 1 - 0.5 - 0.5 = 0, written as 0%.
    point.alt[0] = { ee, 0.5f };
    point.alt[2] = { oo, 0.5f };
    const int x = canvas.x (3000), y = canvas.y (0.5f);

    const auto font = uiFont (12.0f, juce::Font::bold);
    int left = x - 8;
    std::vector<juce::Rectangle<int>> boxes;
    for (const auto& text : { juce::String (vowelSpec (ah).label) + " 0%", juce::String (vowelSpec (ee).label) + " 50%",
                              juce::String (vowelSpec (oo).label) + " 50%" })
    {
        // Each entry takes its text width plus a gap of 8 pixels. The box leaves the gap out, so
        // bright text in one entry cannot be read as belonging to the next.
        const int w = (int) std::ceil (font.getStringWidthFloat (text)) + 8;
        boxes.push_back ({ left, y + 12, w - 8, 14 });
        left += w;
    }
    // Uses the brightest red in the box, because lit and unlit text are both strong in green and
    // only red tells them apart.
    const auto lit = [&] (const juce::Image& image, int box) {
        int red = 0;
        for (int yy = boxes[(size_t) box].getY(); yy < boxes[(size_t) box].getBottom(); ++yy)
            for (int xx = boxes[(size_t) box].getX(); xx < boxes[(size_t) box].getRight(); ++xx)
                red = std::max (red, (int) pixelAt (image, xx, yy).getRed());
        return red > 140; // mint text; the others are green at byte 140, whose red stays below 80
    };
    // Needed beside lit(): a box that is not lit could also be a box with nothing in it, so this
    // proves that the text is there.
    const auto written = [&] (const juce::Image& image, int box) {
        int green = 0;
        for (int yy = boxes[(size_t) box].getY(); yy < boxes[(size_t) box].getBottom(); ++yy)
            for (int xx = boxes[(size_t) box].getX(); xx < boxes[(size_t) box].getRight(); ++xx)
                green = std::max (green, (int) pixelAt (image, xx, yy).getGreen());
        return green > 80; // the dark panel's green is 15
    };

    auto& shown = canvas.view.voiceDisplay;
    shown.focusAlternates[1] = 1; // a stale pick, from when a voice last sounded
    shown.activeVoices = 0;
    auto image = canvas.paint();
    for (int box = 0; box < 3; ++box)
    {
        EXPECT_FALSE (lit (image, box)) << "no voice: nothing lit, box " << box;
        EXPECT_TRUE (written (image, box)) << box;
    }

    shown.activeVoices = 1;
    // The array is indexed by point and holds 0 for the main sound or the alternate's slot plus
    // one. Here 3 means slot 2, which is the third box because the empty slot 1 takes no space.
    shown.focusAlternates[1] = 3;
    image = canvas.paint();
    EXPECT_FALSE (lit (image, 0));
    EXPECT_FALSE (lit (image, 1));
    EXPECT_TRUE (lit (image, 2)) << "alternate 3 is sung";

    shown.focusAlternates[1] = 0;
    image = canvas.paint();
    EXPECT_TRUE (lit (image, 0)) << "the main sound is sung";
    EXPECT_FALSE (lit (image, 2));

    // The contour still names both sounds, only with no chance of being sung, and the picture must
    // equal one whose point never had alternates.
    Canvas silent;
    silent.view.contour = canvas.view.contour;
    silent.view.contour.points[1].alt[0].chance = 0;
    silent.view.contour.points[1].alt[2].chance = 0;
    Canvas bare;
    bare.view.contour = contourOf ({ sung (0, ah, 0.9f), sung (3000, ah, 0.5f) });
    EXPECT_TRUE (sameIn (silent.paint(), bare.paint(), { 0, 0, viewWidth, viewHeight })) << "alternates at chance 0 show no row";
}

// ---- drop target and voices ----

TEST (ContourViewDrawing, MarksWhereADraggedSoundWouldLand)
{
    Canvas canvas;
    canvas.view.contour = contourOf ({ sung (0, ah, 0.9f), sung (3000, ee, 0.5f) });
    // Painted before any hover is set, so it serves as the background for each check in this test,
    // the last one included.
    const auto under = canvas.paint();
    const auto target = mint.withAlpha (0.6f);

    canvas.view.hoverSound = ee;
    canvas.view.hoverPos = { 900.4f, 150.0f };
    auto image = canvas.paint();
    EXPECT_TRUE (isBlend (image, under, 900, 250, target)) << "a line down the plot";
    EXPECT_TRUE (isBlend (image, under, 900, 46, target));
    EXPECT_TRUE (isBlend (image, under, 903, 150, target)) << "a dot where the sound hovers";
    // Three columns beside the line the dot at row 150 shows but row 250 is untouched, which tells
    // a dot apart from a line several pixels wide.
    EXPECT_TRUE (isColour (image, 903, 250, pixelAt (under, 903, 250), 0));

    // About 6 pixels from the second point, since 5 and 3 across and down give the root of 34.
    // That is near enough for the drop to go to the point, so the ring replaces the line.
    canvas.view.hoverPos = { canvas.view.timeToX (3000) + 5, canvas.view.levelToY (0.5f) - 3 };
    image = canvas.paint();
    const int x = canvas.x (3000), y = canvas.y (0.5f);
    // The point's centre falls on the left edge of column x, so columns x + 13 and x - 14 are
    // equally far from it, one on each side of the ring.
    EXPECT_TRUE (isBlend (image, under, x + 13, y, target)) << "a ring around the point";
    EXPECT_TRUE (isBlend (image, under, x - 14, y, target));
    EXPECT_TRUE (isColour (image, x + 5, 250, pixelAt (under, x + 5, 250), 0)) << "and no line";

    // The position is left where it was, so this shows that the sound index alone decides whether
    // a mark is drawn.
    canvas.view.hoverSound = -1;
    EXPECT_TRUE (sameIn (canvas.paint(), under, { 0, 0, viewWidth, viewHeight })) << "no sound, no mark";
}

TEST (ContourViewDrawing, ShowsTheVoicesAndTheFocusSingersFromTheSnapshot)
{
    Canvas canvas;
    canvas.view.contour = contourOf ({ sung (0, ah, 0.8f) });
    const auto under = canvas.paint();

    auto& shown = canvas.view.voiceDisplay;
    shown.positionCount = 2;
    shown.positions[0] = 2500;
    shown.isFocus[0] = true;
    shown.positions[1] = 4500;
    shown.positions[2] = 5500; // beyond the count: not drawn
    shown.focusPosition = 2500;
    shown.singerCount = 1;
    shown.singerPositions[0] = 3000;
    shown.singerSections[0] = 2;
    const int singerX = canvas.x (3000), singerY = (int) canvas.view.levelToY (0.8f);

    // The same view is painted first with a sounding voice and then without, so the second pass
    // also shows that the focus line and the singer go away again. The other voice's line must be
    // there in both passes, at a fainter alpha of 56 against 140 for the focus voice.
    for (const int active : { 1, 0 })
    {
        shown.activeVoices = active;
        const auto image = canvas.paint();
        SCOPED_TRACE (active ? "a voice sounds" : "no voice active");
        EXPECT_TRUE (isBlend (image, under, canvas.x (4500), 41, mint.withAlpha ((juce::uint8) 56))) << "another voice";
        EXPECT_TRUE (isColour (image, canvas.x (5500), 41, pixelAt (under, canvas.x (5500), 41), 0));
        if (active)
        {
            EXPECT_TRUE (isBlend (image, under, canvas.x (2500), 41, mint.withAlpha ((juce::uint8) 140))) << "the focus voice";
            EXPECT_TRUE (isColour (image, singerX, singerY, soundGroupColour (2))) << "a singer on the curve";
            // Five pixels out, past the solid dot, a fainter halo of the same colour lies over
            // whatever the curve has painted there.
            EXPECT_TRUE (isBlend (image, under, singerX + 5, singerY, soundGroupColour (2).withAlpha ((juce::uint8) 76)));
        }
        else
        {
            EXPECT_TRUE (isColour (image, canvas.x (2500), 41, pixelAt (under, canvas.x (2500), 41), 0));
            EXPECT_TRUE (isColour (image, singerX, singerY, pixelAt (under, singerX, singerY), 0));
        }
    }
}

TEST (ContourViewDrawing, ARepaintShowsEveryChangeSinceTheLastOne)
{
    // The view keeps what it drew for the next repaint; each change must show as a fresh view
    // would draw it.
    const auto busy = [] (ContourView& v) {
        // Gives every change below something to act on: alternates on point 1 for the one being
        // sung, a repeating Kick and a grid for the tempo, a loop mode for the loop points, and an
        // active voice for the focus to move or fall silent.
        v.contour = contourOf ({ sung (0, ah, 0.9f), sung (1500, ee, 0.4f), rest (3000, 5, 0.6f), sung (4500, mm, 0.7f) });
        v.contour.points[1].alt[0] = { oo, 0.4f };
        v.contour.points[2].rep = 2;
        v.contour.grid = 1;
        v.mode = 1;
        v.voiceDisplay.activeVoices = 1;
        v.voiceDisplay.positionCount = 1;
        v.voiceDisplay.isFocus[0] = true;
    };
    struct Change { const char* name; std::function<void (ContourView&)> apply; };
    const Change changes[] = {
        { "a point's level", [] (ContourView& v) { v.contour.points[1].lvl = 0.8f; } },
        { "a point's time", [] (ContourView& v) { v.contour.points[3].t = 5000; } },
        { "a point's consonant", [] (ContourView& v) { v.contour.points[3].cons = 3; } },
        { "an alternate", [] (ContourView& v) { v.contour.points[1].alt[1] = { ah, 0.2f }; } },
        { "a point removed", [] (ContourView& v) { v.contour.removePoint (2); } },
        { "the loop", [] (ContourView& v) { v.contour.loopStart = 700; } },
        { "the grid", [] (ContourView& v) { v.contour.grid = 3; } },
        { "the selection", [] (ContourView& v) { v.selected = 2; } },
        { "the length", [] (ContourView& v) { v.lengthMs = 9000; } },
        { "the spread", [] (ContourView& v) { v.spreadMs = 1500; } },
        { "the tempo", [] (ContourView& v) { v.bpm = 90; } },
        { "the play mode", [] (ContourView& v) { v.mode = 0; } },
        { "the alternate sung", [] (ContourView& v) { v.voiceDisplay.focusAlternates[1] = 1; } },
        { "the voices falling silent", [] (ContourView& v) { v.voiceDisplay.activeVoices = 0; } },
        { "the focus voice moving", [] (ContourView& v) { v.voiceDisplay.focusPosition = 2000; v.voiceDisplay.positions[0] = 2000; } },
        { "a hovering sound", [] (ContourView& v) { v.hoverSound = ee; v.hoverPos = { 700, 200 }; } },
        { "the size", [] (ContourView& v) { v.setBounds (0, 0, 1000, 300); } },
    };
    for (const auto& change : changes)
    {
        Canvas reused, fresh;
        busy (reused.view);
        busy (fresh.view);
        // This first painting fills whatever the view keeps. The fresh view is not painted until
        // after its change, so it has nothing stale to show and serves as the reference.
        reused.paint();
        change.apply (reused.view);
        change.apply (fresh.view);
        const auto image = reused.paint();
        // The area comes from the image and not from the constants, because the change of size
        // makes the picture 1000 x 300.
        EXPECT_TRUE (sameIn (image, fresh.paint(), { 0, 0, image.getWidth(), image.getHeight() })) << change.name;
    }
}

TEST (ContourViewDrawing, PaintsAtTheWindowsScale)
{
    Canvas canvas;
    canvas.view.contour = contourOf ({ sung (0, ah, 0.9f), sung (3000, mm, 0.5f) });
    canvas.view.selected = 1;
    // Painted once at scale 1 so that the view has something kept at the wrong size; if it were
    // enlarged for the second painting, the colours at the probes would be blurred.
    paintToImage (canvas.view, 1.0f);
    const auto image = paintToImage (canvas.view, 2.0f);
    ASSERT_EQ (image.getWidth(), 2 * viewWidth);
    const int x = 2 * canvas.x (3000), y = 2 * canvas.y (0.5f);
    EXPECT_TRUE (isColour (image, x, y, lime)) << "the point's dot, at twice the size";
    // Coordinates are twice those at scale 1: the selection ring at 11 pixels is found at 22, and
    // the background point (6, 164) becomes (12, 328).
    EXPECT_TRUE (isColour (image, x + 22, y, mint)) << "its selection ring";
    EXPECT_TRUE (isColour (image, 12, 328, nightGreen));
}

TEST (ContourViewDrawing, StaysSharpWhereTheWindowPlacesItBetweenPixels)
{
    Canvas canvas;
    canvas.view.contour = contourOf ({ sung (0, ah, 0.9f), sung (3000, mm, 0.5f), rest (4000, 1, 0.5f) });
    canvas.view.mode = 1;
    const auto aligned = canvas.paint();
    const auto between = Cantrel::Test::paintWith (viewWidth, viewHeight, [&] (juce::Graphics& g) {
        // Both offsets are under half a pixel, so the nearest whole pixel is the unshifted
        // position and the picture should equal the aligned one. The outermost pixel on each side
        // is left out of the comparison.
        g.addTransform (juce::AffineTransform::translation (0.3f, 0.4f));
        canvas.view.paintEntireComponent (g, true);
    });
    // A resampled copy would blur every edge by a third of a pixel; the layers land on the
    // nearest whole pixel instead, as drawn.
    EXPECT_TRUE (sameIn (aligned, between, { 1, 1, viewWidth - 2, viewHeight - 2 }));
}

TEST (ContourViewDrawing, PaintsOddValuesWithoutFailing)
{
    Canvas canvas;
    auto& v = canvas.view;
    // The times still rise in order; it is the sound indices, levels and rest kind that are out of
    // range, with one valid Kick among them so that its repeats are drawn at the absurd tempo set
    // below.
    v.contour = contourOf ({ sung (0, 99, 7), rest (100, 42, -3), rest (150, 5, 0.5f), sung (200, -5, 0.5f) });
    v.contour.points[2].rep = 3;
    v.contour.points[0].cons = 77;
    v.contour.points[0].consLen = std::nanf ("");
    v.contour.points[1].rep = 99;
    v.contour.points[3].alt[0] = { 40, 2 };
    v.contour.grid = 40;
    v.lengthMs = std::nanf ("");
    // A beat then lasts 60000 / 1.0e12 = 6.0e-8 ms. Added to a float of 150 this changes nothing,
    // so a loop stepping through repeats or grid lines by that amount would never reach its end.
    v.bpm = 1.0e12;
    v.mode = 9;
    v.voiceDisplay.activeVoices = 5;
    v.voiceDisplay.positionCount = 1000;
    v.voiceDisplay.singerCount = -4;
    v.voiceDisplay.focusPosition = INFINITY;
    v.voiceDisplay.focusAlternates[2] = 200;
    const auto image = canvas.paint();
    // Getting this far is most of the test; the pixel shows that the panel was still filled
    // although the length is not a number.
    EXPECT_TRUE (isColour (image, 6, 164, nightGreen));

    // The margins around the plot take 70 rows, so at a height of 10 the plot's height works out
    // as 10 - 70 = -60, and at size 0 there is no area at all. Both paintings only have to return.
    v.setBounds (0, 0, 10, 10);
    canvas.paint();
    v.setBounds (0, 0, 0, 0);
    canvas.paint();
}

} // namespace
} // namespace Cantrel::Ui
