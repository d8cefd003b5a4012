// Writes the fuzz targets' seed corpus with the program's own writers:
//     cantrel_fuzz_seeds FOLDER
// makes FOLDER/state, FOLDER/patch_file, FOLDER/contour and FOLDER/syllables. The committed
// corpus in fuzz/corpus was made with it; CI runs it again so the seeds follow the writers.

#include "model/ContourXml.h"
#include "model/FactoryPatches.h"
#include "model/PatchFile.h"
#include "plugin/CantrelProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>

using namespace Cantrel;

namespace
{

/** A contour that uses every part of the element: loop, grid, text that needs escaping, bends,
    vibrato, alternates, rests, repeats and consonant lengths. */
Contour everyFeature()
{
    Contour c;
    c.points[0].snd = 3;
    c.points[0].cons = 12;
    // Anything but 1 will do here: pointTree leaves a consonant length of 1 out of the tree.
    c.points[0].consLen = 1.75f;
    c.points[0].alt[0] = { 8, 0.3f };
    // Slot 1 is skipped on purpose, so the written point has alt1 and alt3 with a gap between
    // them.
    c.points[0].alt[2] = { 14, 0.25f };
    Point rest;
    rest.t = 900.0f;
    // A rest kind of 0 or more makes the point a rest; negative kinds are sung.
    rest.rest = 1;
    rest.tight = 0.8f;
    rest.rep = 3;
    rest.lean = -1;
    rest.curve = 4;
    c.insertPoint (rest);
    Point last;
    last.t = 1800.0f;
    last.snd = 15;
    last.lvl = 0.95f;
    c.insertPoint (last);
    c.loopStart = 900.0f;
    c.loopEnd = 1800.0f;
    c.grid = 4;
    c.text = "too & <mmmay> \"pow\" ehxxEH";
    // The nodes are stored directly, so they must be in time order and nodeCount set by hand. They
    // are written as "0.0,-35.5;450.0,0.0;1200.0,120.0;".
    c.pitch.nodes[0] = { 0.0f, -35.5f };
    c.pitch.nodes[1] = { 450.0f, 0.0f };
    c.pitch.nodes[2] = { 1200.0f, 120.0f };
    c.pitch.nodeCount = 3;
    c.pitch.addRegion ({ 300.0f, 1500.0f, 40.0f, 6.0f });
    return c;
}

std::vector<Patch> seedPatches()
{
    const auto& factory = factoryPatches();
    std::vector<Patch> patches;
    // These are positions in buildFactoryPatches, so a recipe added before one of them changes
    // which patch becomes the seed. The casts give the list a single element type.
    for (const std::size_t i : { std::size_t (0), std::size_t (9), std::size_t (21), factory.size() - 1 })
        patches.push_back (factory[i]);

    // A copy, because the factory list is const and shared. Its parameters stay those of the
    // factory patch; only name, contour and level are replaced.
    Patch own = factory[5];
    own.name = "Own & <odd> \"name\"";
    own.contour = everyFeature();
    own.level = -4.5f;
    patches.push_back (own);
    return patches;
}

// Two digits keep the names in order when sorted: 3 gives "seed-03" and 11 gives "seed-11".
juce::String seedName (int i) { return "seed-" + juce::String (i).paddedLeft ('0', 2); }

void writeStates (const juce::File& folder, const std::vector<Patch>& patches)
{
    CantrelProcessor processor;
    juce::MemoryBlock block;
    // Saved before any patch is applied, so "fresh" holds the state of a newly built processor.
    processor.getStateInformation (block);
    folder.getChildFile ("fresh").replaceWithData (block.getData(), block.getSize());

    for (std::size_t i = 0; i < patches.size(); ++i)
    {
        // One processor takes the patches in turn, so anything applyPatch leaves alone carries
        // over into the next seed.
        processor.applyPatch (patches[i]);
        block.reset();
        processor.getStateInformation (block);
        folder.getChildFile (seedName ((int) i)).replaceWithData (block.getData(), block.getSize());
    }
}

void writePatchFiles (const juce::File& folder, const std::vector<Patch>& patches)
{
    for (std::size_t i = 0; i < patches.size(); ++i)
        writePatchFile (patches[i], folder.getChildFile (seedName ((int) i)));
}

void writeContours (const juce::File& folder, const std::vector<Patch>& patches)
{
    // writeContour returns a valid tree, for which createXml gives an element, so the pointer is
    // used without a test.
    for (std::size_t i = 0; i < patches.size(); ++i)
        folder.getChildFile (seedName ((int) i)).replaceWithText (writeContour (patches[i].contour).createXml()->toString());
}

void writeSyllableLines (const juce::File& folder)
{
    // Two leading bytes choose the spacing (see syllableSpacing): a spread line and a stepped one.
    const char* const lines[] = { "too mmmay pow ehxxEH", "ohmmm, hummm, OHMMM.", "mm bop mm bop mmm bAH _ .",
                                  "doo WAH, doo wah, sh-boom", "ssshhhAH rrrAH brrr", "oh, OH yeah, yeah. my sky yes car" };
    const unsigned char spacings[][2] = { { 40, 0 }, { 8, 88 } };
    int i = 0;
    for (const auto* line : lines)
        for (const auto& spacing : spacings)
        {
            juce::MemoryOutputStream out;
            // The spacing goes out as raw bytes and the text follows without a terminator: "too
            // mmmay pow ehxxEH" makes a file of 2 + 20 = 22 bytes.
            out.write (spacing, 2);
            out << line;
            // The number runs on through both loops: six lines by two spacings give seed-00 to
            // seed-11.
            folder.getChildFile (seedName (i++)).replaceWithData (out.getData(), out.getDataSize());
        }
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: cantrel_fuzz_seeds FOLDER\n");
        return 2;
    }

    // Must come before the processor is built and outlive it, since it sets up and shuts down
    // JUCE's message handling.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // A relative argument is taken from the working directory; an absolute path is used as it is.
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto folder = [&root] (const char* name) {
        auto f = root.getChildFile (name);
        f.createDirectory();
        return f;
    };

    const auto patches = seedPatches();
    writeStates (folder ("state"), patches);
    writePatchFiles (folder ("patch_file"), patches);
    writeContours (folder ("contour"), patches);
    writeSyllableLines (folder ("syllables"));
    return 0;
}
