#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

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

// The JUCE modules the lower layers may include: the engine and the model build on juce_core
// alone (the model's contour also has a ValueTree form), so that neither parses the plug-in or
// GUI headers and both stay usable outside a plug-in.
const std::map<juce::String, std::set<juce::String>>& allowedJuceModules()
{
    static const std::map<juce::String, std::set<juce::String>> allowed {
        { "model", { "juce_core", "juce_data_structures" } },
        { "engine", { "juce_core" } },
    };
    return allowed;
}

// The voice snapshot is the one engine type the processor hands to the editor, and the editor is
// the one thing of the ui the processor knows: it creates it.
bool isAllowedException (const juce::String& folder, const juce::String& include)
{
    return (folder == "ui" && include == "engine/VoiceDisplay.h") || (folder == "plugin" && include == "ui/CantrelEditor.h");
}

struct IncludeLine
{
    juce::String file;  ///< the file's name, for the message
    juce::String line;  ///< the #include line, trimmed
};

/** The sources (headers and .cpp files) of one of the program's folders. */
juce::Array<juce::File> sourcesIn (const juce::String& folder)
{
    return juce::File (CANTREL_SOURCE_DIR).getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.h;*.cpp");
}

/** Every #include line of the sources in one of the program's folders. */
std::vector<IncludeLine> includeLinesIn (const juce::String& folder)
{
    std::vector<IncludeLine> result;
    for (const auto& file : sourcesIn (folder))
    {
        juce::StringArray lines;
        file.readLines (lines);
        for (const auto& line : lines)
            if (line.trim().startsWith ("#include"))
                result.push_back ({ file.getFileName(), line.trim() });
    }
    return result;
}

/** What an #include line names between its quotes or angle brackets. */
juce::String includedPath (const juce::String& line)
{
    const auto rest = line.fromFirstOccurrenceOf ("#include", false, false).trim();
    return rest.substring (1).upToFirstOccurrenceOf (rest.startsWithChar ('<') ? ">" : "\"", false, false);
}

TEST (Layering, EachFolderIncludesOnlyTheLayersAboveIt)
{
    int filesRead = 0;
    for (const auto& [folder, allowed] : allowedIncludes())
    {
        filesRead += sourcesIn (folder).size();
        for (const auto& [file, line] : includeLinesIn (folder))
        {
            if (! line.startsWith ("#include \""))
                continue;
            const auto path = includedPath (line);
            const auto target = path.upToFirstOccurrenceOf ("/", false, false);
            const bool isOwnFolder = allowedIncludes().count (target) != 0;
            if (isOwnFolder && ! isAllowedException (folder, path))
            {
                EXPECT_TRUE (allowed.count (target) != 0) << file << " in " << folder << ": " << line;
            }
        }
    }
    EXPECT_GT (filesRead, 50);
}

/** The JUCE module an #include line names (its folder, or "JuceHeader.h"), or empty for any other. */
juce::String juceModuleOf (const juce::String& line)
{
    const auto path = includedPath (line);
    if (path.containsIgnoreCase ("JuceHeader"))
        return path;
    const auto module = path.upToFirstOccurrenceOf ("/", false, false);
    return module.startsWith ("juce_") ? module : juce::String();
}

/** Every JUCE include a source parses, through the program's own headers it includes, each with the
    file that writes it. */
void collectJuceIncludes (const juce::File& source, std::set<juce::String>& visited,
                          std::vector<std::pair<juce::String, juce::String>>& found)
{
    if (! visited.insert (source.getFullPathName()).second)
        return;
    juce::StringArray lines;
    source.readLines (lines);
    for (const auto& raw : lines)
    {
        const auto line = raw.trim();
        if (! line.startsWith ("#include"))
            continue;
        if (const auto module = juceModuleOf (line); module.isNotEmpty())
            found.emplace_back (source.getFileName(), module);
        else if (line.startsWith ("#include \""))
            if (const auto header = juce::File (CANTREL_SOURCE_DIR).getChildFile (includedPath (line)); header.existsAsFile())
                collectJuceIncludes (header, visited, found);
    }
}

TEST (Layering, TheEngineAndTheModelParseNoJuceModuleBeyondTheirOwn)
{
    for (const auto& [folder, allowed] : allowedJuceModules())
    {
        int juceIncludes = 0;
        for (const auto& source : sourcesIn (folder))
        {
            std::set<juce::String> visited;
            std::vector<std::pair<juce::String, juce::String>> found;
            collectJuceIncludes (source, visited, found);
            for (const auto& [writer, module] : found)
            {
                ++juceIncludes;
                EXPECT_TRUE (allowed.count (module) != 0)
                    << source.getFileName() << " in " << folder << " parses " << module << " (included by " << writer << ")";
            }
        }
        // Both folders include juce_core somewhere: none seen means the lines were misread.
        EXPECT_GT (juceIncludes, 0) << folder;
    }
}

} // namespace
