/*
 * Drives the Inspector's combo boxes and sliders as a user would and checks that one edit alters
 * one part of the shown Point and leaves the rest bit for bit. The first three tests are table
 * driven: a row pairs a control and a value with the expected change, and a shared helper plays
 * each row on a fresh Inspector against several starting points. The remaining tests use a fixture
 * that records what onChange sends, for cases where the order of edits, a reload through showPoint
 * or the state of a neighbouring control matters. The last test carries the edits on into a
 * CantrelProcessor and reads the contour back from there. Notifications are synchronous
 * throughout, so results can be checked straight after an edit.
 */
#include "ui/Inspector.h"

#include "model/PhoneticTables.h"
#include "plugin/CantrelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace Cantrel
{

// gtest finds it by argument-dependent lookup and prints whole points on failure.
inline void PrintTo (const Point& p, std::ostream* os)
{
    *os << "{t " << p.t << " snd " << p.snd << " lvl " << p.lvl << " curve " << p.curve << " spread " << p.spread
        << " cons " << p.cons << " consLen " << p.consLen << " lean " << p.lean << " leanAmt " << p.leanAmt << " vib "
        << p.vib << " breath " << p.breath << " bright " << p.bright << " rest " << p.rest << " tight " << p.tight
        << " rep " << p.rep;
    for (const auto& alt : p.alt)
        *os << " alt " << alt.snd << "/" << alt.chance;
    *os << "}";
}

namespace Ui
{
namespace
{

/** A sung point whose every value lies between the controls' steps. */
Point offGridSungPoint()
{
    // The uneven values are what gives the comparisons their force. If an edit to the curve also
    // wrote the strength slider back, 0.813 would return rounded to a step and the whole-point
    // comparison would fail.
    Point p;
    p.t = 1234.0f;
    p.snd = 6;
    p.lvl = 0.813f;
    p.curve = 2;
    p.spread = 0.437f;
    p.cons = 5;
    p.consLen = 1.234f;
    p.lean = 5;
    p.leanAmt = 0.263f;
    p.vib = 1.117f;
    p.breath = 0.913f;
    p.bright = 1.371f;
    // Above zero, so a change from this sung point to a rest keeps 0.377 instead of taking the
    // rest's default.
    p.tight = 0.377f;
    p.rep = 3;
    p.alt[0] = { 3, 0.437f };
    // The slot without a sound: tests use it to see a newly chosen alternate receive its starting
    // chance, and to see a chance set without a sound stay at zero.
    p.alt[1] = { -1, 0.0f };
    p.alt[2] = { 10, 0.123f };
    return p;
}

/** A sung point whose values lie outside the controls' ranges and lists, as a hand-edited patch may hold. */
Point outOfRangeSungPoint()
{
    // The time and the vowel stay valid (snd 6), so the sound edits still start from a vowel the
    // box can show.
    Point p = offGridSungPoint();
    p.lvl = 1.5f;
    p.curve = 9;
    p.spread = -0.2f;
    p.cons = 40;
    p.consLen = 9.0f;
    p.lean = 30;
    p.leanAmt = 7.0f;
    p.vib = 3.5f;
    p.breath = -1.0f;
    p.bright = 40.0f;
    p.tight = 2.0f;
    p.rep = 12;
    p.alt[0] = { 20, 2.0f };
    // A negative chance counts as no chance: choosing a sound for this slot must give 0.3, not
    // keep -0.5.
    p.alt[1] = { -1, -0.5f };
    p.alt[2] = { 4, 0.5f };
    return p;
}

// Takes the point by value, so the caller's stays as it was. The vowel and lean remain in the
// point beneath the rest, which lets a test go back to the vowel it kept.
Point withRest (Point p, int rest, float tight)
{
    p.rest = rest;
    p.tight = tight;
    return p;
}

Point defaultPointAt (float t)
{
    Point p;
    p.t = t;
    return p;
}

/** One user edit: a control, the ID or value it is given, and what that does to the point. */
struct Edit
{
    // Printed through SCOPED_TRACE, so a failure inside a shared loop tells which row it came
    // from.
    const char* name;
    // A function rather than a reference, because the tables exist before the Inspector they are
    // applied to and serve many of them.
    std::function<juce::Component& (Inspector&)> control;
    // Holds either an item ID or a slider value; for a combo box it is cast to int, so 23 here
    // selects item 23.
    double value;
    // Applied to the raw point and not to what the controls show, so the untouched fields keep
    // values that no control could display.
    std::function<void (Point&)> change;
};

// The notification is synchronous, so onChange has run by the time this returns. FAIL returns from
// the enclosing function and needs it to be void; the caller carries on after it.
void apply (Inspector& inspector, const Edit& edit)
{
    auto& control = edit.control (inspector);
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        box->setSelectedId ((int) edit.value, juce::sendNotificationSync);
    else if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        slider->setValue (edit.value, juce::sendNotificationSync);
    else
        FAIL() << "not a control";
}

/** A contour of three points with the point under test in the middle. */
Contour contourAround (const Point& p)
{
    // The point under test must be at index 1, the index the tests pass to showPoint. Its time of
    // 1234 lies between the neighbours at 0 and 3000, so the points stay in time order.
    Contour c;
    c.count = 3;
    c.points[0] = defaultPointAt (0.0f);
    c.points[1] = p;
    c.points[2] = defaultPointAt (3000.0f);
    return c;
}

/** Whether a control already shows the value an edit gives it (then the framework sends nothing). */
bool alreadyShows (Inspector& inspector, const Edit& edit)
{
    auto& control = edit.control (inspector);
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        return box->getSelectedId() == (int) edit.value;
    auto* slider = dynamic_cast<juce::Slider*> (&control);
    return slider != nullptr && slider->getValue() == edit.value; // the tables give values on the steps
}

/** Each edit on a fresh inspector showing the point: onChange comes once, with the point as it
    was except for what the edit changes. An edit to what a control already shows sends nothing. */
void expectEachEditChangesOnlyItsField (const Point& start, const std::vector<Edit>& edits)
{
    const auto contour = contourAround (start);
    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        // A new Inspector for each row keeps edits from adding up, so each result can be compared
        // with the same start.
        Inspector inspector;
        inspector.setBounds (0, 0, 206, 392);
        std::vector<Point> received;
        // Set before showPoint, so anything sent while the point loads is counted too and breaks
        // the count of one below.
        inspector.onChange = [&] (const Point& p) { received.push_back (p); };
        inspector.showPoint (contour, 1);
        // Has to be asked before the edit; afterwards the control would show the value in either
        // case.
        const bool unchanged = alreadyShows (inspector, edit);

        apply (inspector, edit);

        if (unchanged) // such as a value clamped into the range: the point keeps its own
        {
            // Example: a tight of 2.0 shown as 1.0 and then set to 1.0 is no change for the
            // slider. Nothing is sent, and the point must still hold 2.0.
            EXPECT_TRUE (received.empty());
            EXPECT_EQ (inspector.point, start);
            continue;
        }
        auto expected = start;
        edit.change (expected);
        // ASSERT leaves this function at once, which protects the access to received[0] but also
        // skips the remaining rows for this start.
        ASSERT_EQ (received.size(), 1u);
        EXPECT_EQ (received[0], expected);
        // The Inspector's own copy must match what it sent, since a later edit without a reload
        // builds on that copy.
        EXPECT_EQ (inspector.point, expected);
    }
}

const std::vector<Edit>& sungEdits()
{
    // IDs start at 1, as JUCE keeps 0 for no selection. Curve and consonant IDs are the value plus
    // one (5 gives curve 4). Lean and alternate IDs are the value plus two, since -1 means none
    // (17 gives lean 15, 1 gives -1). The sound box holds two runs: vowels at snd plus one (11
    // gives snd 10) and rests at rest plus 17 (18 gives rest 1, 27 gives rest 10). Some rows
    // compute the change from the point, because the result depends on it: a tightness of 0.377
    // survives the move to Breath, while 0 becomes 0.7.
    static const std::vector<Edit> edits {
        { "curve", [] (Inspector& in) -> juce::Component& { return in.curveBox; }, 5, [] (Point& p) { p.curve = 4; } },
        { "consonant none", [] (Inspector& in) -> juce::Component& { return in.consonantBox; }, 1, [] (Point& p) { p.cons = 0; } },
        { "consonant Ng", [] (Inspector& in) -> juce::Component& { return in.consonantBox; }, 23, [] (Point& p) { p.cons = 22; } },
        { "lean nothing", [] (Inspector& in) -> juce::Component& { return in.leanBox; }, 1, [] (Point& p) { p.lean = -1; } },
        { "lean Oh-oo", [] (Inspector& in) -> juce::Component& { return in.leanBox; }, 17, [] (Point& p) { p.lean = 15; } },
        { "strength", [] (Inspector& in) -> juce::Component& { return in.strengthRow.slider; }, 0.5, [] (Point& p) { p.lvl = 0.5f; } },
        { "cons length", [] (Inspector& in) -> juce::Component& { return in.consLengthRow.slider; }, 2.5, [] (Point& p) { p.consLen = 2.5f; } },
        { "spread", [] (Inspector& in) -> juce::Component& { return in.spreadRow.slider; }, 0.25, [] (Point& p) { p.spread = 0.25f; } },
        { "tightness", [] (Inspector& in) -> juce::Component& { return in.tightnessRow.slider; }, 1.0, [] (Point& p) { p.tight = 1.0f; } },
        { "lean amount", [] (Inspector& in) -> juce::Component& { return in.leanRow.slider; }, 0.75, [] (Point& p) { p.leanAmt = 0.75f; } },
        { "vibrato", [] (Inspector& in) -> juce::Component& { return in.vibratoRow.slider; }, 0.0, [] (Point& p) { p.vib = 0.0f; } },
        { "breathiness", [] (Inspector& in) -> juce::Component& { return in.breathRow.slider; }, 2.0, [] (Point& p) { p.breath = 2.0f; } },
        { "brightness", [] (Inspector& in) -> juce::Component& { return in.brightRow.slider; }, 0.5, [] (Point& p) { p.bright = 0.5f; } },
        { "alternate 1 none", [] (Inspector& in) -> juce::Component& { return in.altBoxes[0]; }, 1,
          [] (Point& p) { p.alt[0] = { -1, 0.0f }; } },
        { "alternate 2 Uh", [] (Inspector& in) -> juce::Component& { return in.altBoxes[1]; }, 9,
          [] (Point& p) { p.alt[1] = { 7, p.alt[1].chance > 0.0f ? p.alt[1].chance : 0.3f }; } },
        { "alternate 3 chance", [] (Inspector& in) -> juce::Component& { return in.altSliders[2]; }, 0.8,
          [] (Point& p) { p.alt[2].chance = p.alt[2].snd >= 0 ? 0.8f : 0.0f; } },
        { "alternate 2 chance without a sound", [] (Inspector& in) -> juce::Component& { return in.altSliders[1]; }, 0.6,
          [] (Point& p) { p.alt[1].chance = 0.0f; } },
        { "sound Ee", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 11,
          [] (Point& p) { p.snd = 10; p.lean = leanVowel (10); } },
        { "sound Breath", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 18,
          [] (Point& p) { p.rest = 1; p.tight = p.tight > 0.0f ? p.tight : 0.7f; } },
        { "sound Fry", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 27,
          [] (Point& p) { p.rest = 10; p.tight = p.tight > 0.0f ? p.tight : 0.9f; } },
    };
    return edits;
}

TEST (InspectorEdit, OnASungPointChangesExactlyTheEditedField)
{
    // The same table runs on all three starts, so its change functions must hold for each of them.
    // For "alternate 2 Uh", both the 0.0 of the first start and the -0.5 of the second end at 0.3.
    for (const auto& [name, start] : { std::pair { "off the grid", offGridSungPoint() },
                                       std::pair { "out of range", outOfRangeSungPoint() },
                                       std::pair { "defaults", defaultPointAt (1234.0f) } })
    {
        SCOPED_TRACE (name);
        expectEachEditChangesOnlyItsField (start, sungEdits());
    }
}

TEST (InspectorEdit, OnASoundingRestChangesExactlyTheEditedField)
{
    // Going back to a vowel sets rest to -1 and takes that vowel's lean again, even when the vowel
    // is the one already stored: ID 7 is snd 6, which these starts hold, so snd does not change
    // but a lean of 30 is replaced.
    const std::vector<Edit> edits {
        { "repeat", [] (Inspector& in) -> juce::Component& { return in.repeatBox; }, 6, [] (Point& p) { p.rep = 5; } },
        { "strength", [] (Inspector& in) -> juce::Component& { return in.strengthRow.slider; }, 0.2, [] (Point& p) { p.lvl = 0.2f; } },
        { "tightness", [] (Inspector& in) -> juce::Component& { return in.tightnessRow.slider; }, 0.0, [] (Point& p) { p.tight = 0.0f; } },
        // One rest for another keeps the point's tightness, even none.
        { "sound Click", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 20, [] (Point& p) { p.rest = 3; } },
        { "sound Fry", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 27, [] (Point& p) { p.rest = 10; } },
        { "sound Breath", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 18, [] (Point& p) { p.rest = 1; } },
        { "sound Aw", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 6,
          [] (Point& p) { p.snd = 5; p.rest = -1; p.lean = leanVowel (5); } },
        { "sound the vowel it kept", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 7,
          [] (Point& p) { p.rest = -1; p.lean = leanVowel (6); } },
    };
    // The start without tightness separates two rules: Fry chosen here leaves 0.0, whereas from a
    // sung point it would give 0.9. Its tightness row sets the 0.0 already shown and so takes the
    // path where nothing is sent.
    for (const auto& [name, start] : { std::pair { "Pop off the grid", withRest (offGridSungPoint(), 4, 0.377f) },
                                       std::pair { "Pop without tightness", withRest (offGridSungPoint(), 4, 0.0f) },
                                       std::pair { "Kick from a patch", withRest (outOfRangeSungPoint(), 5, 2.0f) } })
    {
        SCOPED_TRACE (name);
        expectEachEditChangesOnlyItsField (start, edits);
    }
}

TEST (InspectorEdit, OnAPlainRestChangesExactlyTheEditedField)
{
    // Choosing another rest, Rest itself included (ID 17, rest 0), changes the rest number alone.
    // From the second start the tightness of -1.0 must come through as it is.
    const std::vector<Edit> edits {
        { "consonant", [] (Inspector& in) -> juce::Component& { return in.consonantBox; }, 8, [] (Point& p) { p.cons = 7; } },
        { "cons length", [] (Inspector& in) -> juce::Component& { return in.consLengthRow.slider; }, 0.25, [] (Point& p) { p.consLen = 0.25f; } },
        { "tightness", [] (Inspector& in) -> juce::Component& { return in.tightnessRow.slider; }, 0.5, [] (Point& p) { p.tight = 0.5f; } },
        { "sound Rolled R", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 26, [] (Point& p) { p.rest = 9; } },
        { "sound Rest", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 17, [] (Point& p) { p.rest = 0; } },
    };
    for (const auto& [name, start] : { std::pair { "Breath off the grid", withRest (offGridSungPoint(), 1, 0.377f) },
                                       std::pair { "Glottal out of range", withRest (outOfRangeSungPoint(), 2, -1.0f) } })
    {
        SCOPED_TRACE (name);
        expectEachEditChangesOnlyItsField (start, edits);
    }
}

// gtest builds a new fixture for each test, so the contour, the Inspector and the record start
// fresh. Edits reach the record but not the contour unless a test stores them.
struct InspectorEdits : ::testing::Test
{
    InspectorEdits()
    {
        inspector.setBounds (0, 0, 206, 392);
        inspector.onChange = [this] (const Point& p) { received.push_back (p); };
    }

    /** What the editor does with an edit: store it, then show the point again. */
    void storeAndReload()
    {
        // Guards back(), which is undefined on an empty vector. The assertion ends this helper,
        // not the test that called it.
        ASSERT_FALSE (received.empty());
        contour.points[1] = received.back();
        inspector.showPoint (contour, 1);
    }

    Contour contour = contourAround (offGridSungPoint());
    Inspector inspector;
    std::vector<Point> received;
};

TEST_F (InspectorEdits, BreathOnASungPointWithoutTightnessGivesTheRestsDefaultAndItsRows)
{
    // Cleared before the point is shown; with the fixture's 0.377 the rest would keep that value
    // and its default would not appear.
    contour.points[1].tight = 0.0f;
    inspector.showPoint (contour, 1);
    inspector.soundBox.setSelectedId (18, juce::sendNotificationSync);
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].rest, 1);
    EXPECT_EQ (received[0].tight, 0.7f);

    // The visible rows are checked after the reload, because showPoint lays out the controls for
    // the stored kind of sound.
    storeAndReload();
    EXPECT_EQ (received.size(), 1u) << "the reload sends nothing back";
    // The casts give the list one element type; combo box and slider pointers together would not
    // deduce.
    for (juce::Component* shown : { (juce::Component*) &inspector.soundBox, (juce::Component*) &inspector.consonantBox,
                                    (juce::Component*) &inspector.consLengthRow.slider, (juce::Component*) &inspector.tightnessRow.slider })
        EXPECT_TRUE (shown->isVisible());
    for (juce::Component* hidden : { (juce::Component*) &inspector.curveBox, (juce::Component*) &inspector.strengthRow.slider,
                                     (juce::Component*) &inspector.repeatBox, (juce::Component*) &inspector.altBoxes[0] })
        EXPECT_FALSE (hidden->isVisible());
}

TEST_F (InspectorEdits, AnEmptiedSoundBoxStoresNone)
{
    inspector.showPoint (contour, 1);
    // ID 0 clears a JUCE combo box. For the lean and the alternate that counts as none, the same
    // as ID 1; a point must have a sound, so the sound box leaves rest and snd alone but still
    // sends.
    inspector.leanBox.setSelectedId (0, juce::sendNotificationSync);
    inspector.altBoxes[2].setSelectedId (0, juce::sendNotificationSync);
    inspector.soundBox.setSelectedId (0, juce::sendNotificationSync);
    auto expected = offGridSungPoint();
    expected.lean = -1;
    expected.alt[2] = { -1, 0.0f };
    ASSERT_EQ (received.size(), 3u);
    EXPECT_EQ (received[1], expected);
    EXPECT_EQ (received[2], expected) << "no sound chosen keeps the point's own";
    EXPECT_FALSE (inspector.altSliders[2].isEnabled());
}

TEST_F (InspectorEdits, ANewSungSoundShowsItsLeanInTheLeanBox)
{
    // The fixture's point already has snd 6, which is ID 7, and selecting the item already shown
    // sends nothing. Starting from another vowel makes the choice a real change.
    contour.points[1].snd = 10;
    inspector.showPoint (contour, 1);
    inspector.soundBox.setSelectedId (7, juce::sendNotificationSync); // Ah
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].lean, 5) << "Ah leans towards Aw";
    // Read without a reload, so the box has to agree with the sent point straight away: lean 5 is
    // ID 7.
    EXPECT_EQ (inspector.leanBox.getSelectedId(), 7);
}

TEST_F (InspectorEdits, AnAlternateChosenAtNoChanceGetsThirtyPercentAndNoneDisablesItsChance)
{
    inspector.showPoint (contour, 1);
    auto& box = inspector.altBoxes[1];
    auto& chance = inspector.altSliders[1];
    ASSERT_FALSE (chance.isEnabled());

    box.setSelectedId (5, juce::sendNotificationSync);
    // The slider moves as part of the box's edit. The count of one below shows that this move does
    // not send a second change of its own.
    EXPECT_EQ (chance.getValue(), 0.3);
    EXPECT_EQ (chance.getTextFromValue (chance.getValue()), "30%");
    EXPECT_TRUE (chance.isEnabled());
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].alt[1], (Alternate { 3, 0.3f }));

    // None clears the chance along with the sound, so no leftover 0.3 stays in the point.
    box.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (received.size(), 2u);
    EXPECT_EQ (received[1].alt[1], (Alternate { -1, 0.0f }));
    EXPECT_FALSE (chance.isEnabled());
}

TEST_F (InspectorEdits, NoConsonantDisablesItsLengthOnlyWithTheReload)
{
    inspector.showPoint (contour, 1);
    inspector.consonantBox.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].cons, 0);
    // Unlike an alternate's chance, the length slider follows its box only when the point is shown
    // again. The editor reloads after an edit, which brings the two back in step.
    EXPECT_TRUE (inspector.consLengthRow.slider.isEnabled());
    storeAndReload();
    EXPECT_FALSE (inspector.consLengthRow.slider.isEnabled());
}

TEST_F (InspectorEdits, ASecondEditWithoutAReloadStillWritesOnlyItsField)
{
    inspector.showPoint (contour, 1);
    // The contour still holds the old curve at the second edit. The sent point can carry both
    // changes only if the Inspector builds on its own copy and not on the contour it was shown.
    inspector.curveBox.setSelectedId (2, juce::sendNotificationSync);
    inspector.vibratoRow.slider.setValue (0.5, juce::sendNotificationSync);
    auto expected = offGridSungPoint();
    expected.curve = 1;
    expected.vib = 0.5f;
    ASSERT_EQ (received.size(), 2u);
    EXPECT_EQ (received[1], expected);
}

TEST_F (InspectorEdits, ANonFiniteFieldShowsTheLowestValueAndStaysUntilEdited)
{
    // NaN compares unequal even to itself, so the checks below look at single fields and use
    // std::isnan instead of comparing whole points.
    contour.points[1].vib = std::numeric_limits<float>::quiet_NaN();
    inspector.showPoint (contour, 1);
    EXPECT_EQ (inspector.vibratoRow.slider.getValue(), 0.0);
    // An edit elsewhere must not write the 0.0 shown for vibrato over the stored NaN; just an edit
    // to vibrato itself replaces it.
    inspector.spreadRow.slider.setValue (0.5, juce::sendNotificationSync);
    ASSERT_EQ (received.size(), 1u);
    EXPECT_TRUE (std::isnan (received[0].vib));
    EXPECT_EQ (received[0].spread, 0.5f);
    inspector.vibratoRow.slider.setValue (1.5, juce::sendNotificationSync);
    EXPECT_EQ (received.back().vib, 1.5f);
}

TEST_F (InspectorEdits, NothingIsSentBeforeThePointIsShownOrWhileItLoads)
{
    // The controls do move here, but with no point shown there is nothing to edit, so the
    // Inspector's copy must stay a default Point.
    inspector.vibratoRow.slider.setValue (0.5, juce::sendNotificationSync);
    inspector.soundBox.setSelectedId (18, juce::sendNotificationSync);
    EXPECT_TRUE (received.empty());
    EXPECT_EQ (inspector.point, Point());

    inspector.showPoint (contour, 1);
    // The second point differs in nearly all its values, so many controls move during the load and
    // any of them could send by mistake.
    inspector.showPoint (contourAround (outOfRangeSungPoint()), 1);
    EXPECT_TRUE (received.empty());
}

TEST_F (InspectorEdits, WithoutOnChangeAnEditStaysInTheInspectorsCopy)
{
    // An empty std::function throws when called, so the Inspector has to test it before sending.
    // The edit still lands in its copy, while the caller's contour keeps 0.437.
    inspector.onChange = nullptr;
    inspector.showPoint (contour, 1);
    inspector.spreadRow.slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (inspector.point.spread, 0.5f);
    EXPECT_EQ (contour.points[1].spread, 0.437f);
}

/** The editor's handling of an edit, as its constructor wires it: the point goes into the working
    contour, the contour to the processor, and the inspector shows the point again. */
TEST_F (InspectorEdits, TheProcessorReceivesEachEditWithTheOtherFieldsIntact)
{
    CantrelProcessor processor;
    // Runs inside the control's own notification, so showPoint is re-entered while the edit is
    // still being handled. It ends there because loading a point sends nothing; otherwise the two
    // would call each other without end.
    inspector.onChange = [&] (const Point& p)
    {
        contour.points[1] = p;
        processor.setContour (contour);
        inspector.showPoint (contour, 1);
    };
    inspector.showPoint (contour, 1);

    auto expected = offGridSungPoint();
    // The order matters, as each step starts from the result of the one before. Pop (ID 21, rest
    // 4) keeps the tightness of 0.377, the repeat is then set on that rest, and Ee returns to a
    // vowel with the new repeat of 4 still in the point.
    const std::vector<Edit> steps {
        { "spread", [] (Inspector& in) -> juce::Component& { return in.spreadRow.slider; }, 0.25, [] (Point& p) { p.spread = 0.25f; } },
        { "curve", [] (Inspector& in) -> juce::Component& { return in.curveBox; }, 4, [] (Point& p) { p.curve = 3; } },
        { "alternate 2", [] (Inspector& in) -> juce::Component& { return in.altBoxes[1]; }, 3, [] (Point& p) { p.alt[1] = { 1, 0.3f }; } },
        { "sound Pop", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 21, [] (Point& p) { p.rest = 4; } },
        { "repeat", [] (Inspector& in) -> juce::Component& { return in.repeatBox; }, 5, [] (Point& p) { p.rep = 4; } },
        { "sound Ee", [] (Inspector& in) -> juce::Component& { return in.soundBox; }, 11,
          [] (Point& p) { p.rest = -1; p.snd = 10; p.lean = leanVowel (10); } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        apply (inspector, step);
        // Changes add up in expected, so a field lost in an early step also shows in the later
        // comparisons.
        step.change (expected);
        const auto sent = processor.getContour();
        ASSERT_EQ (sent.count, 3);
        EXPECT_EQ (sent.points[1], expected);
        // The neighbours are compared as well, so an edit that reached the wrong index or changed
        // the whole contour would be noticed.
        EXPECT_EQ (sent.points[0], defaultPointAt (0.0f));
        EXPECT_EQ (sent.points[2], defaultPointAt (3000.0f));
    }
}

} // namespace
} // namespace Ui
} // namespace Cantrel
