#pragma once

#include "plugin/CantrelProcessor.h"
#include "ui/ContourView.h"
#include "ui/EditorPanel.h"
#include "ui/Inspector.h"
#include "ui/LookAndFeel.h"
#include "ui/PatchDialogs.h"
#include "ui/Palette.h"
#include "ui/ParameterWidgets.h"
#include "ui/PitchLane.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

/** The window in which the whole sound is edited. Every control sits at a fixed place on one
    canvas of 1700 x 1056 units (the panel, the editor's only child), which is scaled as a whole
    with the window. Edits go to the contour view's working copy of the contour and are handed
    whole to the processor; a timer keeps the editor in step with the processor. */
class CantrelEditor : public juce::AudioProcessorEditor, public juce::DragAndDropContainer, public juce::Timer
{
public:
    using Section = Cantrel::Ui::SectionFrame;
    using Panel = Cantrel::Ui::EditorPanel;

    /** The label and slider of one vibrato-region row; both are children of the panel. */
    struct LaneRow
    {
        juce::Label label;
        juce::Slider slider;
    };

    static constexpr int canvasWidth = Panel::canvasWidth, canvasHeight = Panel::canvasHeight;

    explicit CantrelEditor (CantrelProcessor&);
    ~CantrelEditor() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** Every 33 ms: follows the processor's parameters, tempo, voices, program and patch name,
        and its contour unless the user is dragging in the contour view, the pitch lane or the
        Length knob; while the Length knob is dragged, stretches the contour with it. */
    void timerCallback() override;

    /** Lists the programs in the patch box and shows the current one (or the patch's own name). */
    void refreshPatchBox();

    /** Enables and loads the region rows and "Remove" from the pitch lane's selected region. */
    void refreshRegionControls();

    /** Hands "Snap" and its cents to the pitch lane. */
    void applyStayThreshold();

    /** The window size, in pixels, for the main display's user area; none when there is no
        display: 0.9 of the area at most, at 0.5 to 0.8 of the canvas. */
    static juce::Rectangle<int> windowSizeFor (std::optional<juce::Rectangle<int>> userArea);

    /** The scale of the panel in a window of this size, in pixels per canvas unit: the width's,
        unless the height cannot hold the canvas at it. */
    static float panelScaleFor (int width, int height);

    CantrelProcessor& cantrelProcessor;

    // Declared in the order of construction: every attachment goes before the control it binds.
    Cantrel::Ui::LookAndFeel lookAndFeel;
    juce::Image background;          ///< the picture of the panel; invalid when it could not be decoded
    juce::Array<Section> sections;   ///< the nine knob-section frames
    Panel panel;
    Cantrel::Ui::Palette palette;
    Cantrel::Ui::ContourView contourView;
    Cantrel::Ui::Inspector inspector;
    juce::ComboBox patchBox;
    juce::TextButton prevButton { "<" }, nextButton { ">" }, allOffButton { "All off" };
    juce::ComboBox styleBox;
    juce::TextButton randomButton { "Random" }, varyButton { "Vary" }, loadButton { "Load" }, saveButton { "Save" };
    Cantrel::Ui::PatchDialogs patchDialogs { *this, cantrelProcessor, [this] { refreshPatchBox(); } }; ///< holds the open patch dialog
    juce::Random random;
    juce::Slider volumeSlider;
    juce::Label volumeLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> volumeAttachment;
    std::unique_ptr<Cantrel::Ui::Choice> modeChoice, joinChoice;
    juce::ToggleButton restartToggle { "Restart from silence" };
    Cantrel::Ui::PitchLane pitchLane { &contourView };
    juce::Label pitchLabel, regionLabel, rangeLabel;
    std::array<juce::TextButton, 3> toolButtons;
    juce::ComboBox rangeBox;
    juce::TextButton flattenButton { "Flatten" }, removeButton { "Remove" };
    juce::ToggleButton stayToggle { "Snap" };
    juce::Label varietyLabel;
    juce::Slider varietySlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> varietyAttachment;
    juce::ComboBox stayBox;
    LaneRow depthRow, rateRow;
    juce::ComboBox gridBox;
    juce::Label gridLabel, singLabel;
    juce::TextEditor lineEditor;
    juce::TextButton setLineButton { "Set line" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> restartAttachment;
    std::unique_ptr<Cantrel::Ui::Menu> choirMenu, onsetMenu, codaMenu;
    juce::OwnedArray<Cantrel::Ui::Knob> knobs;
    juce::MidiKeyboardComponent keyboard;
    juce::Label hintLabel;
    float lastLength = 0.0f;         ///< ms: the Length last seen by the timer
    bool lengthDragging = false;     ///< while the user drags the Length knob
    Cantrel::Contour contourAtDragStart; ///< the contour as the Length drag found it, stretched on every tick
    float lengthAtDragStart = 0.0f;  ///< ms: the Length when its drag began
    Cantrel::Ui::Knob* echoTimeKnob = nullptr; ///< faded while the echo follows the tempo
    Cantrel::Ui::Knob* echoBeatKnob = nullptr; ///< faded while it does not

private:
    // Construction, in its order.
    void buildTopBar();
    void wireContourEditing();
    void buildPitchArea();
    void buildContourRow();
    void buildLineRow();
    void buildKnobSections();
    void buildKeyboard();
    void placeComponents();
    void buildPatchControls();
    void setUpWindow();

    void makeLaneRow (LaneRow& row, const char* name, double minimum, double maximum,
                      std::function<juce::String (double)> valueText,
                      std::function<void (Cantrel::VibRegion&, float)> apply);
    void addKnob (int parameterIndex, juce::Rectangle<int> bounds);

    // The timer's steps.
    void dimEchoKnobs();
    void followLengthDrag();
    bool isUserDragging() const;
    void adoptProcessorContour();
    void followProgramAndName();
    void followParameters();
    void keepRegionSelection();
    void addProgramItems();

    // Commands on programs and the whole sound.
    void selectChosenProgram();
    void stepProgram (int step);
    void silenceAllVoices();
    void applyRandomPatch();
    void applyVariedPatch();
    void loadPatch();
    void savePatch();

    // Commands on the contour.
    void handContourToProcessor();
    void showSelectedPoint();
    void storeEditedPoint (const Cantrel::Point& point);
    void giveSelectedPointSound (int soundIndex);
    void applyGrid();
    void setLineFromText();

    // Commands on the pitch lane.
    void selectTool (int tool);
    void applyRange();
    void flattenPitch();
    void removeSelectedRegion();
    void applyToSelectedRegion (const LaneRow& row, const std::function<void (Cantrel::VibRegion&, float)>& apply);

    // The length knob's drag.
    void lengthDragStarted();
    void lengthDragEnded();

    float parameter (int index) const { return cantrelProcessor.paramValue (index); }

    int shownProgram = -1;           ///< the program the patch box was last filled for
    juce::String shownPatchName;     ///< and the patch name

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CantrelEditor)
};
