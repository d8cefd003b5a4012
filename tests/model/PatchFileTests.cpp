/*
 * Saves patches to files in a temporary home folder, loads them back, and checks what survives and
 * what is refused. Some tests build a Patch in memory, pass it to writePatchFile and compare the
 * result with a golden file or with what readPatchFile returns. Others write XML text by hand and
 * look at what the reader makes of it. A read gives an optional, which is empty when the file is
 * refused, while a value that is merely out of range is corrected and the patch still loads. The
 * test that caps file sizes changes a process-wide limit, so it puts that back before checking
 * anything.
 */
#include "model/PatchFile.h"

#include "model/ContourXml.h"
#include "model/ParamTable.h"
#include "model/SyllableParser.h"
#include "support/ScopedTempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace Cantrel;

namespace
{
// GoogleTest builds a new fixture object for each test, so files written by one test are not
// carried to the next through this object.
class PatchFileTest : public ::testing::Test
{
protected:
    // Only works out a path and creates nothing, so it also serves for files that must be missing
    // and for nested targets such as "a/b/c/new.cantrel".
    juce::File file (const char* name) const { return home.path().getChildFile (name); }

    // Uses EXPECT because a failing ASSERT returns without a value, which does not compile in a
    // function that returns a file.
    juce::File writeText (const char* name, const juce::String& text) const
    {
        const auto f = file (name);
        EXPECT_TRUE (f.replaceWithText (text));
        return f;
    }

    // patchesFolder() is expected to resolve below this path as well, so it has to stay in place
    // for the whole test.
    Cantrel::Test::ScopedTempHome home;
};

/** A patch that sets every parameter (but "volume") away from its default, and a full contour. */
Patch everyParamSet()
{
    Patch patch;
    // The quotes, ampersand and angle brackets must be escaped in an XML attribute, and the last
    // two bytes are one non-ASCII character in UTF-8. A slip in either escaping or encoding
    // changes the name on the way back.
    patch.name = juce::String::fromUTF8 ("Warm \"pad\" & <chorus> \xc3\xa9");
    patch.level = -4.5f;
    patch.contour = parseSyllables ("too mmmay pow ehxxEH", 5000, 0);
    patch.contour.text = "too mmmay pow ehxxEH";
    patch.contour.loopStart = 1000;
    // The pitch line gets both a scoop and a region, so the contour comparison after a round trip
    // covers data added in both ways.
    patch.contour.pitch.scoop (1200, -200, 300, 5000);
    patch.contour.pitch.addRegion ({ 2000, 4000, 40, 5.2f });

    // Going up by index matters: the round trip test compares the pairs position by position.
    for (int i = 0; i < numParams; ++i)
    {
        // Neither of these comes back as a pair: "volume" is dropped on reading and "trim" ends up
        // in Patch::level. Adding them here would make the pair counts differ.
        if (i == ParamIndex::volume || i == ParamIndex::trim)
            continue;
        const auto& entry = paramSpecs()[(size_t) i];
        float value = entry.minimum + (entry.maximum - entry.minimum) * 0.37f;
        // The reader rounds such values, so an unrounded one would not come back equal. With a
        // range of 0 to 5, 37 % gives 1.85, which becomes 2.
        if (entry.stepped || entry.choices != nullptr)
            value = std::round (value);
        if (value == entry.defaultValue)
            value = entry.minimum;
        patch.params.push_back ({ i, value });
    }
    return patch;
}

// Runs through all pairs without stopping, so the last one with this index wins, as when a patch
// is applied. Pairs of 900 and then 1200 for one index give 1200; no pair gives the fallback.
float paramValue (const Patch& patch, int index, float fallback)
{
    float value = fallback;
    for (const auto& pair : patch.params)
        if (pair.index == index)
            value = pair.value;
    return value;
}

// The text goes in unescaped, so callers pass finished markup. An empty string gives a valid patch
// with no children.
juce::String patchWithParams (const juce::String& params)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CantrelPatch version=\"1\" name=\"t\">" + params + "</CantrelPatch>";
}
} // namespace

// The input is awkward on purpose: pairs out of index order, "dur" given twice, an index of 99,
// and values for "volume" and "trim". The whole text is compared, so a change in layout or number
// format also needs a new golden file.
TEST_F (PatchFileTest, WritesTheExpectedFileText)
{
    Patch patch;
    patch.name = "Warm pad";
    patch.level = -3.5f;
    patch.params = { { ParamIndex::dur, 3000.0f }, { ParamIndex::choir, 2.0f }, { ParamIndex::volume, 0.1f },
                     { ParamIndex::trim, 9.0f }, { 99, 1.0f }, { ParamIndex::breath, 0.55f }, { ParamIndex::dur, 2500.0f } };
    patch.contour.pitch.addRegion ({ 100, 900, 45, 5.5f });

    const auto target = file ("Warm pad.cantrel");
    ASSERT_TRUE (writePatchFile (patch, target));

    const auto golden = juce::File (CANTREL_TEST_DATA_DIR).getChildFile ("patches/golden.cantrel");
    // A missing file loads as an empty string, so without this check the failure would look like a
    // wrong text.
    ASSERT_TRUE (golden.existsAsFile());
    EXPECT_EQ (target.loadFileAsString(), golden.loadFileAsString());
}

TEST_F (PatchFileTest, SaveAndLoadRoundTrips)
{
    const Patch original = everyParamSet();
    const auto target = file ("round trip.cantrel");
    ASSERT_TRUE (writePatchFile (original, target));

    const auto back = readPatchFile (target);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->name, original.name);
    // Floats are compared exactly here and below, so the file must hold enough digits to give back
    // the very same float.
    EXPECT_EQ (back->level, original.level);
    EXPECT_EQ (back->contour, original.contour);
    // Checked on its own, so the result does not depend on whether comparing contours includes
    // their text.
    EXPECT_EQ (back->contour.text, original.contour.text);

    // 55 pairs in index order: every parameter but "volume" and "trim".
    ASSERT_EQ (back->params.size(), original.params.size());
    for (size_t i = 0; i < original.params.size(); ++i)
    {
        EXPECT_EQ (back->params[i].index, original.params[i].index);
        EXPECT_EQ (back->params[i].value, original.params[i].value) << paramSpecs()[(size_t) original.params[i].index].id;
    }
}

TEST_F (PatchFileTest, ParamsAreSanitisedAsTheTableSays)
{
    struct Case
    {
        const char* id;
        // The string brings its own quotes.
        const char* valueAttribute; // nullptr: no "value" attribute at all
        int index;
        float expected;
    };
    const auto defaultOf = [] (int index) { return paramSpecs()[(size_t) index].defaultValue; };

    // Finite values are clamped or rounded, while values that are not finite as a float give the
    // default. So 1e30, which fits a float, becomes the maximum of "dur", but 1e300 fits only a
    // double and becomes the default.
    const Case cases[] {
        { "singers", "\"20\"", ParamIndex::singers, 8.0f },
        { "choir", "\"2.5\"", ParamIndex::choir, 3.0f },
        { "dur", "\"100\"", ParamIndex::dur, 500.0f },
        { "dur", "\"1e30\"", ParamIndex::dur, paramSpecs()[ParamIndex::dur].maximum },
        { "dur", "\"750.25xyz\"", ParamIndex::dur, 750.25f },
        { "dur", nullptr, ParamIndex::dur, defaultOf (ParamIndex::dur) },
        { "dur", "\"nan\"", ParamIndex::dur, defaultOf (ParamIndex::dur) },
        { "dur", "\"inf\"", ParamIndex::dur, defaultOf (ParamIndex::dur) },
        { "dur", "\"-inf\"", ParamIndex::dur, defaultOf (ParamIndex::dur) },
        { "dur", "\"1e999\"", ParamIndex::dur, defaultOf (ParamIndex::dur) },
        { "dur", "\"1e300\"", ParamIndex::dur, defaultOf (ParamIndex::dur) }, // finite, but not as a float
        { "breath", "\"abc\"", ParamIndex::breath, 0.0f },                   // no leading number reads as 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + (c.valueAttribute != nullptr ? c.valueAttribute : "(none)"));
        const juce::String value = c.valueAttribute != nullptr ? juce::String (" value=") + c.valueAttribute : juce::String();
        // The first case, for example, writes <param id="singers" value="20"/> inside the root
        // element. The same file is overwritten for each case.
        const auto patch = readPatchFile (writeText ("p.cantrel", patchWithParams ("<param id=\"" + juce::String (c.id) + "\"" + value + "/>")));
        ASSERT_TRUE (patch.has_value());
        ASSERT_EQ (patch->params.size(), 1u);
        EXPECT_EQ (patch->params[0].index, c.index);
        EXPECT_EQ (patch->params[0].value, c.expected);
    }

    const auto trim = readPatchFile (writeText ("t.cantrel", patchWithParams ("<param id=\"trim\" value=\"-40\"/>")));
    ASSERT_TRUE (trim.has_value());
    EXPECT_TRUE (trim->params.empty());
    // A "trim" element sets the level instead of adding a pair, and -40 is raised to the lower
    // limit of -18.
    EXPECT_EQ (trim->level, -18.0f);
}

TEST_F (PatchFileTest, BadFilesGiveTheirFallbackOrNothing)
{
    struct Case
    {
        const char* name;
        juce::String text;
        // An ASSERT that fails inside a check leaves only that function, so the remaining cases
        // still run. For this the checks must return void.
        std::function<void (const std::optional<Patch>&)> check;
    };

    const auto none = [] (const std::optional<Patch>& p) { EXPECT_FALSE (p.has_value()); };
    const auto emptyPatch = [] (const std::optional<Patch>& p) {
        ASSERT_TRUE (p.has_value());
        EXPECT_TRUE (p->params.empty());
        EXPECT_EQ (p->level, 0.0f);
        EXPECT_EQ (p->contour, Contour {});
    };

    // The filler sits in an XML comment and the root is closed properly, so the text is well
    // formed and only its size gives a reason to refuse it.
    juce::String huge = patchWithParams ({}).replace ("</CantrelPatch>", "<!--");
    huge << juce::String::repeatedString ("x", static_cast<int> (maxPatchFileBytes)) << "--></CantrelPatch>";

    // Element names match in any case, but parameter ids do not: "PARAM" is accepted and "Choir"
    // is ignored. Unknown children are skipped without rejecting the patch.
    const std::vector<Case> cases {
        { "empty file", "", none },
        { "not XML", "this is not a patch", none },
        { "binary junk", juce::String::fromUTF8 ("\x01\x02<\xff\xfe"), none },
        { "another root", "<patch name=\"x\"/>", none },
        { "truncated document", "<CantrelPatch name=\"x\"><param id=\"dur\" value=\"600\"", none },
        { "root in another case", "<cantrelpatch name=\"lower\"><PARAM id=\"dur\" value=\"900\"/><CONTOUR><point t=\"7\"/></CONTOUR></cantrelpatch>",
          [] (const std::optional<Patch>& p) {
              ASSERT_TRUE (p.has_value());
              EXPECT_EQ (p->name, "lower");
              ASSERT_EQ (p->params.size(), 1u);
              EXPECT_EQ (p->params[0].value, 900.0f);
              EXPECT_EQ (p->contour.points[0].t, 7.0f);
          } },
        { "root element only", "<CantrelPatch/>", emptyPatch },
        { "missing name", "<CantrelPatch/>", [] (const std::optional<Patch>& p) { ASSERT_TRUE (p.has_value()); EXPECT_EQ (p->name, "Warm pad"); } },
        { "empty name", "<CantrelPatch name=\"\"/>", [] (const std::optional<Patch>& p) { ASSERT_TRUE (p.has_value()); EXPECT_EQ (p->name, ""); } },
        { "duplicate params", patchWithParams ("<param id=\"dur\" value=\"900\"/><param id=\"trim\" value=\"3\"/>"
                                               "<param id=\"dur\" value=\"1200\"/><param id=\"trim\" value=\"-6\"/>"),
          [] (const std::optional<Patch>& p) {
              ASSERT_TRUE (p.has_value());
              // Both "dur" pairs are kept in file order, whereas the two "trim" elements leave no
              // pair and the later one sets the level.
              ASSERT_EQ (p->params.size(), 2u);
              EXPECT_EQ (p->params[0].value, 900.0f);
              EXPECT_EQ (paramValue (*p, ParamIndex::dur, 0), 1200.0f); // the later one wins when applied
              EXPECT_EQ (p->level, -6.0f);
          } },
        { "unknown ids, volume and ids in another case", patchWithParams ("<param id=\"nope\" value=\"1\"/><param id=\"Choir\" value=\"2\"/>"
                                                                           "<param value=\"3\"/><param id=\"volume\" value=\"0.1\"/>"
                                                                           "<other id=\"dur\" value=\"900\"/>"),
          emptyPatch },
        { "huge file", huge, none },
        { "a document type with a self-referring entity",
          "<!DOCTYPE x [<!ENTITY a \"x&a;\">]><CantrelPatch name=\"&a;\"/>", none },
        { "a document type naming another file",
          "<!DOCTYPE CantrelPatch SYSTEM \"/etc/passwd\"><CantrelPatch name=\"&a;\"/>", none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The file name is part of the test: the "missing name" case expects "Warm pad" from it.
        c.check (readPatchFile (writeText ("Warm pad.cantrel", c.text)));
    }
}

TEST_F (PatchFileTest, FilesThatCannotBeReadGiveNothing)
{
    EXPECT_FALSE (readPatchFile (file ("missing.cantrel")).has_value());

    const auto folder = file ("folder.cantrel");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (readPatchFile (folder).has_value());

    // A device that never ends is cut off at the size limit rather than read forever.
    EXPECT_FALSE (readPatchFile (juce::File ("/dev/zero")).has_value());
}

TEST_F (PatchFileTest, NameDefaultsToTheFileNameWithoutItsExtension)
{
    // Only the last extension is removed; the earlier dots belong to the name.
    const auto patch = readPatchFile (writeText ("my.best.patch.cantrel", "<CantrelPatch/>"));
    ASSERT_TRUE (patch.has_value());
    EXPECT_EQ (patch->name, "my.best.patch");
}

TEST_F (PatchFileTest, WritingCreatesMissingFolders)
{
    const auto target = file ("a/b/c/new.cantrel");
    ASSERT_TRUE (writePatchFile (everyParamSet(), target));
    EXPECT_TRUE (readPatchFile (target).has_value());
}

TEST_F (PatchFileTest, WritingOverAnExistingFileReplacesIt)
{
    // The old text is not XML, so the load below can only succeed if it was fully replaced.
    const auto target = writeText ("old.cantrel", "old text");
    Patch patch;
    patch.name = "new";
    ASSERT_TRUE (writePatchFile (patch, target));
    const auto back = readPatchFile (target);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->name, "new");
    EXPECT_EQ (home.path().findChildFiles (juce::File::findFiles, false).size(), 1); // no temporary left
}

TEST_F (PatchFileTest, WritingWhereNoFileCanBeMadeFails)
{
    // Permissions do not stop root, so the parent is made a regular file instead.
    const auto blocker = writeText ("not-a-folder", "x");
    EXPECT_FALSE (writePatchFile (everyParamSet(), blocker.getChildFile ("p.cantrel")));
    EXPECT_EQ (blocker.loadFileAsString(), "x");

    // A target that is a folder with contents cannot be replaced; it stays as it was.
    const auto folder = file ("taken.cantrel");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("keep").replaceWithText ("kept"));
    EXPECT_FALSE (writePatchFile (everyParamSet(), folder));
    EXPECT_EQ (folder.getChildFile ("keep").loadFileAsString(), "kept");
}

TEST_F (PatchFileTest, AFailedWriteLeavesTheOldFileIntact)
{
    const auto target = writeText ("keep.cantrel", "the old patch");

    // Cap the size of files this process may write (root is bound by it too), so the write
    // fails part-way; the signal that would end the process is ignored for the duration.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    auto* const previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    // Copying keeps the hard limit, and only the soft one is lowered. A process without privileges
    // may raise its soft limit again, but not its hard one.
    rlimit capped = previous;
    // Far too small for this patch: even 55 elements as short as <param id="x" value="1"/> take
    // 1375 bytes.
    capped.rlim_cur = 512;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &capped), 0);

    // The result is kept and checked later, because a failure report written to a file would fall
    // under the cap too.
    const bool written = writePatchFile (everyParamSet(), target);

    // The limit goes back before the handler, so the signal is never deadly while the cap is still
    // in force.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (target.loadFileAsString(), "the old patch");
    EXPECT_EQ (home.path().findChildFiles (juce::File::findFiles, false).size(), 1); // no temporary left
}

TEST_F (PatchFileTest, PatchesFolderIsUnderTheDocumentsFolder)
{
    const auto expected = home.path().getChildFile ("Documents/Oskvar/Cantrel/Patches");
    EXPECT_EQ (patchesFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());

    ASSERT_TRUE (expected.getChildFile ("kept.cantrel").replaceWithText ("x"));
    // A second call must find the existing folder and leave its contents alone.
    EXPECT_EQ (patchesFolder(), expected);
    EXPECT_TRUE (expected.getChildFile ("kept.cantrel").existsAsFile());

    // The XDG documents folder wins when the user has one.
    ASSERT_TRUE (home.path().getChildFile ("Docs").createDirectory());
    // Creating the file also creates the missing .config folder, which writing the text alone
    // would not do.
    ASSERT_TRUE (home.path().getChildFile (".config/user-dirs.dirs").create());
    ASSERT_TRUE (home.path().getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"));
    // The answer has to change within the same process, so patchesFolder() cannot keep the path
    // from its first call.
    EXPECT_EQ (patchesFolder(), home.path().getChildFile ("Docs/Oskvar/Cantrel/Patches"));
    EXPECT_TRUE (home.path().getChildFile ("Docs/Oskvar/Cantrel/Patches").isDirectory());
}
