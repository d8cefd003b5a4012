/*
 * Draws the editor's canvas from back to front: picture or plain fill, title, pitch frame, then
 * one frame per listed section. Positions are fixed canvas units, and no method here reads the
 * component's size. The picture and the section list are borrowed through plain pointers, so their
 * owner must keep them alive for as long as they are set.
 */
#include "ui/EditorPanel.h"

#include "ui/Colours.h"
#include "ui/UiHelpers.h"

#include <cmath>

namespace Cantrel::Ui
{

EditorPanel::EditorPanel()
{
    // Picture or parchment, every pixel is covered, so nothing behind the panel needs painting.
    setOpaque (true);
}

void EditorPanel::paint (juce::Graphics& g)
{
    paintBackground (g);
    paintTitle (g);
    paintPitchFrame (g);
    if (sections != nullptr)
        for (const auto& section : *sections)
            paintSection (g, section);
}

void EditorPanel::paintBackground (juce::Graphics& g)
{
    if (background != nullptr && background->isValid())
        scaledBackground.draw (g, *background);
    else
        g.fillAll (parchment);
}

void EditorPanel::paintTitle (juce::Graphics& g)
{
    g.setColour (ink);
    g.setFont (uiFont (34.0f, juce::Font::bold));
    g.drawText ("Cantrel", juce::Rectangle<int> (34, 20, 200, 42), juce::Justification::left, true);

    g.setColour (umber);
    g.setFont (uiFont (13.0f));
    g.drawText ("Oskvar choir", juce::Rectangle<int> (160, 36, 100, 20), juce::Justification::left, true);
}

void EditorPanel::paintPitchFrame (juce::Graphics& g)
{
    g.setColour (sand);
    g.fillRoundedRectangle (30.0f, 492.0f, 1640.0f, 138.0f, 6.0f);
    g.setColour (bronze);
    g.drawRoundedRectangle (30.5f, 492.5f, 1639.0f, 137.0f, 6.0f, 1.5f);
}

void EditorPanel::paintSection (juce::Graphics& g, const SectionFrame& section)
{
    const auto x = (float) section.x, y = (float) section.y, w = (float) section.width, h = (float) section.height;
    g.setColour (stone.withAlpha ((juce::uint8) 140));
    g.fillRoundedRectangle (x, y, w, h, 8.0f);
    g.setColour (bronze.withAlpha ((juce::uint8) 140));
    // The half-unit inset puts the centre of the stroke just inside the edge of the fill. The
    // floor at 0 keeps a section under one unit wide or high from giving a negative size.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 8.0f, 1.2f);

    const auto title = section.name.toUpperCase();
    const auto font = uiFont (12.0f, juce::Font::bold);
    // Measured from the capitals in the font that draws them: a title 41.3 wide gives 42 + 16 =
    // 58.
    const juce::Rectangle<float> tab (x + 10.0f, y - 1.0f, std::ceil (font.getStringWidthFloat (title)) + 16.0f, 17.0f);
    g.setColour (forest);
    g.fillRoundedRectangle (tab, 4.0f);
    g.setColour (parchment);
    g.setFont (font);
    g.drawText (title, tab, juce::Justification::centred, true);
}

} // namespace Cantrel::Ui
