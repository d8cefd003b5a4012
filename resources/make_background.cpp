// Writes the editor's background picture, bg.jpg: parchment with the frames of the palette
// column, the contour view and the inspector. Usage: make_background <output.jpg>
//
// The picture is 3400 x 1604. Its upper 976 rows are the editor's upper 488 units at twice the
// size; the remaining 628 rows are squashed by the editor into its lower 568 units, so they carry
// only texture and features that run across the whole width. Deterministic: the same file every run.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h> // after <cstdio>: it uses FILE and size_t without including them

namespace
{
constexpr int width = 3400, height = 1604;
constexpr int upperRows = 976;                      // canvas rows 0..488 at 2 pixels per unit
constexpr float lowerScale = 628.0f / 568.0f;       // picture rows per canvas unit in the lower band

struct Frame { float x, y, w, h, radius; };         // canvas units
constexpr Frame paletteColumn { 31, 83, 194, 404, 8 };
constexpr Frame contourFrame { 226, 124, 1236, 334, 6 };
constexpr Frame inspectorColumn { 1463, 83, 206, 404, 8 };

float hash (int x, int y, int seed)
{
    std::uint32_t h = (std::uint32_t) x * 374761393u + (std::uint32_t) y * 668265263u + (std::uint32_t) seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (float) ((h ^ (h >> 16)) & 0xffffu) / 65535.0f * 2.0f - 1.0f;
}

float smooth (float t) { return t * t * (3.0f - 2.0f * t); }

/** Value noise in -1..1 with separate wavelengths across and down, in pixels. */
float noise (float x, float y, float waveX, float waveY, int seed)
{
    const float fx = x / waveX, fy = y / waveY;
    const int ix = (int) std::floor (fx), iy = (int) std::floor (fy);
    const float tx = smooth (fx - (float) ix), ty = smooth (fy - (float) iy);
    const float top = hash (ix, iy, seed) + (hash (ix + 1, iy, seed) - hash (ix, iy, seed)) * tx;
    const float bottom = hash (ix, iy + 1, seed) + (hash (ix + 1, iy + 1, seed) - hash (ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

/** Signed distance in canvas units from a rounded rectangle's edge (negative inside). */
float distanceTo (const Frame& f, float x, float y)
{
    const float qx = std::abs (x - (f.x + f.w / 2)) - (f.w / 2 - f.radius);
    const float qy = std::abs (y - (f.y + f.h / 2)) - (f.h / 2 - f.radius);
    const float outside = std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f));
    return outside + std::min (std::max (qx, qy), 0.0f) - f.radius;
}

float band (float d, float from, float to) // 1 between from and to, soft over half a unit
{
    return std::clamp (d - from + 0.5f, 0.0f, 1.0f) * std::clamp (to - d + 0.5f, 0.0f, 1.0f);
}

struct Rgb { float r, g, b; };

Rgb mix (Rgb a, Rgb b, float t) { return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t }; }

Rgb parchment (int px, int py)
{
    const float x = (float) px, y = (float) py;
    const float shade = 7.0f * noise (x, y, 330, 330, 1) + 4.0f * noise (x, y, 90, 90, 2)
                      + 2.5f * noise (x, y, 260, 3.5f, 3) + 2.0f * hash (px, py, 4);
    float light = 1.0f;
    light -= 0.07f * std::pow (std::max (0.0f, 1.0f - std::min (x, (float) width - x) / 220.0f), 2.0f);
    light -= 0.06f * std::pow (std::max (0.0f, 1.0f - std::min (y, (float) height - y) / 120.0f), 2.0f);
    return { (216.0f + shade) * light, (207.0f + shade * 1.05f) * light, (186.0f + shade * 1.2f) * light };
}

/** A recessed column: light inside for its captions, a bronze rim and a soft shadow around it. */
Rgb column (Rgb base, const Frame& f, float x, float y)
{
    const float d = distanceTo (f, x, y);
    if (d > 0)
        return mix (base, { 90, 70, 40 }, 0.22f * std::pow (std::max (0.0f, 1.0f - d / 4.0f), 2.0f));
    const Rgb inside = mix (base, { 246, 241, 228 }, 0.25f);
    Rgb c = mix (inside, { 150, 125, 85 }, 0.18f * std::max (0.0f, 1.0f + (d + 2.0f) / 5.0f));
    c = mix (c, { 109, 76, 24 }, band (d, -2.0f, 0.0f));
    return mix (c, { 200, 170, 110 }, 0.5f * band (d, -2.6f, -2.1f));
}

/** The contour view's surround: a dark brass rim under the view's three-unit margin. */
Rgb viewFrame (Rgb base, const Frame& f, float x, float y)
{
    const float d = distanceTo (f, x, y);
    if (d > 0)
        return mix (base, { 60, 45, 20 }, 0.3f * std::pow (std::max (0.0f, 1.0f - d / 3.0f), 2.0f));
    const Rgb rim = mix ({ 58, 42, 16 }, { 150, 118, 60 }, band (d, -1.2f, -0.6f));
    return mix ({ 6, 15, 8 }, rim, std::clamp (d + 4.0f, 0.0f, 1.0f));
}

/** A thin double rule across the panel at canvas row y, for the band either side of a seam. */
Rgb rule (Rgb base, float x, float y, float at)
{
    const float edge = std::clamp (std::min (x - 30.0f, 1670.0f - x) / 40.0f, 0.0f, 1.0f);
    const float k = std::max (band (y, at, at + 0.8f), 0.6f * band (y, at + 3.0f, at + 3.6f));
    return mix (base, { 109, 76, 24 }, 0.45f * edge * k);
}

Rgb pixel (int px, int py)
{
    Rgb c = parchment (px, py);
    const float x = (float) px / 2.0f;
    if (py < upperRows)
    {
        const float y = (float) py / 2.0f;
        c = rule (c, x, y, 68.0f);
        c = column (c, paletteColumn, x, y);
        c = column (c, inspectorColumn, x, y);
        c = viewFrame (c, contourFrame, x, y);
        return c;
    }
    const float y = 488.0f + (float) (py - upperRows) / lowerScale;
    return rule (c, x, y, 991.0f);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s output.jpg\n", argv[0]);
        return 2;
    }
    FILE* out = std::fopen (argv[1], "wb");
    if (out == nullptr)
    {
        std::perror (argv[1]);
        return 1;
    }

    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    jpeg_stdio_dest (&info, out);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, 86, TRUE);
    info.optimize_coding = TRUE;
    jpeg_start_compress (&info, TRUE);

    std::vector<JSAMPLE> row ((size_t) width * 3);
    while (info.next_scanline < info.image_height)
    {
        const int py = (int) info.next_scanline;
        for (int px = 0; px < width; ++px)
        {
            const Rgb c = pixel (px, py);
            row[(size_t) px * 3 + 0] = (JSAMPLE) std::clamp (std::lround (c.r), 0L, 255L);
            row[(size_t) px * 3 + 1] = (JSAMPLE) std::clamp (std::lround (c.g), 0L, 255L);
            row[(size_t) px * 3 + 2] = (JSAMPLE) std::clamp (std::lround (c.b), 0L, 255L);
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }

    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);
    return std::fclose (out) == 0 ? 0 : 1;
}
