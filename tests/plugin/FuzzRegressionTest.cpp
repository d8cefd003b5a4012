// Replays the fuzz targets' seed corpus and every input a fuzzer once broke a reader with through
// the same checks the fuzz targets run, so that a mended fault stays mended in the normal build.

#include "support/FuzzChecks.h"

#include <gtest/gtest.h>

using namespace Cantrel::Test;

namespace
{

juce::Array<juce::File> inputsIn (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false);
    files.sort();
    return files;
}

/** Runs every file of folder/<target> through the target's check; returns how many it ran. */
int replay (const juce::File& folder, const FuzzTarget& target)
{
    int count = 0;
    for (const auto& file : inputsIn (folder.getChildFile (target.name)))
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        const auto fault = target.check (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
        EXPECT_EQ (fault, "") << target.name << " input " << file.getFileName();
        ++count;
    }
    return count;
}

class FuzzRegressions : public ::testing::TestWithParam<FuzzTarget>
{
};

} // namespace

TEST_P (FuzzRegressions, SeedCorpusPassesTheChecks)
{
    const juce::File corpus (CANTREL_SOURCE_DIR "/fuzz/corpus");
    EXPECT_GE (replay (corpus, GetParam()), 4) << "the seed corpus of " << GetParam().name << " is missing";
}

TEST_P (FuzzRegressions, KeptFaultInputsStayMended)
{
    replay (juce::File (CANTREL_TEST_DATA_DIR "/fuzz-regressions"), GetParam());
}

INSTANTIATE_TEST_SUITE_P (Readers, FuzzRegressions, ::testing::ValuesIn (fuzzTargets()),
                          [] (const auto& info) { return std::string (info.param.name); });
