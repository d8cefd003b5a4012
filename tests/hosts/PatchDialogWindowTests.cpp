// Save and Load in the built standalone program through JUCE's own file dialog, as a user works
// it: the pointer presses the editor's buttons, the dialog is found among the program's windows
// by its title, the file name is typed into it. The saved file is read back, and loading it into
// a changed sound brings that sound back; a file that is not a patch is told in a message box.

#include "StandaloneRun.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace CantrelHostTest;

namespace
{
// The editor's buttons and patch box on its canvas.
const juce::Rectangle<float> patchBox { 270, 26, 360, 30 };
const juce::Point<float> nextProgramButton { 691, 41 }, loadButton { 1148, 41 }, saveButton { 1230, 41 };

const juce::String patchName ("Window take");

/** Types a file name into JUCE's file dialog and confirms it with Return. Its name box lies along
    the bottom of the file browser, 61 pixels above the dialog's lower edge and right of its
    caption; a click there focuses it and selects what it holds, which the typing replaces. */
bool typeIntoFileDialog (const StandaloneRun& app, XWindowId dialog, const juce::String& name)
{
    const auto g = app.geometryOf (dialog);
    const juce::Point<int> nameBox { g.x + g.width / 2 + 25, g.y + g.height - 61 };
    return clickWithPointer (nameBox)
        && xdotool ({ "key", "--clearmodifiers", "ctrl+a" })
        && xdotool ({ "type", "--delay", "20", name })
        && xdotool ({ "key", "Return" });
}

/** The "param" values of a patch file by identifier, or nothing when it is not a patch of that name. */
std::optional<std::map<juce::String, double>> patchFileValues (const juce::File& file, const juce::String& name)
{
    const auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr || ! xml->hasTagName ("CantrelPatch") || xml->getStringAttribute ("name") != name
        || xml->getChildByName ("contour") == nullptr)
        return std::nullopt;
    std::map<juce::String, double> values;
    for (auto* param : xml->getChildWithTagNameIterator ("param"))
        values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
    return values;
}

/** The state the standalone keeps in its settings file when it closes. */
std::unique_ptr<juce::XmlElement> savedStandaloneState()
{
    const auto settings = juce::XmlDocument::parse (juce::File ("~/.config/Cantrel.settings"));
    if (settings == nullptr)
        return nullptr;
    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
        {
            juce::MemoryBlock block;
            block.fromBase64Encoding (value->getStringAttribute ("val"));
            return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        }
    return nullptr;
}

/** The share of pixels of the patch box that differ between two shots. */
float patchBoxChange (const EditorShot& a, const EditorShot& b)
{
    const auto from = a.pixelFor (patchBox.getTopLeft()), to = a.pixelFor (patchBox.getBottomRight());
    int differing = 0, all = 0;
    for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x, ++all)
            differing += a.image.getPixelAt (x, y) != b.image.getPixelAt (x, y) ? 1 : 0;
    return all > 0 ? (float) differing / (float) all : 0.0f;
}
} // namespace

TEST (PatchDialogWindow, SavesAndLoadsAPatchThroughJucesOwnFileDialog)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run through scripts/with-display.sh";
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Oskvar/Cantrel/Patches");
    const auto file = folder.getChildFile (patchName + ".cantrel");
    ASSERT_FALSE (file.exists()) << "the home folder is not the test's own";

    StandaloneRun app ("standalone-patch-dialogs");
    ASSERT_NE (app.waitForWindow(), 0u) << app.log();
    movePointerAway();
    const auto opened = app.shotWhenShown ("patch-dialogs-opened.png");
    ASSERT_TRUE (editorFaults (opened).isEmpty()) << faultText (editorFaults (opened));

    // Save: the dialog opens in the patches folder; the typed name gets the patch extension.
    ASSERT_TRUE (clickWithPointer (app.onScreen (opened, saveButton)));
    const auto saveDialog = app.waitForWindowTitled ("Save the patch", 10s);
    ASSERT_NE (saveDialog, 0u) << "no dialog titled \"Save the patch\"\n" << app.log();
    saveArtefact (app.imageOf (saveDialog), "patch-dialogs-save.png");
    ASSERT_TRUE (typeIntoFileDialog (app, saveDialog, patchName)) << "xdotool failed";
    ASSERT_TRUE (pollUntil ([&] { return file.existsAsFile(); }, 5s))
        << "nothing saved in " << folder.getFullPathName() << ": " << folder.findChildFiles (juce::File::findFiles, true).size() << " files";
    const auto saved = patchFileValues (file, patchName);
    ASSERT_TRUE (saved.has_value()) << file.loadFileAsString();
    EXPECT_EQ (saved->size(), 56u);

    // The patch box shows the new name in place of the program's.
    movePointerAway();
    EditorShot afterSave;
    pollUntil ([&] { afterSave = app.shot(); return patchBoxChange (opened, afterSave) > 0.02f; }, 5s);
    saveArtefact (afterSave.image, "patch-dialogs-saved.png");
    ASSERT_GT (patchBoxChange (opened, afterSave), 0.02f) << "the patch box does not show the saved name";

    // Another sound: the next program.
    ASSERT_TRUE (clickWithPointer (app.onScreen (opened, nextProgramButton)));
    movePointerAway();
    EditorShot changed;
    pollUntil ([&] { changed = app.shot(); return patchBoxChange (afterSave, changed) > 0.02f; }, 5s);
    saveArtefact (changed.image, "patch-dialogs-changed.png");
    ASSERT_GT (patchBoxChange (afterSave, changed), 0.02f) << "the next program did not show";

    // Load the saved file back.
    ASSERT_TRUE (clickWithPointer (app.onScreen (opened, loadButton)));
    const auto loadDialog = app.waitForWindowTitled ("Load a Cantrel patch", 10s);
    ASSERT_NE (loadDialog, 0u) << "no dialog titled \"Load a Cantrel patch\"\n" << app.log();
    saveArtefact (app.imageOf (loadDialog), "patch-dialogs-load.png");
    ASSERT_TRUE (typeIntoFileDialog (app, loadDialog, patchName + ".cantrel")) << "xdotool failed";
    ASSERT_TRUE (pollUntil ([&] { return ! app.showsWindowTitled ("Load a Cantrel patch"); }, 5s)) << "the load dialog stayed open";
    movePointerAway();

    // The patch box shows the loaded patch's name as it did after saving.
    EditorShot loaded;
    pollUntil ([&] { loaded = app.shot(); return patchBoxChange (afterSave, loaded) < 0.002f; }, 5s);
    saveArtefact (loaded.image, "patch-dialogs-loaded.png");
    EXPECT_LT (patchBoxChange (afterSave, loaded), 0.002f) << "the patch box does not show the loaded name";

    // And the sound is the saved one: the state the program keeps when it closes.
    const auto status = app.close();
    ASSERT_TRUE (status.has_value()) << "still running 10 s after its window was asked to close";
    const auto state = savedStandaloneState();
    ASSERT_NE (state, nullptr) << "no state in the settings file";
    EXPECT_EQ (state->getStringAttribute ("patchName"), patchName);
    int compared = 0;
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        if (const auto it = saved->find (param->getStringAttribute ("id")); it != saved->end())
        {
            EXPECT_NEAR (param->getDoubleAttribute ("value"), it->second, 1.0e-4 * (1.0 + std::abs (it->second))) << it->first;
            ++compared;
        }
    EXPECT_EQ (compared, 56);
}

TEST (PatchDialogWindow, LoadingAFileThatIsNotAPatchSaysSoInAMessageBoxThatCloses)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run through scripts/with-display.sh";
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Oskvar/Cantrel/Patches");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("not a patch"));

    StandaloneRun app ("standalone-load-failure");
    ASSERT_NE (app.waitForWindow(), 0u) << app.log();
    movePointerAway();
    const auto opened = app.shotWhenShown ("load-failure-opened.png");
    ASSERT_TRUE (editorFaults (opened).isEmpty()) << faultText (editorFaults (opened));

    ASSERT_TRUE (clickWithPointer (app.onScreen (opened, loadButton)));
    const auto loadDialog = app.waitForWindowTitled ("Load a Cantrel patch", 10s);
    ASSERT_NE (loadDialog, 0u) << "no dialog titled \"Load a Cantrel patch\"\n" << app.log();
    ASSERT_TRUE (typeIntoFileDialog (app, loadDialog, "notes.txt")) << "xdotool failed";

    const auto message = app.waitForWindowTitled ("Load patch", 10s);
    ASSERT_NE (message, 0u) << "no message box titled \"Load patch\"\n" << app.log();
    const auto box = app.geometryOf (message);
    saveArtefact (app.imageOf (message), "load-failure-message.png");
    EXPECT_GT (box.width, 100);
    EXPECT_GT (box.height, 60);

    // Its button takes Return; the box goes and the sound is the one from before.
    ASSERT_TRUE (clickWithPointer ({ box.x + box.width / 2, box.y + box.height / 2 }) && xdotool ({ "key", "Return" }));
    EXPECT_TRUE (pollUntil ([&] { return ! app.showsWindowTitled ("Load patch"); }, 5s)) << "the message box stayed open";
    movePointerAway();
    EditorShot after;
    pollUntil ([&] { after = app.shot(); return patchBoxChange (opened, after) < 0.002f; }, 2s);
    EXPECT_LT (patchBoxChange (opened, after), 0.002f) << "the patch box changed";

    const auto status = app.close();
    ASSERT_TRUE (status.has_value()) << "still running 10 s after its window was asked to close";
    EXPECT_EQ (*status, 0) << app.log();
}
