#include "EditorChecks.h"

#include <cmath>

namespace CantrelHostTest
{

namespace
{
const juce::Colour ink (0xff3a2a10);
const juce::Colour forest (0xff2d3a26);
const juce::Colour parchment (0xffd3cab3);
const juce::Colour nightGreen (0xff060f08);
const juce::Colour ivory (0xfff6f1e4);
const juce::Colour amber (0xffb58112);
const juce::Colour knobTrack (0xffeae2d1);

// The background picture is parchment with a texture of about ±15 per channel and edges shaded
// by up to 7 %; a mean over a patch stays well within this of the flat colour, while anything
// else drawn there (a control, a dark panel) is much further away.
constexpr float parchmentTolerance = 40.0f;

// The contour view is nightGreen under a faint glow (0xff0f2414 at the centre) and a springGreen
// area at 10 %; both stay within this, while the curves, markers and texts are a small share.
constexpr float darkViewTolerance = 50.0f;
constexpr float darkViewShare = 0.7f;

// A flat key lit only by antialiasing at its edges: a patch mean inside it is within this.
constexpr float keyTolerance = 30.0f;

// The knob's strokes are about two pixels wide at the editor's usual scale: the best pixel of a
// 3 × 3 neighbourhood is covered fully, within this of the stroke's colour. The section frame's
// stone behind the knob is 57 from the cream track, so the track's tolerance stays below that.
constexpr float arcTolerance = 45.0f;
constexpr float trackTolerance = 30.0f;

juce::String describe (juce::Colour c) { return "#" + c.toDisplayString (false); }

void expectNear (juce::StringArray& faults, const juce::String& what, juce::Colour seen, juce::Colour wanted,
                 float tolerance)
{
    const auto distance = rgbDistance (seen, wanted);
    if (distance > tolerance)
        faults.add (what + ": " + describe (seen) + ", wanted " + describe (wanted) + " within "
                    + juce::String (tolerance) + " (is " + juce::String (distance, 1) + " away)");
}

void checkParchment (const EditorShot& shot, juce::StringArray& faults)
{
    const struct { const char* where; juce::Rectangle<float> area; } patches[] = {
        { "parchment left of the palette column", { 8, 150, 16, 250 } },
        { "parchment right of the inspector column", { 1676, 150, 16, 250 } },
        { "parchment left of the knob rows", { 60, 760, 80, 60 } },
    };
    for (const auto& p : patches)
        expectNear (faults, p.where, shot.meanOver (p.area), parchment, parchmentTolerance);
}

void checkContourView (const EditorShot& shot, juce::StringArray& faults)
{
    const juce::Rectangle<float> inside (240, 140, 1200, 300);  // the view (229, 127, 1230, 328), off its rim
    const auto share = shot.shareOf (inside, [] (juce::Colour c) { return rgbDistance (c, nightGreen) <= darkViewTolerance; });
    if (share < darkViewShare)
        faults.add ("contour view: only " + juce::String (share * 100.0f, 1) + " % of it is dark nightGreen, wanted "
                    + juce::String (darkViewShare * 100.0f, 0) + " % or more (mean " + describe (shot.meanOver (inside)) + ")");
}

void checkTitle (const EditorShot& shot, juce::StringArray& faults)
{
    // "Cantrel" in bold 34 from x 34; the maker line starts at 160.
    const juce::Rectangle<float> title (34, 22, 120, 38);
    const auto inked = shot.shareOf (title, [] (juce::Colour c) { return rgbDistance (c, ink) <= 60.0f; });
    const auto light = shot.shareOf (title, [] (juce::Colour c) { return rgbDistance (c, parchment) <= parchmentTolerance; });
    if (inked < 0.05f || light < 0.3f)
        faults.add ("title: " + juce::String (inked * 100.0f, 1) + " % ink and " + juce::String (light * 100.0f, 1)
                    + " % parchment, wanted at least 5 % ink letters on at least 30 % parchment");
}

void checkKeyboard (const EditorShot& shot, juce::StringArray& faults)
{
    // 43 white keys from note 24 fill (30, 998, 1640, 54); black keys are 0.7 of a key wide and of
    // the height, C# starting 0.58 of a key in. JUCE fills a black key's inner part brighter.
    const float left = 30, top = 998, keyWidth = 1640.0f / 43.0f;
    for (int octave = 0; octave < 6; ++octave)
    {
        const float c = left + keyWidth * 7.0f * (float) octave;
        const auto octaveName = juce::String (octave + 1);
        const float dCentre = c + 1.5f * keyWidth;  // D: no note name drawn on it
        expectNear (faults, "white key D" + octaveName, shot.meanOver ({ dCentre - 4, top + 40, 8, 8 }), ivory, keyTolerance);
        const float sharpCentre = c + (0.58f + 0.35f) * keyWidth;
        expectNear (faults, "black key C#" + octaveName, shot.meanOver ({ sharpCentre - 3, top + 10, 6, 12 }),
                    forest.brighter(), keyTolerance);
    }
    // Where a scroll button would hide the lowest C, the key itself shows.
    expectNear (faults, "lowest C at the keyboard's left end (no scroll button)",
                shot.meanOver ({ left + 2, top + 40, 8, 8 }), ivory, keyTolerance);
}

enum class ArcShows { value, track, neither };

ArcShows arcAt (const EditorShot& shot, juce::Point<float> p)
{
    if (shot.nearestDistance (p, amber) <= arcTolerance)
        return ArcShows::value;
    if (shot.nearestDistance (p, knobTrack) <= trackTolerance)
        return ArcShows::track;
    return ArcShows::neither;
}
} // namespace

juce::Point<float> KnobCell::arcPoint (float fraction) const
{
    // The knob is drawn in the slider's area above its 15-high text box: 72 × 55 under a 14-high
    // caption; its arc has radius 194 on a design circle of 204 scaled to fit that area.
    const float cx = x + 36.0f, cy = y + 14.0f + 27.5f;
    const float radius = 194.0f * (27.5f - 1.0f) / 204.0f;
    const float start = 1.25f * juce::MathConstants<float>::pi, end = 2.75f * juce::MathConstants<float>::pi;
    const float angle = start + fraction * (end - start);
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

juce::StringArray knobArcFaults (const EditorShot& shot, KnobCell knob, float fraction)
{
    juce::StringArray faults;
    for (float f = 0.025f; f < 1.0f; f += 0.05f)
    {
        if (std::abs (f - fraction) < 0.08f)
            continue;
        const auto wanted = f < fraction ? ArcShows::value : ArcShows::track;
        const auto seen = arcAt (shot, knob.arcPoint (f));
        if (seen != wanted)
        {
            const auto p = knob.arcPoint (f);
            faults.add ("knob at (" + juce::String (knob.x) + ", " + juce::String (knob.y) + "), arc at "
                        + juce::String (f, 3) + ": " + describe (shot.at (p)) + ", wanted the "
                        + (wanted == ArcShows::value ? "amber value arc" : "cream track"));
        }
    }
    return faults;
}

float knobArcEnd (const EditorShot& shot, KnobCell knob)
{
    float end = -1.0f;
    for (int step = 1; step < 100; ++step)
    {
        const float f = (float) step / 100.0f;
        const auto seen = arcAt (shot, knob.arcPoint (f));
        if (seen == ArcShows::value)
            end = f;
        else if (seen == ArcShows::track && end < 0.0f)
            end = 0.0f;
    }
    return end;
}

juce::StringArray editorFaults (const EditorShot& shot)
{
    juce::StringArray faults;
    if (shot.editor.isEmpty() || ! shot.image.isValid())
    {
        faults.add ("no editor in the shot");
        return faults;
    }
    checkParchment (shot, faults);
    checkContourView (shot, faults);
    checkTitle (shot, faults);
    checkKeyboard (shot, faults);
    faults.addArray (knobArcFaults (shot, movementKnob, 0.5f));
    return faults;
}

} // namespace CantrelHostTest
