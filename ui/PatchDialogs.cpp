#include "ui/PatchDialogs.h"

#include "model/PatchFile.h"
#include "plugin/CantrelProcessor.h"

namespace Cantrel::Ui
{
namespace
{
const juce::String patchExtension (".cantrel");
const juce::String patchFilter ("*.cantrel");

} // namespace

juce::File proposedPatchFile (const juce::String& patchName, const juce::File& folder)
{
    auto name = patchName.trim();
    if (name.isEmpty())
        name = "My patch";
    return folder.getChildFile (juce::File::createLegalFileName (name) + patchExtension);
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

void PatchDialogs::warnAsync (const juce::String& title, const juce::String& message)
{
    // With modal loops allowed, a box without a callback would run modally: always give one.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, nullptr,
                                            juce::ModalCallbackFunction::create ([] (int) {}));
}

PatchDialogs::PatchDialogs (juce::Component& ownerToUse, CantrelProcessor& processorToUse, std::function<void()> onChange)
    : launch (&PatchDialogs::launchAsync), warn (&PatchDialogs::warnAsync), owner (ownerToUse), processor (processorToUse), afterChange (std::move (onChange))
{
}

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
    auto patch = processor.capturePatch();
    patch.name = file.getFileNameWithoutExtension();

    if (! writePatchFile (patch, file))
    {
        warn ("Save patch", "Couldn't write " + file.getFullPathName() + ".");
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
        warn ("Load patch", chosen.getFileName() + " isn't a Cantrel patch.");
        return;
    }
    processor.applyPatch (*patch);
    ++processor.voiceResetCount;
    if (afterChange)
        afterChange();
}

} // namespace Cantrel::Ui
