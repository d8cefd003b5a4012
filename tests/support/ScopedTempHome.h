#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace Cantrel::Test
{

/** A fresh empty folder that stands in as the user's home (HOME) while the object lives, so
    that tests touching the documents folder never reach a real one. Deleted with its contents
    afterwards, and the old HOME put back. */
class ScopedTempHome
{
public:
    ScopedTempHome()
        // The process id keeps tests that run side by side (ctest -j) out of each other's folders.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("cantrel-home-" + juce::String (static_cast<int> (getpid())), ""))
    {
        folder.createDirectory();
        if (const char* old = std::getenv ("HOME"))
            previousHome = old;
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTempHome()
    {
        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");
        folder.deleteRecursively();
    }

    ScopedTempHome (const ScopedTempHome&) = delete;
    ScopedTempHome& operator= (const ScopedTempHome&) = delete;

    const juce::File& path() const { return folder; }

private:
    juce::File folder;
    std::optional<std::string> previousHome;
};

} // namespace Cantrel::Test
