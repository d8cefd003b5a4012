#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <map>
#include <set>

namespace
{

// Which of the program's folders each folder's sources may include. The engine never sees the
// processor or the editor, and the editor reaches the sound only through the processor.
const std::map<juce::String, std::set<juce::String>>& allowedIncludes()
{
    static const std::map<juce::String, std::set<juce::String>> allowed {
        { "model", { "model" } },
        { "engine", { "model", "engine" } },
        { "plugin", { "model", "engine", "plugin" } },
        { "ui", { "model", "plugin", "ui" } },
    };
    return allowed;
}

// The voice snapshot is the one engine type the processor hands to the editor, and the editor is
// the one thing of the ui the processor knows: it creates it.
bool isAllowedException (const juce::String& folder, const juce::String& include)
{
    return (folder == "ui" && include == "engine/VoiceDisplay.h") || (folder == "plugin" && include == "ui/CantrelEditor.h");
}

TEST (Layering, EachFolderIncludesOnlyTheLayersAboveIt)
{
    const juce::File root (CANTREL_SOURCE_DIR);
    int filesRead = 0;
    for (const auto& [folder, allowed] : allowedIncludes())
    {
        for (const auto& file : root.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.h;*.cpp"))
        {
            ++filesRead;
            juce::StringArray lines;
            file.readLines (lines);
            for (const auto& line : lines)
            {
                const auto trimmed = line.trim();
                if (! trimmed.startsWith ("#include \""))
                    continue;
                const auto path = trimmed.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
                const auto target = trimmed.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("/", false, false);
                const bool isOwnFolder = allowedIncludes().count (target) != 0;
                if (isOwnFolder && ! isAllowedException (folder, path))
                {
                    EXPECT_TRUE (allowed.count (target) != 0) << file.getFileName() << " in " << folder << ": " << trimmed;
                }
            }
        }
    }
    EXPECT_GT (filesRead, 50);
}

} // namespace
