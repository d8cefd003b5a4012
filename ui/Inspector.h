#pragma once

#include "model/Contour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace Cantrel::Ui
{

/** The column that shows every field of the selected contour point as a control. It edits its
    own copy of the point and hands the whole point over on every edit. */
class Inspector : public juce::Component
{
public:
    /** A caption and a horizontal slider. */
    struct Row
    {
        juce::Label label;
        juce::Slider slider;
    };

    Inspector();

    /** Loads point i of a contour into the controls without firing onChange; an index outside
        the contour changes nothing. */
    void showPoint (const Contour& contour, int index);

    /** Writes what the user changed since the last load or edit into the point and fires
        onChange; a new sound follows the kind rules (a rest keeps its tightness, a new vowel
        takes its own lean). Nothing happens before the first showPoint. */
    void commitPoint();

    /** Builds one slider row: caption, range, step and value text. */
    void make (Row& row, const juce::String& caption, double minimum, double maximum, double step,
               std::function<juce::String (double)> valueText);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (const Point&)> onChange; ///< after every edit, with the whole point
    std::function<void()> onRemove;              ///< "Delete point"
    Point point;                                 ///< the copy being shown
    int index = -1;                              ///< contour index of the point shown, -1 none
    juce::String title;

    juce::ComboBox soundBox, curveBox, consonantBox, leanBox, repeatBox;
    juce::Label soundCaption, curveCaption, consonantCaption, leanCaption, repeatCaption;
    Row strengthRow, consLengthRow, spreadRow, tightnessRow, leanRow, vibratoRow, breathRow, brightRow;
    juce::TextButton deleteButton;
    std::array<juce::ComboBox, Point::numAlternates> altBoxes;
    std::array<juce::Slider, Point::numAlternates> altSliders;
    juce::Label altCaption;
    bool loading = false;                        ///< true while showPoint fills the controls

private:
    /** A control bound to one field of the point: how to read it, what it showed after the last
        load or edit, and how its value is written into the point. */
    struct Binding
    {
        std::function<double()> read;
        std::function<void (double)> write;
        double shown = 0.0;
    };

    void buildListRows();
    void buildSliderRows();
    void buildAlternates();
    void bindFields();
    void bind (juce::ComboBox&, std::function<void (int id)> write);
    void bind (juce::Slider&, std::function<void (double)> write);

    void showRowsFor (int rest);
    void loadControls();
    void rememberShownValues();
    void applySound (int soundIndex);
    void writeChangedFields();

    void layoutSung (int width, int height);
    void layoutRest (int width, int height);

    std::vector<Binding> bindings;
    int shownSoundId = 0;
};

} // namespace Cantrel::Ui
