/*
 * Checks the knob, button row and menu that tie a control to one parameter of a real processor, in
 * both directions. A test builds a widget from the processor and a row index, places it in the
 * host component, then either works the control and reads the parameter, or sets the parameter and
 * reads the control. Knobs and menus follow a change made on the test's own thread at once,
 * whereas a button row shows a host's change only after its update call. Expected names, ranges
 * and defaults come partly from the parameter table and partly from literals. Widgets are locals
 * of each test, so they are destroyed before the fixture's processor.
 */
#include "ui/ParameterWidgets.h"

#include "plugin/CantrelProcessor.h"
#include "support/UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <thread>

namespace Cantrel::Ui
{
namespace
{
using Cantrel::Test::colourDistance;
using Cantrel::Test::MouseDriver;
using Cantrel::Test::pixelAt;

// A processor and a parent carrying the editor's look and feel, as the editor gives its children.
class WidgetTest : public ::testing::Test
{
protected:
    ~WidgetTest() override
    {
        host.removeAllChildren();
        // Drops the host's pointer to the look and feel before either of them is destroyed.
        host.setLookAndFeel (nullptr);
    }

    void SetUp() override
    {
        host.setLookAndFeel (&lookAndFeel);
        host.setBounds (0, 0, 800, 200);
    }

    // Adds a widget under the look and feel at its editor size.
    void place (juce::Component& widget, int width, int height)
    {
        // A component without a look and feel of its own uses its parent's, so the widget has to
        // be a child of the host before anything about its appearance is read.
        host.addAndMakeVisible (widget);
        widget.setBounds (0, 0, width, height);
        // The widget was built before it had a parent, and so under the default look and feel.
        // This tells it and its children to restyle themselves; a slider, for one, makes its text
        // box anew.
        widget.sendLookAndFeelChange();
    }

    juce::RangedAudioParameter& parameter (int index)
    {
        // Goes from row index to id to parameter object. The index must be a valid row, as neither
        // the row nor the pointer found is checked.
        return *processor.parameters.getParameter (paramSpecs()[(size_t) index].id);
    }

    // Members are destroyed in reverse order, so the processor, which the widgets and listeners
    // refer to, goes last.
    CantrelProcessor processor;
    LookAndFeel lookAndFeel;
    juce::Component host;
};

// JUCE keeps a slider's value box as a child label and has no accessor for it. A restyled slider
// replaces that label, so look it up each time instead of keeping the reference.
juce::Label& textBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    throw std::runtime_error ("slider has no text box");
}

// Types into a knob's value box and presses return.
void typeInto (Knob& knob, const juce::String& text)
{
    // Opens the label's editor, which exists only while the box is being edited.
    knob.slider.showTextBox();
    auto* editor = textBoxOf (knob.slider).getCurrentTextEditor();
    // A failed ASSERT returns from this helper only; the calling test carries on to its own
    // checks.
    ASSERT_NE (editor, nullptr);
    // Sets the text without notifying anyone, so the parameter can change only when the box
    // closes.
    editor->setText (text, false);
    // False means the editor's contents are kept, which commits the text as return does.
    knob.slider.hideTextBox (false);
}

using KnobTest = WidgetTest;

TEST_F (KnobTest, CaptionsAndTextsAtTheDefaults)
{
    struct Case { int index; const char* caption; const char* text; };
    // The multiplication and plus-minus signs are spelled as UTF-8 bytes. The literals are split
    // after them because a hex escape takes in every hex digit that follows: "\x971" would be read
    // as one oversized escape.
    const Case cases[] = {
        { ParamIndex::dur, "Length", "6.0 s" },          { ParamIndex::velSpeed, "Velocity", "+50%" },
        { ParamIndex::speed, "Speed", "\xc3\x97" "1.00" }, { ParamIndex::ensType, "Type", "Ensemble" },
        { ParamIndex::echoSync, "Sync", "Tempo" },       { ParamIndex::echoBeat, "Beat", "1/4" },
        { ParamIndex::trim, "Patch level", "0.0 dB" },   { ParamIndex::bendRange, "Bend range", "\xc2\xb1" "2 st" },
    };
    for (const auto& c : cases)
    {
        processor.setParam (c.index, paramSpecs()[(size_t) c.index].defaultValue); // the factory patch differs
        Knob knob (processor, c.index);
        place (knob, 72, 84);
        EXPECT_EQ (knob.label.getText(), juce::String (c.caption)) << c.index;
        // Decoded explicitly, as a juce::String built straight from a char pointer expects plain
        // ASCII.
        EXPECT_EQ (textBoxOf (knob.slider).getText(), juce::String::fromUTF8 (c.text)) << c.index;
    }
}

TEST_F (KnobTest, ShortCaptionsWhereTheSectionNamesTheGroup)
{
    using namespace ParamIndex;
    const std::map<int, juce::String> shortCaptions = {
        { velSpeed, "Velocity" }, { speedVar, "Variation" }, { vibDepth, "Depth" },     { vibRate, "Rate" },
        { vibDelay, "Delay" },    { reverb, "Mix" },         { ensType, "Type" },       { ensMix, "Mix" },
        { ensRate, "Rate" },      { ensDepth, "Depth" },     { echoSync, "Sync" },      { echoTime, "Time" },
        { echoBeat, "Beat" },     { echoFb, "Feedback" },    { echoTone, "Tone" },      { echoPing, "Ping-pong" },
        { echoMix, "Mix" },       { revSize, "Size" },       { revTone, "Tone" },       { trim, "Patch level" },
    };
    // Goes through every row, so a new parameter is covered without an entry in the map as long as
    // its caption is its full name. No placing is needed, since the caption is set on
    // construction.
    for (int index = 0; index < numParams; ++index)
    {
        Knob knob (processor, index);
        const auto found = shortCaptions.find (index);
        const auto expected = found != shortCaptions.end() ? found->second : juce::String (paramSpecs()[(size_t) index].name);
        EXPECT_EQ (knob.label.getText(), expected) << paramSpecs()[(size_t) index].id;
    }
}

TEST_F (KnobTest, CaptionSliderAndDrawingArea)
{
    Knob knob (processor, ParamIndex::velSpeed);
    place (knob, 72, 84);

    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 0, 72, 14));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 14, 72, 70));
    // Relative to the slider, not the knob: the 70 pixel high slider gives its last 15 to the
    // value box and leaves 55 for drawing, and the box is inset by 1 on each side.
    EXPECT_EQ (textBoxOf (knob.slider).getBounds(), juce::Rectangle<int> (1, 55, 70, 15));
    EXPECT_EQ (lookAndFeel.getSliderLayout (knob.slider).sliderBounds, juce::Rectangle<int> (0, 0, 72, 55));

    EXPECT_FLOAT_EQ (knob.label.getFont().getHeight(), 11.5f);
    EXPECT_TRUE (knob.label.getFont().isBold());
    EXPECT_EQ (knob.label.getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (knob.label.getMinimumHorizontalScale(), 0.75f);
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), ink);

    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.slider.isTextBoxEditable());
    const auto rotary = knob.slider.getRotaryParameters();
    // JUCE measures these angles clockwise from the top. They are 1.25 and 2.75 times pi, so the
    // knob sweeps 270 degrees from lower left, over the top, to lower right.
    EXPECT_NEAR (rotary.startAngleRadians, 3.926991f, 1e-5f);
    EXPECT_NEAR (rotary.endAngleRadians, 8.63938f, 1e-5f);
    EXPECT_TRUE (rotary.stopAtEnd);

    // A knob shorter than its caption band gives the caption everything.
    knob.setSize (72, 9);
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 0, 72, 9));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 9, 72, 0));
}

TEST_F (KnobTest, SliderAndParameterFollowEachOther)
{
    Knob knob (processor, ParamIndex::echoFb);
    place (knob, 72, 84);
    EXPECT_DOUBLE_EQ (knob.slider.getMinimum(), 0.0);
    // Compared as float because the limit is a float widened to double, which is not the double
    // 0.95.
    EXPECT_FLOAT_EQ ((float) knob.slider.getMaximum(), 0.95f);

    // The synchronous notification moves the parameter before this call returns, so it can be read
    // on the next line.
    knob.slider.setValue (0.7, juce::sendNotificationSync);
    EXPECT_NEAR (processor.paramValue (ParamIndex::echoFb), 0.7f, 1e-6f);

    processor.setParam (ParamIndex::echoFb, 0.2f);
    EXPECT_NEAR (knob.slider.getValue(), 0.2, 1e-6);
    EXPECT_EQ (textBoxOf (knob.slider).getText(), juce::String ("20%"));

    // A host thread's change reaches the knob through the message loop.
    std::thread hostThread ([&] { parameter (ParamIndex::echoFb).setValueNotifyingHost (0.5f); });
    // The thread must have finished before the loop runs, so that its change is already queued.
    // The value it sent is normalised: 0.5 of a range from 0 to 0.95 gives the 0.475 expected
    // below.
    hostThread.join();
    Cantrel::Test::runMessageLoop (50);
    EXPECT_NEAR (knob.slider.getValue(), 0.475, 1e-6);
}

TEST_F (KnobTest, TypedTextInUnitsAndChoiceNames)
{
    using namespace ParamIndex;
    struct Case { int index; const char* text; float value; };
    // A number typed into a choice row counts from 0, so "2" gives the same item as "Doubler".
    // Time text may be in seconds or milliseconds, and both end up as milliseconds: "1.5 s" is
    // 1500.
    const Case cases[] = {
        { velSpeed, "50%", 0.5f },      { velSpeed, "-25%", -0.25f },    { dur, "1.5 s", 1500.0f },
        { dur, "800 ms", 800.0f },      { speed, "\xc3\x97" "2", 2.0f }, { speed, "x0.5", 0.5f },
        { echoTime, "1.2 s", 1200.0f }, { trim, "+3 dB", 3.0f },
        // Choice rows shown as knobs: a name in any case, or the item's number.
        { ensType, "Doubler", 2.0f },   { ensType, "chorus", 0.0f },    { ensType, "2", 2.0f },
        { echoSync, "FREE", 0.0f },     { echoBeat, "1/8t", 1.0f },     { echoBeat, "1 Bar", 9.0f },
        { echoBeat, "7", 7.0f },
        // Text that names nothing gives the row's default, not the first item.
        { ensType, "wobble", 1.0f },    { echoBeat, "?", 5.0f },
    };
    for (const auto& c : cases)
    {
        Knob knob (processor, c.index);
        place (knob, 72, 84);
        // Start away from the expected value, so the typed text must move the parameter.
        const auto& row = paramSpecs()[(size_t) c.index];
        // Uses the row's maximum, or its minimum when the maximum is the very value expected.
        processor.setParam (c.index, c.value == row.maximum ? row.minimum : row.maximum);

        typeInto (knob, juce::String::fromUTF8 (c.text));
        // The tolerance grows with the value, as float precision does: 1500 allows about 0.015.
        // The fixed part keeps it above zero when the expected value is 0.
        EXPECT_NEAR (processor.paramValue (c.index), c.value, std::abs (c.value) * 1e-5f + 1e-6f) << row.id << " " << c.text;
        // The box must show the value in the row's own format afterwards, not the text as typed.
        EXPECT_EQ (textBoxOf (knob.slider).getText(), formatParamValue (c.index, c.value)) << row.id << " " << c.text;
    }
}

// Each gesture starts from a different end of the range, the double click from the minimum and the
// alt-click from the maximum, so neither can pass on the result of the other.
TEST_F (KnobTest, DoubleClickAndAltClickReturnToTheDefault)
{
    for (const int index : { (int) ParamIndex::dur, (int) ParamIndex::velSpeed, (int) ParamIndex::ensType })
    {
        Knob knob (processor, index);
        place (knob, 72, 84);
        const auto& row = paramSpecs()[(size_t) index];
        MouseDriver mouse (knob.slider);

        processor.setParam (index, row.minimum);
        // The middle of the 72 x 55 drawing area, clear of the value box below it.
        mouse.doubleClick ({ 36.0f, 27.0f });
        EXPECT_NEAR (processor.paramValue (index), row.defaultValue, row.defaultValue * 1e-5f + 1e-6f) << row.id;

        processor.setParam (index, row.maximum);
        mouse.click ({ 36.0f, 27.0f }, Cantrel::Test::leftButton (juce::ModifierKeys::altModifier));
        EXPECT_NEAR (processor.paramValue (index), row.defaultValue, row.defaultValue * 1e-5f + 1e-6f) << row.id;
    }
}

TEST_F (KnobTest, ANonFiniteHostValueShowsAsTheDefaultAndStaysDraggable)
{
    // A host can push a NaN into a float parameter; the block loop then uses the row's default,
    // and the knob shows that default rather than holding a NaN no drag can move.
    Knob knob (processor, ParamIndex::echoTime);
    place (knob, 72, 84);
    // Sent from the test's own thread, so the knob has already reacted when the next line reads
    // it.
    parameter (ParamIndex::echoTime).setValueNotifyingHost (std::nanf (""));
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 375.0);
    EXPECT_EQ (textBoxOf (knob.slider).getText(), juce::String ("375 ms"));

    MouseDriver mouse (knob.slider);
    // Twenty pixels straight up, which raises the value. Had the knob kept the NaN, every value
    // derived from it would be NaN too.
    mouse.dragPath ({ { 36.0f, 27.0f }, { 36.0f, 7.0f } });
    EXPECT_TRUE (std::isfinite (knob.slider.getValue()));
    EXPECT_GT (processor.paramValue (ParamIndex::echoTime), 375.0f);
    EXPECT_NEAR (processor.paramValue (ParamIndex::echoTime), (float) knob.slider.getValue(), 0.01f);
}

TEST_F (KnobTest, PaintedAtMinimumAndMaximum)
{
    // The drawing area is the slider's top 72 x 55, 14 pixels down: centre (36, 41.5), track radius
    // 25.2. Left of the centre and above it the stroke covers whole pixels.
    const juce::Colour cream (0xffeae2d1);
    Knob knob (processor, ParamIndex::echoMix);
    place (knob, 72, 84);
    struct Case { float value; juce::Colour arc; };
    // At 0 the bare track shows at all three points; at 1 the amber arc covers the full sweep. The
    // points are the left, top and right of the circle, all inside the 270 degrees.
    for (const auto& c : { Case { 0.0f, cream }, Case { 1.0f, amber } })
    {
        processor.setParam (ParamIndex::echoMix, c.value);
        const auto image = Cantrel::Test::paintToImage (knob);
        EXPECT_LE (colourDistance (pixelAt (image, 10, 41), c.arc), 2) << c.value;
        EXPECT_LE (colourDistance (pixelAt (image, 36, 16), c.arc), 2) << c.value;
        EXPECT_LE (colourDistance (pixelAt (image, 61, 41), c.arc), 2) << c.value;
    }
}

// Counts a parameter's gesture starts and ends, as a host sees them.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    // The conditional yields one of the two counters itself, not a copy, so the increment lands on
    // the chosen one.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int begins = 0, ends = 0, changes = 0;
};

TEST_F (KnobTest, ADragIsOneHostGesture)
{
    Knob knob (processor, ParamIndex::reverb);
    place (knob, 72, 84);
    GestureLog log;
    parameter (ParamIndex::reverb).addListener (&log);

    const float before = processor.paramValue (ParamIndex::reverb);
    MouseDriver mouse (knob.slider);
    mouse.down ({ 36.0f, 27.0f });
    // The gesture opens on the press, before any movement, so a host can tell that the value is
    // being held.
    EXPECT_EQ (log.begins, 1);
    mouse.drag ({ 36.0f, 17.0f });
    mouse.drag ({ 36.0f, 7.0f });
    // Still open after two moves: each move changes the value inside the one gesture.
    EXPECT_EQ (log.ends, 0);
    mouse.up ({ 36.0f, 7.0f });
    // The parameter outlives this local log, so the log has to be unregistered before the test
    // ends. It is done ahead of the checks.
    parameter (ParamIndex::reverb).removeListener (&log);

    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
    EXPECT_GT (log.changes, 0);
    EXPECT_GT (processor.paramValue (ParamIndex::reverb), before); // dragging up raises the value
}

using ChoiceTest = WidgetTest;

// An empty list of texts makes the row use the parameter's own item names. The width is divided in
// whole pixels: 340 / 3 = 113 per slot, each button sits 2 in from its slot's left edge and is 113
// - 4 = 109 wide, which puts them at x 2, 115 and 228.
TEST_F (ChoiceTest, ButtonsOfTheParametersItemsInEqualSlots)
{
    Choice choice (processor, ParamIndex::mode, {});
    place (choice, 340, 28);

    ASSERT_EQ (choice.buttons.size(), 3);
    const char* texts[] = { "Once", "Loop", "Back and forth" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (choice.buttons[i]->getButtonText(), juce::String (texts[i]));
        EXPECT_EQ (choice.buttons[i]->getBounds(), juce::Rectangle<int> (113 * i + 2, 0, 109, 28)) << i;
        // The button must not flip its own state on a click; which one is lit follows from the
        // parameter.
        EXPECT_FALSE (choice.buttons[i]->getClickingTogglesState());
    }

    // Slots narrower than the 4-pixel gap leave the buttons empty, not negative.
    choice.setSize (9, 28);
    // Here a slot is 9 / 3 = 3 wide, and 3 - 4 is clamped to 0.
    for (auto* button : choice.buttons)
        EXPECT_EQ (button->getWidth(), 0);
}

TEST_F (ChoiceTest, TextsOfItsOwnOrNone)
{
    // Texts passed in replace the item names and keep the order of the items.
    Choice own (processor, ParamIndex::join, { "Join", "Alone" });
    ASSERT_EQ (own.buttons.size(), 2);
    EXPECT_EQ (own.buttons[1]->getButtonText(), juce::String ("Alone"));

    // A row without choices has no buttons; laying it out and updating it are harmless.
    Choice none (processor, ParamIndex::dur, {});
    place (none, 100, 28);
    none.update();
    EXPECT_EQ (none.buttons.size(), 0);
}

TEST_F (ChoiceTest, ClickSetsTheParameterAndLightsOnlyThatItem)
{
    Choice choice (processor, ParamIndex::mode, {});
    place (choice, 340, 28);
    EXPECT_TRUE (choice.buttons[0]->getToggleState()); // the default, "Once", from the start

    MouseDriver mouse (*choice.buttons[1]);
    mouse.click ({ 50.0f, 14.0f });
    EXPECT_EQ (processor.paramValue (ParamIndex::mode), 1.0f);
    // The click relights the row by itself, with no call to update, unlike a change from the host.
    EXPECT_FALSE (choice.buttons[0]->getToggleState());
    EXPECT_TRUE (choice.buttons[1]->getToggleState());
    EXPECT_FALSE (choice.buttons[2]->getToggleState());

    // Clicking the lit item again keeps it lit (the row is not a set of toggles).
    mouse.click ({ 50.0f, 14.0f });
    EXPECT_TRUE (choice.buttons[1]->getToggleState());
}

TEST_F (ChoiceTest, HostChangesShowOnTheNextUpdate)
{
    Choice choice (processor, ParamIndex::mode, {});
    place (choice, 340, 28);

    // A normalised value, so 1.0 is the last of the three items, with a plain value of 2.
    parameter (ParamIndex::mode).setValueNotifyingHost (1.0f); // "Back and forth"
    // The old item stays lit until update is called; whoever owns the row has to call it for host
    // changes to appear.
    EXPECT_TRUE (choice.buttons[0]->getToggleState());
    EXPECT_FALSE (choice.buttons[2]->getToggleState());

    choice.update();
    EXPECT_FALSE (choice.buttons[0]->getToggleState());
    EXPECT_TRUE (choice.buttons[2]->getToggleState());
}

TEST_F (ChoiceTest, LitButtonIsForestWithMintText)
{
    Choice choice (processor, ParamIndex::mode, {});
    place (choice, 340, 28);
    // Here 1.0 is a plain value, the index of the second item, not the normalised maximum.
    processor.setParam (ParamIndex::mode, 1.0f);
    choice.update();

    const auto image = Cantrel::Test::paintToImage (choice);
    // (6, 6) inside a button lies past its rounded corner and clear of its centred text.
    EXPECT_LE (colourDistance (pixelAt (image, 2 + 6, 6), parchment.brighter (0.1f)), 2);
    EXPECT_LE (colourDistance (pixelAt (image, 115 + 6, 6), forest), 2);
    EXPECT_LE (colourDistance (pixelAt (image, 228 + 6, 6), parchment.brighter (0.1f)), 2);

    // The text is mint on the lit button and ink on the others.
    const auto countNear = [&] (int left, int right, juce::Colour colour) {
        // Counts pixels within 8 of the colour over the row's full height, with the right limit
        // exclusive.
        int count = 0;
        for (int y = 0; y < 28; ++y)
            for (int x = left; x < right; ++x)
                count += colourDistance (pixelAt (image, x, y), colour) <= 8 ? 1 : 0;
        return count;
    };
    // The limits are the buttons' own edges, 115 + 109 = 224 and 2 + 109 = 111. Asking for more
    // than 10 pixels means real lettering, not a stray blended edge.
    EXPECT_GT (countNear (115, 224, mint), 10);
    EXPECT_EQ (countNear (115, 224, ink), 0);
    EXPECT_GT (countNear (2, 111, ink), 10);
    EXPECT_EQ (countNear (2, 111, mint), 0);
}

using MenuTest = WidgetTest;

TEST_F (MenuTest, ChoirMenuListsItsItemsAndFollowsTheParameter)
{
    Menu menu (processor, ParamIndex::choir);
    place (menu, 178, 30);

    EXPECT_EQ (menu.label.getText(), juce::String ("Choir"));
    EXPECT_FLOAT_EQ (menu.label.getFont().getHeight(), 13.0f);
    EXPECT_TRUE (menu.label.getFont().isBold());
    EXPECT_EQ (menu.label.getJustificationType(), juce::Justification::centredLeft);

    const char* items[] = { "SATB", "Auto", "Women", "Men", "Mixed", "Children" };
    ASSERT_EQ (menu.box.getNumItems(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (menu.box.getItemText (i), juce::String (items[i]));
        // Item ids start at 1 because a JUCE combo box uses 0 for nothing selected. An id is thus
        // always one above the parameter value: id 4 sets 3, and value 5 selects id 6.
        EXPECT_EQ (menu.box.getItemId (i), i + 1);
    }
    EXPECT_EQ (menu.box.getSelectedId(), 1);

    menu.box.setSelectedId (4, juce::sendNotificationSync); // "Men"
    EXPECT_EQ (processor.paramValue (ParamIndex::choir), 3.0f);

    processor.setParam (ParamIndex::choir, 5.0f);
    EXPECT_EQ (menu.box.getSelectedId(), 6);
}

TEST_F (MenuTest, CaptionThenBox)
{
    Menu menu (processor, ParamIndex::onset);
    // The caption takes up to 64 pixels of width and the box gets the rest, less 2 at top and
    // bottom: 178 - 64 = 114 wide and 30 - 4 = 26 high. What would come out negative becomes 0.
    struct Case { int width, height; juce::Rectangle<int> caption, box; };
    const Case cases[] = {
        { 178, 30, { 0, 0, 64, 30 }, { 64, 2, 114, 26 } },
        { 50, 30, { 0, 0, 50, 30 }, { 50, 2, 0, 26 } },   // narrower than the caption: no box
        { 178, 3, { 0, 0, 64, 3 }, { 64, 2, 114, 0 } },   // shorter than the box's margins
    };
    for (const auto& c : cases)
    {
        // The same menu is placed again for each case; it is already a child of the host, so this
        // only resizes and restyles it.
        place (menu, c.width, c.height);
        EXPECT_EQ (menu.label.getBounds(), c.caption) << c.width << " x " << c.height;
        EXPECT_EQ (menu.box.getBounds(), c.box) << c.width << " x " << c.height;
    }
    EXPECT_EQ (menu.label.getText(), juce::String ("Onset"));
    EXPECT_EQ (menu.box.getNumItems(), 9);
}

} // namespace
} // namespace Cantrel::Ui
