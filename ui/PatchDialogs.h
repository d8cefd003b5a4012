#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CantrelProcessor;

namespace Cantrel::Ui
{

/** The file Save proposes for a patch name: "My patch" when the name is blank or has nothing
    that can stand in a file name, made a legal file name, with the patch extension, in a folder. */
juce::File proposedPatchFile (const juce::String& patchName, const juce::File& folder);

/** A chosen save target with the patch extension: another extension is replaced, none is added,
    ".cantrel" in any letter case is kept. */
juce::File withPatchExtension (const juce::File& chosen);

/** The editor's Save and Load: one asynchronous file chooser at a time, opening in the patches
    folder, and failures told in asynchronous message boxes, so the editor stays usable while a
    dialog shows. Every dialog belongs to this object and closes with it. The chooser and the
    message boxes sit behind seams that tests replace. */
class PatchDialogs
{
public:
    /** What a dialog asks for: title, starting file or folder, file pattern, FileBrowserComponent flags. */
    struct Request
    {
        juce::String title;
        juce::File initial;
        juce::String filter;
        int flags = 0;
    };

    /** Opens a chooser for a request and calls back with the chosen file (an empty file when the
        user cancelled); returns the chooser, which must live while its dialog shows. */
    using Launcher = std::function<std::unique_ptr<juce::FileChooser> (const Request&, std::function<void (const juce::File&)>)>;

    /** Shows a warning with a title and a message; returns the box, which must live while it shows. */
    using Warner = std::function<std::unique_ptr<juce::Component> (const juce::String& title, const juce::String& message)>;

    /** Asks an OK or Cancel question and calls back with the answer; returns the box. */
    using Asker = std::function<std::unique_ptr<juce::Component> (const juce::String& title, const juce::String& message,
                                                                  std::function<void (bool ok)>)>;

    /** owner: the component whose lifetime guards the callbacks (the editor); afterChange runs
        when a save renamed the patch or a load replaced it. */
    PatchDialogs (juce::Component& owner, CantrelProcessor& processor, std::function<void()> afterChange);
    ~PatchDialogs();

    /** Opens the save dialog and returns at once. */
    void savePatch();

    /** Opens the load dialog and returns at once. */
    void loadPatch();

    /** Writes the current sound to a chosen file; an empty file (cancelled) does nothing. A file
        that the patch extension turns into another existing one is replaced only after asking. */
    void finishSave (const juce::File& chosen);

    /** Reads a chosen file and makes it the sound; an empty file (cancelled) does nothing. */
    void finishLoad (const juce::File& chosen);

    /** The chooser open now, or null. */
    juce::FileChooser* currentChooser() const { return chooser.get(); }

    /** The message box or question showing now, or null. */
    juce::Component* currentMessage() const { return message.get(); }

    /** The seams' real forms: JUCE's file chooser, asynchronous, and JUCE's alert windows, not modal
        to the host. */
    static std::unique_ptr<juce::FileChooser> launchAsync (const Request&, std::function<void (const juce::File&)> done);
    static std::unique_ptr<juce::Component> warnAsync (const juce::String& title, const juce::String& message);
    static std::unique_ptr<juce::Component> askAsync (const juce::String& title, const juce::String& message,
                                                      std::function<void (bool ok)> answered);

    Launcher launch;
    Warner warn;
    Asker ask;

private:
    void open (const Request& request, void (PatchDialogs::*finish) (const juce::File&));
    void writePatch (const juce::File& file);
    void showWarning (const juce::String& title, const juce::String& text);

    juce::Component& owner;
    CantrelProcessor& processor;
    std::function<void()> afterChange;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::Component> message;
    int dialogsOpened = 0; ///< tells the dialog still open from abandoned ones
};

} // namespace Cantrel::Ui
