/*
 * Paints the display from back to front: the contour's layers, the drop target, then the voices.
 * paint builds one Timeline and hands it to the painters that follow the level curve. Two images
 * are kept, the background and a copy of it with the contour drawn on top; the copy is reused
 * while currentLayerInputs equals what it was drawn from. Whatever a layer painter reads from the
 * view must therefore be copied there and compared in operator==, or an old picture stays on
 * screen.
 */
#include "ui/ContourView.h"

#include "model/PhoneticTables.h"
#include "model/Timeline.h"
#include "ui/Colours.h"
#include "ui/UiHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Cantrel::Ui
{

namespace
{
const juce::Colour glow { 0xff0f2414 };
const juce::Justification leftJustified = juce::Justification::centredLeft;

// Bounds on marks per paint, far above what any contour length or tempo gives, so that odd
// values cannot make a paint run for ever.
constexpr int maxTimeLabels = 1000;
constexpr int maxRepeatTicks = 4096;

/** A position as a whole pixel, towards zero; a value that is not a number lands on 0. */
int truncated (float v)
{
    if (! std::isfinite (v))
        return 0;
    // Clamped before the cast, because converting a float outside the range of int is undefined in
    // C++. 7.9 gives 7 and -7.9 gives -7.
    return (int) std::clamp (v, -1.0e6f, 1.0e6f);
}

/** Width of a text in a font, in whole pixels rounded up: every layout that sits text after
    text measures with this, so the pieces never overlap. */
int textWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

int roundHalfEven (float v) { return std::isfinite (v) ? (int) std::nearbyint (std::clamp (v, -1.0e6f, 1.0e6f)) : 0; }

bool isHum (int sound) { return vowelSpec (sound).hum; }

juce::String secondsLabel (int timeMs)
{
    const double seconds = timeMs / 1000.0;
    // Times between 0 and one second are forced to one decimal, so 500 reads "0.5 s".
    return (timeMs > 0 && timeMs < 1000 ? juce::String (seconds, 1) : juce::String (seconds)) + " s";
}

/** Consonant sung before a point as its letters, once per whole length step (1..4). */
juce::String consonantPrefix (const Point& p)
{
    if (p.cons == 0)
        return {};
    // A length of 0.4 rounds to 0 and is raised to 1, so a point with a consonant shows its
    // letters at least once; 2.5 shows them twice.
    const int repeats = std::clamp (roundHalfEven (p.consLen), 1, 4);
    return juce::String::repeatedString (juce::String (consonantSpec (p.cons).key).toUpperCase(), repeats);
}

bool hasAlternates (const Point& p)
{
    // Uses the same test as paintAlternates: a slot counts when it holds a sound and its chance is
    // above zero.
    return std::any_of (std::begin (p.alt), std::end (p.alt), [] (const Alternate& a) { return a.snd >= 0 && a.chance > 0.0f; });
}

// One step along the level curve, in view pixels. hum comes from the point that levelAt reports,
// soundingRest from the point that starts the segment, so the two flags can stem from different
// points.
struct CurveSample
{
    float x, y;
    bool hum, soundingRest;
};
} // namespace

void ContourView::paint (juce::Graphics& g)
{
    Timeline timeline;
    // Built on each paint, even when the cached layers are reused, because paintVoices needs the
    // curve to place the singers.
    timeline.build (contour, safeLength(), mode);
    paintContourLayers (g, timeline);
    paintDropTarget (g);
    paintVoices (g, timeline);
}

bool ContourView::LayerInputs::operator== (const LayerInputs& o) const
{
    // Comparing count first keeps std::equal within the slots that both sides filled; slots past
    // count are ignored. A NaN in one of the floats makes the inputs unequal to themselves, so the
    // layers are redrawn each time rather than going stale.
    return count == o.count
        && std::equal (points, points + count, o.points) && loopStart == o.loopStart && loopEnd == o.loopEnd
        && grid == o.grid && lengthMs == o.lengthMs && spreadMs == o.spreadMs && bpm == o.bpm && mode == o.mode
        && selected == o.selected && voicesActive == o.voicesActive
        && std::equal (std::begin (focusAlternates), std::end (focusAlternates), std::begin (o.focusAlternates));
}

ContourView::LayerInputs ContourView::currentLayerInputs() const
{
    LayerInputs in;
    in.count = pointCount();
    std::copy (contour.points, contour.points + in.count, in.points);
    in.loopStart = contour.loopStart;
    in.loopEnd = contour.loopEnd;
    in.grid = contour.grid;
    in.lengthMs = lengthMs;
    in.spreadMs = spreadMs;
    in.bpm = bpm;
    in.mode = mode;
    in.selected = selected;
    // Holds whether voices sound, not how many or where, so moving voices do not force a redraw.
    // The alternates' highlight depends on it.
    in.voicesActive = voiceDisplay.activeVoices > 0;
    std::copy (std::begin (voiceDisplay.focusAlternates), std::end (voiceDisplay.focusAlternates), in.focusAlternates);
    return in;
}

void ContourView::paintContourLayers (juce::Graphics& g, const Timeline& timeline)
{
    // While notes sound the view is repainted 30 times a second for the voices alone, so the
    // layers beneath them are kept as an image in device pixels and redrawn only when what they
    // show has changed.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Rounded up so that a fractional edge is still covered: 401 view pixels at scale 1.25 are
    // 501.25 device pixels and get 502.
    const int w = (int) std::ceil ((float) getWidth() * scale), h = (int) std::ceil ((float) getHeight() * scale);
    // Without a usable image size the same painters draw straight into the target. The limit also
    // bounds memory: 8192 by 8192 ARGB pixels take 256 MB per image.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192 || ! std::isfinite (scale))
    {
        paintBackground (g);
        drawContourLayers (g, timeline);
        return;
    }

    // The panel's glow, the costliest fill of all, depends on the size alone: an edit copies it.
    if (background.getWidth() != w || background.getHeight() != h || backgroundScale != scale)
    {
        // The last argument clears the image to transparent, which the corners outside the rounded
        // panel rely on.
        background = juce::Image (juce::Image::ARGB, w, h, true);
        backgroundScale = scale;
        juce::Graphics cache (background);
        // The painters work in view pixels; this transform takes them to device pixels.
        cache.addTransform (juce::AffineTransform::scale (scale));
        paintBackground (cache);
        // The size and scale are not part of LayerInputs, so dropping the image is what forces a
        // redraw after either changes.
        layers = {};
    }

    const auto inputs = currentLayerInputs();
    if (layers.isNull() || ! (inputs == layersDrawnFrom))
    {
        // A plain assignment would share the pixels, as JUCE images are references, and the
        // contour would be painted into the background itself.
        layers = background.createCopy();
        juce::Graphics cache (layers);
        cache.addTransform (juce::AffineTransform::scale (scale));
        drawContourLayers (cache, timeline);
        layersDrawnFrom = inputs;
    }
    // Drawn one to one onto the device pixels: where the view sits at a fraction of a pixel, the
    // image snaps to the nearest one instead of being resampled, and stays sharp.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // The inverse scale cancels the one the target context applies, so one image pixel covers one
    // device pixel.
    g.drawImageTransformed (layers, juce::AffineTransform::scale (1.0f / scale));
}

void ContourView::drawContourLayers (juce::Graphics& g, const Timeline& timeline) const
{
    // The order is the stacking: axis, grid and guides lie beneath the loop and spread bars, the
    // curve runs over those, and the points cover the curve.
    paintTimeAxis (g);
    paintBeatGrid (g);
    paintLevelGuides (g);
    paintLoopOrHint (g);
    paintSpreadBars (g);
    paintLevelCurve (g, timeline);
    paintPoints (g);
}

void ContourView::paintBackground (juce::Graphics& g) const
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (nightGreen);
    g.fillRoundedRectangle (bounds, 14.0f);
    // A radial gradient that fades from the centre to nothing at the corner's distance, laid over
    // the plain fill within the same rounded shape.
    g.setGradientFill (juce::ColourGradient (glow.withAlpha (0.9f), bounds.getCentre(), nightGreen.withAlpha (0.0f),
                                             bounds.getTopLeft(), true));
    g.fillRoundedRectangle (bounds, 14.0f);
}

void ContourView::paintTimeAxis (juce::Graphics& g) const
{
    const float length = safeLength();
    const float bottom = plotArea().getBottom();
    // A length of 6000 is labelled each second; exactly 5000 still gets half-second labels,
    // because the comparison is strict.
    const int step = length > 12000.0f ? 2000 : (length > 5000.0f ? 1000 : 500);
    g.setFont (uiFont (12.0f));
    // The extra millisecond keeps the final label when the length falls just short of it: 5999.5
    // still shows the one for 6000.
    for (int k = 0; k <= maxTimeLabels && (float) k * (float) step <= length + 1.0f; ++k)
    {
        const int t = k * step;
        const int x = truncated (timeToX ((float) t));
        g.setColour (mint.withAlpha (0.08f));
        g.drawVerticalLine (x, 38.0f, bottom);
        g.setColour (axisGreen);
        g.drawText (secondsLabel (t), juce::Rectangle<int> (x + 3, truncated (bottom) + 4, 50, 16), leftJustified, true);
    }
}

void ContourView::paintBeatGrid (juce::Graphics& g) const
{
    if (contour.grid <= 0)
        return;
    const float beat = beatMs();
    const float step = gridBeats (std::min (contour.grid, 6)) * beat;
    if (! (timeToX (step) - timeToX (0.0f) > 3.0f))
        return;

    const float length = safeLength();
    const float bottom = plotArea().getBottom();
    for (int k = 0; (float) k * step <= length; ++k)
    {
        const float t = (float) k * step;
        // The half-millisecond shift absorbs rounding just below a beat. With a 500 ms beat, 999.9
        // gives fmod (1000.4, 500) - 0.5 = -0.1 and counts as on the beat; without the shift the
        // remainder would be 499.9.
        const bool onBeat = std::abs (std::fmod (t + 0.5f, beat) - 0.5f) < 1.0f;
        g.setColour (apricot.withAlpha (onBeat ? 0.16f : 0.07f));
        g.drawVerticalLine (truncated (timeToX (t)), 44.0f, bottom);
    }
}

void ContourView::paintLevelGuides (juce::Graphics& g) const
{
    const auto area = plotArea();
    g.setColour (mint.withAlpha (0.06f));
    for (const float level : { 0.25f, 0.5f, 0.75f, 1.0f })
        g.drawHorizontalLine (truncated (levelToY (level)), area.getX(), area.getRight());
}

void ContourView::paintLoopOrHint (juce::Graphics& g) const
{
    if (mode == 0)
    {
        g.setColour (axisGreen);
        g.setFont (uiFont (12.0f));
        g.drawText ("stronger, louder", juce::Rectangle<int> (24, 10, 140, 16), leftJustified, true);
        return;
    }

    const auto [start, end] = loopRange();
    const float xs = timeToX (start), xe = timeToX (end);
    g.setColour (skyBlue.withAlpha (0.07f));
    // Starts 6 px above the plot, at y 38, and the added 6 px of height bring it down exactly to
    // the plot's bottom.
    g.fillRect (juce::Rectangle<float> (xs, 38.0f, xe - xs, plotArea().getHeight() + 6.0f));

    g.setFont (uiFont (12.0f, juce::Font::bold));
    // The direction turns each flag and its text inwards, so the start's lies to the right of its
    // line and the end's to the left.
    paintLoopMarker (g, xs, 1.0f, "Loop start");
    paintLoopMarker (g, xe, -1.0f, "Loop end");
}

void ContourView::paintLoopMarker (juce::Graphics& g, float x, float direction, const juce::String& text) const
{
    g.setColour (skyBlue.withAlpha (0.75f));
    g.drawLine (x, 8.0f, x, plotArea().getBottom(), 2.0f);

    juce::Path flag;
    flag.addTriangle (x, 8.0f, x + 13.0f * direction, 15.0f, x, 22.0f);
    g.fillPath (flag);

    const int w = textWidth (g.getCurrentFont(), text);
    // The flag is 13 px wide and the text keeps 3 px from it. For an end marker at x 578 and a
    // text 50 px wide, the text starts at 512.
    const float left = direction > 0.0f ? x + 16.0f : x - 16.0f - (float) w;
    g.drawText (text, juce::Rectangle<int> (truncated (left), 8, w + 2, 16), leftJustified, true);
}

void ContourView::paintSpreadBars (juce::Graphics& g) const
{
    g.setColour (springGreen.withAlpha (0.08f));
    for (int i = 0; i < pointCount(); ++i)
    {
        const Point& p = contour.points[i];
        if (p.rest >= 0)
            continue;
        const float x0 = timeToX (p.t);
        // The looser the point, the longer the bar: tight 0.7 with spread 1 and spreadMs 600
        // covers 180 ms, while tight 1 gives no width at all.
        const float x1 = timeToX (p.t + (1.0f - p.tight) * p.spread * spreadMs);
        g.fillRect (juce::Rectangle<float> (x0, levelToY (p.lvl) - 9.0f, x1 - x0, 18.0f));
    }
}

void ContourView::paintLevelCurve (juce::Graphics& g, const Timeline& timeline) const
{
    const auto area = plotArea();
    const float bottom = area.getBottom();
    const float length = safeLength();
    // About one sample every 3 px: a 600 px plot gets 200 segments and 201 samples. The minimum of
    // 2 keeps the division by n valid in a very narrow view.
    const int n = std::max (2, truncated (area.getWidth() / 3.0f));

    std::vector<CurveSample> samples ((size_t) n + 1);
    for (int j = 0; j <= n; ++j)
    {
        const float t = (float) j / (float) n * length;
        int nearest = 0;
        const float level = timeline.levelAt (t, &nearest);
        int hint = 0;
        // segmentAt's index belongs to the timeline's own points, while nearest is looked up in
        // the contour's. The two must not be swapped.
        const Point& starting = timeline.points[timeline.segmentAt (t, hint).index];
        const int source = std::clamp (nearest, 0, std::max (0, pointCount() - 1));
        samples[(size_t) j] = { timeToX (t), levelToY (level), isHum (contour.points[source].snd), starting.rest >= 3 };
    }

    juce::Path underCurve;
    underCurve.startNewSubPath (samples.front().x, bottom);
    for (const auto& s : samples)
        underCurve.lineTo (s.x, s.y);
    // Returning to the bottom at the last sample closes the area, so the fill lies between the
    // curve and the plot's bottom.
    underCurve.lineTo (samples.back().x, bottom);
    underCurve.closeSubPath();
    g.setGradientFill (juce::ColourGradient (springGreen.withAlpha (0.1f), 0.0f, 44.0f, springGreen.withAlpha (0.0f), 0.0f, bottom, false));
    g.fillPath (underCurve);

    // Segments of one colour are filled together: one path per run instead of one per segment,
    // and the faint glow passes do not darken where two segments overlap.
    struct Pass { float thickness, alpha; };
    // Drawn from wide and faint to thin and opaque, so the glow ends up beneath the bright core.
    for (const Pass pass : { Pass { 10.0f, 0.06f }, Pass { 6.0f, 0.12f }, Pass { 3.0f, 0.55f }, Pass { 1.4f, 1.0f } })
    {
        juce::Path run;
        juce::Colour runColour;
        for (size_t k = 1; k < samples.size(); ++k)
        {
            const auto& a = samples[k - 1];
            const auto& b = samples[k];
            // A sounding rest colours the segments that start in it and takes precedence; the hum
            // colour is taken from the segment's end.
            auto base = a.soundingRest ? apricot : (b.hum ? lime : springGreen);
            if (pass.thickness < 2.0f)
                base = base.interpolatedWith (mint, 0.55f);
            const auto colour = base.withAlpha (pass.alpha);
            // The first segment has no run before it, hence the test for an empty path.
            if (colour != runColour && ! run.isEmpty())
            {
                g.setColour (runColour);
                g.fillPath (run);
                run.clear();
            }
            runColour = colour;
            run.addLineSegment ({ a.x, a.y, b.x, b.y }, pass.thickness);
        }
        // The loop fills a run when the colour changes, so the last one is still waiting here.
        g.setColour (runColour);
        g.fillPath (run);
    }
}

void ContourView::paintPoints (juce::Graphics& g) const
{
    for (int i = 0; i < pointCount(); ++i)
    {
        const Point& p = contour.points[i];
        if (p.rest >= 3)
            paintSoundingRest (g, i);
        else if (p.rest >= 0)
            paintQuietRest (g, i);
        else
            paintSungPoint (g, i);
    }
}

void ContourView::paintSoundingRest (juce::Graphics& g, int index) const
{
    const Point& p = contour.points[index];
    const float x = timeToX (p.t), y = levelToY (p.lvl);
    const float bottom = plotArea().getBottom();
    // Repeat ticks belong to rests 3 to 7; for higher kinds rep is ignored, both here and in the
    // label.
    const bool repeats = p.rep > 0 && p.rest <= 7;

    if (repeats)
    {
        const float step = beatMs() * gridBeats (std::min (p.rep, 6));
        // Stopping 5 ms early keeps a tick from landing on the next point. From 1000 to a point at
        // 2000 with a 500 ms step, 1500 is drawn and 2000 is not. The last point repeats up to the
        // contour's end.
        const float end = (index + 1 < pointCount() ? contour.points[index + 1].t : safeLength()) - 5.0f;
        g.setColour (apricot.withAlpha (0.55f));
        for (int k = 1; k <= maxRepeatTicks && p.t + (float) k * step < end; ++k)
        {
            const float tx = timeToX (p.t + (float) k * step);
            // Ticks rise from the bottom to 60 percent of the point's own height, so stronger
            // rests get taller ticks.
            g.drawLine (tx, bottom, tx, bottom - plotArea().getHeight() * p.lvl * 0.6f, 1.5f);
        }
    }

    g.setColour (apricot.withAlpha (0.2f));
    g.fillEllipse (x - 13.0f, y - 13.0f, 26.0f, 26.0f);
    juce::Path triangle;
    triangle.addTriangle (x - 8.0f, y + 6.0f, x + 8.0f, y + 6.0f, x, y - 8.0f);
    g.setColour (nightGreen);
    g.fillPath (triangle);
    g.setColour (apricot);
    g.strokePath (triangle, juce::PathStrokeType (2.5f));
    if (index == selected)
    {
        g.setColour (mint);
        g.drawEllipse (x - 12.0f, y - 12.0f, 24.0f, 24.0f, 2.5f);
    }

    juce::String label (restLabel (std::min (p.rest, numRestKinds - 1)));
    if (repeats)
        label << " " << gridLabels()[(size_t) std::min (p.rep, 6)];
    g.setFont (uiFont (15.0f, juce::Font::bold));
    const float right = (float) getWidth();
    // Near the right edge the label stops following the point: in a 644 px view a point at x 622
    // has its label at 568 instead of 614.
    g.drawText (label, juce::Rectangle<int> (truncated (std::min (right - 76.0f, x - 8.0f)), truncated (y - 32.0f), 90, 18),
                leftJustified, true);
}

void ContourView::paintQuietRest (juce::Graphics& g, int index) const
{
    const Point& p = contour.points[index];
    // Uses the plot's bottom instead of lvl, matching pointPosition, so the square is drawn where
    // pointAt finds it.
    const float x = timeToX (p.t), y = plotArea().getBottom();
    const bool isSelected = index == selected;

    g.setColour (cyan.withAlpha (0.18f));
    g.fillRoundedRectangle (x - 12.0f, y - 12.0f, 24.0f, 24.0f, 4.0f);
    g.setColour (nightGreen);
    g.fillRect (x - 7.0f, y - 7.0f, 14.0f, 14.0f);
    g.setColour (cyan);
    g.drawRect (x - 7.0f, y - 7.0f, 14.0f, 14.0f, 2.5f);
    if (isSelected)
    {
        g.setColour (mint);
        g.drawRoundedRectangle (x - 11.0f, y - 11.0f, 22.0f, 22.0f, 3.0f, 2.5f);
    }

    juce::String label;
    // A quiet rest can carry a consonant too. It is shown once here, without the repeats that
    // consonantPrefix adds for its length.
    if (p.cons != 0)
        label << juce::String (consonantSpec (p.cons).key).toUpperCase() << " ";
    label << restLabel (p.rest);
    g.setColour (isSelected ? mint : cyan);
    g.setFont (uiFont (15.0f, juce::Font::bold));
    const float right = (float) getWidth();
    g.drawText (label, juce::Rectangle<int> (truncated (std::min (right - 76.0f, x - 8.0f)), truncated (y - 32.0f), 90, 18),
                leftJustified, true);
}

void ContourView::paintSungPoint (juce::Graphics& g, int index) const
{
    const Point& p = contour.points[index];
    const float x = timeToX (p.t), y = levelToY (p.lvl);
    const auto base = isHum (p.snd) ? lime : springGreen;

    // The tick above the point grows more opaque with tight, from 0.5 at tight 0.5 to 0.75 at
    // tight 1; at 0.05 or less it is left out.
    if (p.tight > 0.05f)
    {
        g.setColour (base.withAlpha (p.tight * 0.5f + 0.25f));
        g.fillRect (x - 1.5f, y - 22.0f, 3.0f, 9.0f);
    }
    g.setColour (base.withAlpha (0.18f));
    g.fillEllipse (x - 13.0f, y - 13.0f, 26.0f, 26.0f);
    g.setColour (nightGreen);
    g.fillEllipse (x - 8.0f, y - 8.0f, 16.0f, 16.0f);
    g.setColour (base);
    g.drawEllipse (x - 8.0f, y - 8.0f, 16.0f, 16.0f, 2.5f);
    g.fillEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f);
    if (index == selected)
    {
        g.setColour (mint);
        g.drawEllipse (x - 11.0f, y - 11.0f, 22.0f, 22.0f, 2.5f);
    }

    const auto font = uiFont (17.0f, juce::Font::bold);
    g.setFont (font);
    const auto prefix = consonantPrefix (p);
    const int prefixWidth = prefix.isEmpty() ? 0 : textWidth (font, prefix);
    const float k = prefix.isEmpty() ? 0.0f : (float) prefixWidth + 3.0f;
    const float right = (float) getWidth();
    // Reserves room for the prefix as well. With a 20 px prefix k is 23, so in a 644 px view the
    // text starts at 561 at the latest and the vowel at 584, the same limit as without a prefix.
    const float lx = std::min ({ right - 60.0f - k, right - 46.0f, x - 8.0f });
    if (prefix.isNotEmpty())
    {
        g.setColour (cyan);
        g.drawText (prefix, juce::Rectangle<int> (truncated (lx), truncated (y - 34.0f), prefixWidth + 5, 18), leftJustified, true);
    }
    g.setColour (base.interpolatedWith (mint, 0.4f));
    g.drawText (vowelSpec (p.snd).label, juce::Rectangle<int> (truncated (lx + k), truncated (y - 34.0f), 70, 18), leftJustified, true);

    if (hasAlternates (p))
        paintAlternates (g, index, base);
}

void ContourView::paintAlternates (juce::Graphics& g, int index, juce::Colour base) const
{
    const Point& p = contour.points[index];
    const float x = timeToX (p.t), y = levelToY (p.lvl);
    // The snapshot stores one choice per point index. -1 matches no option, so without active
    // voices nothing is highlighted.
    const int picked = voiceDisplay.activeVoices > 0 && index < VoiceDisplay::maxAlternates
                           ? (int) voiceDisplay.focusAlternates[index]
                           : -1;

    const auto font = uiFont (12.0f, juce::Font::bold);
    g.setFont (font);
    float x0 = std::min ((float) getWidth() - 46.0f, x - 8.0f);
    // Option 0 is the point's own sound and option n is slot n - 1 of alt, the numbering that
    // alternateShare and picked also use.
    for (int option = 0; option <= Point::numAlternates; ++option)
    {
        int sound = p.snd;
        if (option > 0)
        {
            const auto& a = p.alt[option - 1];
            if (a.snd < 0 || ! (a.chance > 0.0f))
                continue;
            sound = a.snd;
        }
        // Each share is rounded by itself, so the figures need not add up to 100: three equal
        // shares read 33% each.
        const auto text = juce::String (vowelSpec (sound).label) + " "
                        + juce::String (roundHalfEven (p.alternateShare (option) * 100.0f)) + "%";
        const float w = (float) (textWidth (font, text) + 8);
        // The cast selects JUCE's overload with alpha from 0 to 255; 140 is about 55 percent.
        g.setColour (option == picked ? mint : base.withAlpha ((juce::uint8) 140));
        g.drawText (text, juce::Rectangle<float> (x0, y + 12.0f, w, 14.0f), leftJustified, true);
        // Options skipped above do not advance x0, so the shown ones follow each other without
        // holes.
        x0 += w;
    }
}

void ContourView::paintDropTarget (juce::Graphics& g) const
{
    if (hoverSound < 0 || hoverPos.x < 0.0f)
        return;
    g.setColour (mint.withAlpha (0.6f));
    // Asks the same hit test as itemDropped, so the ring marks the point that a drop here would
    // change.
    const int hit = pointAt (hoverPos);
    if (hit >= 0)
    {
        const auto at = pointPosition (hit);
        g.drawEllipse (at.x - 14.0f, at.y - 14.0f, 28.0f, 28.0f, 2.0f);
        return;
    }
    // The mark follows the pointer unsnapped; addPoint snaps the time when the sound is dropped,
    // so the new point can land slightly to one side.
    g.drawVerticalLine (truncated (hoverPos.x), 44.0f, plotArea().getBottom());
    g.fillEllipse (hoverPos.x - 6.0f, hoverPos.y - 6.0f, 12.0f, 12.0f);
}

void ContourView::paintVoices (juce::Graphics& g, const Timeline& timeline) const
{
    const float bottom = plotArea().getBottom();
    const auto& shown = voiceDisplay;

    g.setColour (mint.withAlpha ((juce::uint8) 56));
    // The count is held within the array before it is used as a limit. Focus entries are skipped
    // because the stronger line below stands for them.
    for (int i = 0; i < std::clamp (shown.positionCount, 0, VoiceDisplay::maxPositions); ++i)
        if (! shown.isFocus[i] && std::isfinite (shown.positions[i]))
            g.drawVerticalLine (truncated (timeToX (shown.positions[i])), 38.0f, bottom);

    // The lines above depend on positionCount alone; the focus line and the singers need a
    // sounding voice as well.
    if (shown.activeVoices <= 0)
        return;

    if (std::isfinite (shown.focusPosition))
    {
        g.setColour (mint.withAlpha ((juce::uint8) 140));
        g.drawVerticalLine (truncated (timeToX (shown.focusPosition)), 38.0f, bottom);
    }

    for (int i = 0; i < std::clamp (shown.singerCount, 0, VoiceDisplay::maxSingerPositions); ++i)
    {
        const float t = shown.singerPositions[i];
        if (! std::isfinite (t))
            continue;
        // The snapshot gives a singer's time but no height here, so the dot is set on the level
        // curve at that time.
        const float x = timeToX (t), y = levelToY (timeline.levelAt (t));
        const auto colour = soundGroupColour (shown.singerSections[i]);
        g.setColour (colour.withAlpha ((juce::uint8) 76));
        g.fillEllipse (x - 7.0f, y - 7.0f, 14.0f, 14.0f);
        g.setColour (colour);
        g.fillEllipse (x - 4.0f, y - 4.0f, 8.0f, 8.0f);
    }
}

} // namespace Cantrel::Ui
