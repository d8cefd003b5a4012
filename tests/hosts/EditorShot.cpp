/*
 * Maps canvas coordinates to screenshot pixels and measures colours there, so a check can name a
 * place on the editor whatever its scale. Every lookup goes through pixelFor, which adds the
 * editor's corner within the image to the scaled point. Patch measures share one pixel walk, while
 * nearestDistance searches around a single point. The free functions size the editor, convert
 * captured pixels to an image and save it as PNG.
 */
#include "EditorShot.h"

#include <cmath>

#ifndef CANTREL_TEST_ARTEFACTS_DIR
 #error "CANTREL_TEST_ARTEFACTS_DIR must name the folder for screenshots"
#endif

namespace CantrelHostTest
{

// A 1920 × 1080 area fits at about 0.92, is limited to 0.8 and gives 1360 × 844: the casts drop
// the fraction of 844.8.
juce::Point<int> editorSizeFor (juce::Rectangle<int> userArea)
{
    // 90 % of the screen, between half and four fifths of the canvas, in single precision.
    const float fit = juce::jmin (0.9f * (float) userArea.getHeight() / canvasHeight,
                                  0.9f * (float) userArea.getWidth() / canvasWidth);
    const float scale = juce::jlimit (0.5f, 0.8f, fit);
    return { (int) (canvasWidth * scale), (int) (canvasHeight * scale) };
}

juce::Image toImage (const XPixels& pixels)
{
    // An empty capture still gives a valid image, one cleared pixel, because the loops below then
    // do not run.
    juce::Image image (juce::Image::RGB, juce::jmax (1, pixels.width), juce::jmax (1, pixels.height), true);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels.argb[(size_t) y * (size_t) pixels.width + (size_t) x]));
    return image;
}

juce::File artefactFolder()
{
    juce::File folder (CANTREL_TEST_ARTEFACTS_DIR);
    folder.createDirectory();
    return folder;
}

juce::File saveArtefact (const juce::Image& image, const juce::String& fileName)
{
    auto file = artefactFolder().getChildFile (fileName);
    // A FileOutputStream opens an existing file at its end, so an old screenshot has to go first
    // or the new PNG would land behind it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
    return file;
}

juce::Point<int> EditorShot::pixelFor (juce::Point<float> canvasPoint) const
{
    // With floor, points left of or above the editor also round down; a plain cast would round
    // them towards zero.
    return { editor.getX() + (int) std::floor (canvasPoint.x * scale()),
             editor.getY() + (int) std::floor (canvasPoint.y * scale()) };
}

juce::Colour EditorShot::at (juce::Point<float> canvasPoint) const
{
    const auto p = pixelFor (canvasPoint);
    return image.getPixelAt (p.x, p.y);
}

namespace
{
// The right and bottom edges are exclusive, but at least one pixel is visited, so callers can
// divide by their count even for a tiny patch.
template <typename Visit>
void forEachPixel (const EditorShot& shot, juce::Rectangle<float> canvasArea, Visit&& visit)
{
    const auto topLeft = shot.pixelFor (canvasArea.getTopLeft());
    const auto bottomRight = shot.pixelFor (canvasArea.getBottomRight());
    for (int y = topLeft.y; y < juce::jmax (topLeft.y + 1, bottomRight.y); ++y)
        for (int x = topLeft.x; x < juce::jmax (topLeft.x + 1, bottomRight.x); ++x)
            visit (shot.image.getPixelAt (x, y));
}
} // namespace

juce::Colour EditorShot::meanOver (juce::Rectangle<float> canvasArea) const
{
    double r = 0, g = 0, b = 0;
    int count = 0;
    forEachPixel (*this, canvasArea, [&] (juce::Colour c)
    {
        r += c.getRed();
        g += c.getGreen();
        b += c.getBlue();
        ++count;
    });
    return juce::Colour ((juce::uint8) std::lround (r / count), (juce::uint8) std::lround (g / count),
                         (juce::uint8) std::lround (b / count));
}

float EditorShot::shareOf (juce::Rectangle<float> canvasArea, const std::function<bool (juce::Colour)>& test) const
{
    int hits = 0, count = 0;
    forEachPixel (*this, canvasArea, [&] (juce::Colour c)
    {
        hits += test (c) ? 1 : 0;
        ++count;
    });
    return (float) hits / (float) count;
}

float EditorShot::nearestDistance (juce::Point<float> canvasPoint, juce::Colour target, int radius) const
{
    const auto p = pixelFor (canvasPoint);
    // Larger than any RGB distance, so the first pixel looked at replaces it.
    float best = 1.0e9f;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            best = juce::jmin (best, rgbDistance (image.getPixelAt (p.x + dx, p.y + dy), target));
    return best;
}

// Straight-line distance over 0..255 channels, alpha ignored: differences of 35, 39 and 49 give
// about 71.7, and black to white about 441.7.
float rgbDistance (juce::Colour a, juce::Colour b)
{
    const float dr = (float) a.getRed() - (float) b.getRed();
    const float dg = (float) a.getGreen() - (float) b.getGreen();
    const float db = (float) a.getBlue() - (float) b.getBlue();
    return std::sqrt (dr * dr + dg * dg + db * db);
}

} // namespace CantrelHostTest
