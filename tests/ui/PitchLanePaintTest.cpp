#include "ui/PitchLane.h"

#include "ui/Colours.h"
#include "ui/ContourView.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Cantrel::Ui
{
namespace
{
using Test::colourDistance;
using Test::MouseDriver;
using Test::paintToImage;
using Test::pixelAt;

// The software renderer blends in 8-bit integer steps, a level or two off the exact composite.
constexpr int blendTolerance = 3;

juce::Colour over (juce::Colour below, juce::Colour above) { return below.overlaidWith (above); }

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The lane at the editor's size: plot x 22..1202, y 8..120, middle line at y 64; 6 s long.
// Column 1100 is clear of the labels, the hint text and the point mark of the default contour.
class PitchLanePaintTest : public ::testing::Test
{
protected:
    PitchLanePaintTest()
    {
        view.lengthMs = 6000.0f;
        lane.setBounds (0, 0, 1224, 128);
    }

    Pitch& pitch() { return view.contour.pitch; }

    void flatBend (float cents)
    {
        pitch().nodes[0] = { 0.0f, cents };
        pitch().nodes[1] = { 6000.0f, cents };
        pitch().nodeCount = 2;
    }

    int row (float cents) const { return (int) lane.centsToY (cents); }
    int column (float timeMs) const { return (int) lane.timeToX (timeMs); }

    juce::Image paint() { return paintToImage (lane); }

    ContourView view;
    PitchLane lane { &view };
    MouseDriver mouse { lane };
};

TEST_F (PitchLanePaintTest, FillsARoundedDarkBackground)
{
    const auto image = paint();
    EXPECT_EQ (pixelAt (image, 5, 100), nightGreen);
    EXPECT_EQ (pixelAt (image, 1218, 100), nightGreen);
    EXPECT_EQ (pixelAt (image, 0, 0).getAlpha(), 0); // outside the rounded corner
    EXPECT_EQ (pixelAt (image, 1223, 127).getAlpha(), 0);
}

TEST_F (PitchLanePaintTest, DrawsTheSemitonesTheRangeCalls)
{
    // (range, semitones, line alpha; 0 for no line). The curve lies on the middle line, which is
    // checked apart below.
    struct Case { float range; int semis; float alpha; };
    const Case cases[] = {
        { 2400, 24, 0.14f }, { 2400, -12, 0.14f }, { 2400, 5, 0.09f }, { 2400, -7, 0.09f },
        { 2400, 17, 0 },     { 2400, 19, 0 },      { 2400, 3, 0 },     { 2400, -10, 0 },
        { 1200, 3, 0.04f },  { 1200, -7, 0.09f },  { 1200, 12, 0.14f },
        { 700, 3, 0.04f },   { 700, -6, 0.04f },   { 700, 7, 0.09f },
        { 200, 2, 0.04f },   { 200, -1, 0.04f },
    };
    for (const auto& c : cases)
    {
        lane.range = c.range;
        const auto image = paint();
        const auto expected = c.alpha > 0 ? over (nightGreen, mint.withAlpha (c.alpha)) : nightGreen;
        EXPECT_LE (colourDistance (pixelAt (image, 1100, row (100.0f * (float) c.semis)), expected), blendTolerance)
            << "range " << c.range << " semitone " << c.semis;
    }
}

TEST_F (PitchLanePaintTest, DrawsTheMiddleLineUnderABentCurve)
{
    flatBend (600.0f);
    const auto image = paint();
    EXPECT_LE (colourDistance (pixelAt (image, 1100, 64), over (nightGreen, mint.withAlpha (0.3f))), blendTolerance);
}

TEST_F (PitchLanePaintTest, DrawsAPaintedBendInTheCurvesCoreColour)
{
    // A stroke at 36.5 px: the 1.3 px core covers pixel row 36 whole.
    mouse.dragPath ({ { lane.timeToX (1500.0f), 36.5f }, { lane.timeToX (4500.0f), 36.5f } });
    ASSERT_GT (pitch().nodeCount, 0);
    mouse.exit ({ 1300.0f, 36.5f }); // the readout's guide would lie on the same row
    const auto image = paint();

    const auto core = cyan.interpolatedWith (mint, 0.5f);
    EXPECT_LE (colourDistance (pixelAt (image, column (3000.0f), 36), core), blendTolerance);
    // Outside the stroke the curve is back on the note.
    EXPECT_GT (colourDistance (pixelAt (image, column (500.0f), 36), core), 100);
    EXPECT_GT (colourDistance (pixelAt (image, column (5500.0f), 36), core), 100);
}

TEST_F (PitchLanePaintTest, ShadesRegionsAndBrightensTheSelectedOne)
{
    pitch().addRegion ({ 1000.0f, 3000.0f, 30.0f, 5.5f });
    // Row 99 lies between the semitone lines and far below the curve's wobble around the middle.
    for (const int selected : { -1, 0 })
    {
        lane.selectedRegion = selected;
        const auto image = paint();
        const bool isSelected = selected == 0;
        EXPECT_LE (colourDistance (pixelAt (image, column (2000.0f), 99),
                                   over (nightGreen, apricot.withAlpha (isSelected ? 0.2f : 0.09f))),
                   blendTolerance)
            << selected;
        // The end edge at x 612 exactly, just past the band.
        EXPECT_LE (colourDistance (pixelAt (image, column (3000.0f), 99),
                                   over (nightGreen, apricot.withAlpha (isSelected ? 0.9f : 0.45f))),
                   blendTolerance)
            << selected;
        EXPECT_EQ (pixelAt (image, column (3500.0f), 99), nightGreen) << selected;
    }
}

TEST_F (PitchLanePaintTest, MarksTheFocusVoiceAndThePoints)
{
    view.contour.points[0].t = 2500.0f;
    view.voiceDisplay.activeVoices = 1;
    view.voiceDisplay.focusPosition = 4500.0f;
    view.voiceDisplay.focusFrequency = 440.0f;
    auto image = paint();
    EXPECT_LE (colourDistance (pixelAt (image, column (4500.0f), 99), over (nightGreen, mint.withAlpha ((juce::uint8) 128))),
               blendTolerance);
    EXPECT_LE (colourDistance (pixelAt (image, column (2500.0f), 99), over (nightGreen, mint.withAlpha (0.1f))), blendTolerance);

    view.voiceDisplay.activeVoices = 0;
    image = paint();
    EXPECT_EQ (pixelAt (image, column (4500.0f), 99), nightGreen);
}

TEST_F (PitchLanePaintTest, PointsArrowsAtABendBeyondTheRange)
{
    // Each arrow's tip is at x on the plot edge; rows 12 (top) and 115 (bottom) lie inside the
    // triangle, a column to either side of x.
    struct Case { float cents; int arrowRow; };
    for (const auto& c : { Case { 1500.0f, 12 }, Case { -1500.0f, 115 } })
    {
        flatBend (c.cents);
        const auto image = paint();
        for (int x = 26; x < 1202; x += 10)
        {
            EXPECT_LE (colourDistance (pixelAt (image, x, c.arrowRow), apricot), blendTolerance) << c.cents << " at " << x;
            EXPECT_GT (colourDistance (pixelAt (image, x + 5, c.arrowRow), apricot), 100) << c.cents << " at " << x;
        }
    }

    flatBend (1150.0f); // inside the range: no arrows
    const auto image = paint();
    EXPECT_GT (colourDistance (pixelAt (image, 1096, 12), apricot), 100);
}

TEST_F (PitchLanePaintTest, RemembersTheNoteOfTheFocusVoice)
{
    struct Case { int voices; float frequency; int note; };
    const Case cases[] = { { 1, 440.0f, 69 }, { 1, 261.63f, 60 }, { 0, 880.0f, 60 }, { 2, 0.0f, 60 },
                           { 1, std::nanf (""), 60 }, { 1, 880.0f, 81 } };
    for (const auto& c : cases)
    {
        view.voiceDisplay.activeVoices = c.voices;
        view.voiceDisplay.focusFrequency = c.frequency;
        paint();
        EXPECT_EQ (lane.lastNote, c.note) << c.voices << " voices at " << c.frequency;
    }
}

TEST (PitchLaneReadout, NamesTheIntervalTheNoteAndTheCents)
{
    struct Case { float cents; int note; const char* text; };
    const Case cases[] = {
        { 703, 60, "+7 st, up 5th  \xc2\xb7  G4  (+3 ct)" },
        { 0, -1, "0 st, the note" },
        { -1200, 69, "-12 st, down an octave  \xc2\xb7  A3" },
        { 2400, 60, "+24 st, up 2 octaves  \xc2\xb7  C6" },
        { -2400, 60, "-24 st, down 2 octaves  \xc2\xb7  C2" },
        { 1300, -1, "+13 st, up minor 2nd + octave" },
        { 300, 69, "+3 st, up minor 3rd  \xc2\xb7  C5" },
        { -250, -1, "-2 st, down major 2nd  -50 ct" }, // halves to even
        { 340, 60, "+3 st, up minor 3rd  \xc2\xb7  D#4  +40 ct" },
        { -8, 60, "0 st, the note  \xc2\xb7  C4  (-8 ct)" },
        { 611, 60, "+6 st, up tritone  \xc2\xb7  F#4  +11 ct" },
        { 101, 60, "+1 st, up minor 2nd  \xc2\xb7  C#4  (+1 ct)" },
        { 300, 126, "+3 st, up minor 3rd" },            // note 129 has no name
        { -300, 1, "-3 st, down minor 3rd" },           // nor has note -2
        { 1100, 0, "+11 st, up major 7th  \xc2\xb7  B-1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PitchLane::readoutText (c.cents, c.note), juce::String::fromUTF8 (c.text)) << c.cents << " from " << c.note;
}

class PitchLaneReadoutPaintTest : public PitchLanePaintTest
{
protected:
    /** The readout drawn for a pointer, against the same lane without it. */
    std::pair<juce::Image, juce::Image> withAndWithout (juce::Point<float> pointer, float cents)
    {
        lane.hover = false;
        const auto without = paint();
        lane.hover = true;
        lane.hoverPos = pointer;
        lane.hoverCents = cents;
        return { paint(), without };
    }

    static juce::Colour boxFill() { return nightGreen.darker (0.3f).withAlpha ((juce::uint8) 235); }
};

TEST_F (PitchLaneReadoutPaintTest, BoxesTheReadoutBesideThePointerInsideThePlot)
{
    EXPECT_EQ (boxFill().getARGB(), 0xeb040b06u);

    // (pointer, cents, box left, box top, outline colour): the box flips left at the right edge
    // and below the pointer at the top; an off-semitone pitch is apricot.
    struct Case { float x, y, cents; bool flipsLeft; float top; juce::Colour colour; };
    const Case cases[] = {
        { 300, 80, 600, false, 54, mint },
        { 1150, 80, 600, true, 54, mint },
        { 300, 20, 600, false, 28, mint },
        { 300, 30, 600, false, 38, mint },  // above, its top would be 4 px: inside the margin
        { 1150, 20, -650, true, 28, apricot },
        { 300, 80, 340, false, 54, apricot },
        { 300, 80, 310, false, 54, mint },
    };
    for (const auto& c : cases)
    {
        const auto [image, without] = withAndWithout ({ c.x, c.y }, c.cents);
        const int boxRow = (int) c.top + 10;
        const int inside = c.flipsLeft ? (int) c.x - 14 - 4 : (int) c.x + 14 + 3;
        const int outline = c.flipsLeft ? (int) c.x - 14 - 1 : (int) c.x + 14;
        const int otherSide = c.flipsLeft ? (int) c.x + 14 + 3 : (int) c.x - 14 - 4;
        const auto label = juce::String (c.x) + ", " + juce::String (c.y) + ", " + juce::String (c.cents);

        EXPECT_LE (colourDistance (pixelAt (image, inside, boxRow), over (pixelAt (without, inside, boxRow), boxFill())),
                   blendTolerance)
            << label;
        EXPECT_LE (colourDistance (pixelAt (image, outline, boxRow), c.colour), blendTolerance) << label;
        EXPECT_EQ (pixelAt (image, otherSide, boxRow), pixelAt (without, otherSide, boxRow)) << label;

        // The guide on the nearest semitone, across the plot.
        const int guideRow = row (100.0f * std::nearbyint (c.cents / 100.0f));
        const int guideX = c.flipsLeft ? 100 : 1190;
        EXPECT_LE (colourDistance (pixelAt (image, guideX, guideRow),
                                   over (pixelAt (without, guideX, guideRow), c.colour.withAlpha ((juce::uint8) 191))),
                   blendTolerance)
            << label;
    }
}

TEST_F (PitchLaneReadoutPaintTest, DrawsNoReadoutWithTheVibratoTool)
{
    lane.tool = 1;
    const auto [image, without] = withAndWithout ({ 300, 80 }, 600);
    EXPECT_TRUE (sameImage (image, without));
}

/** How many pixels of the hint's first line carry its colour. */
int hintPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 12; y < 28; ++y)
        for (int x = 30; x < 600; ++x)
            if (colourDistance (pixelAt (image, x, y), axisGreen) <= 24)
                ++count;
    return count;
}

TEST_F (PitchLanePaintTest, ShowsTheHintOnlyWhileTheLaneIsEmpty)
{
    EXPECT_GT (hintPixels (paint()), 50);
    lane.tool = 1;
    EXPECT_GT (hintPixels (paint()), 50);

    flatBend (-600.0f);
    EXPECT_EQ (hintPixels (paint()), 0);

    pitch().nodeCount = 0;
    pitch().addRegion ({ 4000.0f, 5000.0f, 30.0f, 5.5f });
    EXPECT_EQ (hintPixels (paint()), 0);
}

TEST_F (PitchLanePaintTest, PaintsOddLanesWithoutFailing)
{
    flatBend (300.0f);
    pitch().addRegion ({ -50000.0f, 1.0e9f, 1.0e6f, 1000.0f });
    lane.hover = true;
    lane.hoverCents = 1.0e7f;
    view.voiceDisplay.activeVoices = 3;
    view.voiceDisplay.focusPosition = std::nanf ("");
    view.voiceDisplay.focusFrequency = 1.0e30f;

    for (const auto& size : { juce::Rectangle<int> (0, 0, 0, 0), juce::Rectangle<int> (0, 0, 30, 10),
                              juce::Rectangle<int> (0, 0, 1224, 128) })
    {
        lane.setBounds (size);
        for (const float length : { 0.0f, std::nanf (""), 6000.0f })
        {
            view.lengthMs = length;
            const auto image = paint();
            EXPECT_EQ (image.getWidth(), std::max (1, size.getWidth()));
        }
    }
}

} // namespace
} // namespace Cantrel::Ui
