// Where every control of the editor sits and which parameter each one moves.

#include "support/CantrelEditorFixture.h"

#include "engine/PatchMaker.h"
#include "model/ParamTable.h"

#include <cmath>
#include <map>

namespace Cantrel::Test
{
namespace
{
namespace P = ParamIndex;

/** One control: where it must sit and which parameter (or none, -1) must move it. */
struct ControlRow
{
    // Identifies the row in failure messages and in the list of moved controls, so rows that carry
    // a state need distinct names.
    juce::String name;
    juce::Component* component;
    juce::Rectangle<int> bounds;
    // Rows with -1 are left out of the count of rows per parameter.
    int parameter;
    // Empty for rows without a parameter, so test it before calling. The functions refer to the
    // editor's own controls and must not outlive the editor.
    std::function<double()> state; // what a change of the parameter shows in the control
};

// Returns the index of the first button that is on, as a double so that it fits ControlRow::state.
// With no button on it gives -1, which cannot be mistaken for an index.
double toggledButton (const Ui::Choice& choice)
{
    for (int i = 0; i < choice.buttons.size(); ++i)
        if (choice.buttons[i]->getToggleState())
            return i;
    return -1;
}

/** The knob sections as laid out: first knob x, row and parameters in order. */
struct SectionRow
{
    const char* name;
    // Rows count from 0 at the top. Both the frame and its knobs move down 116 units per row.
    int frameX, frameWidth, row;
    // The order matters twice: it gives each knob its column in the frame and, running on through
    // the sections, its index in editor.knobs.
    std::vector<int> parameters;
};

// A frame is 72 units per knob plus 8 at either side, so seven knobs need 7 * 72 + 16 = 520.
// Frames in a row stand 22 apart and the row is centred on the 1700-unit canvas: the top one runs
// from 192 to 1276 + 232 = 1508, leaving 192 on both sides. Adding a knob therefore shifts the
// other frames of its row too.
const std::vector<SectionRow>& expectedSections()
{
    // Built on the first call and kept for the whole run, so callers may hold references to its
    // rows.
    static const std::vector<SectionRow> rows {
        { "Contour speed and length", 192, 520, 0, { P::dur, P::spreadMs, P::speed, P::velSpeed, P::speedVar, P::lfoSpeed, P::lfoRate } },
        { "Voice", 734, 520, 0, { P::oq, P::breath, P::breathOn, P::breathDecay, P::sing, P::artic, P::sib } },
        { "Vibrato", 1276, 232, 0, { P::vibDepth, P::vibRate, P::vibDelay } },
        { "Choir", 156, 664, 1, { P::singers, P::detune, P::onsetSpread, P::scoop, P::scoopTime, P::variety, P::drift, P::life, P::leanRate } },
        { "SATB sections", 842, 376, 1, { P::satbPer, P::balS, P::balA, P::balT, P::balB } },
        { "Output", 1240, 304, 1, { P::attack, P::release, P::trim, P::bendRange } },
        { "Ensemble", 300, 304, 2, { P::ensType, P::ensMix, P::ensRate, P::ensDepth } },
        { "Echo", 626, 520, 2, { P::echoSync, P::echoTime, P::echoBeat, P::echoFb, P::echoTone, P::echoPing, P::echoMix } },
        { "Reverb", 1168, 232, 2, { P::revSize, P::revTone, P::reverb } },
    };
    return rows;
}

// Joins the fixed controls, written out by hand, with one computed row per knob. The rows point
// into the editor, so a table is valid only while that editor lives. The menus and choices must
// already exist, since their state readers dereference them here.
std::vector<ControlRow> controlTable (CantrelEditor& e)
{
    // Each helper returns a reader that refers to the control itself, not to a copied value, so
    // calling it again later shows the change. All widen to double to share one function type.
    auto slider = [] (juce::Slider& s) { return [&s] { return s.getValue(); }; };
    auto menu = [] (Ui::Menu& m) { return [&m] { return (double) m.box.getSelectedId(); }; };
    auto choice = [] (Ui::Choice& c) { return [&c] { return toggledButton (c); }; };

    // Bounds are in panel units, relative to the panel as parent. A row with a parameter also
    // needs a state reader, or a move of its control would go unnoticed.
    std::vector<ControlRow> rows {
        { "patchBox", &e.patchBox, { 270, 26, 360, 30 }, -1, {} },
        { "prevButton", &e.prevButton, { 636, 26, 34, 30 }, -1, {} },
        { "nextButton", &e.nextButton, { 674, 26, 34, 30 }, -1, {} },
        { "styleBox", &e.styleBox, { 740, 26, 170, 30 }, -1, {} },
        { "randomButton", &e.randomButton, { 916, 26, 96, 30 }, -1, {} },
        { "varyButton", &e.varyButton, { 1018, 26, 76, 30 }, -1, {} },
        { "loadButton", &e.loadButton, { 1110, 26, 76, 30 }, -1, {} },
        { "saveButton", &e.saveButton, { 1192, 26, 76, 30 }, -1, {} },
        { "volumeLabel", &e.volumeLabel, { 1330, 28, 84, 24 }, -1, {} },
        { "volumeSlider", &e.volumeSlider, { 1414, 4, 128, 74 }, P::volume, slider (e.volumeSlider) },
        { "allOffButton", &e.allOffButton, { 1560, 26, 104, 30 }, -1, {} },
        { "palette", &e.palette, { 39, 89, 178, 257 }, -1, {} },
        { "choirMenu", e.choirMenu.get(), { 39, 367, 178, 30 }, P::choir, menu (*e.choirMenu) },
        { "onsetMenu", e.onsetMenu.get(), { 39, 403, 178, 30 }, P::onset, menu (*e.onsetMenu) },
        { "codaMenu", e.codaMenu.get(), { 39, 439, 178, 30 }, P::coda, menu (*e.codaMenu) },
        { "modeChoice", e.modeChoice.get(), { 226, 89, 340, 28 }, P::mode, choice (*e.modeChoice) },
        { "joinChoice", e.joinChoice.get(), { 586, 89, 380, 28 }, P::join, choice (*e.joinChoice) },
        { "restartToggle", &e.restartToggle, { 986, 89, 200, 28 }, P::restart, [&e] { return (double) e.restartToggle.getToggleState(); } },
        { "gridLabel", &e.gridLabel, { 1216, 89, 40, 28 }, -1, {} },
        { "gridBox", &e.gridBox, { 1256, 91, 110, 24 }, -1, {} },
        { "contourView", &e.contourView, { 229, 127, 1230, 328 }, -1, {} },
        { "inspector", &e.inspector, { 1463, 89, 206, 392 }, -1, {} },
        { "singLabel", &e.singLabel, { 226, 461, 38, 25 }, -1, {} },
        { "lineEditor", &e.lineEditor, { 264, 462, 420, 23 }, -1, {} },
        { "setLineButton", &e.setLineButton, { 690, 462, 80, 23 }, -1, {} },
        { "hintLabel", &e.hintLabel, { 778, 461, 684, 25 }, -1, {} },
        { "pitchLabel", &e.pitchLabel, { 40, 496, 180, 18 }, -1, {} },
        { "Draw", &e.toolButtons[0], { 40, 517, 58, 24 }, -1, {} },
        { "Vibrato", &e.toolButtons[1], { 100, 517, 58, 24 }, -1, {} },
        { "Erase", &e.toolButtons[2], { 160, 517, 58, 24 }, -1, {} },
        { "rangeLabel", &e.rangeLabel, { 40, 546, 60, 22 }, -1, {} },
        { "rangeBox", &e.rangeBox, { 100, 546, 118, 22 }, -1, {} },
        { "stayToggle", &e.stayToggle, { 36, 571, 70, 24 }, -1, {} },
        { "stayBox", &e.stayBox, { 106, 573, 112, 22 }, -1, {} },
        { "varietyLabel", &e.varietyLabel, { 40, 600, 60, 22 }, -1, {} },
        { "varietySlider", &e.varietySlider, { 96, 600, 124, 22 }, P::pitchVar, slider (e.varietySlider) },
        { "pitchLane", &e.pitchLane, { 229, 497, 1230, 128 }, -1, {} },
        { "regionLabel", &e.regionLabel, { 1472, 497, 190, 20 }, -1, {} },
        { "depthLabel", &e.depthRow.label, { 1472, 523, 54, 22 }, -1, {} },
        { "depthSlider", &e.depthRow.slider, { 1526, 523, 138, 22 }, -1, {} },
        { "rateLabel", &e.rateRow.label, { 1472, 551, 54, 22 }, -1, {} },
        { "rateSlider", &e.rateRow.slider, { 1526, 551, 138, 22 }, -1, {} },
        { "removeButton", &e.removeButton, { 1472, 590, 92, 26 }, -1, {} },
        { "flattenButton", &e.flattenButton, { 1572, 590, 92, 26 }, -1, {} },
        { "keyboard", &e.keyboard, { 30, 998, 1640, 54 }, -1, {} },
    };

    // Runs on across sections and is never reset. Example: 39 knobs come before Echo, so its
    // second knob, echoTime, is k = 40 with i = 1, and must sit at x = 626 + 8 + 72 = 706, y = 658
    // + 2 * 116 = 890.
    int k = 0;
    for (const auto& section : expectedSections())
        for (size_t i = 0; i < section.parameters.size(); ++i, ++k)
        {
            // A knob the editor lacks becomes a row with a null component, so the failure can name
            // its parameter.
            auto* knob = k < e.knobs.size() ? e.knobs[k] : nullptr;
            const int p = section.parameters[i];
            // A missing knob reads as NaN, which is unequal even to itself and so counts as moved
            // on each comparison.
            rows.push_back ({ "knob " + juce::String (paramSpecs()[(size_t) p].id), knob,
                              { section.frameX + 8 + 72 * (int) i, 658 + 116 * section.row, 72, 84 }, p,
                              [knob] { return knob != nullptr ? knob->slider.getValue() : std::nan (""); } });
        }
    return rows;
}

/** A legal value of a parameter other than its current one. */
float anotherValue (const CantrelProcessor& processor, int index)
{
    const auto& row = paramSpecs()[(size_t) index];
    // The result depends on the value held now, so call this again after each change.
    const float current = processor.paramValue (index);
    // A point off the middle of the range, moved to a whole number for stepped parameters and
    // choices.
    float v = row.minimum + 0.37f * (row.maximum - row.minimum);
    if (row.stepped || row.choices != nullptr)
        v = std::round (v);
    // If the candidate is within a thousandth of the range of the current value, the end farther
    // away is taken, which is at least half the range off. Example: a 0 to 1 switch gives round
    // (0.37) = 0; if it is already 0, the result is 1. This needs a maximum above the minimum.
    if (std::abs (v - current) < 1.0e-3f * (row.maximum - row.minimum))
        v = std::abs (row.maximum - current) > std::abs (row.minimum - current) ? row.maximum : row.minimum;
    return v;
}

using CantrelEditorLayout = CantrelEditorFixture;

TEST_F (CantrelEditorLayout, EveryControlSitsAtItsPlaceOnThePanel)
{
    // Checked first because the table finds knobs by position. The sections add up to 7 + 7 + 3 +
    // 9 + 5 + 4 + 4 + 7 + 3 = 49.
    ASSERT_EQ (editor.knobs.size(), 49);
    const auto rows = controlTable (editor);
    for (const auto& row : rows)
    {
        // An ASSERT, since the checks below dereference the component; it ends the test at the
        // first null row.
        ASSERT_NE (row.component, nullptr) << row.name;
        // getBounds is relative to the parent, so the expected positions mean something only if
        // that parent is the panel.
        EXPECT_EQ (row.component->getParentComponent(), &editor.panel) << row.name;
        EXPECT_TRUE (row.component->isVisible()) << row.name;
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.name;
    }
    // Nothing else lives on the panel, and only the panel (and the host's resize corner) on the editor.
    EXPECT_EQ (editor.panel.getNumChildComponents(), (int) rows.size());
    for (auto* child : editor.getChildren())
        EXPECT_TRUE (child == &editor.panel || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr);
    // The panel keeps its canvas size in its own units, even when the window is shown smaller.
    EXPECT_EQ (editor.panel.getBounds(), juce::Rectangle<int> (0, 0, 1700, 1056));
}

// Works in two passes: first each parameter must own exactly one row, then each is changed in turn
// and the controls that react are collected. Changes are not undone, so later rounds run on the
// values earlier ones left.
TEST_F (CantrelEditorLayout, EachParameterMovesExactlyTheControlOfItsRow)
{
    const auto rows = controlTable (editor);
    std::map<int, int> rowsPerParameter;
    for (const auto& row : rows)
        if (row.parameter >= 0)
            ++rowsPerParameter[row.parameter];
    // Looking up a parameter that has no row inserts a 0, so a forgotten one fails here with its
    // id.
    for (int p = 0; p < numParams; ++p)
        EXPECT_EQ (rowsPerParameter[p], 1) << paramSpecs()[(size_t) p].id;

    for (int p = 0; p < numParams; ++p)
    {
        // Taken afresh for each parameter because earlier changes remain. Rows without a state
        // store 0.0 to keep the indices in step with rows.
        std::vector<double> before;
        for (const auto& row : rows)
            before.push_back (row.state ? row.state() : 0.0);

        processor.setParam (p, anotherValue (processor, p));
        // Called directly, so the test needs no message loop or waiting; the states must be read
        // after it.
        editor.timerCallback(); // the choice rows follow on the timer

        juce::StringArray moved;
        // Written as a negated == so that NaN counts as moved: a missing knob then shows up for
        // each parameter instead of passing quietly.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].state && ! (rows[i].state() == before[i]))
                moved.add (rows[i].name);
        // Fails both when nothing follows the parameter and when a second control moves along with
        // it.
        EXPECT_EQ (moved.size(), 1) << paramSpecs()[(size_t) p].id << " moved: " << moved.joinIntoString (", ");
        for (const auto& row : rows)
        {
            if (moved.contains (row.name))
            {
                // A count of one is not enough: two knobs wired to each other's parameters would
                // each move alone, but on the wrong row.
                EXPECT_EQ (row.parameter, p) << row.name;
            }
        }
    }
}

TEST_F (CantrelEditorLayout, TheKnobSectionsAreFramedAndCentredInTheirRows)
{
    // Must hold before the loop, which indexes the expected sections by the editor's count.
    ASSERT_EQ (editor.sections.size(), (int) expectedSections().size());
    for (int i = 0; i < editor.sections.size(); ++i)
    {
        const auto& expected = expectedSections()[(size_t) i];
        const auto& frame = editor.sections.getReference (i);
        EXPECT_EQ (frame.name, juce::String (expected.name));
        // A frame starts 20 units above its knobs, which begin at 658 in the top row. At 110 high
        // and 116 apart, frames leave 6 units between rows.
        EXPECT_EQ (juce::Rectangle<int> (frame.x, frame.y, frame.width, frame.height),
                   juce::Rectangle<int> (expected.frameX, 638 + 116 * expected.row, expected.frameWidth, 110))
            << expected.name;
    }
    // Compares addresses: the panel must point at the editor's own list and picture, not at
    // copies.
    EXPECT_EQ (editor.panel.sections, &editor.sections);
    EXPECT_EQ (editor.panel.background, &editor.background);
}

TEST_F (CantrelEditorLayout, TheEchoKnobsAreKnownByTheirParameters)
{
    // Echo is the second section of the last row: sync, time, beat, ...
    ASSERT_NE (editor.echoTimeKnob, nullptr);
    ASSERT_NE (editor.echoBeatKnob, nullptr);
    // 634 is the frame's x of 626 plus the 8-unit inset; time is in column 1 and beat in column 2.
    EXPECT_EQ (editor.echoTimeKnob->getBounds().getX(), 634 + 72);
    EXPECT_EQ (editor.echoBeatKnob->getBounds().getX(), 634 + 144);
    // The two must also be neighbours in the knob list, whose order controlTable relies on. If
    // neither were in the list, indexOf would give -1 for both and 0 would not equal -1.
    EXPECT_EQ (editor.knobs.indexOf (editor.echoTimeKnob) + 1, editor.knobs.indexOf (editor.echoBeatKnob));
}

TEST_F (CantrelEditorLayout, FixedTextsAndTooltips)
{
    // Button is the common base, so push buttons and toggles go through one loop.
    const std::pair<juce::Button*, const char*> buttons[] = {
        { &editor.prevButton, "<" },         { &editor.nextButton, ">" },        { &editor.allOffButton, "All off" },
        { &editor.randomButton, "Random" },  { &editor.varyButton, "Vary" },     { &editor.loadButton, "Load" },
        { &editor.saveButton, "Save" },      { &editor.restartToggle, "Restart from silence" },
        { &editor.toolButtons[0], "Draw" },  { &editor.toolButtons[1], "Vibrato" }, { &editor.toolButtons[2], "Erase" },
        { &editor.flattenButton, "Flatten" }, { &editor.removeButton, "Remove" }, { &editor.stayToggle, "Snap" },
        { &editor.setLineButton, "Set line" },
    };
    for (const auto& [button, text] : buttons)
        EXPECT_EQ (button->getButtonText(), juce::String (text));

    struct LabelCase { juce::Label* label; const char* text; float height; bool bold; };
    const LabelCase labels[] = {
        { &editor.volumeLabel, "VOLUME", 13.0f, true },  { &editor.pitchLabel, "PITCH", 14.0f, true },
        { &editor.regionLabel, "VIBRATO REGION", 14.0f, true }, { &editor.rangeLabel, "Range", 13.0f, true },
        { &editor.varietyLabel, "Variety", 13.0f, true }, { &editor.gridLabel, "Grid", 13.0f, true },
        { &editor.singLabel, "Sing", 13.0f, true },      { &editor.depthRow.label, "Depth", 12.0f, true },
        { &editor.rateRow.label, "Rate", 12.0f, true },
        { &editor.hintLabel, "Drag sounds onto the line, onto a point to change it, with Shift to add a chance. Drag points to "
                             "move them; double-click adds, right-click or Delete removes.", 11.5f, false },
    };
    for (const auto& c : labels)
    {
        EXPECT_EQ (c.label->getText(), juce::String (c.text));
        EXPECT_FLOAT_EQ (c.label->getFont().getHeight(), c.height) << c.text;
        EXPECT_EQ (c.label->getFont().isBold(), c.bold) << c.text;
    }
    EXPECT_EQ (editor.volumeLabel.getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (editor.hintLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (editor.lineEditor.getTextToShowWhenEmpty(), "type syllables: too mmmay pow, ehxxEH");

    const std::pair<juce::SettableTooltipClient*, const char*> tooltips[] = {
        { &editor.styleBox, "The kind of sound Random makes" },
        { &editor.loadButton, "Open a saved patch (.cantrel)" },
        { &editor.saveButton, "Save the sound as it is now to a patch file (.cantrel)" },
        { &editor.stayToggle, "While painting, stay on the note until the pen moves this far from it, then ease away from it" },
        { &editor.varietySlider, "How differently each singer sings the lane: bends bigger or smaller, a little early or late, "
                                 "vibrato at its own speed and depth" },
        { &editor.flattenButton, "Take out every bend and vibrato region" },
        { &editor.gridBox, "Snap points to the host's beat as you place and drag them" },
        { &editor.lineEditor, "Each vowel is a point; the consonants before it are its consonant (repeat a letter to hold it "
                              "longer); a capital vowel is stronger. \",\" is a breath, \".\" a rest, \"_\" holds. With the grid "
                              "on, one syllable per step." },
    };
    for (const auto& [client, text] : tooltips)
        EXPECT_EQ (client->getTooltip(), juce::String (text));
}

// Puts id and text into one string, so a single comparison covers ids, texts and order. "25 25
// cents" is id 25 with the text "25 cents".
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (juce::String (box.getItemId (i)) + " " + box.getItemText (i));
    return items;
}

TEST_F (CantrelEditorLayout, TheBoxesListTheirItemsAndStartWhereTheyShould)
{
    // The literals are split after \xb1 because a hex escape takes in all hex digits that follow,
    // so the 2, 7 or 1 would become part of it.
    EXPECT_EQ (itemsOf (editor.rangeBox).joinIntoString ("|"),
               juce::String::fromUTF8 ("1 \xc2\xb1" "2 semitones|2 \xc2\xb1" "7 semitones|3 \xc2\xb1" "1 octave|4 \xc2\xb1" "2 octaves"));
    // Here the id is the number of cents itself, unlike the other boxes, whose ids count from 1.
    EXPECT_EQ (itemsOf (editor.stayBox).joinIntoString ("|"), "10 10 cents|25 25 cents|50 50 cents|100 100 cents");
    EXPECT_EQ (itemsOf (editor.gridBox).joinIntoString ("|"), "1 Off|2 1/4|3 1/8|4 1/8T|5 1/16|6 1/16T|7 1/32");

    ASSERT_EQ (editor.styleBox.getNumItems(), randomStyles().size());
    for (int i = 0; i < randomStyles().size(); ++i)
    {
        // Ids start at 1 because a ComboBox uses 0 for no selection.
        EXPECT_EQ (editor.styleBox.getItemId (i), i + 1);
        EXPECT_EQ (editor.styleBox.getItemText (i), randomStyles()[i]);
    }
    EXPECT_EQ (editor.styleBox.getSelectedId(), 1);

    // The patch box lists the programs by number + 1 and shows the current one.
    ASSERT_EQ (editor.patchBox.getNumItems(), processor.getNumPrograms());
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        EXPECT_EQ (editor.patchBox.getItemText (i), processor.getProgramName (i));
    // Program 0 therefore has id 1; code that goes from the selection back to a program must
    // subtract one.
    EXPECT_EQ (editor.patchBox.getSelectedId(), processor.getCurrentProgram() + 1);
}

// Checks the state straight after construction, so nothing here may run the timer callback first.
TEST_F (CantrelEditorLayout, OpensWithTheDrawToolAnOctaveAndNoSnapOrRegion)
{
    EXPECT_TRUE (editor.toolButtons[0].getToggleState());
    EXPECT_FALSE (editor.toolButtons[1].getToggleState());
    EXPECT_FALSE (editor.toolButtons[2].getToggleState());
    // Sharing a radio group among siblings makes switching one tool on switch the others off; each
    // must toggle on click for that to work.
    for (auto& b : editor.toolButtons)
    {
        EXPECT_TRUE (b.getClickingTogglesState());
        EXPECT_EQ (b.getRadioGroupId(), 771);
    }
    // Id 3 is the one-octave item in the list checked above.
    EXPECT_EQ (editor.rangeBox.getSelectedId(), 3);
    EXPECT_FALSE (editor.stayToggle.getToggleState());
    // The box already holds 25 cents although it is disabled while Snap is off and the lane's
    // threshold is 0.
    EXPECT_EQ (editor.stayBox.getSelectedId(), 25);
    EXPECT_FALSE (editor.stayBox.isEnabled());
    EXPECT_EQ (editor.pitchLane.stayThreshold, 0.0f);
    EXPECT_FALSE (editor.depthRow.slider.isEnabled());
    EXPECT_FALSE (editor.rateRow.slider.isEnabled());
    // A component keeps its alpha in eight bits.
    EXPECT_NEAR (editor.depthRow.label.getAlpha(), 0.5f, 1.0f / 255.0f);
    // Half of 255 is 127.5, which eight bits cannot hold, so the alpha read back is about 0.002
    // off; one level of tolerance covers it.
    EXPECT_NEAR (editor.rateRow.label.getAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_FALSE (editor.removeButton.isEnabled());
    EXPECT_EQ (editor.gridBox.getSelectedId(), 0); // selected by the first timer tick
    EXPECT_EQ (editor.lastLength, processor.paramValue (P::dur));
    EXPECT_FALSE (editor.lengthDragging);
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 33);
    EXPECT_EQ (editor.contourView.contour, processor.getContour());
    EXPECT_EQ (&editor.getLookAndFeel(), &editor.lookAndFeel);
    // getLookAndFeel also searches the parents, so this holds whether the keyboard was given the
    // look directly or inherits it.
    EXPECT_EQ (&editor.keyboard.getLookAndFeel(), &editor.lookAndFeel);
}

TEST_F (CantrelEditorLayout, TheSlidersOfThePanelAreSetUpAsTheirRowsNeed)
{
    EXPECT_EQ (editor.volumeSlider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    const auto rotary = editor.volumeSlider.getRotaryParameters();
    // The angles are 1.25 and 2.75 times pi, clockwise from the top: a 270-degree sweep from lower
    // left, over the top, to lower right.
    EXPECT_NEAR (rotary.startAngleRadians, 3.926991f, 1e-5f);
    EXPECT_NEAR (rotary.endAngleRadians, 8.639380f, 1e-5f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (editor.volumeSlider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_EQ (editor.volumeSlider.getTextBoxWidth(), 52);
    EXPECT_TRUE (editor.volumeSlider.isTextBoxEditable());

    // Each entry is the slider, its text box width, its minimum and its maximum.
    const std::tuple<juce::Slider*, int, double, double> linear[] = {
        { &editor.varietySlider, 40, 0.0, 1.0 }, { &editor.depthRow.slider, 48, 0.0, 150.0 }, { &editor.rateRow.slider, 48, 2.0, 9.0 } };
    for (const auto& [slider, boxWidth, minimum, maximum] : linear)
    {
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxRight);
        EXPECT_EQ (slider->getTextBoxWidth(), boxWidth);
        EXPECT_EQ (slider->getTextBoxHeight(), 18);
        EXPECT_TRUE (slider->isTextBoxEditable());
        EXPECT_DOUBLE_EQ (slider->getMinimum(), minimum);
        EXPECT_DOUBLE_EQ (slider->getMaximum(), maximum);
    }
    EXPECT_DOUBLE_EQ (editor.depthRow.slider.getInterval(), 0.1);

    // Value texts, halves to even where they round.
    EXPECT_EQ (editor.varietySlider.getTextFromValue (0.125), "12%");
    // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true ties: one goes down to 12,
    // the other up to 38. Rounding halves up would give 13 for the first.
    EXPECT_EQ (editor.varietySlider.getTextFromValue (0.375), "38%");
    EXPECT_EQ (editor.depthRow.slider.getTextFromValue (42.5), "42 ct");
    // Paired with 42.5 above, which goes down to 42: both end on the even number.
    EXPECT_EQ (editor.depthRow.slider.getTextFromValue (43.5), "44 ct");
    EXPECT_EQ (editor.rateRow.slider.getTextFromValue (5.5), "5.5 Hz");
}

} // namespace
} // namespace Cantrel::Test
