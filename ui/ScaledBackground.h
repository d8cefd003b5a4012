#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Cantrel::Ui
{

/** Draws the editor's background picture in its two bands: the picture's first 488 k rows (k =
    picture height / 802) fill canvas rows 0..488 and the rest fill rows 488..1056, each stretched
    to the canvas width of 1700.

    Each band is averaged down once to the device pixels it covers and kept, so a repaint copies
    pixels instead of resampling the whole 3400 x 1604 picture; a new size or picture rebuilds it. */
class ScaledBackground
{
public:
    static constexpr int canvasWidth = 1700, canvasHeight = 1056;
    static constexpr int upperBandHeight = 488; ///< canvas units of the upper band
    static constexpr int rowsPerUnitDivisor = 802;

    /** Paints the picture over the canvas (canvas units in g's coordinates). The picture must be
        valid. A picture too short to be split into bands is stretched over the whole canvas. */
    void draw (juce::Graphics& g, const juce::Image& picture);

    /** The source rows of the upper band: 488 times the picture height / 802. */
    static int upperSourceRows (const juce::Image& picture);

    /** An area of an image averaged into a new image of the same format and the given size (each
        output pixel is the mean of the source pixels it covers, weighted by overlap). */
    static juce::Image averagedCopy (const juce::Image& source, juce::Rectangle<int> area, int width, int height);

private:
    void rebuild (const juce::Image& picture, float pixelsPerUnit);

    juce::Image upper, lower;
    juce::Image cachedPicture; // the picture the bands were made from (compared by identity)
    float cachedScale = 0.0f;
    int splitRow = 0; // device rows of the upper band
};

} // namespace Cantrel::Ui
