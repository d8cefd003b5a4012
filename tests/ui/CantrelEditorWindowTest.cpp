// The editor as a window: its size for the screen, resizing, the keyboard, opening and closing,
// and values a host makes non-finite.

#include "support/AllocationCounter.h"
#include "support/CantrelEditorFixture.h"
#include "support/UiTestSupport.h"

#include "model/ParamTable.h"
#include "ui/Colours.h"
#include "ui/ScaledBackground.h"

#include <BinaryData.h>

#include <cmath>
#include <limits>

namespace Cantrel::Test
{
namespace
{
namespace P = ParamIndex;

TEST (CantrelEditorSize, FollowsTheMainDisplaysUserArea)
{
    struct Case { juce::Rectangle<int> area; int width, height; };
    const Case cases[] = {
        { { 0, 0, 1920, 1040 }, 1360, 844 },   // a large screen: 0.8
        { { 0, 0, 1366, 728 }, 1054, 655 },    // a small laptop: 0.9 of its height, 0.6204545
        { { 0, 0, 3840, 2100 }, 1360, 844 },   // never above 0.8
        { { 0, 0, 800, 480 }, 850, 528 },      // never below 0.5
        { { 0, 0, 1333, 2000 }, 1199, 745 },   // a narrow screen: 0.9 of its width
        { { 0, 0, 0, 0 }, 850, 528 },
    };
    for (const auto& c : cases)
    {
        const auto size = CantrelEditor::windowSizeFor (c.area);
        EXPECT_EQ (size.getWidth(), c.width) << c.area.toString();
        EXPECT_EQ (size.getHeight(), c.height) << c.area.toString();
    }
    const auto noDisplay = CantrelEditor::windowSizeFor (std::nullopt);
    EXPECT_EQ (noDisplay.getWidth(), 1360);
    EXPECT_EQ (noDisplay.getHeight(), 844);
}

/** Takes every display away from JUCE's desktop for a while, as on a machine without a screen. */
struct NoDisplays
{
    NoDisplays() { displays().displays.clear(); }
    ~NoDisplays() { displays().refresh(); }
    static juce::Displays& displays() { return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()); }
};

TEST (CantrelEditorSize, OpensAtTheSizeForTheScreenOrSmallWithoutOne)
{
    CantrelProcessor processor;
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const CantrelEditor editor (processor);
        const auto expected = CantrelEditor::windowSizeFor (display != nullptr ? std::optional (display->userArea) : std::nullopt);
        EXPECT_EQ (editor.getBounds().withZeroOrigin(), expected);
    }
    {
        const NoDisplays none;
        ASSERT_EQ (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
        const CantrelEditor editor (processor);
        EXPECT_EQ (editor.getWidth(), 1360);
        EXPECT_EQ (editor.getHeight(), 844);
    }
}

using CantrelEditorWindow = CantrelEditorFixture;

TEST_F (CantrelEditorWindow, IsResizableWithinLimitsAtTheCanvasAspectRatio)
{
    EXPECT_TRUE (editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1700.0 / 1056.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 850);
    EXPECT_EQ (constrainer->getMinimumHeight(), 528);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1700);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1056);

    // A corner drag asks for a size off the ratio; the constrainer brings it back within a pixel.
    for (const auto& asked : { juce::Rectangle<int> (0, 0, 1200, 600), { 0, 0, 900, 900 }, { 0, 0, 3000, 3000 }, { 0, 0, 100, 100 } })
    {
        editor.setBoundsConstrained (asked);
        EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 1700.0 / 1056.0, 1.0 / editor.getHeight()) << asked.toString();
        EXPECT_GE (editor.getWidth(), 850);
        EXPECT_LE (editor.getWidth(), 1700);
    }
}

TEST_F (CantrelEditorWindow, ScalesThePanelAsAWholeSoThatItAlwaysFits)
{
    struct Case { int width, height; float scale; };
    const Case cases[] = {
        { 1360, 844, 0.8f }, { 850, 528, 0.5f }, { 1700, 1056, 1.0f },
        { 1700, 528, 0.5f },     // a host that ignores the ratio: the height decides
        { 1054, 900, 1054.0f / 1700.0f },
    };
    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        const auto t = editor.panel.getTransform();
        EXPECT_FLOAT_EQ (t.mat00, c.scale) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ (t.mat11, c.scale);
        EXPECT_EQ (t.mat01, 0.0f);
        EXPECT_EQ (t.mat10, 0.0f);
        EXPECT_EQ (t.getTranslationX(), 0.0f);
        EXPECT_EQ (t.getTranslationY(), 0.0f);
        EXPECT_EQ (editor.panel.getBounds(), juce::Rectangle<int> (0, 0, 1700, 1056));
        const auto covered = editor.panel.getBoundsInParent();
        EXPECT_LE (covered.getRight(), c.width + 1);
        EXPECT_LE (covered.getBottom(), c.height + 1);
    }

    // A window of no size leaves the last scale rather than a singular one.
    editor.setSize (1360, 844);
    editor.setSize (0, 0);
    EXPECT_FLOAT_EQ (editor.panel.getTransform().mat00, 0.8f);
}

TEST_F (CantrelEditorWindow, TheKeyboardShowsItsWholeRangeFromTheLowestC)
{
    auto& keyboard = editor.keyboard;
    EXPECT_EQ (keyboard.getRangeStart(), 24);
    EXPECT_EQ (keyboard.getRangeEnd(), 96);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 24);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 1640.0f / 43.0f);
    EXPECT_EQ (keyboard.getOrientation(), juce::KeyboardComponentBase::horizontalKeyboard);
    for (auto* child : keyboard.getChildren())
        EXPECT_FALSE (child->isVisible()) << "a scroll button is showing";
    EXPECT_NEAR (keyboard.getRectangleForKey (24).getX(), 0.0f, 1.0e-3f);
    EXPECT_LE (keyboard.getRectangleForKey (96).getRight(), 1640.0f + 1.0e-3f);
    EXPECT_EQ (keyboard.findColour (juce::MidiKeyboardComponent::whiteNoteColourId), Ui::ivory);
    EXPECT_EQ (keyboard.findColour (juce::MidiKeyboardComponent::blackNoteColourId), Ui::forest);
    // The keys name their octaves as the pitch lane names notes: middle C is C4.
    EXPECT_EQ (keyboard.getOctaveForMiddleC(), 4);
}

TEST_F (CantrelEditorWindow, TheTimerReadsTheProcessorIntoTheContourView)
{
    processor.setParam (P::dur, 12000.0f);
    processor.setParam (P::spreadMs, 900.0f);
    processor.setParam (P::mode, 2.0f);
    processor.editorTempo = 96.0;
    editor.timerCallback();
    EXPECT_FLOAT_EQ (editor.contourView.lengthMs, 12000.0f);
    EXPECT_FLOAT_EQ (editor.contourView.spreadMs, 900.0f);
    EXPECT_EQ (editor.contourView.mode, 2);
    EXPECT_DOUBLE_EQ (editor.contourView.bpm, 96.0);
}

TEST_F (CantrelEditorWindow, NeverTurnsANonFiniteHostValueIntoALengthModeOrTempo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int index : { (int) P::dur, (int) P::spreadMs, (int) P::mode })
        processor.parameters.getParameter (paramSpecs()[(size_t) index].id)->setValueNotifyingHost (nan);
    processor.editorTempo = std::numeric_limits<double>::infinity();
    ASSERT_TRUE (std::isnan (processor.parameters.getRawParameterValue ("dur")->load())); // the host's value did get through

    editor.timerCallback();
    EXPECT_FLOAT_EQ (editor.contourView.lengthMs, paramSpecs()[P::dur].defaultValue);
    EXPECT_FLOAT_EQ (editor.contourView.spreadMs, paramSpecs()[P::spreadMs].defaultValue);
    EXPECT_EQ (editor.contourView.mode, (int) paramSpecs()[P::mode].defaultValue);
    EXPECT_TRUE (std::isfinite (editor.contourView.bpm));

    // An editor opened on such values starts from the defaults too.
    const CantrelEditor another (processor);
    EXPECT_FLOAT_EQ (another.lastLength, paramSpecs()[P::dur].defaultValue);
}

TEST (CantrelEditorLifetime, OpensAndClosesAHundredTimesWithoutKeepingMemory)
{
    CantrelProcessor processor;
    auto openAndClose = [&processor]
    {
        {
            CantrelEditor editor (processor);
            editor.timerCallback();
        }
        runMessageLoop (1); // what a closed editor leaves to the message loop goes there, as in a host
    };
    // The first openings fill caches that last (the decoded picture, fonts).
    for (int i = 0; i < 3; ++i)
        openAndClose();

    const AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        openAndClose();
    // An editor is thousands of blocks; anything left behind per opening shows as 100 or more.
    const auto kept = (long long) counter.allocations() - (long long) counter.deallocations();
    EXPECT_LT (kept, 50) << counter.allocations() << " allocations, " << counter.deallocations() << " frees";
    EXPECT_GT (counter.allocations(), 100u * 1000u); // the counter did see the editors
}

TEST (CantrelEditorLifetime, ThePictureKeepsOneScaledCopyWhateverTheSizes)
{
    // (Painting text is left out: the renderer's glyph cache grows on its own schedule.)
    const auto picture = juce::ImageFileFormat::loadFrom (BinaryData::bg_jpg, (size_t) BinaryData::bg_jpgSize);
    Ui::ScaledBackground background;
    juce::Image target (juce::Image::RGB, 200, 130, false);
    auto paintAt = [&] (float scale)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        background.draw (g, picture);
    };
    paintAt (0.1f);

    const AllocationCounter counter;
    for (int i = 0; i < 50; ++i)
        paintAt (0.05f + 0.001f * (float) i);
    paintAt (0.1f);
    const auto kept = (long long) counter.allocations() - (long long) counter.deallocations();
    EXPECT_LE (kept, 0) << counter.allocations() << " allocations, " << counter.deallocations() << " frees";
    EXPECT_GE (counter.allocations(), 50u * 2u); // each size made its copies anew
}

} // namespace
} // namespace Cantrel::Test
