/*
 * Checks a point-editing panel by loading points into it and reading its child components
 * directly. Tests that depend on the kind of point build a contour from pointAt, pass it to
 * showPoint with an index, then look at titles, visibility, bounds or painted pixels. The others
 * put values or text straight into the boxes and sliders, without loading a point. The fixture
 * gives each of its tests a new inspector at full size and counts onChange calls, so a test can
 * prove that showing a point is not reported as an edit. The caption test at the end builds its
 * own inspector.
 */
#include "ui/Inspector.h"

#include "support/UiTestSupport.h"
#include "ui/Colours.h"
#include "support/TestContours.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace Cantrel::Ui
{
namespace
{
using Test::contourOf;

// With rest left at -1 the point is a sung one and snd names it; from 0 up, rest picks a kind of
// rest and takes over the title, as in the Breath case below. Fields not set here keep Point's own
// defaults.
Point pointAt (float t, int snd, int rest = -1)
{
    Point p;
    p.t = t;
    p.snd = snd;
    p.rest = rest;
    return p;
}

struct InspectorView : ::testing::Test
{
    InspectorView()
    {
        inspector.setBounds (0, 0, 206, 392); // the size the editor gives it
        // The callback holds this, which is sound because the inspector is a member and cannot
        // outlive the fixture. The point passed in is ignored: only the number of calls matters to
        // the tests.
        inspector.onChange = [this] (const Point&) { ++changes; };
    }

    /** Every row by name, a row's caption and control together. */
    std::map<std::string, std::vector<juce::Component*>> rows()
    {
        auto& in = inspector;
        std::map<std::string, std::vector<juce::Component*>> all {
            { "Sound", { &in.soundCaption, &in.soundBox } },
            { "Curve to next", { &in.curveCaption, &in.curveBox } },
            { "Consonant", { &in.consonantCaption, &in.consonantBox } },
            { "Leans towards", { &in.leanCaption, &in.leanBox } },
            { "Repeat", { &in.repeatCaption, &in.repeatBox } },
            { "Alternates", { &in.altCaption, &in.altBoxes[0], &in.altSliders[0], &in.altBoxes[1], &in.altSliders[1],
                              &in.altBoxes[2], &in.altSliders[2] } },
        };
        // Pointers, so that the map ends up naming the inspector's live components. A row missing
        // from this table or the map above would escape the visibility test, which walks only what
        // rows() returns.
        const std::pair<const char*, Inspector::Row*> sliderRows[] = {
            { "Strength", &in.strengthRow }, { "Cons. length", &in.consLengthRow }, { "Arrival spread", &in.spreadRow },
            { "Tightness", &in.tightnessRow }, { "Lean", &in.leanRow },           { "Vibrato", &in.vibratoRow },
            { "Breathiness", &in.breathRow }, { "Brightness", &in.brightRow },
        };
        for (const auto& [name, row] : sliderRows)
            all[name] = { &row->label, &row->slider };
        return all;
    }

    Inspector inspector;
    int changes = 0;
};

// The index counts from 0 and the title from 1, so index 2 reads "Point 3". Times show in
// milliseconds at 0 and in seconds at 1200 ms. A contour's only point cannot be deleted, and the
// button has to come back once a longer contour is loaded. The change count is read after both
// loads, so it covers the two of them.
TEST_F (InspectorView, LoadingAPointTitlesItAndSendsNothingBack)
{
    inspector.showPoint (contourOf ({ pointAt (0.0f, 6) }), 0);
    EXPECT_EQ (inspector.title, "Point 1: Ah at 0 ms");
    EXPECT_EQ (inspector.index, 0);
    EXPECT_FALSE (inspector.deleteButton.isEnabled()) << "the only point";

    const auto contour = contourOf ({ pointAt (0.0f, 6), pointAt (600.0f, 10), pointAt (1200.0f, 6, 1) });
    inspector.showPoint (contour, 2);
    EXPECT_EQ (inspector.title, "Point 3: Breath at 1.2 s");
    EXPECT_EQ (inspector.point, contour.points[2]);
    EXPECT_TRUE (inspector.deleteButton.isEnabled());
    EXPECT_EQ (changes, 0);
    EXPECT_FALSE (inspector.loading);
}

TEST_F (InspectorView, AnIndexOutsideTheContourLeavesItAsItWas)
{
    const auto contour = contourOf ({ pointAt (0.0f, 6), pointAt (600.0f, 10) });
    inspector.showPoint (contour, 1);
    // One below the range, the first index past a contour of two, and one far past it. The contour
    // passed here differs from the loaded one in both points, so a partial update would show up in
    // the point or the title.
    for (int index : { -1, 2, 40 })
    {
        inspector.showPoint (contourOf ({ pointAt (5.0f, 3), pointAt (9.0f, 4) }), index);
        EXPECT_EQ (inspector.index, 1);
        EXPECT_EQ (inspector.point, contour.points[1]);
        EXPECT_EQ (inspector.title, "Point 2: Ee at 600 ms");
    }
}

TEST_F (InspectorView, ShowsTheRowsOfEachKindOfPoint)
{
    const std::set<std::string> sung { "Sound", "Curve to next", "Consonant", "Leans towards", "Alternates", "Strength",
                                       "Cons. length", "Arrival spread", "Tightness", "Lean", "Vibrato", "Breathiness",
                                       "Brightness" };
    const std::set<std::string> plain { "Sound", "Consonant", "Cons. length", "Tightness" };
    const std::set<std::string> grid { "Sound", "Repeat", "Strength", "Tightness" };
    const std::set<std::string> other { "Sound", "Strength", "Tightness" };
    // One inspector goes through the cases in order. The sung point comes back at the end to prove
    // that rows hidden by the rests are shown again, not just that they start out visible.
    const std::pair<int, const std::set<std::string>*> cases[] = { { -1, &sung }, { 0, &plain }, { 2, &plain },  { 3, &grid },
                                                                   { 5, &grid },  { 7, &grid },  { 8, &other }, { 10, &other },
                                                                   { -1, &sung } };
    for (const auto& [rest, shown] : cases)
    {
        SCOPED_TRACE (testing::Message() << "rest " << rest);
        inspector.showPoint (contourOf ({ pointAt (0.0f, 6, rest), pointAt (10.0f, 6) }), 0);
        // Checks both directions: a row in the set must be visible, and a row outside it must be
        // hidden, caption and control alike.
        for (const auto& [name, components] : rows())
            for (auto* c : components)
                EXPECT_EQ (c->isVisible(), shown->count (name) == 1) << name;
        EXPECT_TRUE (inspector.deleteButton.isVisible());
    }
}

TEST_F (InspectorView, ARestKindNotOfferedStillShowsAsChosen)
{
    inspector.showPoint (contourOf ({ pointAt (0.0f, 6, 6) }), 0); // Hat, from a patch
    // Rest kinds follow the 16 sounds in this list, so kind r has the ID 17 + r: plain rest 0 is
    // 17, and kind 6 here is 23.
    EXPECT_EQ (inspector.soundBox.getSelectedId(), 23);
    EXPECT_EQ (inspector.soundBox.getText(), "Hat");
    // These IDs are rest kinds 5 to 7. Disabling an item only stops the user from picking it; the
    // box can still have it selected, which is how a loaded point keeps its kind.
    for (int id : { 22, 23, 24 })
        EXPECT_FALSE (inspector.soundBox.isItemEnabled (id));
    EXPECT_TRUE (inspector.soundBox.isItemEnabled (21));
    EXPECT_TRUE (inspector.repeatBox.isVisible());
}

/** The text each box shows for some of its IDs. */
TEST_F (InspectorView, ListsHoldTheirItemsUnderTheirIds)
{
    struct Case { juce::ComboBox* box; int id; const char* text; };
    auto& in = inspector;
    // IDs start at 1 because a juce::ComboBox uses 0 for "nothing selected". Sound s has ID s + 1
    // in the sound box, but the lean and alternate boxes put an empty choice first, which moves it
    // to s + 2: "Oh-oo" is 16 in the first and 17 in the others.
    const Case cases[] = {
        { &in.soundBox, 1, "Mmm" },          { &in.soundBox, 11, "Ee" },          { &in.soundBox, 12, "Ay" },
        { &in.soundBox, 16, "Oh-oo" },       { &in.soundBox, 17, "Rest" },        { &in.soundBox, 19, "Glottal" },
        { &in.soundBox, 20, "Click" },       { &in.soundBox, 25, "Lip trill" },   { &in.soundBox, 27, "Fry" },
        { &in.curveBox, 1, "S-curve" },      { &in.curveBox, 6, "Move, then hold" },
        { &in.consonantBox, 1, "None" },     { &in.consonantBox, 2, "M" },        { &in.consonantBox, 22, "R" },
        { &in.consonantBox, 23, "Ng" },      { &in.leanBox, 1, "Nothing" },       { &in.leanBox, 2, "Mmm" },
        { &in.leanBox, 17, "Oh-oo" },        { &in.repeatBox, 1, "Once" },        { &in.repeatBox, 7, "1/32" },
        { &in.altBoxes[0], 1, "-" },         { &in.altBoxes[2], 17, "Oh-oo" },
    };
    for (const auto& c : cases)
    {
        // An ID that the list lacks would leave the box with empty text, so the comparison below
        // also proves that the item exists.
        c.box->setSelectedId (c.id, juce::dontSendNotification);
        EXPECT_EQ (c.box->getText(), juce::String (c.text)) << "ID " << c.id;
    }
    // The totals catch extra items that the sampled IDs would miss: 16 sounds and 11 rests make
    // 27, and 16 sounds with the empty choice make 17.
    EXPECT_EQ (in.soundBox.getNumItems(), 27);
    EXPECT_EQ (in.consonantBox.getNumItems(), 23);
    EXPECT_EQ (in.leanBox.getNumItems(), 17);
    EXPECT_EQ (in.altBoxes[1].getNumItems(), 17);
}

TEST_F (InspectorView, CaptionsAndTooltipsHoldTheirTexts)
{
    auto& in = inspector;
    EXPECT_EQ (in.deleteButton.getButtonText(), "Delete point");
    EXPECT_EQ (in.altCaption.getText(), "Also sings, by chance");
    EXPECT_EQ (in.repeatCaption.getText(), "Repeat");
    EXPECT_EQ (in.consLengthRow.label.getText(), "Cons. length");
    EXPECT_EQ (in.consonantBox.getTooltip(), "The consonant sung just before this point: a stop (P, T, K...), a hiss (S, F, X...) or a hum or glide (M, L, R...)");
    EXPECT_EQ (in.repeatBox.getTooltip(), "Once, or again on every division of the host's tempo until the next point");
    EXPECT_EQ (in.tightnessRow.slider.getTooltip(), "Glide: the singers drift into this point in their own time. Snap: they change together, at once. On a rest: how together they stop.");
    for (auto& box : in.altBoxes)
        EXPECT_EQ (box.getTooltip(), "Another sound this point may sing instead. Each note draws one when it starts; a chord shares the draw.");
    EXPECT_TRUE (in.soundBox.getTooltip().isEmpty());
}

TEST_F (InspectorView, SlidersShowPercentTimesOrTheTightnessWords)
{
    struct Case { juce::Slider* slider; double value; const char* text; };
    auto& in = inspector;
    // Tightness uses its words where the percentage would round to an end: 0.004 is 0.4% and reads
    // "glide", 0.996 is 99.6% and reads "snap". The bytes C3 97 are the multiplication sign in
    // UTF-8; the literal is split after them because a hex escape would otherwise swallow the
    // digits that follow.
    const Case cases[] = {
        { &in.strengthRow.slider, 0.5, "50%" },     { &in.vibratoRow.slider, 2.0, "200%" },
        { &in.breathRow.slider, 0.125, "12%" },     { &in.brightRow.slider, 0.375, "38%" }, // halves to the even neighbour
        { &in.tightnessRow.slider, 0.0, "glide" },  { &in.tightnessRow.slider, 0.004, "glide" },
        { &in.tightnessRow.slider, 0.5, "50%" },    { &in.tightnessRow.slider, 0.996, "snap" },
        { &in.tightnessRow.slider, 1.0, "snap" },   { &in.consLengthRow.slider, 0.25, "\xc3\x97" "0.25" },
        { &in.consLengthRow.slider, 4.0, "\xc3\x97" "4.00" }, { &in.altSliders[1], 0.3, "30%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.slider->getTextFromValue (c.value), juce::String::fromUTF8 (c.text)) << c.value;
}

TEST_F (InspectorView, TheConsonantLengthHasOneAtTheMiddleOfItsTravel)
{
    auto& slider = inspector.consLengthRow.slider;
    slider.setValue (slider.proportionOfLengthToValue (0.5), juce::dontSendNotification);
    EXPECT_EQ (slider.getValue(), 1.0);
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String::fromUTF8 ("\xc3\x97" "1.00"));
    // The skew that puts a value at mid-travel is ln 0.5 / ln p, where p is the value's linear
    // share of the range. For 1 in a range of 0.25 to 4, p is 0.75 / 3.75 = 0.2, which gives
    // 0.4307.
    EXPECT_NEAR (slider.getSkewFactor(), 0.4307, 0.0001);
}

TEST_F (InspectorView, TypedTextReadsAsTheTextShown)
{
    struct Case { juce::Slider* slider; const char* text; double value; };
    auto& in = inspector;
    // Text that cannot be read gives back the slider's current value, so that value is set to one
    // no other spread case expects. "loud" and the empty string must both return 0.4.
    in.spreadRow.slider.setValue (0.4, juce::dontSendNotification);
    const Case cases[] = {
        { &in.spreadRow.slider, "50%", 0.5 },      { &in.spreadRow.slider, "25", 0.25 },
        { &in.spreadRow.slider, " 7 % ", 0.07 },    { &in.spreadRow.slider, "loud", 0.4 },
        { &in.spreadRow.slider, "", 0.4 },         { &in.tightnessRow.slider, "snap", 1.0 },
        { &in.tightnessRow.slider, "Glide", 0.0 }, { &in.consLengthRow.slider, "x2.5", 2.5 },
        { &in.consLengthRow.slider, "\xc3\x97" "0.5", 0.5 },
        { &in.altSliders[0], "30%", 0.3 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.slider->getValueFromText (juce::String::fromUTF8 (c.text)), c.value) << c.text;
}

TEST_F (InspectorView, LaysOutASungPointInTheEditorsColumn)
{
    inspector.showPoint (contourOf ({ pointAt (0.0f, 6), pointAt (10.0f, 6) }), 0);
    auto& in = inspector;
    // The column runs from x 8 to 198, 190 wide, and each kind of row splits it differently: 92 +
    // 98 for captions and boxes, 72 + 4 + 114 for alternates, 74 + 116 for sliders. Slider rows
    // are 19 apart, so strength at 198 puts tightness, the fourth, at 255 and brightness, the
    // eighth, at 331. The button is centred: 103 - 65 = 38.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &in.soundCaption, { 8, 25, 92, 23 } },        { &in.soundBox, { 100, 27, 98, 19 } },
        { &in.curveBox, { 100, 50, 98, 19 } },          { &in.consonantBox, { 100, 73, 98, 19 } },
        { &in.leanCaption, { 8, 94, 92, 23 } },         { &in.altCaption, { 8, 119, 190, 14 } },
        { &in.altBoxes[0], { 8, 135, 72, 17 } },        { &in.altSliders[0], { 84, 133, 114, 21 } },
        { &in.altBoxes[2], { 8, 177, 72, 17 } },        { &in.strengthRow.label, { 8, 198, 74, 19 } },
        { &in.strengthRow.slider, { 82, 198, 116, 19 } }, { &in.tightnessRow.slider, { 82, 255, 116, 19 } },
        { &in.brightRow.slider, { 82, 331, 116, 19 } }, { &in.deleteButton, { 38, 352, 130, 23 } },
    };
    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (component->getBounds(), bounds) << component->getBounds().toString();
}

TEST_F (InspectorView, LaysOutEachKindOfRest)
{
    struct Case { int rest, height; juce::Component* component; juce::Rectangle<int> bounds; };
    auto& in = inspector;
    // At full height the button starts 13 pixels below the tightness slider, wherever that ends:
    // 118 gives 131, 119 gives 132 and 95 gives 108.
    const Case cases[] = {
        { 1, 392, &in.soundBox, { 100, 27, 98, 20 } },           { 1, 392, &in.consonantBox, { 100, 51, 98, 20 } },
        { 1, 392, &in.consLengthRow.slider, { 82, 73, 116, 20 } }, { 1, 392, &in.tightnessRow.slider, { 82, 97, 116, 21 } },
        { 1, 392, &in.deleteButton, { 38, 131, 130, 24 } },
        { 4, 392, &in.repeatBox, { 100, 51, 98, 20 } },          { 4, 392, &in.strengthRow.slider, { 82, 77, 116, 21 } },
        { 4, 392, &in.tightnessRow.label, { 8, 98, 74, 21 } },   { 4, 392, &in.deleteButton, { 38, 132, 130, 24 } },
        { 9, 392, &in.strengthRow.slider, { 82, 53, 116, 21 } }, { 9, 392, &in.tightnessRow.slider, { 82, 74, 116, 21 } },
        { 9, 392, &in.deleteButton, { 38, 108, 130, 24 } },
        // Little room below: centred in what is left, or just above the last row's bottom.
        { 1, 130, &in.deleteButton, { 38, 117, 130, 24 } },      { 1, 120, &in.deleteButton, { 38, 116, 130, 24 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rest " << c.rest << ", height " << c.height);
        // JUCE lays a component out again only when its size changes, so between cases of equal
        // height this call does nothing. The new kind's rows then fall into place only if
        // showPoint does the layout itself.
        inspector.setBounds (0, 0, 206, c.height);
        inspector.showPoint (contourOf ({ pointAt (0.0f, 6, c.rest), pointAt (10.0f, 6) }), 0);
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.component->getBounds().toString();
    }
}

TEST_F (InspectorView, RowsAreCutShortWhereTheColumnEndsAndNoSizeBreaksIt)
{
    // At 100 x 60 the column is 84 wide, from 8 to 92, and ends at y 60. The sound caption takes
    // all of that width and leaves its box none; the curve row keeps 12 pixels of height, and
    // later rows collapse to zero at the bottom edge. The button is not cut: it keeps its 130
    // pixels around the middle, 50 - 65 = -15.
    inspector.setBounds (0, 0, 100, 60);
    inspector.showPoint (contourOf ({ pointAt (0.0f, 6) }), 0);
    auto& in = inspector;
    EXPECT_EQ (in.soundBox.getBounds(), juce::Rectangle<int> (92, 27, 0, 19));
    EXPECT_EQ (in.curveCaption.getBounds(), juce::Rectangle<int> (8, 48, 84, 12));
    EXPECT_EQ (in.consonantCaption.getBounds(), juce::Rectangle<int> (8, 60, 84, 0));
    EXPECT_EQ (in.brightRow.slider.getBounds(), juce::Rectangle<int> (82, 60, 10, 0));
    EXPECT_EQ (in.deleteButton.getBounds(), juce::Rectangle<int> (-15, 49, 130, 23));

    // No area at all, a width smaller than the two 8-pixel margins, and a height that ends above
    // the first row. Each is painted as well as laid out, for a sung point and two kinds of rest.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (10, 392), juce::Point<int> (206, 5) })
    {
        for (int rest : { -1, 1, 4 })
        {
            inspector.setBounds (0, 0, size.x, size.y);
            inspector.showPoint (contourOf ({ pointAt (0.0f, 6, rest) }), 0);
            Cantrel::Test::paintToImage (inspector);
            for (auto* c : in.getChildren())
                EXPECT_GE (c->getWidth(), 0);
            // Up to 16 pixels the margins use up the whole width, so the column is empty and stays
            // at x 8 instead of turning negative. The button centres on that: 8 - 65 = -57.
            if (size.x <= 16)
            {
                EXPECT_EQ (in.deleteButton.getX(), -57);
            }
        }
    }
}

TEST_F (InspectorView, PaintsOnlyTheTitleInInk)
{
    inspector.showPoint (contourOf ({ pointAt (1500.0f, 3), pointAt (3000.0f, 6) }), 0);
    // Calling paint directly leaves the child components out, so what appears is the inspector's
    // own drawing.
    const auto image = Cantrel::Test::paintWith (206, 392, [this] (juce::Graphics& g) { inspector.paint (g); });
    const juce::Rectangle<int> titleArea (8, 4, 190, 22);
    int inkPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // ASSERT ends the test at the first stray pixel instead of reporting thousands. Inside
            // the title area only near-exact ink counts, since the blended edges of the letters
            // are neither ink nor an error.
            if (! titleArea.contains (x, y))
                ASSERT_EQ (pixel.getAlpha(), 0) << x << "," << y;
            else if (Cantrel::Test::colourDistance (pixel, ink) <= 4)
                ++inkPixels;
        }
    EXPECT_GT (inkPixels, 20) << inspector.title;
}

TEST_F (InspectorView, DeletePointAsksTheEditor)
{
    int removes = 0;
    // Two points are needed here: with one, the button is disabled and would ignore the click.
    inspector.showPoint (contourOf ({ pointAt (0.0f, 6), pointAt (10.0f, 6) }), 1);
    inspector.deleteButton.triggerClick();
    Cantrel::Test::runMessageLoop (20); // a button's click arrives asynchronously
    EXPECT_EQ (removes, 0) << "nobody listening yet";

    // The lambda refers to a local while the inspector lives on in the fixture, so the click has
    // to be delivered before the test body returns.
    inspector.onRemove = [&] { ++removes; };
    inspector.deleteButton.triggerClick();
    Cantrel::Test::runMessageLoop (20);
    EXPECT_EQ (removes, 1);
    // A deletion is announced through onRemove alone and must not count as an edit of the point.
    EXPECT_EQ (changes, 0);
}

} // namespace
} // namespace Cantrel::Ui

namespace Cantrel::Ui
{
namespace
{
using Test::contourOf;

// A caption shortened with an ellipsis hides the row's name; each must fit its column at the
// narrowest squeeze its label allows.
TEST (InspectorCaptions, EverySliderRowNameFitsItsColumn)
{
    Inspector inspector;
    inspector.setSize (206, 392);
    // A sung point is the kind that shows all eight slider rows.
    inspector.showPoint (contourOf ({ pointAt (0.0f, 6) }), 0);
    for (auto* row : { &inspector.strengthRow, &inspector.consLengthRow, &inspector.spreadRow, &inspector.tightnessRow,
                       &inspector.leanRow, &inspector.vibratoRow, &inspector.breathRow, &inspector.brightRow })
    {
        const auto& label = row->label;
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // A JUCE label squeezes its text sideways down to this scale before it resorts to an
        // ellipsis, so this is the narrowest the whole name can get. It has to fit the width
        // inside the label's border, not the label's full width.
        const float squeezed = label.getFont().getStringWidthFloat (label.getText()) * label.getMinimumHorizontalScale();
        EXPECT_LE (squeezed, (float) textArea.getWidth()) << label.getText();
    }
}

} // namespace
} // namespace Cantrel::Ui
