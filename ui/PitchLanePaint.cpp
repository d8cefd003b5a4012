/*
 * Draws the lane from the contour view's current contour and voice snapshot, using the same
 * coordinate mapping as the mouse code. The painting runs in layers, from background and scale
 * through regions and curve to the readout, playhead and hint, so later steps cover earlier ones.
 * It changes no curve; the one thing it stores is the last note heard, which the readout needs to
 * name the pitch under the pointer. Coordinates and counts are limited on the way, so odd values
 * in the contour do not reach the drawing calls or the array indexes unchecked.
 */
#include "ui/PitchLane.h"

#include "ui/Colours.h"
#include "ui/ContourView.h"
#include "ui/UiHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Cantrel::Ui
{

namespace
{
// Narrower than the 22 px left margin, so the scale labels end before the plot begins.
constexpr int labelWidth = 20;
constexpr int labelHeight = 14;

/** Nearest whole number, halves to even, kept far inside int so a wild value cannot overflow. */
int roundEven (float v)
{
    if (! std::isfinite (v))
        return 0;
    return (int) std::nearbyint (std::clamp (v, -1.0e6f, 1.0e6f));
}

/** A coordinate truncated towards zero; off-lane values land well outside any image. */
int truncated (float v)
{
    // Infinity and NaN go far off to the left or top, where nothing shows.
    if (! std::isfinite (v))
        return -100000;
    return (int) std::clamp (v, -1.0e5f, 1.0e5f);
}

// Position and size are rounded separately, so the right edge can differ by a pixel from the
// rounded sum: x 10.4 with width 20.4 ends at 30, not 31.
juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
{
    return { roundEven (x), roundEven (y), roundEven (w), roundEven (h) };
}

// The sign gives only the direction; the name comes from the size. 7 gives "up 5th", -12 "down an
// octave", 19 "up 5th + octave" and 24 "up 2 octaves".
juce::String intervalName (int semis)
{
    static const char* const names[] = { "",          "minor 2nd", "major 2nd", "minor 3rd", "major 3rd", "4th",
                                         "tritone",   "5th",       "minor 6th", "major 6th", "minor 7th", "major 7th" };
    if (semis == 0)
        return "the note";

    const int size = std::abs (semis);
    const juce::String direction = semis > 0 ? "up " : "down ";
    // Whole octaves return here, so the first entry of the table is never used.
    if (size % 12 == 0)
        return direction + (size == 12 ? juce::String ("an octave") : juce::String (size / 12) + " octaves");
    return direction + names[size % 12] + (size > 12 ? " + octave" : "");
}

// Also true for 0, which is why paintScale tests for 0 first when it picks a line's strength.
bool isOctave (int e) { return e % 12 == 0; }
// Covers the first octave either way only; 17 and 19 semitones do not count.
bool isFourthOrFifth (int e) { return std::abs (e) == 5 || std::abs (e) == 7; }

const char* const drawHint = "Paint bends from the note played: scoops into a point, falls, slides. Cmd snaps to semitones, Alt erases";
const char* const vibratoHint = "Drag across to add vibrato (further from the middle is deeper). Inside one: up and down for depth, sideways for speed; Shift moves it";
} // namespace

// Splits the pitch into the nearest semitone and a rest of at most 50 cents either way. 703 cents
// over note 60 gives 7 and 3, hence G4 with "(+3 ct)"; -130 gives -1 and -30. Only positive
// numbers need a sign added, as negative ones bring their own.
juce::String PitchLane::readoutText (float cents, int note)
{
    const int semis = roundEven (cents / 100.0f);
    const int rest = roundEven (cents - 100.0f * (float) semis);

    juce::String text;
    text << (semis > 0 ? "+" : "") << semis << " st, " << intervalName (semis);

    // The note reached is named with sharps, and with middle C as C4.
    if (note >= 0)
    {
        // The framework names only notes 0..127; beyond them the name and its separator go.
        const auto name = juce::MidiMessage::getMidiNoteName (note + semis, true, true, 4);
        if (name.isNotEmpty())
            text << juce::String::fromUTF8 ("  \xc2\xb7  ") << name;
    }

    // A rest of up to 10 cents goes in brackets as a small deviation, a larger one stands open,
    // and 0 is left out.
    const int size = std::abs (rest);
    if (size >= 1 && size <= 10)
        text << "  (" << (rest > 0 ? "+" : "") << rest << " ct)";
    else if (size > 10)
        text << (rest > 0 ? "  +" : "  ") << rest << " ct";
    return text;
}

// Bend and vibrato add up to the pitch drawn. A sum that is not finite counts as 0, so it cannot
// spoil the path. The view must not be null, which paint checks beforehand.
float PitchLane::curveValueAt (float timeMs) const
{
    const Pitch& pitch = contourView->contour.pitch;
    const float value = pitch.bendAt (timeMs) + pitch.vibratoAt (timeMs);
    return std::isfinite (value) ? value : 0.0f;
}

void PitchLane::paint (juce::Graphics& g)
{
    g.setColour (nightGreen);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
    g.setFont (uiFont (11.0f));

    if (contourView == nullptr)
        return;

    paintScale (g);
    paintPointMarks (g);
    paintRegions (g);
    paintCurve (g);
    paintArrows (g);
    // Comes before the readout, which names its note from lastNote.
    rememberFocusNote();
    paintReadout (g);
    paintPlayhead (g);
    paintHint (g);
}

// Draws semitone lines up to two octaves either way. A range of 1200 shows every semitone but
// labels only 0, the fifths and the octaves; 2400 drops to octaves, fourths and fifths with labels
// on 0 and the octaves; 300 or less labels every line.
void PitchLane::paintScale (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const float r = scaleRange();
    const bool everySemitone = r <= 1300.0f;

    for (int e = -24; e <= 24; ++e)
    {
        // The spare cent keeps the lines that lie exactly on the range's edge.
        if (std::abs (100.0f * (float) e) > r + 1.0f)
            continue;
        if (! (isOctave (e) || isFourthOrFifth (e) || everySemitone))
            continue;

        const float alpha = e == 0 ? 0.3f : isOctave (e) ? 0.14f : isFourthOrFifth (e) ? 0.09f : 0.04f;
        const float y = centsToY (100.0f * (float) e);
        g.setColour (mint.withAlpha (alpha));
        g.drawHorizontalLine (truncated (y), plot.getX(), plot.getRight());

        const bool labelled = isOctave (e) || (std::abs (e) == 7 && r <= 1300.0f) || r <= 300.0f;
        if (! labelled)
            continue;

        // Centres the 14 px label on its line and then keeps it inside the lane, so labels at the
        // edges are not cut off. In a lane lower than a label, the top wins.
        const float labelY = std::max (0.0f, std::min (y - 7.0f, (float) (getHeight() - labelHeight)));
        g.setColour (axisGreen);
        g.drawText ((e > 0 ? "+" : "") + juce::String (e), 0, truncated (labelY), labelWidth, labelHeight,
                    juce::Justification::right, true);
    }
}

void PitchLane::paintPointMarks (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const Contour& contour = contourView->contour;
    g.setColour (mint.withAlpha (0.1f));
    // The clamp keeps an odd count from reading past the array.
    for (int i = 0; i < std::clamp (contour.count, 0, Contour::maxPoints); ++i)
        g.drawVerticalLine (truncated (timeToX (contour.points[i].t)), plot.getY(), plot.getBottom());
}

// Painted in index order, so later regions lie on top, matching regionAt, where they also win the
// click.
void PitchLane::paintRegions (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const Pitch& pitch = contourView->contour.pitch;
    g.setFont (uiFont (11.0f, juce::Font::bold));

    for (int r = 0; r < std::clamp (pitch.regionCount, 0, Pitch::maxRegions); ++r)
    {
        const VibRegion& region = pitch.regions[r];
        const bool selected = r == selectedRegion;
        const float xs = timeToX (region.t0);
        const float xe = timeToX (region.t1);

        g.setColour (apricot.withAlpha (selected ? 0.2f : 0.09f));
        g.fillRect (xs, plot.getY(), xe - xs, plot.getHeight());

        const auto edge = apricot.withAlpha (selected ? 0.9f : 0.45f);
        g.setColour (edge);
        g.drawVerticalLine (truncated (xs), plot.getY(), plot.getBottom());
        g.drawVerticalLine (truncated (xe), plot.getY(), plot.getBottom());

        const auto text = juce::String (roundEven (region.depth)) + " ct, " + juce::String (region.rate, 1) + " Hz";
        // The text keeps 4 px from both edges and is shortened with dots when the region is too
        // narrow.
        g.drawText (text, roundedRect (xs + 4.0f, 10.0f, std::max (0.0f, xe - xs - 8.0f), std::max (0.0f, plot.getHeight() - 4.0f)),
                    juce::Justification::topLeft, true);
    }
}

void PitchLane::paintCurve (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const float length = laneLength();
    // One step for every two pixels: a plot 600 wide gets 300 segments. The minimum of 2 keeps the
    // division below valid in an empty plot.
    const int n = std::max (2, truncated (plot.getWidth() * 0.5f));

    juce::Path path;
    for (int j = 0; j <= n; ++j)
    {
        const float t = (float) j / (float) n * length;
        // Values beyond the range run flat along the edge; paintArrows marks those places.
        const float y = std::clamp (centsToY (curveValueAt (t)), plot.getY(), plot.getBottom());
        if (j == 0)
            path.startNewSubPath (timeToX (t), y);
        else
            path.lineTo (timeToX (t), y);
    }

    // A wide faint glow, a body, and a bright core just short of white.
    const std::pair<float, juce::Colour> passes[] = { { 6.0f, cyan.withAlpha (0.12f) },
                                                      { 2.6f, cyan.withAlpha (0.5f) },
                                                      { 1.3f, cyan.interpolatedWith (mint, 0.5f) } };
    // Widest first, so the bright core ends up on top of the glow.
    for (const auto& [thickness, colour] : passes)
    {
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void PitchLane::paintArrows (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const float right = plot.getRight();
    const float plotH = plot.getHeight();
    // Two cents of slack, so a curve resting right on the edge gets no arrows: with a range of
    // 1200 they start above 1202.
    const float limit = scaleRange() + 2.0f;

    juce::Path arrows;
    // Starts 4 px inside the plot's left edge and looks at the curve every 10 px, so a shorter
    // excursion can fall between two checks.
    for (float x = 26.0f; x < right; x += 10.0f)
    {
        const float value = curveValueAt (xToTime (x));
        if (std::abs (value) <= limit)
            continue;
        if (value > 0.0f)
            arrows.addTriangle (x - 3.0f, 14.0f, x + 3.0f, 14.0f, x, 9.0f);
        else
            arrows.addTriangle (x - 3.0f, plotH + 2.0f, x + 3.0f, plotH + 2.0f, x, plotH + 7.0f);
    }

    g.setColour (apricot);
    g.fillPath (arrows);
}

// 440 Hz gives 69 and 261.63 Hz gives 60. With no voice active the last note stays, so the readout
// can go on naming pitches after the sound has ended.
void PitchLane::rememberFocusNote()
{
    const VoiceDisplay& voices = contourView->voiceDisplay;
    const float f = voices.focusFrequency;
    if (voices.activeVoices > 0 && std::isfinite (f) && f > 0.0f)
        lastNote = roundEven (std::log2 (f / 440.0f) * 12.0f + 69.0f);
}

void PitchLane::paintReadout (juce::Graphics& g) const
{
    // The tool is tested as well, because a press sets hover with the Vibrato tool too.
    if (! hover || tool == 1)
        return;

    const auto plot = plotArea();
    const float right = plot.getRight();
    const int semis = roundEven (hoverCents / 100.0f);
    const int rest = roundEven (hoverCents - 100.0f * (float) semis);
    // Uses the same 10 cent limit as the brackets in readoutText, so colour and text agree.
    const auto colour = std::abs (rest) <= 10 ? mint : apricot;

    if (plot.getWidth() > 0.0f)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 191));
        // Marks the nearest semitone, not the pointer, to show how far off it is.
        g.drawHorizontalLine (truncated (centsToY (100.0f * (float) semis)), plot.getX(), right);
    }

    const auto text = readoutText (hoverCents, lastNote);
    const auto font = uiFont (13.0f, juce::Font::bold);
    const float width = std::ceil (font.getStringWidthFloat (text)) + 16.0f;

    float x = hoverPos.x + 14.0f;
    // Flips to the pointer's left when the box would pass the plot's right edge: with the edge at
    // 622, a pointer at 560 and a width of 120, 694 is too far and the box starts at 426.
    if (x + width > right)
        x = hoverPos.x - 14.0f - width;
    float y = hoverPos.y - 26.0f;
    // Near the top the box moves below the pointer instead.
    if (y < plot.getY())
        y = hoverPos.y + 8.0f;

    g.setColour (nightGreen.darker (0.3f).withAlpha ((juce::uint8) 235));
    g.fillRoundedRectangle (x, y, width, 20.0f, 5.0f);
    g.setColour (colour);
    // The half pixel inset puts the 1 px outline on whole pixels.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, width - 1.0f), 19.0f, 5.0f, 1.0f);
    g.setFont (font);
    g.drawText (text, roundedRect (x, y, width, 20.0f), juce::Justification::centred, true);
}

void PitchLane::paintPlayhead (juce::Graphics& g) const
{
    const VoiceDisplay& voices = contourView->voiceDisplay;
    if (voices.activeVoices <= 0)
        return;

    const auto plot = plotArea();
    g.setColour (mint.withAlpha ((juce::uint8) 128));
    g.drawVerticalLine (truncated (timeToX (voices.focusPosition)), plot.getY(), plot.getBottom());
}

// Shows only while the lane has neither nodes nor regions, so it goes with the first edit and
// returns once everything is removed.
void PitchLane::paintHint (juce::Graphics& g) const
{
    const Pitch& pitch = contourView->contour.pitch;
    if (pitch.nodeCount > 0 || pitch.regionCount > 0)
        return;

    const auto plot = plotArea();
    g.setColour (axisGreen);
    g.setFont (uiFont (12.0f));
    g.drawText (tool == 1 ? vibratoHint : drawHint,
                roundedRect (30.0f, 12.0f, std::max (0.0f, plot.getWidth() - 16.0f), std::max (0.0f, plot.getHeight() - 8.0f)),
                juce::Justification::topLeft, true);
}

} // namespace Cantrel::Ui
