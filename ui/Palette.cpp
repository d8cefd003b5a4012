/*
 * Lays out, paints and runs a panel of tabs and sound tiles from one table of sound indices.
 * Painting and hit testing share the same bounds functions, so what is drawn is what can be hit.
 * The tab in group decides which tiles exist for both. A press on a tile is remembered until
 * release: moving far enough turns it into a JUCE drag, and a release without a drag reports the
 * sound through onPick.
 */
#include "ui/Palette.h"

#include "model/PhoneticTables.h"
#include "ui/Colours.h"
#include "ui/UiHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Cantrel::Ui
{
namespace
{

constexpr int tabGap = 3;
constexpr int tabHeight = 21;
constexpr int tileGap = 6;
constexpr int tilesTop = 26;
constexpr int tilePitch = 33;
constexpr int tileHeight = 28;
// Compared with a rounded distance, so a move of 3.5 pixels already counts.
constexpr int dragThreshold = 4;

struct Tab
{
    const char* title;
    std::vector<int> sounds;
};

// Kick, Hat and Snare (21..23) have no tile: they belong on a repeat grid, not under a voice.
const std::array<Tab, 3>& tabs()
{
    // The order of a list is the order of its tiles, left to right and then down. The number of
    // tabs is also written into the clamps, loops and widths below, which must change with it.
    static const std::array<Tab, 3> table { {
        { "Voice", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 18 } },
        { "Glide", { 11, 12, 13, 14, 15 } },
        { "Mouth", { 19, 20, 24, 25, 26 } },
    } };
    return table;
}

// group is public, so a value outside 0..2 is clamped to the nearest tab instead of indexing past
// the table.
const Tab& tabOf (int group)
{
    return tabs()[(size_t) juce::jlimit (0, 2, group)];
}

bool isVowelSound (int soundIndex) { return soundIndex < firstRestSound; }

/** The colour of a sound's mark and name: hums lime, vowels green, silent rests cyan, sounding rests apricot. */
juce::Colour soundColour (int soundIndex)
{
    if (isVowelSound (soundIndex))
        return vowelSpec (soundIndex).hum ? lime : springGreen;
    return soundIndex <= firstRestSound + 2 ? cyan : apricot;
}

void paintMark (juce::Graphics& g, int soundIndex, float x, float y)
{
    if (isVowelSound (soundIndex))
        g.fillEllipse (x + 9.0f, y + 9.0f, 10.0f, 10.0f);
    else if (soundIndex <= firstRestSound + 2)
        g.drawRect (x + 9.0f, y + 9.0f, 10.0f, 10.0f, 2.0f);
    else
    {
        juce::Path triangle;
        triangle.addTriangle (x + 8.0f, y + 19.0f, x + 20.0f, y + 19.0f, x + 14.0f, y + 8.0f);
        g.fillPath (triangle);
    }
}

} // namespace

Palette::Palette() { setMouseCursor (juce::MouseCursor::DraggingHandCursor); }

juce::Rectangle<int> Palette::tabBounds (int tab) const
{
    // The 6 is two gaps of tabGap. A width of 200 gives tabs of 64 pixels at 0, 67 and 134; the 2
    // pixels lost in the division stay free at the right.
    const int tw = (getWidth() - 6) / 3;
    return { tab * (tw + tabGap), 0, tw, tabHeight };
}

juce::Rectangle<int> Palette::tileBounds (int soundIndex) const
{
    const auto& sounds = tabOf (group).sounds;
    const auto found = std::find (sounds.begin(), sounds.end(), soundIndex);
    const int position = found == sounds.end() ? 0 : (int) (found - sounds.begin());

    const int cw = (getWidth() - 6) / 2;
    // Two tiles to a row: sound 16 is at position 11 of the first tab, so it goes in the right
    // column of row 5, at y = 26 + 33 * 5 = 191.
    return { (position % 2) * (cw + tileGap), tilesTop + tilePitch * (position / 2), cw, tileHeight };
}

int Palette::tabAt (juce::Point<int> position) const
{
    if (position.y < 0 || position.y > tabHeight - 1)
        return -1;
    for (int t = 0; t < 3; ++t)
    {
        const auto tab = tabBounds (t);
        if (position.x >= tab.getX() && position.x < tab.getRight())
            return t;
    }
    return -1;
}

int Palette::soundAt (juce::Point<int> position) const
{
    // Only sounds of the shown tab are tried, so the first-tile fallback in tileBounds can't give
    // a false hit.
    for (int sound : tabOf (group).sounds)
        if (tileBounds (sound).contains (position))
            return sound;
    return -1;
}

juce::String Palette::dragDescription (int soundIndex)
{
    return soundDragPrefix() + soundNameFromIndex (soundIndex);
}

juce::Image Palette::dragImage (int soundIndex)
{
    juce::Image image (juce::Image::ARGB, 70, 26, true);
    juce::Graphics g (image);
    // The image starts cleared, so its corners outside the rounded box stay transparent; 0xe6 is
    // about 90 percent opacity.
    g.setColour (nightGreen.withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (0.0f, 0.0f, 70.0f, 26.0f, 5.0f);
    g.setColour (soundColour (soundIndex));
    g.setFont (uiFont (15.0f, juce::Font::bold));
    g.drawText (soundLabel (soundIndex), image.getBounds(), juce::Justification::centred, true);
    return image;
}

void Palette::paintTab (juce::Graphics& g, int tab) const
{
    // Clamped as in tabOf, so the highlighted tab matches the tiles shown.
    const bool shown = tab == juce::jlimit (0, 2, group);
    const auto bounds = tabBounds (tab);
    g.setColour (shown ? nightGreen : nightGreen.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (bounds.toFloat(), 4.0f);

    g.setColour (! shown ? ink : tab == 2 ? apricot : springGreen);
    g.setFont (uiFont (13.0f, juce::Font::bold));
    g.drawText (tabs()[(size_t) tab].title, bounds, juce::Justification::centred, true);
}

void Palette::paintTile (juce::Graphics& g, int soundIndex) const
{
    const auto tile = tileBounds (soundIndex);
    g.setColour (soundIndex == pressed ? nightGreen.brighter (0.25f) : nightGreen);
    g.fillRoundedRectangle (tile.toFloat(), 5.0f);

    const auto colour = soundColour (soundIndex);
    g.setColour (colour);
    paintMark (g, soundIndex, (float) tile.getX(), (float) tile.getY());

    const auto nameArea = juce::Rectangle<int> (tile.getX() + 25, tile.getY(), std::max (0, tile.getWidth() - 25), tileHeight);
    g.setFont (uiFont (isVowelSound (soundIndex) ? 16.0f : 14.5f, juce::Font::bold));
    g.drawText (soundLabel (soundIndex), nameArea, juce::Justification::centredLeft, true);
}

void Palette::paint (juce::Graphics& g)
{
    for (int t = 0; t < 3; ++t)
        paintTab (g, t);
    for (int sound : tabOf (group).sounds)
        paintTile (g, sound);
}

void Palette::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    if (const int tab = tabAt (at); tab >= 0)
    {
        group = tab;
        // With no tile held, the drag and release that follow this press start and pick nothing.
        pressed = -1;
        repaint();
        return;
    }

    pressed = soundAt (at);
    dragging = false;
    repaint();
}

void Palette::mouseDrag (const juce::MouseEvent& e)
{
    // The distance is measured from the press, not along the path. Testing dragging keeps later
    // mouse moves from starting the same drag again.
    if (pressed < 0 || dragging || std::lround (e.mouseDownPosition.getDistanceFrom (e.position)) < dragThreshold)
        return;
    startSoundDrag();
}

void Palette::startSoundDrag()
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // dragging stays false here, so the release still counts as a click.
    if (container == nullptr)
        return;

    dragging = true;
    container->startDragging (dragDescription (pressed), this, juce::ScaledImage (dragImage (pressed), 1.0), true);
}

void Palette::mouseUp (const juce::MouseEvent&)
{
    if (pressed >= 0 && ! dragging && onPick)
        onPick (pressed);
    pressed = -1;
    dragging = false;
    repaint();
}

} // namespace Cantrel::Ui
