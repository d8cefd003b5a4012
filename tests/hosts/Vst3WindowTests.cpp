// The built VST3 module's editor, opened through JUCE's own VST3 hosting in a host window on the
// display, as a DAW opens a plug-in's editor: its size for the screen and what it shows.

#include "Vst3Host.h"
#include "WindowTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace CantrelHostTest;

namespace
{
/** A plain host window around a plug-in's editor, framed by the window manager. */
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::Component& editor)
        : DocumentWindow ("Cantrel VST3 editor", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }

    ~HostWindow() override { clearContentComponent(); }

    XWindowId nativeWindow() { return (XWindowId) (juce::pointer_sized_uint) getWindowHandle(); }
};

void pump() { pumpMessages (50); }
} // namespace

TEST (Vst3Window, EditorOpensInAHostWindowSizedForTheScreenAndShowsThePanel)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run through scripts/with-display.sh";
    Vst3Plugin plugin (48000.0, 512);
    ASSERT_TRUE (plugin.processor().hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.processor().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        HostWindow window (*editor);
        XDisplayConnection x;
        movePointerAway();

        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (! hasEditorSize (editor->getWidth(), editor->getHeight()) && juce::Time::getMillisecondCounter() < deadline)
            pump();
        EXPECT_TRUE (hasEditorSize (editor->getWidth(), editor->getHeight()));

        const auto shot = captureWhenShown ([&]
        {
            const auto pixels = x.capture (window.nativeWindow());
            return EditorShot { toImage (pixels), editor->getBounds() };
        }, "vst3-editor.png", 15000ms, pump);
        EXPECT_EQ (shot.image.getWidth(), editor->getWidth()) << "the host window is the editor's size";
        EXPECT_EQ (shot.image.getHeight(), editor->getHeight()) << "the host window is the editor's size";
        const auto faults = editorFaults (shot);
        EXPECT_TRUE (faults.isEmpty()) << faultText (faults);
    }
    editor.reset();
    pump();
}
