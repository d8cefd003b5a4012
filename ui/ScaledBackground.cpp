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
} // namespace

int ScaledBackground::upperSourceRows (const juce::Image& picture)
{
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
    const int channels = in.pixelStride; // same format, same layout: every byte is averaged alike
    const auto across = footprintOf (area.getWidth(), result.getWidth());
    const auto down = footprintOf (area.getHeight(), result.getHeight());

    std::vector<float> line ((size_t) (result.getWidth() * channels)), sum (line.size());
    size_t downWeight = 0;
    for (int y = 0; y < result.getHeight(); ++y)
    {
        std::fill (sum.begin(), sum.end(), 0.0f);
        for (int r = 0; r < down.count[(size_t) y]; ++r)
        {
            const float wy = down.weights[downWeight++];
            const juce::uint8* src = in.getLinePointer (down.first[(size_t) y] + r);
            size_t acrossWeight = 0;
            for (int x = 0; x < result.getWidth(); ++x)
            {
                float* acc = line.data() + x * channels;
                std::fill (acc, acc + channels, 0.0f);
                const juce::uint8* p = src + (size_t) across.first[(size_t) x] * (size_t) channels;
                for (int s = 0; s < across.count[(size_t) x]; ++s, p += channels)
                {
                    const float wx = across.weights[acrossWeight++];
                    for (int c = 0; c < channels; ++c)
                        acc[c] += wx * (float) p[c];
                }
            }
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += wy * line[i];
        }

        juce::uint8* dst = out.getLinePointer (y);
        for (int x = 0; x < result.getWidth(); ++x)
            for (int c = 0; c < channels; ++c)
                dst[x * out.pixelStride + c] = (juce::uint8) std::clamp ((int) std::lround (sum[(size_t) (x * channels + c)]), 0, 255);
    }
    return result;
}

void ScaledBackground::rebuild (const juce::Image& picture, float pixelsPerUnit)
{
    const int split = upperSourceRows (picture);
    const int width = std::max (1, juce::roundToInt ((float) canvasWidth * pixelsPerUnit));
    splitRow = std::max (1, juce::roundToInt ((float) upperBandHeight * pixelsPerUnit));
    const int bottom = std::max (splitRow + 1, juce::roundToInt ((float) canvasHeight * pixelsPerUnit));

    upper = averagedCopy (picture, { 0, 0, picture.getWidth(), split }, width, splitRow);
    lower = averagedCopy (picture, { 0, split, picture.getWidth(), picture.getHeight() - split }, width, bottom - splitRow);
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
    scale = (std::isfinite (scale) && scale > 0.0f) ? std::clamp (scale, 1.0e-3f, maxScale) : 1.0f;

    if (picture != cachedPicture || scale != cachedScale)
        rebuild (picture, scale);

    // Drawn in device pixels, so that each band is a plain copy.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.drawImageAt (upper, 0, 0);
    g.drawImageAt (lower, 0, splitRow);
}

} // namespace Cantrel::Ui
