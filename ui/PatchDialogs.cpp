#include "ui/PatchDialogs.h"

#include "model/PatchFile.h"
#include "plugin/CantrelProcessor.h"

namespace Cantrel::Ui
{
namespace
{
const juce::String patchExtension (".cantrel");
const juce::String patchFilter ("*.cantrel");

std::unique_ptr<juce::AlertWindow> makeAlert (const juce::String& title, const juce::String& text,
                                              juce::MessageBoxIconType icon)
{
    auto box = std::make_unique<juce::AlertWindow> (title, text, icon);
    box->setEscapeKeyCancels (true);
    return box;
}
} // namespace

juce::File proposedPatchFile (const juce::String& patchName, const juce::File& folder)
{
    // A name of nothing but characters a file name cannot hold would leave only the extension:
    // a nameless, hidden file.
    auto name = juce::File::createLegalFileName (patchName.trim()).trim();
    if (name.isEmpty())
        name = "My patch";
    return folder.getChildFile (name + patchExtension);
}

juce::File withPatchExtension (const juce::File& chosen)
{
    if (chosen.getFileExtension().equalsIgnoreCase (patchExtension))
        return chosen;
    return chosen.withFileExtension (patchExtension);
}

std::unique_ptr<juce::FileChooser> PatchDialogs::launchAsync (const Request& request, std::function<void (const juce::File&)> done)
{
    auto chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.filter, true);
    chooser->launchAsync (request.flags, [done = std::move (done)] (const juce::FileChooser& finished) { done (finished.getResult()); });
    return chooser;
}

std::unique_ptr<juce::Component> PatchDialogs::warnAsync (const juce::String& title, const juce::String& text)
{
    auto box = makeAlert (title, text, juce::MessageBoxIconType::WarningIcon);
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    // The box belongs to the dialogs; the callback only takes it off the screen. JUCE also calls
    // it when the box is deleted while it shows, hence the safe pointer.
    juce::Component::SafePointer<juce::Component> shown (box.get());
    box->enterModalState (true, juce::ModalCallbackFunction::create ([shown] (int) {
                              if (shown != nullptr)
                                  shown->setVisible (false);
                          }),
                          false);
    return box;
}

std::unique_ptr<juce::Component> PatchDialogs::askAsync (const juce::String& title, const juce::String& text,
                                                         std::function<void (bool ok)> answered)
{
    auto box = makeAlert (title, text, juce::MessageBoxIconType::QuestionIcon);
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<juce::Component> shown (box.get());
    box->enterModalState (true, juce::ModalCallbackFunction::create ([shown, answered = std::move (answered)] (int result) {
                              // A box deleted while it shows answers Cancel.
                              if (shown == nullptr)
                                  return;
                              shown->setVisible (false);
                              answered (result == 1);
                          }),
                          false);
    return box;
}

PatchDialogs::PatchDialogs (juce::Component& ownerToUse, CantrelProcessor& processorToUse, std::function<void()> onChange)
    : launch (&PatchDialogs::launchAsync), warn (&PatchDialogs::warnAsync), ask (&PatchDialogs::askAsync),
      owner (ownerToUse), processor (processorToUse), afterChange (std::move (onChange))
{
}

// Closing the editor closes what it still shows; the boxes' callbacks then never run.
PatchDialogs::~PatchDialogs() = default;

void PatchDialogs::savePatch()
{
    open ({ "Save the patch", proposedPatchFile (processor.getPatchName(), patchesFolder()), patchFilter,
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                | juce::FileBrowserComponent::warnAboutOverwriting },
          &PatchDialogs::finishSave);
}

void PatchDialogs::loadPatch()
{
    open ({ "Load a Cantrel patch", patchesFolder(), patchFilter,
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
          &PatchDialogs::finishLoad);
}

void PatchDialogs::open (const Request& request, void (PatchDialogs::*finish) (const juce::File&))
{
    // The new chooser replaces the old one, which abandons a dialog still open from an earlier
    // press; only the dialog still held may act, and a closed editor takes its dialogs with it.
    chooser.reset();
    const int dialog = ++dialogsOpened;
    juce::Component::SafePointer<juce::Component> alive (&owner);
    chooser = launch (request, [this, alive, dialog, finish] (const juce::File& chosen) {
        if (alive != nullptr && dialog == dialogsOpened)
            (this->*finish) (chosen);
    });
}

void PatchDialogs::finishSave (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto file = withPatchExtension (chosen);
    if (file == chosen || ! file.exists())
    {
        writePatch (file);
        return;
    }

    // The chooser asked about the name the user typed, not about the one the extension made.
    const int dialog = ++dialogsOpened;
    juce::Component::SafePointer<juce::Component> alive (&owner);
    message = ask ("Save patch", file.getFileName() + " already exists. Replace it?", [this, alive, dialog, file] (bool ok) {
        if (ok && alive != nullptr && dialog == dialogsOpened)
            writePatch (file);
    });
}

void PatchDialogs::writePatch (const juce::File& file)
{
    auto patch = processor.capturePatch();
    patch.name = file.getFileNameWithoutExtension();

    if (! writePatchFile (patch, file))
    {
        showWarning ("Save patch", "Couldn't write " + file.getFullPathName() + ".");
        return;
    }
    processor.setPatchName (patch.name);
    if (afterChange)
        afterChange();
}

void PatchDialogs::finishLoad (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto patch = readPatchFile (chosen);
    if (! patch)
    {
        showWarning ("Load patch", chosen.getFileName() + " isn't a Cantrel patch.");
        return;
    }
    processor.applyPatch (*patch);
    ++processor.voiceResetCount;
    if (afterChange)
        afterChange();
}

void PatchDialogs::showWarning (const juce::String& title, const juce::String& text)
{
    message = warn (title, text);
}

} // namespace Cantrel::Ui
