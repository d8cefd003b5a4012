/*
 * Feeds mouse events straight to a palette that has no window and checks three outcomes: its state
 * fields, the sounds its callback reports and the pixels it paints. A press sets the pressed
 * sound, a release clears it, and the pick is reported only if no drag began in between. Which
 * tiles exist depends on the open group, so the tests set or click the group before asking for a
 * tile's bounds or pixels. The fixture's list of picks is shared by every case in a test, so the
 * looping tests that expect picks clear it for each case.
 */
#include "ui/Palette.h"

#include "model/PhoneticTables.h"
#include "support/UiTestSupport.h"
#include "ui/Colours.h"

#include <gtest/gtest.h>

#include <vector>

namespace Cantrel::Ui
{
namespace
{

using Cantrel::Test::colourDistance;
using Cantrel::Test::pixelAt;

// The size the editor gives the palette.
constexpr int paletteWidth = 178;
constexpr int paletteHeight = 257;

struct PaletteFixture : ::testing::Test
{
    PaletteFixture()
    {
        // The expected positions in these tests are whole pixels at this size, so a change to
        // either constant moves tiles and tabs away from the literals below.
        palette.setBounds (0, 0, paletteWidth, paletteHeight);
        palette.onPick = [this] (int sound) { picks.push_back (sound); };
    }

    Palette palette;
    // Initialised from the palette, so it has to stay declared after it.
    Cantrel::Test::MouseDriver mouse { palette };
    std::vector<int> picks;
};

// The cases sit on both sides of each edge. A tile at x 0 and 86 wide takes x 85 but not 86, and
// one at y 26 and 28 high takes y 53 but not 54. With a pitch of 33 the seventh row starts at 26 +
// 6 * 33 = 224 and ends before 252, so y 251 presses sound 18 and y 252 presses nothing.
TEST_F (PaletteFixture, EveryPositionPressesTheTileUnderItAndNothingInTheGaps)
{
    // A sound of -1 stands for no tile under the position, the same value the palette's pressed
    // field holds at rest.
    struct Case { int group, x, y, sound; };
    const Case cases[] = {
        // "Voice": tiles 86 wide at x 0 and 92, 28 high on a 33 pitch from y 26.
        { 0, 0, 26, 0 },   { 0, 85, 53, 0 },    { 0, 86, 30, -1 },   { 0, 91, 30, -1 },   { 0, 92, 30, 1 },
        { 0, 177, 53, 1 }, { 0, 40, 54, -1 },   { 0, 40, 58, -1 },   { 0, 40, 59, 2 },    { 0, 140, 59, 3 },
        { 0, 40, 125, 6 }, { 0, 140, 191, 16 }, { 0, 40, 224, 17 },  { 0, 140, 251, 18 }, { 0, 40, 252, -1 },
        { 0, 40, 21, -1 }, { 0, 40, 25, -1 },   { 0, 58, 10, -1 },   { 0, 178, 30, -1 },
        // "Glide": five tiles, the last alone in the left column.
        { 1, 40, 26, 11 }, { 1, 140, 26, 12 },  { 1, 40, 59, 13 },   { 1, 140, 59, 14 },  { 1, 40, 92, 15 },
        { 1, 140, 92, -1 }, { 1, 40, 125, -1 },
        // "Mouth": Click, Pop, Lip trill, Rolled R, Fry; Kick, Hat and Snare have no tile.
        { 2, 40, 26, 19 }, { 2, 140, 26, 20 },  { 2, 40, 59, 24 },   { 2, 140, 59, 25 },  { 2, 40, 92, 26 },
        { 2, 140, 92, -1 },
        // A group out of range reads the nearest tab.
        { -3, 40, 26, 0 }, { 7, 40, 92, 26 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "group " << c.group << " at " << c.x << "," << c.y);
        // Written directly instead of through a tab click, so the case can also hold values no tab
        // has, such as -3 and 7.
        palette.group = c.group;
        picks.clear();
        mouse.down ({ (float) c.x, (float) c.y });
        // Read between down and up, because the release resets it to -1.
        EXPECT_EQ (palette.pressed, c.sound);
        mouse.up ({ (float) c.x, (float) c.y });
        EXPECT_EQ (palette.pressed, -1);
        EXPECT_EQ (picks, c.sound >= 0 ? std::vector<int> { c.sound } : std::vector<int> {});
    }
}

// The gaps between tabs are x 57 to 59 and 117 to 119, and the last tab ends at 120 + 57 = 177, so
// a press at x 177 changes nothing. At y 21 the press is already below the tabs.
TEST_F (PaletteFixture, ATabPressShowsItsTabAndNeverPicks)
{
    // Tabs 57 wide at x 0, 60 and 120, 21 high: y 0..20 only.
    struct Case { int x, y, group; };
    const Case cases[] = { { 0, 0, 0 },    { 56, 20, 0 },  { 57, 10, 1 },  { 59, 10, 1 },  { 60, 10, 1 }, { 116, 20, 1 },
                           { 117, 10, 1 }, { 120, 0, 2 },  { 176, 20, 2 }, { 177, 10, 1 }, { 30, 21, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "at " << c.x << "," << c.y);
        // Starting from the middle tab gives a miss a visible result: the group must still be 1,
        // neither 0 nor 2.
        palette.group = 1;
        mouse.click ({ (float) c.x, (float) c.y });
        EXPECT_EQ (palette.group, c.group);
        EXPECT_EQ (palette.pressed, -1);
        EXPECT_TRUE (picks.empty());
    }
}

TEST_F (PaletteFixture, ClickingMouthShowsFiveTilesInThreeRows)
{
    // The third tab covers x 120 to 176, so this opens group 2; the tile bounds below are only
    // right for that group.
    mouse.click ({ 130, 10 });
    ASSERT_EQ (palette.group, 2);
    EXPECT_EQ (palette.tileBounds (19), juce::Rectangle<int> (0, 26, 86, 28));
    EXPECT_EQ (palette.tileBounds (20), juce::Rectangle<int> (92, 26, 86, 28));
    EXPECT_EQ (palette.tileBounds (24), juce::Rectangle<int> (0, 59, 86, 28));
    EXPECT_EQ (palette.tileBounds (25), juce::Rectangle<int> (92, 59, 86, 28));
    EXPECT_EQ (palette.tileBounds (26), juce::Rectangle<int> (0, 92, 86, 28));
    EXPECT_EQ (palette.tileBounds (22), palette.tileBounds (19)) << "a sound without a tile sits at the first";

    const auto image = Cantrel::Test::paintToImage (palette);
    // This pixel is where a sixth tile would be, in the right column of the third row. The palette
    // paints no background, so an absent tile leaves it fully transparent.
    EXPECT_EQ (pixelAt (image, 95, 100).getAlpha(), 0) << "no tile right of Fry";
    EXPECT_LE (colourDistance (pixelAt (image, 3, 100), nightGreen), 2) << "Fry";
}

/** A parent that can run a drag; without a window JUCE refuses to start it, which the palette
    cannot see, so only the palette's own state is checked here (the whole drag is in PaletteDragTest). */
struct DragParent : juce::Component, juce::DragAndDropContainer
{
};

TEST_F (PaletteFixture, APressTurnsIntoADragAtFourPixelsRoundedAndThenNeverPicks)
{
    struct Case { float dx, dy; bool drags; };
    const Case cases[] = { { 3.0f, 0.0f, false }, { 0.0f, 3.4f, false }, { 2.4f, 2.4f, false },
                           { 3.0f, 2.0f, true },  { 0.0f, 3.5f, true },  { -4.0f, 0.0f, true }, { 30.0f, 40.0f, true } };
    for (bool inContainer : { false, true })
    {
        // Made anew for each pass, while the palette belongs to the fixture and outlives it.
        DragParent parent;
        parent.setBounds (0, 0, 300, 300);
        if (inContainer)
            parent.addAndMakeVisible (palette);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "moved " << c.dx << "," << c.dy << (inContainer ? " in a container" : " alone"));
            picks.clear();
            // In the first group this lies in the fourth row, which spans y 125 to 152, left
            // column: sound 6.
            const juce::Point<float> ah { 40, 130 };
            mouse.down (ah);
            mouse.drag (ah + juce::Point<float> (c.dx, c.dy));
            // Without a container among its parents the palette cannot drag, so even the longest
            // move still ends as a pick.
            const bool drags = c.drags && inContainer;
            EXPECT_EQ (palette.dragging, drags);
            EXPECT_EQ (palette.pressed, 6);
            mouse.drag (ah); // back where it began: a drag once started stays one
            EXPECT_EQ (palette.dragging, drags);
            mouse.up (ah);
            EXPECT_EQ (picks, drags ? std::vector<int> {} : std::vector<int> { 6 });
            EXPECT_FALSE (palette.dragging);
            EXPECT_EQ (palette.pressed, -1);
        }
        // Detaches the palette before the parent it sits in goes out of scope.
        if (inContainer)
            parent.removeChildComponent (&palette);
    }
}

// What counts is where the press began. The second start is on the middle tab, which opens that
// group, and its path ends at (70, 40), over a tile of the group just opened; that tile must be
// neither picked nor dragged. The third start is below the last row of tiles, which ends at y 252.
TEST_F (PaletteFixture, DraggingFromAGapOrATabStartsNothing)
{
    DragParent parent;
    parent.setBounds (0, 0, 300, 300);
    parent.addAndMakeVisible (palette);
    for (const auto start : { juce::Point<float> (88, 40), juce::Point<float> (70, 10), juce::Point<float> (40, 255) })
    {
        mouse.dragPath ({ start, start + juce::Point<float> (0, 30) });
        EXPECT_FALSE (palette.dragging);
        EXPECT_TRUE (picks.empty());
    }
}

// The description is what a drop target receives, so it has to survive the way back:
// "cantrel-sound:rest-fade" cut after its first colon leaves "rest-fade", which must look up as
// sound 16 again.
TEST (PaletteDragDescription, IsThePrefixAndTheSoundsKey)
{
    const std::pair<int, const char*> cases[] = { { 0, "cantrel-sound:mm" },          { 6, "cantrel-sound:ah" },
                                                  { 15, "cantrel-sound:ohoo" },       { 16, "cantrel-sound:rest-fade" },
                                                  { 17, "cantrel-sound:rest-breath" }, { 19, "cantrel-sound:rest-click" },
                                                  { 26, "cantrel-sound:rest-fry" } };
    for (const auto& [sound, text] : cases)
    {
        EXPECT_EQ (Palette::dragDescription (sound), juce::String (text));
        EXPECT_EQ (soundIndexFromName (Palette::dragDescription (sound).fromFirstOccurrenceOf (":", false, false)), sound)
            << "the contour view reads the key back as the same sound";
    }
}

/** Whether an image holds a pixel within a small distance of a colour, inside an area. */
bool hasColourIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    // Right and bottom are exclusive, so the area { 10, 4, 50, 18 } covers x 10 to 59 and y 4 to
    // 21. An empty area gives false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance (pixelAt (image, x, y), colour) <= tolerance)
                return true;
    return false;
}

TEST (PaletteDragImage, IsADarkTileWithTheNameInTheSoundsColour)
{
    const std::pair<int, juce::Colour> cases[] = { { 0, lime }, { 6, springGreen }, { 17, cyan }, { 26, apricot } };
    for (const auto& [sound, colour] : cases)
    {
        SCOPED_TRACE (testing::Message() << "sound " << sound);
        const auto image = Palette::dragImage (sound);
        // Asserted, not just expected, since the pixel positions below only make sense at this
        // size.
        ASSERT_EQ (image.getWidth(), 70);
        ASSERT_EQ (image.getHeight(), 26);
        // The left edge holds no text; 0.9 alpha survives as 0xe6, give or take the rounding of one blend.
        EXPECT_LE (colourDistance (pixelAt (image, 2, 13), nightGreen.withAlpha ((juce::uint8) 0xe6)), 2);
        EXPECT_LT (pixelAt (image, 0, 0).getAlpha(), 0x80) << "rounded corner";
        EXPECT_TRUE (hasColourIn (image, { 10, 4, 50, 18 }, colour)) << "the name";
        for (auto other : { lime, springGreen, cyan, apricot })
        {
            if (other != colour)
            {
                // Searches the whole image, with a tolerance of 3 against the 6 used to find the
                // name, so only a nearly exact match counts as a foreign colour.
                EXPECT_FALSE (hasColourIn (image, image.getBounds(), other, 3));
            }
        }
    }
}

TEST_F (PaletteFixture, TabsShowWhichIsOpenInTheirFillAndTitleColours)
{
    for (int group = 0; group < 3; ++group)
    {
        palette.group = group;
        const auto image = Cantrel::Test::paintToImage (palette);
        for (int tab = 0; tab < 3; ++tab)
        {
            SCOPED_TRACE (testing::Message() << "group " << group << ", tab " << tab);
            const auto bounds = palette.tabBounds (tab);
            // Two pixels in from the tab's left edge, at half its height.
            const auto fill = pixelAt (image, bounds.getX() + 2, 10);
            // A closed tab is the same colour painted with less alpha, so the colour is compared
            // with alpha set aside and the alpha is checked on its own: 0xff when open, 0x59
            // (about 35%) when closed.
            EXPECT_LE (colourDistance (fill.withAlpha (1.0f), nightGreen), 2);
            EXPECT_NEAR (fill.getAlpha(), tab == group ? 0xff : 0x59, 1);
            // Closed tabs all have ink titles. An open one takes the colour of its sounds, which
            // is apricot for the third tab and springGreen for the other two.
            const auto title = tab != group ? ink : tab == 2 ? apricot : springGreen;
            EXPECT_TRUE (hasColourIn (image, bounds, title));
        }
    }
}

TEST_F (PaletteFixture, EachTileShowsTheMarkAndNameOfItsKindOfSound)
{
    enum Mark { dot, square, triangle };
    struct Case { int group, sound; Mark mark; juce::Colour colour; };
    const Case cases[] = { { 0, 0, dot, lime },        { 0, 2, dot, lime },          { 0, 3, dot, springGreen },
                           { 0, 10, dot, springGreen }, { 0, 16, square, cyan },     { 0, 18, square, cyan },
                           { 1, 15, dot, springGreen }, { 2, 19, triangle, apricot }, { 2, 26, triangle, apricot } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "sound " << c.sound);
        palette.group = c.group;
        const auto image = Cantrel::Test::paintToImage (palette);
        // Read after the group is set, because the bounds depend on which tiles are shown.
        const auto tile = palette.tileBounds (c.sound);
        const int x = tile.getX(), y = tile.getY();

        EXPECT_LE (colourDistance (pixelAt (image, x + 3, y + 14), nightGreen), 2) << "tile";
        // Each mark is centred 14 pixels in and 14 down, the middle of a 28 pixel high tile. One
        // pixel cannot tell the shapes apart, so the square is also probed at its hollow centre
        // and the triangle at its empty upper left.
        switch (c.mark)
        {
            case dot: EXPECT_LE (colourDistance (pixelAt (image, x + 14, y + 14), c.colour), 2); break;
            case square:
                EXPECT_LE (colourDistance (pixelAt (image, x + 9, y + 14), c.colour), 2) << "outline";
                EXPECT_LE (colourDistance (pixelAt (image, x + 14, y + 14), nightGreen), 2) << "hollow";
                break;
            case triangle:
                EXPECT_LE (colourDistance (pixelAt (image, x + 14, y + 16), c.colour), 2);
                EXPECT_LE (colourDistance (pixelAt (image, x + 9, y + 10), nightGreen), 2) << "points up";
                break;
        }
        // Starts 25 pixels in, past the mark, which has the same colour and would otherwise
        // satisfy the check without any name.
        EXPECT_TRUE (hasColourIn (image, { x + 25, y, tile.getWidth() - 25, 28 }, c.colour)) << "the name";
    }
}

TEST_F (PaletteFixture, OnlyThePressedTileLightsUpAndThePaletteHasNoBackground)
{
    // The image is painted while the button is still down, since the release would clear the
    // highlight. The press is on the right tile of the first row, so (95, 44) is inside it and (3,
    // 44) is in its neighbour on the left.
    mouse.down ({ 140, 30 }); // Nnn
    const auto image = Cantrel::Test::paintToImage (palette);
    EXPECT_EQ (pixelAt (image, 95, 44), juce::Colour (0xff373f39)) << "pressed";
    EXPECT_LE (colourDistance (pixelAt (image, 3, 44), nightGreen), 2) << "not pressed";
    // In turn: between the columns, between the first two rows, below the last row and between the
    // first two tabs.
    for (const auto gap : { juce::Point<int> (88, 40), juce::Point<int> (40, 56), juce::Point<int> (40, 254), juce::Point<int> (58, 10) })
        EXPECT_EQ (pixelAt (image, gap.x, gap.y).getAlpha(), 0) << gap.toString();
    mouse.up ({ 140, 30 });
}

TEST_F (PaletteFixture, AnEmptyOnPickOrAZeroSizeIsHarmless)
{
    // Calling an empty std::function throws, so the click on a tile below would fail the test if
    // the palette called it unchecked.
    palette.onPick = nullptr;
    mouse.click ({ 40, 30 });
    EXPECT_EQ (palette.pressed, -1);

    palette.onPick = [this] (int sound) { picks.push_back (sound); };
    palette.setBounds (0, 0, 0, 0);
    Cantrel::Test::paintToImage (palette);
    // At full size the first two points would hit the first tab and the first tile; with no area
    // they must pick nothing and leave the group at 0.
    for (const auto at : { juce::Point<float> (0, 0), juce::Point<float> (0, 26), juce::Point<float> (-1, 30) })
        mouse.click (at);
    EXPECT_TRUE (picks.empty());
    EXPECT_EQ (palette.group, 0);
}

TEST (PaletteCursor, IsTheDraggingHand)
{
    Palette palette;
    EXPECT_EQ (palette.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}

} // namespace
} // namespace Cantrel::Ui
