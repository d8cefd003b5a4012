/*
 * Builds the editor window: a panel of fixed canvas size holds the controls, placed once in canvas
 * pixels, and resized() merely scales that panel to the window. The constructor runs the build
 * steps in a set order, since later ones use what earlier ones create. Edits travel through
 * callbacks that capture the editor: the contour view and the pitch lane both report to
 * handContourToProcessor, the inspector and the palette have their own handlers, and attachments
 * bind some controls straight to processor parameters. A timer runs from the end of construction
 * until the destructor.
 */
#include "ui/CantrelEditor.h"

#include "ui/Colours.h"
#include "ui/UiHelpers.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Cantrel;
using namespace Cantrel::Ui;

namespace
{
namespace P = ParamIndex;

// One titled box of knobs. The row is 0 to 2 from the top, and the parameters are ParamIndex
// values in left-to-right order.
struct KnobSection
{
    const char* name;
    int row;
    std::vector<int> parameters;
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Within a row, sections appear in the order listed here.
const std::vector<KnobSection>& knobSections()
{
    static const std::vector<KnobSection> sections {
        { "Contour speed and length", 0, { P::dur, P::spreadMs, P::speed, P::velSpeed, P::speedVar, P::lfoSpeed, P::lfoRate } },
        { "Voice", 0, { P::oq, P::breath, P::breathOn, P::breathDecay, P::sing, P::artic, P::sib } },
        { "Vibrato", 0, { P::vibDepth, P::vibRate, P::vibDelay } },
        { "Choir", 1, { P::singers, P::detune, P::onsetSpread, P::scoop, P::scoopTime, P::variety, P::drift, P::life, P::leanRate } },
        { "SATB sections", 1, { P::satbPer, P::balS, P::balA, P::balT, P::balB } },
        { "Output", 1, { P::attack, P::release, P::trim, P::bendRange } },
        { "Ensemble", 2, { P::ensType, P::ensMix, P::ensRate, P::ensDepth } },
        { "Echo", 2, { P::echoSync, P::echoTime, P::echoBeat, P::echoFb, P::echoTone, P::echoPing, P::echoMix } },
        { "Reverb", 2, { P::revSize, P::revTone, P::reverb } },
    };
    return sections;
}

// Canvas pixels. Knobs start 20 below a section's top and end at 20 + 84 = 104, inside its height
// of 110; a pitch of 116 then leaves 6 between rows. The third row ends at 638 + 2 * 116 + 110 =
// 980, above the keyboard at 998.
constexpr int knobWidth = 72, knobHeight = 84, sectionGap = 22, sectionHeight = 110;
constexpr int firstSectionTop = 638, sectionRowPitch = 116;

// The styles of the Random button, in the patch maker's order (its item id is the style + 1).
const char* const randomStyleNames[] { "Any", "Pad", "Bloom", "Moving vowels", "Chant", "Hum", "Ethereal", "Syllables", "Rhythmic" };

// These values double as the item ids of stayBox, so they must be distinct and not zero, which a
// combo box keeps for "nothing selected".
constexpr int stayCents[] { 10, 25, 50, 100 };

// The three columns sit side by side: the palette ends at x = 225, the contour frame spans 226 to
// 1462 and the inspector starts at 1463. Widening one means moving its neighbours.
const juce::Rectangle<int> paletteColumn { 31, 83, 194, 404 };
const juce::Rectangle<int> contourFrame { 226, 124, 1236, 334 };
const juce::Rectangle<int> inspectorColumn { 1463, 83, 206, 404 };

// With inkText false the label keeps the text colour it gets from the look and feel.
void styleLabel (juce::Label& label, const juce::String& text, float height, int style, bool inkText = true)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (uiFont (height, style));
    if (inkText)
        label.setColour (juce::Label::textColourId, ink);
}

/** Nearest whole number, halves to even (the value texts of the lane sliders). */
juce::String wholeText (double value)
{
    // The limit keeps the cast to a 64-bit integer in range, and an infinite or NaN value gives
    // empty text. Under the default rounding mode 2.5 reads "2" and 3.5 reads "4".
    return std::isfinite (value) ? juce::String ((juce::int64) std::nearbyint (juce::jlimit (-1.0e15, 1.0e15, value))) : juce::String();
}
} // namespace

// The editor keeps a reference to the processor, and the keyboard one to its keyboardState, so the
// processor must outlive both.
CantrelEditor::CantrelEditor (CantrelProcessor& p)
    : juce::AudioProcessorEditor (p),
      cantrelProcessor (p),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setLookAndFeel (&lookAndFeel);
    background = juce::ImageCache::getFromMemory (BinaryData::bg_jpg, BinaryData::bg_jpgSize);
    // The panel gets a pointer to the member image, not an image of its own.
    panel.background = &background;
    // The panel keeps this size at any window size; resized() changes its transform alone, so
    // child bounds remain in canvas pixels.
    panel.setBounds (panel.getX(), panel.getY(), canvasWidth, canvasHeight);
    addAndMakeVisible (panel);

    refreshPatchBox();
    buildTopBar();
    // Must come before wireContourEditing, which shows point 0 of this contour in the inspector,
    // and before buildLineRow, which copies its text into the line editor.
    contourView.contour = cantrelProcessor.getContour();
    wireContourEditing();
    buildPitchArea();
    buildContourRow();
    buildLineRow();
    buildKnobSections();
    panel.sections = &sections;
    buildKeyboard();
    // Needs the build steps above: modeChoice, joinChoice and the three menus are null until
    // buildContourRow creates them, and are dereferenced here.
    placeComponents();
    buildPatchControls();
    // Comes after the controls are built, because setSize leads to resized(), which scales the
    // finished panel.
    setUpWindow();

    // Set before the timer starts, so the current length is on record by the first callback, about
    // 33 ms later.
    lastLength = parameter (P::dur);
    startTimer (33);
}

CantrelEditor::~CantrelEditor()
{
    // Stopped first, so no timer callback can reach an editor that is being torn down.
    stopTimer();
    // lookAndFeel is a member and dies with the editor; the component must let go of it before
    // that.
    setLookAndFeel (nullptr);
}

//==============================================================================
void CantrelEditor::buildTopBar()
{
    patchBox.onChange = [this] { selectChosenProgram(); };
    prevButton.onClick = [this] { stepProgram (-1); };
    nextButton.onClick = [this] { stepProgram (1); };
    allOffButton.onClick = [this] { silenceAllVoices(); };

    // Children go into the panel rather than the editor, so that they follow its scaling. The
    // panel does not own them.
    for (auto* c : std::initializer_list<juce::Component*> { &patchBox, &prevButton, &nextButton, &allOffButton,
                                                            &palette, &contourView, &inspector })
        panel.addAndMakeVisible (c);
}

// Connects the contour editors to one another and to the processor. The palette passes a sound
// index and the inspector a whole edited Point; both act on the selected point, while removal is
// delegated to the contour view.
void CantrelEditor::wireContourEditing()
{
    contourView.onChange = [this] { handContourToProcessor(); };
    contourView.onSelect = [this] { showSelectedPoint(); };
    inspector.onChange = [this] (const Point& point) { storeEditedPoint (point); };
    inspector.onRemove = [this] { contourView.removeSelectedPoint(); };
    palette.onPick = [this] (int soundIndex) { giveSelectedPointSound (soundIndex); };
    inspector.showPoint (contourView.contour, 0);

    panel.addAndMakeVisible (pitchLane);
    // Same handler as the contour view: a pitch edit is handed over as part of the contour.
    pitchLane.onChange = [this] { handContourToProcessor(); };
    pitchLane.onRegionSelect = [this] { refreshRegionControls(); };
}

void CantrelEditor::buildPitchArea()
{
    styleLabel (pitchLabel, "PITCH", 14.0f, juce::Font::bold);
    styleLabel (regionLabel, "VIBRATO REGION", 14.0f, juce::Font::bold);
    styleLabel (rangeLabel, "Range", 13.0f, juce::Font::bold);

    // One name for each entry of toolButtons; the loop runs to the array's size, so a further
    // button needs a further name here.
    const char* const toolNames[] { "Draw", "Vibrato", "Erase" };
    for (int i = 0; i < (int) toolButtons.size(); ++i)
    {
        auto& button = toolButtons[(size_t) i];
        button.setButtonText (toolNames[i]);
        button.setClickingTogglesState (true);
        // Buttons with the same non-zero group id under one parent exclude each other, so the
        // three must stay in the same panel for picking one to release the others.
        button.setRadioGroupId (771);
        button.onClick = [this, i] { selectTool (i); };
    }
    toolButtons[0].setToggleState (true, juce::dontSendNotification);

    // The literals are split after the sign because a hex escape swallows following hex digits:
    // "\xb12" would be read as one escape. The two bytes are UTF-8 for the plus-minus sign, hence
    // fromUTF8 below.
    const char* const rangeNames[] { "\xc2\xb1" "2 semitones", "\xc2\xb1" "7 semitones", "\xc2\xb1" "1 octave", "\xc2\xb1" "2 octaves" };
    for (int i = 0; i < 4; ++i)
        rangeBox.addItem (juce::String::fromUTF8 (rangeNames[i]), i + 1);
    // Ids are the index plus one, so 3 selects "1 octave". The choice is set silently and
    // applyRange does not run here.
    rangeBox.setSelectedId (3, juce::dontSendNotification);
    rangeBox.onChange = [this] { applyRange(); };

    stayToggle.setTooltip ("While painting, stay on the note until the pen moves this far from it, then ease away from it");
    stayToggle.setColour (juce::ToggleButton::textColourId, ink);
    stayToggle.setColour (juce::ToggleButton::tickColourId, ink);
    stayToggle.setColour (juce::ToggleButton::tickDisabledColourId, umber);
    stayToggle.onClick = [this] { applyStayThreshold(); };
    for (const int cents : stayCents)
        stayBox.addItem (juce::String (cents) + " cents", cents);
    stayBox.setSelectedId (25, juce::dontSendNotification);
    stayBox.onChange = [this] { applyStayThreshold(); };
    // The selection above was made without notification, so the starting threshold has to be
    // applied by hand.
    applyStayThreshold();

    styleLabel (varietyLabel, "Variety", 13.0f, juce::Font::bold);
    varietySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    varietySlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 18);
    varietySlider.setTooltip ("How differently each singer sings the lane: bends bigger or smaller, a little early or late, "
                              "vibrato at its own speed and depth");
    varietyAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        cantrelProcessor.parameters, paramSpecs()[P::pitchVar].id, varietySlider);
    // Set after the attachment, which installs the parameter's own text function on the slider and
    // would replace this one. A value of 0.25 reads "25%"; updateText then redraws the box, since
    // assigning the function does not.
    varietySlider.textFromValueFunction = [] (double value) { return wholeText (value * 100.0) + "%"; };
    varietySlider.updateText();

    flattenButton.setTooltip ("Take out every bend and vibrato region");
    flattenButton.onClick = [this] { flattenPitch(); };
    // Depth runs from 0 to 150 cents and rate from 2 to 9 Hz. Both sliders move in steps of 0.1,
    // but depth is shown whole: 12.4 reads "12 ct".
    makeLaneRow (depthRow, "Depth", 0.0, 150.0, [] (double v) { return wholeText (v) + " ct"; },
                 [] (VibRegion& region, float value) { region.depth = value; });
    makeLaneRow (rateRow, "Rate", 2.0, 9.0, [] (double v) { return juce::String (v, 1) + " Hz"; },
                 [] (VibRegion& region, float value) { region.rate = value; });
    removeButton.onClick = [this] { removeSelectedRegion(); };
    refreshRegionControls();

    for (auto* c : std::initializer_list<juce::Component*> { &pitchLabel, &regionLabel, &rangeLabel, &toolButtons[0],
                                                            &toolButtons[1], &toolButtons[2], &rangeBox, &stayToggle,
                                                            &stayBox, &varietyLabel, &varietySlider, &flattenButton,
                                                            &removeButton })
        panel.addAndMakeVisible (c);
}

// Sets up one labelled slider that edits the selected vibrato region. valueText formats the number
// for the text box, and apply writes it into the field of the region that this row stands for, so
// one handler serves both rows.
void CantrelEditor::makeLaneRow (LaneRow& row, const char* name, double minimum, double maximum,
                                 std::function<juce::String (double)> valueText,
                                 std::function<void (VibRegion&, float)> apply)
{
    styleLabel (row.label, name, 12.0f, juce::Font::bold);
    panel.addAndMakeVisible (row.label);

    row.slider.setSliderStyle (juce::Slider::LinearHorizontal);
    row.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 18);
    row.slider.setRange (minimum, maximum, 0.1);
    row.slider.textFromValueFunction = std::move (valueText);
    row.slider.updateText();
    // The row is captured by reference and must live as long as its slider; the callers pass
    // members of the editor. apply is moved into the callback, which then owns it.
    row.slider.onValueChange = [this, &row, apply = std::move (apply)] { applyToSelectedRegion (row, apply); };
    panel.addAndMakeVisible (row.slider);
}

void CantrelEditor::buildContourRow()
{
    styleLabel (gridLabel, "Grid", 13.0f, juce::Font::bold, false);
    const char* const gridNames[] { "Off", "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" };
    // Item ids are the index plus one, so "Off" is 1 and "1/32" is 7.
    for (int i = 0; i < 7; ++i)
        gridBox.addItem (gridNames[i], i + 1);
    gridBox.setTooltip ("Snap points to the host's beat as you place and drag them");
    gridBox.onChange = [this] { applyGrid(); };

    // These controls are made here rather than as plain members, and the unique_ptrs own them; the
    // panel just refers to them. placeComponents relies on their existing.
    modeChoice = std::make_unique<Choice> (cantrelProcessor, P::mode, juce::StringArray());
    joinChoice = std::make_unique<Choice> (cantrelProcessor, P::join, juce::StringArray());
    // The parameter id is looked up in paramSpecs() by its ParamIndex value, so the two must keep
    // the same order.
    restartAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        cantrelProcessor.parameters, paramSpecs()[P::restart].id, restartToggle);
    choirMenu = std::make_unique<Menu> (cantrelProcessor, P::choir);
    onsetMenu = std::make_unique<Menu> (cantrelProcessor, P::onset);
    codaMenu = std::make_unique<Menu> (cantrelProcessor, P::coda);

    for (auto* c : std::initializer_list<juce::Component*> { &gridLabel, &gridBox, modeChoice.get(), joinChoice.get(),
                                                            &restartToggle, choirMenu.get(), onsetMenu.get(), codaMenu.get() })
        panel.addAndMakeVisible (c);
}

void CantrelEditor::buildLineRow()
{
    styleLabel (hintLabel, "Drag sounds onto the line, onto a point to change it, with Shift to add a chance. "
                           "Drag points to move them; double-click adds, right-click or Delete removes.",
                11.5f, juce::Font::plain);
    hintLabel.setJustificationType (juce::Justification::centred);
    styleLabel (singLabel, "Sing", 13.0f, juce::Font::bold);

    lineEditor.setTextToShowWhenEmpty ("type syllables: too mmmay pow, ehxxEH", umber);
    lineEditor.setFont (uiFont (14.0f));
    // A light field like the knobs' value boxes: ink typed on the dark default is unreadable.
    lineEditor.setColour (juce::TextEditor::backgroundColourId, parchment.brighter (0.2f));
    lineEditor.setColour (juce::TextEditor::textColourId, ink);
    lineEditor.setColour (juce::TextEditor::highlightColourId, amber.withAlpha (0.4f));
    lineEditor.setColour (juce::TextEditor::highlightedTextColourId, ink);
    lineEditor.setColour (juce::TextEditor::outlineColourId, bronze);
    lineEditor.setColour (juce::TextEditor::focusedOutlineColourId, forest);
    lineEditor.setColour (juce::CaretComponent::caretColourId, ink);
    lineEditor.setTooltip ("Each vowel is a point; the consonants before it are its consonant (repeat a letter to hold it "
                           "longer); a capital vowel is stronger. \",\" is a breath, \".\" a rest, \"_\" holds. With the "
                           "grid on, one syllable per step.");
    // The line the contour was set from shows from the start, like every other control.
    lineEditor.setText (contourView.contour.text, false);
    // Return and the button share one method, so both ways of setting the line behave alike.
    lineEditor.onReturnKey = [this] { setLineFromText(); };
    setLineButton.onClick = [this] { setLineFromText(); };

    for (auto* c : std::initializer_list<juce::Component*> { &hintLabel, &singLabel, &lineEditor, &setLineButton })
        panel.addAndMakeVisible (c);
}

// Lays out the knob rows from the section table in two passes for each row: the first adds up the
// width so the row can be centred, the second records the section boxes and creates their knobs.
void CantrelEditor::buildKnobSections()
{
    for (int row = 0; row < 3; ++row)
    {
        // Starting at minus one gap cancels the gap counted after the last section. The top row
        // has 7, 7 and 3 knobs: 520 + 520 + 232 plus two gaps of 22 gives 1316.
        int rowWidth = -sectionGap;
        for (const auto& section : knobSections())
            if (section.row == row)
                rowWidth += knobWidth * (int) section.parameters.size() + 16 + sectionGap;

        int x = (canvasWidth - rowWidth) / 2;
        const int y = firstSectionTop + sectionRowPitch * row;
        for (const auto& section : knobSections())
        {
            if (section.row != row)
                continue;
            const int n = (int) section.parameters.size();
            // The panel reads these boxes through the pointer set in the constructor. The extra 16
            // is the margin of 8 on either side of the knobs.
            sections.add ({ section.name, x, y, knobWidth * n + 16, sectionHeight });
            for (int k = 0; k < n; ++k)
                addKnob (section.parameters[(size_t) k], { x + 8 + knobWidth * k, y + 20, knobWidth, knobHeight });
            // Must advance by the same amount as the width pass counted, or the row would no
            // longer be centred.
            x += knobWidth * n + 16 + sectionGap;
        }
    }
}

// Creates one knob and hooks up those that need special care. The length knob reports the start
// and end of a drag, and the two echo knobs are remembered by pointer. This happens only if the
// parameter is listed in knobSections(): taking echoTime out of the table would leave echoTimeKnob
// unassigned here.
void CantrelEditor::addKnob (int parameterIndex, juce::Rectangle<int> bounds)
{
    auto* knob = knobs.add (new Knob (cantrelProcessor, parameterIndex));
    knob->setBounds (bounds);
    panel.addAndMakeVisible (knob);

    if (parameterIndex == P::dur)
    {
        knob->slider.onDragStart = [this] { lengthDragStarted(); };
        knob->slider.onDragEnd = [this] { lengthDragEnded(); };
    }
    else if (parameterIndex == P::echoTime)
        echoTimeKnob = knob;
    else if (parameterIndex == P::echoBeat)
        echoBeatKnob = knob;
}

void CantrelEditor::buildKeyboard()
{
    // Notes 24 to 96 are six octaves plus the top C: 6 * 7 + 1 = 43 white keys, the divisor used
    // for the key width below.
    keyboard.setAvailableRange (24, 96);
    // The whole range fits: shown from its lowest C, with no scroll buttons to hide it behind.
    keyboard.setScrollButtonsVisible (false);
    keyboard.setLowestVisibleKey (24);
    // 1640 is the keyboard's width in placeComponents, so 43 white keys of about 38.1 pixels fill
    // it exactly. Change the range, this width and those bounds together.
    keyboard.setKeyWidth (1640.0f / 43.0f);
    // Middle C as C4, the way the pitch lane's readout names notes.
    keyboard.setOctaveForMiddleC (4);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, ivory);
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, forest);
    panel.addAndMakeVisible (keyboard);
}

// Gives the controls their fixed places in canvas pixels. It runs once from the constructor and
// needs no window size, as scaling is left to the panel's transform.
void CantrelEditor::placeComponents()
{
    patchBox.setBounds (270, 26, 360, 30);
    prevButton.setBounds (636, 26, 34, 30);
    nextButton.setBounds (674, 26, 34, 30);
    styleBox.setBounds (740, 26, 170, 30);
    randomButton.setBounds (916, 26, 96, 30);
    varyButton.setBounds (1018, 26, 76, 30);
    loadButton.setBounds (1110, 26, 76, 30);
    saveButton.setBounds (1192, 26, 76, 30);
    volumeLabel.setBounds (1330, 28, 84, 24);
    volumeSlider.setBounds (1414, 4, 128, 74);
    allOffButton.setBounds (1560, 26, 104, 30);

    // A margin of 8 on both sides: x is 39 and the width 178, shared by the palette and the three
    // menus below it.
    const int columnX = paletteColumn.getX() + 8, columnWidth = paletteColumn.getWidth() - 16;
    palette.setBounds (columnX, paletteColumn.getY() + 6, columnWidth, 257);
    choirMenu->setBounds (columnX, paletteColumn.getY() + 284, columnWidth, 30);
    onsetMenu->setBounds (columnX, paletteColumn.getY() + 320, columnWidth, 30);
    codaMenu->setBounds (columnX, paletteColumn.getY() + 356, columnWidth, 30);

    const int frameX = contourFrame.getX();
    modeChoice->setBounds (frameX, 89, 340, 28);
    joinChoice->setBounds (frameX + 360, 89, 380, 28);
    restartToggle.setBounds (frameX + 760, 89, 200, 28);
    gridLabel.setBounds (frameX + 990, 89, 40, 28);
    gridBox.setBounds (frameX + 1030, 91, 110, 24);
    // Inset by 3 so the view stays inside the frame's border, giving x = 229 and a width of 1230.
    contourView.setBounds (contourFrame.reduced (3));
    inspector.setBounds (inspectorColumn.getX(), inspectorColumn.getY() + 6, inspectorColumn.getWidth(),
                         inspectorColumn.getHeight() - 12);

    // The line row, cut from left to right out of the strip under the contour frame.
    auto strip = juce::Rectangle<int> (frameX, contourFrame.getBottom() + 3, contourFrame.getWidth(), 25);
    // Each removeFromLeft cuts its piece off the strip, so the order of these calls is the order
    // on screen. The hint takes what is left: 1236 - 38 - 420 - 6 - 80 - 8 = 684 pixels.
    singLabel.setBounds (strip.removeFromLeft (38));
    lineEditor.setBounds (strip.removeFromLeft (420).reduced (0, 1));
    strip.removeFromLeft (6);
    setLineButton.setBounds (strip.removeFromLeft (80).reduced (0, 1));
    strip.removeFromLeft (8);
    hintLabel.setBounds (strip);

    pitchLabel.setBounds (40, 496, 180, 18);
    // A step of 60 with buttons 58 wide leaves 2 between them; the third ends at 218, flush with
    // the range and stay boxes below.
    for (int i = 0; i < (int) toolButtons.size(); ++i)
        toolButtons[(size_t) i].setBounds (40 + 60 * i, 517, 58, 24);
    rangeLabel.setBounds (40, 546, 60, 22);
    rangeBox.setBounds (100, 546, 118, 22);
    stayToggle.setBounds (36, 571, 70, 24);
    stayBox.setBounds (106, 573, 112, 22);
    varietyLabel.setBounds (40, 600, 60, 22);
    varietySlider.setBounds (96, 600, 124, 22);
    // Same left edge and width as the contour view (229 and 1230), so the lane lines up beneath
    // it. Move them together.
    pitchLane.setBounds (frameX + 3, 497, contourFrame.getWidth() - 6, 128);
    regionLabel.setBounds (1472, 497, 190, 20);
    depthRow.label.setBounds (1472, 523, 54, 22);
    depthRow.slider.setBounds (1526, 523, 138, 22);
    rateRow.label.setBounds (1472, 551, 54, 22);
    rateRow.slider.setBounds (1526, 551, 138, 22);
    removeButton.setBounds (1472, 590, 92, 26);
    flattenButton.setBounds (1572, 590, 92, 26);

    keyboard.setBounds (30, 998, 1640, 54);
}

void CantrelEditor::buildPatchControls()
{
    for (int i = 0; i < (int) std::size (randomStyleNames); ++i)
        styleBox.addItem (randomStyleNames[i], i + 1);
    // Id 1 is style 0, "Any".
    styleBox.setSelectedId (1, juce::dontSendNotification);
    styleBox.setTooltip ("The kind of sound Random makes");
    randomButton.onClick = [this] { applyRandomPatch(); };
    varyButton.onClick = [this] { applyVariedPatch(); };
    loadButton.setTooltip ("Open a saved patch (.cantrel)");
    loadButton.onClick = [this] { loadPatch(); };
    saveButton.setTooltip ("Save the sound as it is now to a patch file (.cantrel)");
    saveButton.onClick = [this] { savePatch(); };

    volumeSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Angles run clockwise from twelve o'clock: 1.25 pi is the lower left and 2.75 pi the lower
    // right, a sweep of 270 degrees. The last argument stops the knob at its ends instead of
    // letting it jump across the gap.
    volumeSlider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 18);
    volumeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        cantrelProcessor.parameters, paramSpecs()[P::volume].id, volumeSlider);
    styleLabel (volumeLabel, "VOLUME", 13.0f, juce::Font::bold);
    volumeLabel.setJustificationType (juce::Justification::centredRight);

    for (auto* c : std::initializer_list<juce::Component*> { &styleBox, &randomButton, &varyButton, &loadButton,
                                                            &saveButton, &volumeSlider, &volumeLabel })
        panel.addAndMakeVisible (c);
}

void CantrelEditor::setUpWindow()
{
    // In this order: a later constrained set could round the size by a pixel.
    setResizable (true, true);
    // The window may shrink to half the canvas but not grow past it, so the panel is not enlarged
    // beyond full size by a host that respects the limits.
    setResizeLimits (canvasWidth / 2, canvasHeight / 2, canvasWidth, canvasHeight);
    getConstrainer()->setFixedAspectRatio ((double) canvasWidth / (double) canvasHeight);

    // There may be no display at all; the null pointer becomes an empty optional and windowSizeFor
    // falls back to its default scale.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto size = windowSizeFor (display != nullptr ? std::optional (display->userArea) : std::nullopt);
    setSize (size.getWidth(), size.getHeight());
    // Sent once the whole tree exists, so the children take up the editor's look and feel.
    sendLookAndFeelChange();
}

// Picks the opening size: 90 percent of the usable screen in the tighter direction, held between
// 0.5 and 0.8 of the canvas. A screen three quarters of the canvas height, and wide enough, gives
// 0.9 * 0.75 = 0.675; one half as high gives 0.45, raised to 0.5. Without a screen the scale is
// 0.8.
juce::Rectangle<int> CantrelEditor::windowSizeFor (std::optional<juce::Rectangle<int>> userArea)
{
    float scale = 0.8f;
    if (userArea.has_value())
        scale = juce::jlimit (0.5f, 0.8f, std::min (0.9f * (float) userArea->getHeight() / (float) canvasHeight,
                                                   0.9f * (float) userArea->getWidth() / (float) canvasWidth));
    // The casts drop fractions, so either side can be up to a pixel short of the exact ratio;
    // panelScaleFor allows for that.
    return { (int) ((float) canvasWidth * scale), (int) ((float) canvasHeight * scale) };
}

// Returns the scale at which the canvas fits the given window. At half the canvas width and half
// its height the result is 0.5; at half the width but a quarter of the height, the width would
// overflow the height, so it is 0.25.
float CantrelEditor::panelScaleFor (int width, int height)
{
    // Scaled by the width, as long as the canvas then fits the height to within the pixel that
    // whole-pixel window sizes round away; a host that ignores the aspect ratio gets the scale
    // at which nothing is cut off.
    const float byWidth = (float) width / (float) canvasWidth;
    return (float) canvasHeight * byWidth <= (float) height + 1.0f ? byWidth : (float) height / (float) canvasHeight;
}

//==============================================================================
void CantrelEditor::resized()
{
    const float scale = panelScaleFor (getWidth(), getHeight());
    // A window without size gives a scale of zero, which would make a transform that cannot be
    // inverted; the previous one is kept instead.
    if (scale > 0.0f)
        panel.setTransform (juce::AffineTransform::scale (scale));
}

void CantrelEditor::paint (juce::Graphics& g)
{
    // Only a host that ignores the aspect ratio leaves a margin beside the panel.
    g.excludeClipRegion (panel.getBoundsInParent());
    // The panel's area has been cut out of the clip, with its scaling taken into account, so this
    // fill reaches just the margin.
    g.fillAll (parchment);
}
