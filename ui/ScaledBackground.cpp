/*
 * Keeps a ready-scaled copy of each of a picture's two bands and paints from those. draw settles
 * the scale and calls rebuild when picture or scale differs from the cached pair; rebuild makes
 * both copies through averagedCopy and records what they came from. The averaging is split by
 * axis: footprintOf works out the weights for columns and for rows, then averageInto blends source
 * rows that averageAcross has already resampled to the output width.
 */
#include "ui/ScaledBackground.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Cantrel::Ui
{
namespace
{
/** The source pixels one output pixel covers along one axis and how much of each. */
struct Footprint
{
    std::vector<int> first, count; // per output pixel
    std::vector<float> weights;    // count[i] entries per output pixel, in order; they sum to 1
};

// Both sizes must be at least 1. For 5 source and 2 output pixels the ratio is 2.5: output 0 takes
// pixels 0, 1, 2 at 0.4, 0.4, 0.2, and output 1 takes pixels 2, 3, 4 at 0.2, 0.4, 0.4.
Footprint footprintOf (int sourceSize, int outputSize)
{
    Footprint f;
    f.first.resize ((size_t) outputSize);
    f.count.resize ((size_t) outputSize);
    const double ratio = (double) sourceSize / outputSize;

    for (int i = 0; i < outputSize; ++i)
    {
        const double start = i * ratio, end = std::min ((double) sourceSize, (i + 1) * ratio);
        const int a = std::min (sourceSize - 1, (int) start);
        const int b = std::max (a + 1, std::min (sourceSize, (int) std::ceil (end)));
        f.first[(size_t) i] = a;
        f.count[(size_t) i] = b - a;
        for (int s = a; s < b; ++s)
        {
            const double overlap = std::min (end, (double) (s + 1)) - std::max (start, (double) s);
            f.weights.push_back ((float) (std::max (0.0, overlap) / (end - start)));
        }
    }
    return f;
}

/** One source row averaged across into a line of output pixels. */
template <int channels>
void averageAcross (const juce::uint8* row, const Footprint& across, float* line, int width)
{
    // The weights lie end to end with no offsets stored, so x must start at 0 and use up exactly
    // count[x] of them each time.
    const float* weight = across.weights.data();
    for (int x = 0; x < width; ++x, line += channels)
    {
        float acc[channels] {};
        const juce::uint8* p = row + (size_t) across.first[(size_t) x] * channels;
        for (int s = across.count[(size_t) x]; --s >= 0; p += channels)
        {
            const float w = *weight++;
            for (int c = 0; c < channels; ++c)
                acc[c] += w * (float) p[c];
        }
        for (int c = 0; c < channels; ++c)
            line[c] = acc[c];
    }
}

template <int channels>
void averageInto (const juce::Image::BitmapData& in, juce::Image::BitmapData& out, const Footprint& across, const Footprint& down)
{
    const size_t values = (size_t) out.width * channels;
    std::vector<float> line (values), sum (values);
    int lineRow = -1; // neighbouring output rows share a source row: it is averaged across once
    const float* weight = down.weights.data();

    for (int y = 0; y < out.height; ++y)
    {
        std::fill (sum.begin(), sum.end(), 0.0f);
        for (int r = 0; r < down.count[(size_t) y]; ++r)
        {
            const int row = down.first[(size_t) y] + r;
            // With 5 rows going to 2, row 2 ends the first output row and starts the second, so
            // line still holds it. Its down weight is read both times, which keeps the weight
            // pointer in step.
            if (row != lineRow)
            {
                averageAcross<channels> (in.getLinePointer (row), across, line.data(), out.width);
                lineRow = row;
            }
            const float w = *weight++;
            for (size_t i = 0; i < values; ++i)
                sum[i] += w * line[i];
        }

        juce::uint8* dst = out.getLinePointer (y);
        for (size_t i = 0; i < values; ++i)
            dst[i] = (juce::uint8) std::clamp ((int) (sum[i] + 0.5f), 0, 255);
    }
}
} // namespace

int ScaledBackground::upperSourceRows (const juce::Image& picture)
{
    // The integer division comes first: 1604 rows give 2 and so 976, 1603 give 1 and so 488, and
    // fewer than 802 give 0, which sends draw down its unsplit path.
    return upperBandHeight * (picture.getHeight() / rowsPerUnitDivisor);
}

juce::Image ScaledBackground::averagedCopy (const juce::Image& source, juce::Rectangle<int> area, int width, int height)
{
    area = area.getIntersection (source.getBounds());
    juce::Image result (source.getFormat(), std::max (1, width), std::max (1, height), false);
    if (area.isEmpty())
        return result;

    auto shared = source; // a second handle on the same pixels: BitmapData wants a non-const image
    const juce::Image::BitmapData in (shared, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const auto across = footprintOf (area.getWidth(), result.getWidth());
    const auto down = footprintOf (area.getHeight(), result.getHeight());

    switch (in.pixelStride) // same format in and out, so every byte is averaged alike
    {
        case 1: averageInto<1> (in, out, across, down); break;
        case 3: averageInto<3> (in, out, across, down); break;
        case 4: averageInto<4> (in, out, across, down); break;
        default: jassertfalse; break;
    }
    return result;
}

void ScaledBackground::rebuild (const juce::Image& picture, float pixelsPerUnit)
{
    const int split = upperSourceRows (picture);
    const int width = std::max (1, juce::roundToInt ((float) canvasWidth * pixelsPerUnit));
    splitRow = std::max (1, juce::roundToInt ((float) upperBandHeight * pixelsPerUnit));
    // The lower band gets what is left of the rounded total, so the bands meet without a gap.
    // Scale 1.25 gives rows 610 and 1320, hence 710 below; at 0.001 the limits still leave one row
    // each.
    const int bottom = std::max (splitRow + 1, juce::roundToInt ((float) canvasHeight * pixelsPerUnit));

    upper = averagedCopy (picture, { 0, 0, picture.getWidth(), split }, width, splitRow);
    lower = averagedCopy (picture, { 0, split, picture.getWidth(), picture.getHeight() - split }, width, bottom - splitRow);
    // Holding this handle keeps the pixels alive, so a later picture cannot take their address and
    // pass for the cached one.
    cachedPicture = picture;
    cachedScale = pixelsPerUnit;
}

void ScaledBackground::draw (juce::Graphics& g, const juce::Image& picture)
{
    const int split = upperSourceRows (picture);
    if (split <= 0 || split >= picture.getHeight())
    {
        g.drawImage (picture, { 0.0f, 0.0f, (float) canvasWidth, (float) canvasHeight }, juce::RectanglePlacement::stretchToFit);
        return;
    }

    // Copies finer than the picture itself would only be bigger; past that the renderer scales the rest.
    const float maxScale = std::max (1.0e-3f, (float) picture.getWidth() / (float) canvasWidth);
    float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A 3400 wide picture caps the scale at 2, so on a display at 3 the renderer enlarges the
    // copies by 1.5.
    scale = (std::isfinite (scale) && scale > 0.0f) ? std::clamp (scale, 1.0e-3f, maxScale) : 1.0f;

    // cachedScale starts at 0, which the scale above can never be, so the first draw always builds
    // the bands.
    if (picture != cachedPicture || scale != cachedScale)
        rebuild (picture, scale);

    // Drawn in device pixels, so that each band is a plain copy.
    const juce::Graphics::ScopedSaveState state (g);
    // Image drawing uses the context's current opacity, so a value left by the caller would fade
    // the bands.
    g.setOpacity (1.0f);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.drawImageAt (upper, 0, 0);
    g.drawImageAt (lower, 0, splitRow);
}

} // namespace Cantrel::Ui
