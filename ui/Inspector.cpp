/*
 * Shows one contour point as a column of lists and sliders and turns the user's edits into a
 * changed copy of it. showPoint copies the point, shows the rows that suit its kind, fills them
 * and lays them out; an edit then goes through commitPoint, which updates the copy and hands it to
 * onChange. The contour itself is only read. A list of bindings remembers what each control last
 * showed, so an edit writes just the fields whose controls read differently now. The sound list
 * stays outside the bindings and has its own path through applySound.
 */
#include "ui/Inspector.h"

#include "model/PhoneticTables.h"
#include "ui/Colours.h"
#include "ui/UiHelpers.h"

#include <cmath>
#include <initializer_list>
#include <optional>

namespace Cantrel::Ui
{
namespace
{

constexpr int firstSoundingRest = 3; ///< Click; rests below it are silent
constexpr int lastGridRest = 7;      ///< Snare; the rests up to it can repeat on the tempo grid

// The kind of a point decides both which rows are visible and which layout places them, so
// showRowsFor and the two layouts have to agree on it.
enum class Kind { sung, plainRest, gridRest, otherRest };

// A negative rest marks a sung point. Otherwise 0 to 2 are plain rests, 3 to 7 grid rests and 8
// upwards the other sounding rests.
Kind kindOf (int rest)
{
    if (rest < 0)
        return Kind::sung;
    if (rest < firstSoundingRest)
        return Kind::plainRest;
    return rest <= lastGridRest ? Kind::gridRest : Kind::otherRest;
}

juce::String percentText (double value)
{
    // Casting a NaN or an infinity to int is undefined, so these show a dash instead.
    if (! std::isfinite (value))
        return "-";
    // nearbyint rounds halves to the even neighbour, so 0.125 shows 12%.
    return juce::String ((int) std::nearbyint (value * 100.0)) + "%";
}

juce::String timesText (double value)
{
    return juce::String::fromUTF8 ("\xc3\x97") + juce::String (value, 2);
}

juce::String tightnessText (double value)
{
    // The words take over within half a slider step of either end: 0.004 shows "glide", while 0.01
    // shows 1%. A NaN fails both tests and ends up as the dash of percentText.
    if (value < 0.005)
        return "glide";
    if (value > 0.995)
        return "snap";
    return percentText (value);
}

/** The first number in a typed text, or nothing when it holds none. */
std::optional<double> numberIn (const juce::String& text)
{
    const auto digits = text.retainCharacters ("0123456789.-");
    if (digits.isEmpty())
        return std::nullopt;
    const double value = digits.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

/** Typed text back to a value: the boxes show percent or "×", so "50" or "50%" means 0.5 and a
    text without a number keeps the slider where it is. */
void parseTypedText (juce::Slider& slider, double scale, bool tightnessWords = false)
{
    // The function is stored in the very slider it refers to, so the reference lasts as long as it
    // is needed. The scale is how much the box shows for a value of 1: 100 for percent, 1 for the
    // consonant length, where a typed "2" stays 2.
    slider.valueFromTextFunction = [&slider, scale, tightnessWords] (const juce::String& text)
    {
        const auto word = text.trim().toLowerCase();
        // The words that tightnessText shows must be readable again. They hold no number, so
        // without this test confirming "snap" would just return the slider's current value.
        if (tightnessWords && (word == "glide" || word == "snap"))
            return word == "snap" ? 1.0 : 0.0;
        const auto number = numberIn (text);
        return number ? *number / scale : slider.getValue();
    };
}

void setAllVisible (std::initializer_list<juce::Component*> components, bool visible)
{
    for (auto* component : components)
        component->setVisible (visible);
}

void setSliderValue (juce::Slider& slider, float value)
{
    // A value that isn't finite shows as the slider's minimum. Setting it silently keeps the load
    // from looking like an edit, so the point's own field is left as it was.
    slider.setValue (std::isfinite (value) ? (double) value : slider.getMinimum(), juce::dontSendNotification);
}

constexpr const char* altTooltip = "Another sound this point may sing instead. Each note draws one when it starts; a chord shares the draw.";

// Callers pass 2 as the first ID, which leaves 1 for their "none" item; JUCE keeps 0 for an empty
// selection.
void addVowelItems (juce::ComboBox& box, int firstId)
{
    for (int v = 0; v < numVowels; ++v)
        box.addItem (vowelSpecs()[(size_t) v].label, firstId + v);
}

// An item's ID is its sound index plus one, for vowels and rests alike. loadControls builds IDs by
// the same rule and commitPoint takes the one off again, so the three must change together.
void fillSoundBox (juce::ComboBox& box)
{
    for (int v = 0; v <= 10; ++v)
        box.addItem (vowelSpecs()[(size_t) v].label, v + 1);
    box.addSectionHeading ("Glides");
    for (int v = 11; v < numVowels; ++v)
        box.addItem (vowelSpecs()[(size_t) v].label, v + 1);
    box.addSectionHeading ("Silence");
    for (int r = 0; r < firstSoundingRest; ++r)
        box.addItem (restLabels()[(size_t) r], r + firstRestSound + 1);
    box.addSectionHeading ("Mouth");
    // The fixed IDs disabled below follow from this formula too, so they depend on firstRestSound
    // and on the order of the rests.
    for (int r = firstSoundingRest; r < numRestKinds; ++r)
        box.addItem (restLabels()[(size_t) r], r + firstRestSound + 1);
    // Kick, Hat and Snare come from patches only: shown when a point has one, never offered.
    for (int id : { 22, 23, 24 })
        box.setItemEnabled (id, false);
}

/** A box's ID less one, floored at 0: the rows whose first item stores 0. */
int fromFirstZero (int id) { return std::max (0, id - 1); }

/** A box's ID less two, floored at -1: the rows whose first item means none, so an empty
    selection (ID 0) also stores none. */
int fromFirstNone (int id) { return std::max (-1, id - 2); }

/** A band of a column stacked from the top, cut short where the column ends. */
struct Band
{
    int top, height;
};

// y is the top of the next band. It never passes bottom as long as it doesn't start below it,
// which is why both layouts begin at the smaller of 25 and the height.
struct Stack
{
    int y, bottom;

    Band next (int height)
    {
        // With y at 90 and bottom at 100, a request for 23 gets a band of 10; y then stands at 100
        // and later bands get height 0.
        const Band band { y, juce::jlimit (0, height, bottom - y) };
        y += band.height;
        return band;
    }
};

// inner must stay declared first: members are initialised in declaration order, and both caption
// widths are computed from it.
struct Columns
{
    int inner, listCaption, sliderCaption;

    // A width of 200 gives inner 184, leaving 92 for a list and 110 for a slider. At width 50
    // inner is 34, the captions take all of it and the fields get width 0.
    explicit Columns (int width)
        : inner (std::max (0, width - 16)), listCaption (std::min (inner, 92)), sliderCaption (std::min (inner, 74)) {}

    void placeList (juce::Label& caption, juce::ComboBox& box, Band band) const
    {
        caption.setBounds (8, band.top, listCaption, band.height);
        box.setBounds (listCaption + 8, band.top + 2, std::max (0, inner - listCaption), std::max (0, band.height - 4));
    }

    void placeSlider (Inspector::Row& row, Band band) const
    {
        row.label.setBounds (8, band.top, sliderCaption, band.height);
        // The slider's width needs no floor, because the caption is never wider than inner.
        row.slider.setBounds (sliderCaption + 8, band.top, inner - sliderCaption, band.height);
    }
};

int deleteButtonX (int width)
{
    // Centres the 130-wide button: a width of 200 gives 27 + 8 = 35, with 35 left on the other
    // side. At a width of 16 the formula also reaches -57, so the button simply stops moving
    // there.
    return width > 16 ? (width - 146) / 2 + 8 : -57;
}

} // namespace

// rememberShownValues must come after bindFields, since it walks the bindings added there, and
// after the controls have their items and ranges, since it records their readings.
Inspector::Inspector()
{
    buildListRows();
    buildSliderRows();

    deleteButton.setButtonText ("Delete point");
    deleteButton.onClick = [this]
    {
        // Calling an empty std::function throws, so the button does nothing until a handler is
        // set.
        if (onRemove)
            onRemove();
    };
    addAndMakeVisible (deleteButton);

    altCaption.setText ("Also sings, by chance", juce::dontSendNotification);
    altCaption.setFont (uiFont (13.0f, juce::Font::bold));
    addAndMakeVisible (altCaption);

    buildAlternates();
    bindFields();
    rememberShownValues();
}

void Inspector::buildListRows()
{
    fillSoundBox (soundBox);
    for (int c = 0; c < numCurves; ++c)
        curveBox.addItem (curveLabels()[(size_t) c], c + 1);
    // Consonant 0 is added by hand and the loop starts at 1, so the ID remains the stored value
    // plus one.
    consonantBox.addItem ("None", 1);
    for (int c = 1; c < numConsonants; ++c)
        consonantBox.addItem (consonantSpecs()[(size_t) c].label, c + 1);
    consonantBox.setTooltip ("The consonant sung just before this point: a stop (P, T, K...), a hiss (S, F, X...) or a hum or glide (M, L, R...)");
    // "Nothing" is stored as -1, so here the ID is the stored value plus two and vowel 0 gets ID
    // 2.
    leanBox.addItem ("Nothing", 1);
    addVowelItems (leanBox, 2);
    for (int g = 0; g < numGridSteps; ++g)
        repeatBox.addItem (gridLabels()[(size_t) g], g + 1);
    repeatBox.setTooltip ("Once, or again on every division of the host's tempo until the next point");

    const std::pair<juce::Label*, juce::ComboBox*> rows[] = {
        { &soundCaption, &soundBox },         { &curveCaption, &curveBox },   { &consonantCaption, &consonantBox },
        { &leanCaption, &leanBox },           { &repeatCaption, &repeatBox },
    };
    // Matched to the rows above by position, so both lists need the same order and length.
    const char* captions[] = { "Sound", "Curve to next", "Consonant", "Leans towards", "Repeat" };
    for (size_t r = 0; r < std::size (rows); ++r)
    {
        auto& [caption, box] = rows[r];
        caption->setText (captions[r], juce::dontSendNotification);
        caption->setFont (uiFont (13.0f, juce::Font::bold));
        addAndMakeVisible (*caption);
        addAndMakeVisible (*box);
        box->onChange = [this] { commitPoint(); };
    }
}

void Inspector::buildSliderRows()
{
    make (strengthRow, "Strength", 0.0, 1.0, 0.01, percentText);
    // On this range 1 lies only a fifth of the way along, 0.75 / 3.75 = 0.2. The skew set below is
    // log 0.5 / log 0.2, about 0.43, and 0.2 raised to that power is 0.5, the middle of the track.
    make (consLengthRow, "Cons. length", 0.25, 4.0, 0.05, timesText);
    make (spreadRow, "Arrival spread", 0.0, 1.0, 0.01, percentText);
    make (tightnessRow, "Tightness", 0.0, 1.0, 0.01, tightnessText);
    make (leanRow, "Lean", 0.0, 1.0, 0.01, percentText);
    make (vibratoRow, "Vibrato", 0.0, 2.0, 0.01, percentText);
    make (breathRow, "Breathiness", 0.0, 2.0, 0.01, percentText);
    make (brightRow, "Brightness", 0.0, 2.0, 0.01, percentText);

    // 1 at the middle of the travel: shortening and lengthening get the same room.
    consLengthRow.slider.setSkewFactor (std::log (0.5) / std::log ((1.0 - 0.25) / (4.0 - 0.25)));
    tightnessRow.slider.setTooltip ("Glide: the singers drift into this point in their own time. Snap: they change together, at once. On a rest: how together they stop.");

    for (auto* row : { &strengthRow, &spreadRow, &leanRow, &vibratoRow, &breathRow, &brightRow })
        parseTypedText (row->slider, 100.0);
    parseTypedText (tightnessRow.slider, 100.0, true);
    parseTypedText (consLengthRow.slider, 1.0);
}

void Inspector::buildAlternates()
{
    for (size_t a = 0; a < altBoxes.size(); ++a)
    {
        auto& box = altBoxes[a];
        auto& slider = altSliders[a];
        box.addItem ("-", 1);
        addVowelItems (box, 2);
        box.setTooltip (altTooltip);
        // The captured box and slider are elements of the member arrays, not locals of the loop,
        // so the references stay good after it ends.
        box.onChange = [this, &box, &slider]
        {
            // A sound chosen with no chance yet would never sing: give it a modest one.
            if (box.getSelectedId() > 1 && slider.getValue() <= 0.0)
                slider.setValue (0.3, juce::dontSendNotification);
            // The chance was set without a notification, so this single commit finds both controls
            // changed and reports the point once.
            commitPoint();
        };
        addAndMakeVisible (box);

        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 38, 18);
        slider.setRange (0.0, 1.0, 0.01);
        slider.textFromValueFunction = percentText;
        parseTypedText (slider, 100.0);
        slider.updateText();
        slider.onValueChange = [this] { commitPoint(); };
        addAndMakeVisible (slider);
    }
}

void Inspector::bind (juce::ComboBox& box, std::function<void (int)> write)
{
    // IDs are read as double so that lists and sliders share one kind of binding. They are small
    // whole numbers, which a double holds exactly, so comparing and casting back lose nothing.
    bindings.push_back ({ [&box] { return (double) box.getSelectedId(); },
                          [write = std::move (write)] (double id) { write ((int) id); } });
}

void Inspector::bind (juce::Slider& slider, std::function<void (double)> write)
{
    bindings.push_back ({ [&slider] { return slider.getValue(); }, std::move (write) });
}

// Only what the user changed is written: the others show their fields snapped to a step or
// clamped into a range, and reading them back would quietly rewrite the point.
void Inspector::bindFields()
{
    bind (curveBox, [this] (int id) { point.curve = fromFirstZero (id); });
    bind (consonantBox, [this] (int id) { point.cons = fromFirstZero (id); });
    bind (leanBox, [this] (int id) { point.lean = fromFirstNone (id); });
    bind (repeatBox, [this] (int id) { point.rep = fromFirstZero (id); });

    bind (strengthRow.slider, [this] (double v) { point.lvl = (float) v; });
    bind (consLengthRow.slider, [this] (double v) { point.consLen = (float) v; });
    bind (spreadRow.slider, [this] (double v) { point.spread = (float) v; });
    bind (tightnessRow.slider, [this] (double v) { point.tight = (float) v; });
    bind (leanRow.slider, [this] (double v) { point.leanAmt = (float) v; });
    bind (vibratoRow.slider, [this] (double v) { point.vib = (float) v; });
    bind (breathRow.slider, [this] (double v) { point.breath = (float) v; });
    bind (brightRow.slider, [this] (double v) { point.bright = (float) v; });

    // Each box before its slider: a sound chosen together with its first chance writes both.
    for (size_t a = 0; a < altBoxes.size(); ++a)
    {
        bind (altBoxes[a], [this, a] (int id)
        {
            // With "-" chosen before, picking vowel 0 stores snd 0 here, and the slider's binding
            // then accepts the chance of 0.3. In the other order that binding would still see -1
            // and store 0.
            auto& alt = point.alt[a];
            alt.snd = fromFirstNone (id);
            if (alt.snd < 0)
                alt.chance = 0.0f;
            altSliders[a].setEnabled (alt.snd >= 0);
        });
        bind (altSliders[a], [this, a] (double v)
        {
            auto& alt = point.alt[a];
            alt.chance = alt.snd >= 0 ? (float) v : 0.0f;
        });
    }
}

void Inspector::make (Row& row, const juce::String& caption, double minimum, double maximum, double step,
                      std::function<juce::String (double)> valueText)
{
    row.label.setText (caption, juce::dontSendNotification);
    row.label.setFont (uiFont (12.0f, juce::Font::bold));
    row.label.setMinimumHorizontalScale (0.75f); // squeezed a little more than 0.8, "Arrival spread" fits its column unshortened
    addAndMakeVisible (row.label);

    row.slider.setSliderStyle (juce::Slider::LinearHorizontal);
    row.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 38, 18);
    row.slider.setRange (minimum, maximum, step);
    row.slider.textFromValueFunction = std::move (valueText);
    // Assigning the text function doesn't refresh the box by itself, so the text is rebuilt here.
    row.slider.updateText();
    row.slider.onValueChange = [this] { commitPoint(); };
    addAndMakeVisible (row.slider);
}

void Inspector::showPoint (const Contour& contour, int i)
{
    // An index out of range leaves the previous point on show. Testing maxPoints as well holds the
    // index below that limit even if count is larger.
    if (i < 0 || i >= contour.count || i >= Contour::maxPoints)
        return;

    // Keeps commitPoint from acting while the controls are only half filled with the new point.
    loading = true;
    index = i;
    point = contour.points[i];
    title = "Point " + juce::String (i + 1) + ": " + pointSoundName (point) + " at " + formatDuration (point.t);

    showRowsFor (point.rest);
    loadControls();
    // The layout depends on the kind of point, which can change while the bounds stay the same, so
    // JUCE wouldn't call this on its own.
    resized();
    // The last remaining point can't be deleted.
    deleteButton.setEnabled (contour.count > 1);

    // Must follow loadControls. With the previous point's readings still remembered, the next edit
    // would take every difference between the two points for a change by the user.
    rememberShownValues();
    loading = false;
    repaint();
}

// The sound list and the tightness row aren't touched here, as every kind uses them. A sung point
// shows all the others except Repeat; a plain rest adds just the consonant and its length; a
// sounding rest adds strength, and Repeat if it can follow the grid.
void Inspector::showRowsFor (int rest)
{
    const auto kind = kindOf (rest);
    const bool sung = kind == Kind::sung;
    const bool plain = kind == Kind::plainRest;
    const bool sounding = kind == Kind::gridRest || kind == Kind::otherRest;

    setAllVisible ({ &curveCaption, &curveBox, &leanCaption, &leanBox, &altCaption, &spreadRow.label, &spreadRow.slider,
                     &leanRow.label, &leanRow.slider, &vibratoRow.label, &vibratoRow.slider, &breathRow.label,
                     &breathRow.slider, &brightRow.label, &brightRow.slider },
                   sung);
    for (size_t a = 0; a < altBoxes.size(); ++a)
        setAllVisible ({ &altBoxes[a], &altSliders[a] }, sung);

    setAllVisible ({ &consonantCaption, &consonantBox, &consLengthRow.label, &consLengthRow.slider }, sung || plain);
    setAllVisible ({ &strengthRow.label, &strengthRow.slider }, sung || sounding);
    setAllVisible ({ &repeatCaption, &repeatBox }, kind == Kind::gridRest);
}

void Inspector::loadControls()
{
    // rest takes precedence: while it is 0 or more, snd is ignored. A sung point with snd 4
    // selects ID 5.
    soundBox.setSelectedId (point.rest >= 0 ? point.rest + firstRestSound + 1 : point.snd + 1, juce::dontSendNotification);
    setSliderValue (consLengthRow.slider, point.consLen);
    consLengthRow.slider.setEnabled (point.cons != 0);
    repeatBox.setSelectedId (point.rep + 1, juce::dontSendNotification);
    setSliderValue (tightnessRow.slider, point.tight);

    curveBox.setSelectedId (point.curve + 1, juce::dontSendNotification);
    consonantBox.setSelectedId (point.cons + 1, juce::dontSendNotification);
    leanBox.setSelectedId (point.lean + 2, juce::dontSendNotification);
    setSliderValue (strengthRow.slider, point.lvl);
    setSliderValue (spreadRow.slider, point.spread);
    setSliderValue (leanRow.slider, point.leanAmt);
    setSliderValue (vibratoRow.slider, point.vib);
    setSliderValue (breathRow.slider, point.breath);
    setSliderValue (brightRow.slider, point.bright);

    for (size_t a = 0; a < altBoxes.size(); ++a)
    {
        const auto& alt = point.alt[a];
        altBoxes[a].setSelectedId (alt.snd + 2, juce::dontSendNotification);
        setSliderValue (altSliders[a], alt.chance);
        altSliders[a].setEnabled (alt.snd >= 0);
    }
}

// Records what the controls read, not what the point holds. A vibrato of 2.5 reads as 2.0, the
// slider's maximum, and 2.0 is remembered, so the field keeps 2.5 until that slider is moved.
void Inspector::rememberShownValues()
{
    shownSoundId = soundBox.getSelectedId();
    for (auto& binding : bindings)
        binding.shown = binding.read();
}

void Inspector::commitPoint()
{
    if (loading || index < 0)
        return;

    // A new sound is applied by itself; the bound fields are not written in the same commit.
    if (soundBox.getSelectedId() != shownSoundId)
        applySound (soundBox.getSelectedId() - 1);
    else
        writeChangedFields();
    // Needed after a new sound too, because applySound can move the lean list and that must not
    // count as an edit next time. It comes before onChange so that a handler calling showPoint has
    // the last word on the remembered readings.
    rememberShownValues();

    if (onChange)
        onChange (point);
}

// The index is the list's ID less one, so an empty selection arrives as -1 and changes nothing.
void Inspector::applySound (int soundIndex)
{
    if (soundIndex >= firstRestSound)
    {
        // One rest kind to another keeps the point's tightness; a sung point turning into a
        // rest gets the rest's default when it had none.
        const bool wasRest = point.rest >= 0;
        // Saved first, because setPointSound may replace it.
        const float tight = point.tight;
        setPointSound (point, soundIndex);
        if (wasRest)
            point.tight = tight;
        return;
    }

    // Choosing the vowel a sung point already has does nothing. On a rest it has to go through
    // even when snd matches: with snd still 3, choosing sound 3 is what makes the point sung
    // again.
    if (soundIndex >= 0 && (soundIndex != point.snd || point.rest >= 0))
    {
        setPointSound (point, soundIndex);
        // Brings the list in line with whatever lean the point has after setPointSound, without
        // starting a second commit.
        leanBox.setSelectedId (point.lean + 2, juce::dontSendNotification);
    }
}

void Inspector::writeChangedFields()
{
    for (auto& binding : bindings)
        if (const double value = binding.read(); value != binding.shown)
            binding.write (value);
}

void Inspector::paint (juce::Graphics& g)
{
    g.setColour (ink);
    g.setFont (uiFont (16.0f, juce::Font::bold));
    // The title sits in the strip above the rows, which start at 25 in both layouts.
    g.drawText (title, juce::Rectangle<int> (8, 4, getWidth() - 16, 22), juce::Justification::topLeft, true);
}

// Runs on a change of size and also from showPoint, so it must depend on nothing but the current
// bounds and point.
void Inspector::resized()
{
    const int width = std::max (0, getWidth());
    const int height = std::max (0, getHeight());
    if (kindOf (point.rest) == Kind::sung)
        layoutSung (width, height);
    else
        layoutRest (width, height);
}

// At full height the rows end at 287 plus 21 for each alternate; in a shorter panel the lowest
// ones shrink to nothing first.
void Inspector::layoutSung (int width, int height)
{
    const Columns columns (width);
    Stack stack { std::min (height, 25), height };

    columns.placeList (soundCaption, soundBox, stack.next (23));
    columns.placeList (curveCaption, curveBox, stack.next (23));
    columns.placeList (consonantCaption, consonantBox, stack.next (23));
    columns.placeList (leanCaption, leanBox, stack.next (23));
    // The returned band is ignored: the call only leaves a gap.
    stack.next (2);

    const auto caption = stack.next (14);
    altCaption.setBounds (8, caption.top, columns.inner, caption.height);
    // Box and gap together never exceed inner, so the slider's width can't go negative. An inner
    // width of 184 gives 72, 4 and 108; one of 60 gives 60, 0 and 0.
    const int boxWidth = std::min (columns.inner, 72);
    const int gap = std::min (columns.inner - boxWidth, 4);
    for (size_t a = 0; a < altBoxes.size(); ++a)
    {
        const auto band = stack.next (21);
        altBoxes[a].setBounds (8, band.top + 2, boxWidth, std::max (0, band.height - 4));
        altSliders[a].setBounds (8 + boxWidth + gap, band.top, columns.inner - boxWidth - gap, band.height);
    }
    stack.next (2);

    for (auto* row : { &strengthRow, &consLengthRow, &spreadRow, &tightnessRow, &leanRow, &vibratoRow, &breathRow, &brightRow })
        columns.placeSlider (*row, stack.next (19));

    const int left = height - stack.y;
    // Centres the button in the space below the rows, counting at most 27 of it. With 40 left it
    // sits 2 below the last row; with none left the offset is -11 and it moves up over the rows.
    deleteButton.setBounds (deleteButtonX (width), stack.y + (std::min (left, 27) - 23) / 2, 130, 23);
}

// Places just the rows that showRowsFor makes visible for a rest, so a row added to one of them
// belongs in the other too.
void Inspector::layoutRest (int width, int height)
{
    const Columns columns (width);
    Stack stack { std::min (height, 25), height };
    const auto kind = kindOf (point.rest);

    columns.placeList (soundCaption, soundBox, stack.next (24));
    if (kind == Kind::plainRest)
    {
        columns.placeList (consonantCaption, consonantBox, stack.next (24));
        columns.placeSlider (consLengthRow, stack.next (20));
    }
    if (kind == Kind::gridRest)
        columns.placeList (repeatCaption, repeatBox, stack.next (24));
    stack.next (4);
    if (kind != Kind::plainRest)
        columns.placeSlider (strengthRow, stack.next (21));
    columns.placeSlider (tightnessRow, stack.next (21));

    const int room = std::min (height - stack.y, 40);
    // 34 is the gap of 10 plus the button's 24. A room of 40 puts the top 10 + 3 = 13 below the
    // last row, a room of 20 gives 10 - 7 = 3, and at 10 or less the button overlaps that row by
    // 2.
    const int top = room > 10 ? stack.y + 10 + (room - 34) / 2 : stack.y - 2;
    deleteButton.setBounds (deleteButtonX (width), top, 130, 24);
}

} // namespace Cantrel::Ui
