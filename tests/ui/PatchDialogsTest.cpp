/*
 * Checks how patches are saved to and loaded from files through the dialogs, without opening a
 * real chooser. The first two tests call the plain naming functions. The rest use a fixture that
 * replaces the launch, warn and ask hooks, so each request is recorded and its callback kept. A
 * test starts a save or load, then plays the user by running the kept callback with a file or a
 * yes or no. Results are read from the processor, the files on disk, the recorded messages and the
 * count of change notifications. Some callbacks run late, after their owner has gone or another
 * dialog has taken over.
 */
#include "ui/PatchDialogs.h"

#include "model/PatchFile.h"
#include "plugin/CantrelProcessor.h"
#include "support/ScopedTempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Cantrel::Ui
{
namespace
{

TEST (PatchDialogs, ProposedFileNames)
{
    const juce::File folder ("/patches");
    const std::pair<const char*, const char*> cases[] = {
        { "Ooh, Ah swells", "Ooh Ah swells.cantrel" }, // the comma is not legal in a file name
        { "", "My patch.cantrel" },
        { "  \t ", "My patch.cantrel" },
        { "  Choir  ", "Choir.cantrel" },
        { "a/b\\c:d", "abcd.cantrel" },
        { "???", "My patch.cantrel" }, // nothing legal left: not a nameless hidden file
        { "\"*\"", "My patch.cantrel" },
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ (proposedPatchFile (name, folder), folder.getChildFile (file)) << name;

    // The limit of 128 characters applies to the name without its extension: 300 go in, 128 come
    // out, and the extension still follows whole.
    const auto longName = juce::String::repeatedString ("x", 300);
    EXPECT_EQ (proposedPatchFile (longName, folder).getFileNameWithoutExtension().length(), 128);
}

TEST (PatchDialogs, SavedFilesTakeThePatchExtension)
{
    // A foreign extension is replaced and a missing one added. One that already matches, in upper
    // or lower case, is left as typed, so the user gets the very file they named.
    const std::pair<const char*, const char*> cases[] = {
        { "/p/take.txt", "/p/take.cantrel" },
        { "/p/take", "/p/take.cantrel" },
        { "/p/Take.CANTREL", "/p/Take.CANTREL" },
        { "/p/take.cantrel", "/p/take.cantrel" },
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ (withPatchExtension (juce::File (chosen)), juce::File (written)) << chosen;
}

/** The dialogs with their chooser and message box answered by the test. */
class PatchDialogsFlow : public ::testing::Test
{
protected:
    // One recorded call of the launch hook. Keeping the done callback in a list lets a test finish
    // any dialog, even one that a later dialog has replaced.
    struct Launch
    {
        juce::String title;
        juce::File initial;
        juce::String filters;
        int flags;
        std::function<void (const juce::File&)> done;
    };

    PatchDialogsFlow()
    {
        // Returning no chooser means that nothing can finish by itself: a dialog ends only when
        // the test calls done through choose().
        dialogs->launch = [this] (const PatchDialogs::Request& request, std::function<void (const juce::File&)> done) {
            launches.push_back ({ request.title, request.initial, request.filter, request.flags, std::move (done) });
            return std::unique_ptr<juce::FileChooser>();
        };
        // The box returned is a real component handed over to the dialogs, so a test can watch
        // when they delete it.
        dialogs->warn = [this] (const juce::String& title, const juce::String& message) {
            warnings.add (title + " | " + message);
            return std::make_unique<juce::Component>();
        };
        // Only the latest answer callback is kept; a second question overwrites the one before it.
        dialogs->ask = [this] (const juce::String& title, const juce::String& message, std::function<void (bool)> answered) {
            questions.add (title + " | " + message);
            answer = std::move (answered);
            return std::make_unique<juce::Component>();
        };
    }

    /** Finishes a dialog (the last one by default) as if the user had chosen a file; an empty
        file cancels. */
    void choose (const juce::File& file, size_t which = SIZE_MAX)
    {
        // With no launch recorded, size() - 1 wraps round to SIZE_MAX and at() throws, so a dialog
        // that failed to open shows up as a test failure instead of a read outside the vector.
        launches.at (which == SIZE_MAX ? launches.size() - 1 : which).done (file);
    }

    float value (int index) { return processor.paramValue (index); }

    // Members are built in this order and destroyed in reverse. The temporary home therefore
    // exists before the processor and outlasts it, and the processor and owner outlast the dialogs
    // that refer to them.
    Cantrel::Test::ScopedTempHome home;
    CantrelProcessor processor;
    juce::Component owner;
    int changes = 0;
    // Held by pointer so that a test can destroy the dialogs early and see what goes with them.
    std::unique_ptr<PatchDialogs> dialogs = std::make_unique<PatchDialogs> (owner, processor, [this] { ++changes; });
    std::vector<Launch> launches;
    juce::StringArray warnings;
    juce::StringArray questions;
    std::function<void (bool)> answer;
};

// With warnAboutOverwriting the chooser itself asks about the name the user picked. The dialogs'
// own question is needed only when changing the extension leads to a different file.
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::warnAboutOverwriting;
constexpr int loadFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

TEST_F (PatchDialogsFlow, SaveProposesThePatchNameInThePatchesFolderAndWritesWhatIsChosen)
{
    processor.setPatchName ("Ooh, Ah swells");
    processor.setParam (ParamIndex::reverb, 0.9f);
    dialogs->savePatch();

    ASSERT_EQ (launches.size(), 1u);
    EXPECT_EQ (launches[0].title, "Save the patch");
    EXPECT_EQ (launches[0].initial, patchesFolder().getChildFile ("Ooh Ah swells.cantrel"));
    EXPECT_EQ (launches[0].filters, "*.cantrel");
    EXPECT_EQ (launches[0].flags, saveFlags);
    EXPECT_TRUE (patchesFolder().isDirectory());

    // The .txt is swapped for the patch extension before writing, so nothing may appear under the
    // chosen name. The patch is then named after the file, "take", and no longer "Ooh, Ah swells".
    const auto chosen = home.path().getChildFile ("take.txt");
    choose (chosen);

    const auto written = home.path().getChildFile ("take.cantrel");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (chosen.exists());
    const auto patch = readPatchFile (written);
    ASSERT_TRUE (patch.has_value());
    EXPECT_EQ (patch->name, "take");
    EXPECT_EQ (processor.getPatchName(), "take");
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (warnings.isEmpty());

    // The next save proposes the new name.
    dialogs->savePatch();
    EXPECT_EQ (launches.back().initial, patchesFolder().getChildFile ("take.cantrel"));
}

TEST_F (PatchDialogsFlow, SaveKeepsAPatchExtensionInAnyCaseAndProposesMyPatchForABlankName)
{
    processor.setPatchName ("   ");
    dialogs->savePatch();
    EXPECT_EQ (launches.back().initial, patchesFolder().getChildFile ("My patch.cantrel"));

    choose (home.path().getChildFile ("Take.CANTREL"));
    EXPECT_TRUE (home.path().getChildFile ("Take.CANTREL").existsAsFile());
    EXPECT_EQ (processor.getPatchName(), "Take");
}

TEST_F (PatchDialogsFlow, AnExtensionThatLeadsToAnotherExistingFileAsksBeforeReplacingIt)
{
    const auto existing = home.path().getChildFile ("take.cantrel");
    // The text is not a valid patch, so it serves both ways: unchanged text proves that nothing
    // was written, and a readable patch later proves that the file was replaced.
    ASSERT_TRUE (existing.replaceWithText ("keep me"));
    processor.setPatchName ("Before");

    dialogs->savePatch();
    choose (home.path().getChildFile ("take.txt"));
    // The question names take.cantrel, the file that would be overwritten, not the take.txt that
    // was chosen.
    EXPECT_EQ (questions, juce::StringArray ("Save patch | take.cantrel already exists. Replace it?"));
    ASSERT_TRUE (answer != nullptr);
    answer (false);
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (processor.getPatchName(), "Before");

    dialogs->savePatch();
    choose (home.path().getChildFile ("take.txt"));
    answer (true);
    EXPECT_TRUE (readPatchFile (existing).has_value());
    EXPECT_EQ (processor.getPatchName(), "take");
    // The count covers both rounds: the refused save must not have notified, the accepted one did
    // so once.
    EXPECT_EQ (changes, 1);

    // The chooser itself asked about a name the user typed with the extension: no second question.
    questions.clear();
    dialogs->savePatch();
    choose (existing);
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_EQ (changes, 2);
}

TEST_F (PatchDialogsFlow, AQuestionAnsweredAfterItsEditorClosedWritesNothing)
{
    const auto existing = home.path().getChildFile ("take.cantrel");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    auto editor = std::make_unique<juce::Component>();
    PatchDialogs guarded (*editor, processor, [this] { ++changes; });
    // The copied hooks still record into this fixture, so choose() and answer work for the second
    // set of dialogs as well.
    guarded.launch = dialogs->launch;
    guarded.ask = dialogs->ask;
    guarded.savePatch();
    choose (home.path().getChildFile ("take.txt"));
    // The owner goes while the question is open, but the dialogs object itself lives on. The
    // answer must therefore check the owner before it writes, or "yes" would replace the file.
    editor.reset();
    answer (true);
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (changes, 0);
}

TEST_F (PatchDialogsFlow, AFailedSaveWarnsAndKeepsTheName)
{
    processor.setPatchName ("Before");
    // An ordinary file stands where the target's folder should be, so the write fails without
    // relying on access rights. The target already has the patch extension, so no question comes
    // in between.
    const auto blocker = home.path().getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto target = blocker.getChildFile ("take.cantrel");

    dialogs->savePatch();
    choose (target);

    EXPECT_EQ (warnings, juce::StringArray ("Save patch | Couldn't write " + target.getFullPathName() + "."));
    // The name may change only after a successful write; otherwise the processor would carry the
    // name of a file that doesn't exist.
    EXPECT_EQ (processor.getPatchName(), "Before");
    EXPECT_EQ (changes, 0);
}

TEST_F (PatchDialogsFlow, LoadAppliesAPatchKeepsTheVolumeAndSilencesTheVoices)
{
    Patch patch;
    patch.name = "Loaded";
    // The patch sets one parameter and the level, which arrives in the processor as the trim
    // parameter. The volume is set apart beforehand, to show that loading leaves it alone.
    patch.params.push_back ({ ParamIndex::reverb, 0.05f });
    patch.level = -3.0f;
    const auto file = home.path().getChildFile ("loaded.cantrel");
    ASSERT_TRUE (writePatchFile (patch, file));

    processor.setParam (ParamIndex::volume, 0.3f);
    // Resets are compared as a difference, so any that happened during setup don't count.
    const int resetsBefore = processor.voiceResetCount.load();
    dialogs->loadPatch();
    ASSERT_EQ (launches.size(), 1u);
    EXPECT_EQ (launches[0].title, "Load a Cantrel patch");
    EXPECT_EQ (launches[0].initial, patchesFolder());
    EXPECT_EQ (launches[0].filters, "*.cantrel");
    EXPECT_EQ (launches[0].flags, loadFlags);

    choose (file);
    EXPECT_EQ (processor.getPatchName(), "Loaded");
    EXPECT_FLOAT_EQ (value (ParamIndex::reverb), 0.05f);
    EXPECT_FLOAT_EQ (value (ParamIndex::trim), -3.0f);
    EXPECT_FLOAT_EQ (value (ParamIndex::volume), 0.3f);
    EXPECT_EQ (processor.voiceResetCount.load(), resetsBefore + 1);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (PatchDialogsFlow, LoadingWhatIsNotAPatchWarnsAndChangesNothing)
{
    // Two kinds of failure, a readable file with the wrong content and a file that isn't there,
    // must give the same kind of warning and leave name, parameters and voices as they were.
    const auto notes = home.path().getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("shopping: eggs"));
    processor.setPatchName ("Kept");
    processor.setParam (ParamIndex::reverb, 0.7f);
    const int resetsBefore = processor.voiceResetCount.load();

    dialogs->loadPatch();
    choose (notes);
    dialogs->loadPatch();
    choose (home.path().getChildFile ("missing.cantrel"));

    EXPECT_EQ (warnings, juce::StringArray ({ "Load patch | notes.txt isn't a Cantrel patch.",
                                              "Load patch | missing.cantrel isn't a Cantrel patch." }));
    EXPECT_EQ (processor.getPatchName(), "Kept");
    EXPECT_FLOAT_EQ (value (ParamIndex::reverb), 0.7f);
    EXPECT_EQ (processor.voiceResetCount.load(), resetsBefore);
    EXPECT_EQ (changes, 0);
}

TEST_F (PatchDialogsFlow, CancellingDoesNothing)
{
    processor.setPatchName ("Kept");
    dialogs->savePatch();
    choose ({});
    dialogs->loadPatch();
    choose ({});
    EXPECT_EQ (processor.getPatchName(), "Kept");
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (warnings.isEmpty());
    // The search goes through all subfolders, so a patch written under any name would be found.
    EXPECT_EQ (home.path().findChildFiles (juce::File::findFiles, true, "*.cantrel").size(), 0);
}

TEST_F (PatchDialogsFlow, OnlyTheDialogStillOpenActs)
{
    Patch patch;
    patch.name = "Loaded";
    const auto file = home.path().getChildFile ("loaded.cantrel");
    ASSERT_TRUE (writePatchFile (patch, file));
    processor.setPatchName ("Kept");

    dialogs->loadPatch();
    dialogs->savePatch(); // replaces the load dialog, which is abandoned
    // Index 0 is the load dialog. Its callback is still callable, and if it acted the processor
    // would now be named "Loaded".
    choose (file, 0);
    EXPECT_EQ (processor.getPatchName(), "Kept");
    EXPECT_EQ (changes, 0);
}

TEST_F (PatchDialogsFlow, ADialogFinishingAfterItsEditorClosedDoesNothing)
{
    Patch patch;
    patch.name = "Loaded";
    const auto file = home.path().getChildFile ("loaded.cantrel");
    ASSERT_TRUE (writePatchFile (patch, file));
    processor.setPatchName ("Kept");

    auto editor = std::make_unique<juce::Component>();
    PatchDialogs guarded (*editor, processor, [this] { ++changes; });
    std::function<void (const juce::File&)> done;
    guarded.launch = [&done] (const PatchDialogs::Request&, std::function<void (const juce::File&)> callback) {
        done = std::move (callback);
        return std::unique_ptr<juce::FileChooser>();
    };
    guarded.loadPatch();
    // The callback was handed out while the owner lived and is run after its end, as happens when
    // an editor closes with a chooser still open.
    editor.reset();
    done (file);
    EXPECT_EQ (processor.getPatchName(), "Kept");
    EXPECT_EQ (changes, 0);
}

TEST_F (PatchDialogsFlow, AMessageBoxStillShowingClosesWithTheDialogs)
{
    const auto notes = home.path().getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("not a patch"));
    dialogs->loadPatch();
    choose (notes);
    ASSERT_EQ (warnings.size(), 1);
    // A SafePointer turns null when its component is deleted, so it can be compared after the box
    // has gone, where a plain pointer would dangle.
    const juce::Component::SafePointer<juce::Component> box (dialogs->currentMessage());
    ASSERT_NE (box, nullptr);

    dialogs->savePatch(); // a new dialog leaves the message showing
    EXPECT_NE (box, nullptr);
    dialogs.reset();
    EXPECT_EQ (box, nullptr);
}

} // namespace
} // namespace Cantrel::Ui
