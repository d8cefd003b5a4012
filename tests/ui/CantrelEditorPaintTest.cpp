// The panel's painting checked at canvas points, and the background picture it paints.

#include "support/CantrelEditorFixture.h"
#include "support/UiTestSupport.h"

#include "ui/Colours.h"
#include "ui/ScaledBackground.h"

#include <BinaryData.h>

#include <cmath>

namespace Cantrel::Test
{
namespace
{
using Ui::EditorPanel;
using Ui::SectionFrame;

const juce::Image& picture()
{
    static const juce::Image image = juce::ImageFileFormat::loadFrom (BinaryData::bg_jpg, (size_t) BinaryData::bg_jpgSize);
    return image;
}

/** The mean colour of a picture's pixels over a rectangle of picture coordinates, each pixel
    weighted by how much of it the rectangle covers: what a canvas pixel should show. */
juce::Colour coveredMean (const juce::Image& image, juce::Rectangle<double> area)
{
    double sum[3] {}, weight = 0.0;
    for (int y = (int) std::floor (area.getY()); y < (int) std::ceil (area.getBottom()); ++y)
        for (int x = (int) std::floor (area.getX()); x < (int) std::ceil (area.getRight()); ++x)
        {
            const double wx = std::min (area.getRight(), x + 1.0) - std::max (area.getX(), (double) x);
            const double wy = std::min (area.getBottom(), y + 1.0) - std::max (area.getY(), (double) y);
            const auto c = image.getPixelAt (x, y);
            sum[0] += wx * wy * c.getRed();
            sum[1] += wx * wy * c.getGreen();
            sum[2] += wx * wy * c.getBlue();
            weight += wx * wy;
        }
    return juce::Colour ((juce::uint8) std::lround (sum[0] / weight), (juce::uint8) std::lround (sum[1] / weight),
                         (juce::uint8) std::lround (sum[2] / weight));
}

/** Where one unit of the canvas at (x, y) takes its picture from, by the two bands. */
juce::Rectangle<double> sourceOfCanvasPixel (int x, int y)
{
    const double across = picture().getWidth() / 1700.0;
    if (y < 488)
        return { x * across, y * 2.0, across, 2.0 };
    const double down = (picture().getHeight() - 976) / 568.0;
    return { x * across, 976.0 + (y - 488) * down, across, down };
}

juce::Colour blend (juce::Colour under, juce::Colour over) { return under.overlaidWith (over); }

TEST (CantrelEditorPicture, IsTheSizeTheBandsExpect)
{
    ASSERT_TRUE (picture().isValid());
    EXPECT_EQ (picture().getWidth(), 3400);
    EXPECT_EQ (picture().getHeight(), 1604);
    EXPECT_EQ (Ui::ScaledBackground::upperSourceRows (picture()), 976); // twice the canvas: an exact half-size copy
}

double luma (juce::Colour c) { return 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue(); }

double lowestLumaIn (juce::Rectangle<int> canvasArea)
{
    double lowest = 255.0;
    for (int y = canvasArea.getY() * 2; y < canvasArea.getBottom() * 2; y += 2)
        for (int x = canvasArea.getX() * 2; x < canvasArea.getRight() * 2; x += 2)
            lowest = std::min (lowest, luma (picture().getPixelAt (x, y)));
    return lowest;
}

TEST (CantrelEditorPicture, IsLightWhereTextIsDrawnStraightOnIt)
{
    // Texts of the upper band that have no background of their own (the ink text is about 40).
    const juce::Rectangle<int> textAreas[] = {
        { 34, 20, 200, 42 },     // title
        { 160, 36, 100, 20 },    // maker line
        { 1330, 28, 84, 24 },    // "VOLUME"
        { 986, 89, 200, 28 },    // "Restart from silence"
        { 1216, 89, 40, 28 },    // "Grid"
        { 226, 461, 38, 25 },    // "Sing"
        { 778, 461, 684, 25 },   // the hint
        { 39, 346, 178, 124 },   // the menus' captions in the palette column
    };
    for (const auto& area : textAreas)
        EXPECT_GT (lowestLumaIn (area), 150.0) << area.toString();
}

TEST (CantrelEditorPicture, FramesTheColumnsAndTheContourViewWhereTheyAre)
{
    // The contour view's rim shows in the three units the view leaves free; inside it is dark.
    EXPECT_LT (luma (picture().getPixelAt (2 * 227, 2 * 300)), 110.0);
    EXPECT_LT (luma (picture().getPixelAt (2 * 700, 2 * 125)), 110.0);
    EXPECT_LT (luma (picture().getPixelAt (2 * 700, 2 * 300)), 40.0);
    // Each column has a dark rim on its edge and is light inside.
    for (const auto& column : { juce::Rectangle<int> (31, 83, 194, 404), { 1463, 83, 206, 404 } })
    {
        EXPECT_LT (luma (picture().getPixelAt (2 * column.getX() + 1, 2 * column.getCentreY())), 130.0) << column.toString();
        EXPECT_LT (luma (picture().getPixelAt (2 * column.getCentreX(), 2 * column.getBottom() - 2)), 130.0) << column.toString();
        EXPECT_GT (luma (picture().getPixelAt (2 * column.getCentreX(), 2 * column.getCentreY())), 180.0) << column.toString();
    }
    // Beside them, plain parchment.
    EXPECT_GT (luma (picture().getPixelAt (2 * 228, 2 * 100)), 170.0);
}

TEST (CantrelEditorPicture, CarriesOnlyTextureAndLevelFeaturesInTheBandThePanelSquashes)
{
    // A feature with an upright edge would distort when squashed; level ones and texture do not.
    // Averaged over 32 rows the texture is smooth, so neighbouring columns 4 pixels apart differ
    // by a couple of levels; an upright edge would give tens.
    const auto& image = picture();
    double largest = 0.0;
    for (int top = 976; top + 32 <= image.getHeight(); top += 32)
        for (int x = 0; x + 4 < image.getWidth(); x += 2)
        {
            double difference = 0.0;
            for (int y = top; y < top + 32; ++y)
                difference += luma (image.getPixelAt (x + 4, y)) - luma (image.getPixelAt (x, y));
            largest = std::max (largest, std::abs (difference) / 32.0);
        }
    EXPECT_LT (largest, 6.0);
}

TEST (CantrelEditorPaint, ThePanelPaintsThePictureInItsTwoBands)
{
    EditorPanel panel;
    panel.setSize (1700, 1056);
    panel.background = &picture();
    const auto image = paintToImage (panel);

    // Points where nothing but the picture is painted, in both bands. The tolerance is the
    // rounding of the averaged copy (half a level) and the pixel the band boundary may move.
    for (const auto& [x, y] : { std::pair { 20, 300 }, { 1690, 100 }, { 700, 8 }, { 700, 300 }, { 230, 470 },
                                { 15, 700 }, { 1690, 900 }, { 800, 1054 }, { 100, 635 } })
    {
        const auto expected = coveredMean (picture(), sourceOfCanvasPixel (x, y));
        EXPECT_LE (colourDistance (pixelAt (image, x, y), expected), 1) << x << ", " << y;
    }
}

TEST (CantrelEditorPaint, DrawsTheTitlePitchFrameAndSectionsOverThePicture)
{
    const juce::Array<SectionFrame> sections { { "Voice", 734, 638, 520, 110 } };
    EditorPanel bare, framed;
    for (auto* panel : { &bare, &framed })
    {
        panel->setSize (1700, 1056);
        panel->background = &picture();
    }
    framed.sections = &sections;
    const auto without = paintToImage (bare), with = paintToImage (framed);

    // The pitch-area frame: sand inside, a bronze line on its edge.
    EXPECT_EQ (pixelAt (with, 224, 560), Ui::sand);
    EXPECT_LE (colourDistance (pixelAt (with, 30, 560), Ui::bronze), 2);

    // A section: stone at 140/255 over the picture, and its forest title tab.
    const auto under = pixelAt (without, 1000, 745);
    // (The renderer blends in eight bits: a level either way.)
    EXPECT_LE (colourDistance (pixelAt (with, 1000, 745), blend (under, Ui::stone.withAlpha ((juce::uint8) 140))), 1);
    EXPECT_EQ (pixelAt (with, 734 + 12, 638 + 7), Ui::forest);
    EXPECT_GT (colourDistance (pixelAt (without, 734 + 12, 638 + 7), Ui::forest), 60);

    // The tab holds the upper-case title in parchment: some pixel of it is near parchment.
    int titlePixels = 0;
    for (int y = 638; y < 638 + 16; ++y)
        for (int x = 734 + 18; x < 734 + 60; ++x)
            titlePixels += colourDistance (pixelAt (with, x, y), Ui::parchment) < 40 ? 1 : 0;
    EXPECT_GT (titlePixels, 20);

    // The title "Cantrel" in ink over the picture.
    int inkPixels = 0;
    for (int y = 20; y < 62; ++y)
        for (int x = 34; x < 160; ++x)
            inkPixels += colourDistance (pixelAt (with, x, y), Ui::ink) < 30 ? 1 : 0;
    EXPECT_GT (inkPixels, 200);
}

TEST (CantrelEditorPaint, APictureThatFailedToDecodePaintsParchment)
{
    const juce::Image broken = juce::ImageFileFormat::loadFrom ("not a picture", 13);
    ASSERT_FALSE (broken.isValid());
    const juce::Array<SectionFrame> sections { { "Echo", 626, 870, 520, 110 } };
    EditorPanel panel;
    panel.setSize (1700, 1056);
    panel.background = &broken;
    panel.sections = &sections;
    const auto image = paintToImage (panel);

    for (const auto& [x, y] : { std::pair { 20, 300 }, { 700, 300 }, { 15, 700 }, { 1690, 1050 } })
        EXPECT_EQ (pixelAt (image, x, y), Ui::parchment) << x << ", " << y;
    // Everything else still shows.
    EXPECT_EQ (pixelAt (image, 224, 560), Ui::sand);
    EXPECT_EQ (pixelAt (image, 626 + 12, 870 + 7), Ui::forest);
    EXPECT_LE (colourDistance (pixelAt (image, 700, 940), blend (Ui::parchment, Ui::stone.withAlpha ((juce::uint8) 140))), 1);

    EditorPanel none;
    none.setSize (1700, 1056);
    EXPECT_EQ (pixelAt (paintToImage (none), 20, 300), Ui::parchment);
}

using CantrelEditorPainted = CantrelEditorFixture;

TEST_F (CantrelEditorPainted, TheWholeWindowShowsThePanelAtItsScale)
{
    ASSERT_EQ (editor.getWidth(), 1360);
    const auto image = paintToImage (editor);
    const auto alone = paintToImage (editor.panel, 0.8f);
    // Canvas points outside every control: the window shows what the panel paints at 0.8.
    for (const auto& [x, y] : { std::pair { 20, 300 }, { 224, 560 }, { 1000, 745 }, { 15, 700 }, { 700, 8 } })
    {
        const int px = (int) (x * 0.8f), py = (int) (y * 0.8f);
        EXPECT_EQ (pixelAt (image, px, py), pixelAt (alone, px, py)) << x << ", " << y;
    }
    // At 0.8 a window pixel averages 1.25 canvas units, 2.5 picture pixels.
    const auto expected = coveredMean (picture(), { 16 * 2.5, 240 * 2.5, 2.5, 2.5 });
    EXPECT_LE (colourDistance (pixelAt (image, 16, 240), expected), 1);
    // The contour view is dark over the picture's dark frame; the pitch frame is sand.
    EXPECT_EQ (pixelAt (image, (int) (224 * 0.8f), (int) (560 * 0.8f)), Ui::sand);
}

TEST_F (CantrelEditorPainted, TheSyllableLineIsALightFieldWithInkText)
{
    editor.lineEditor.setText ("mmmmmmmmmmmm", false);
    const auto image = paintToImage (editor.panel);
    const auto field = editor.lineEditor.getBounds();
    // Inside the field, right of the text: the light background, not the dark default.
    EXPECT_LE (colourDistance (pixelAt (image, field.getRight() - 20, field.getCentreY()), Ui::parchment.brighter (0.2f)), 1);
    // Across the typed text the darkest pixel is ink.
    int darkest = 255 * 3;
    juce::Colour darkestColour;
    for (int x = field.getX() + 4; x < field.getX() + 120; ++x)
    {
        const auto c = pixelAt (image, x, field.getCentreY());
        const int sum = c.getRed() + c.getGreen() + c.getBlue();
        if (sum < darkest)
            darkest = sum, darkestColour = c;
    }
    EXPECT_LE (colourDistance (darkestColour, Ui::ink), 24) << darkestColour.toDisplayString (true);
}

TEST_F (CantrelEditorPainted, AHostThatIgnoresTheRatioGetsParchmentBesideTheCanvas)
{
    editor.setSize (1700, 528);
    const auto image = paintToImage (editor);
    EXPECT_EQ (pixelAt (image, 1600, 300), Ui::parchment);
    EXPECT_EQ (pixelAt (image, (int) (224 * 0.5f), (int) (560 * 0.5f)), Ui::sand);
}

juce::Image greyRamp (int width, int height, int step)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto level = (juce::uint8) (step * (x + width * y));
            image.setPixelAt (x, y, juce::Colour (level, level, level));
        }
    return image;
}

TEST (CantrelEditorScaledCopy, AveragesEachOutputPixelOverWhatItCovers)
{
    // Six pixels 0, 50, .. 250 into four: each output pixel covers one and a half of them.
    const auto shrunk = Ui::ScaledBackground::averagedCopy (greyRamp (6, 1, 50), { 0, 0, 6, 1 }, 4, 1);
    ASSERT_EQ (shrunk.getWidth(), 4);
    ASSERT_EQ (shrunk.getHeight(), 1);
    const int expected[] = { 17, 83, 167, 233 }; // (0 + 25) / 1.5, (25 + 100) / 1.5, ...
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ (shrunk.getPixelAt (x, 0).getRed(), expected[x]) << x;

    // Down a column, from a part of the image: rows 1..4 of 0, 10, .. 50 into two.
    const auto column = Ui::ScaledBackground::averagedCopy (greyRamp (1, 6, 10), { 0, 1, 1, 4 }, 1, 2);
    EXPECT_EQ (column.getPixelAt (0, 0).getRed(), 15);
    EXPECT_EQ (column.getPixelAt (0, 1).getRed(), 35);

    // Enlarged, each output pixel lies inside one source pixel and copies it.
    const auto grown = Ui::ScaledBackground::averagedCopy (greyRamp (2, 1, 100), { 0, 0, 2, 1 }, 4, 1);
    const int copied[] = { 0, 0, 100, 100 };
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ (grown.getPixelAt (x, 0).getRed(), copied[x]) << x;
}

} // namespace
} // namespace Cantrel::Test
