/*
 * Checks a whole CantrelProcessor from the message thread's side and from the audio thread's:
 * parameters, patches, bus layout, reported latency and the contour hand-off. The parameter tests
 * drive values in through setParam or applyPatch and read them back from the raw parameter store,
 * so a result is what was stored rather than what a getter made of it. Contours go in through
 * setContour and reach the audio side's own copy when a block runs, which one test exercises with
 * two threads at once. Helper contours and values are derived from an index, so a mixed-up row or
 * a half-made copy shows as a mismatch.
 */
#include "engine/Limiter.h"
#include "plugin/CantrelProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

using namespace Cantrel;

namespace
{
// Reads the stored value in the row's own units, not the host's normalised 0 to 1, and without the
// clean-up that paramValue applies. The index is not checked, so it must be a real row.
float valueOf (CantrelProcessor& p, int index)
{
    return p.parameters.getRawParameterValue (paramSpecs()[(size_t) index].id)->load();
}

/** A legal, non-default value for every row, spread over the range (whole on stepped rows). */
float probeValue (int index)
{
    const auto& entry = paramSpecs()[(size_t) index];
    // The fraction runs from 1/11 to 10/11 and never reaches an end of the range. Seven and ten
    // share no factor, so ten neighbouring rows get ten different fractions: row 0 gets 1/11, row
    // 1 gets 8/11, row 2 gets 5/11. A value written to a neighbouring row therefore tends to stand
    // out.
    const float fraction = (float) ((index * 7) % 10 + 1) / 11.0f;
    const float v = entry.minimum + fraction * (entry.maximum - entry.minimum);
    return sanitiseParamValue (index, v);
}

// Inserts points at 400, 800, 1200, 1600 and 2000, with a different snd and cons on each, so a
// swapped or dropped point changes the result. The loop ends fall on the first and fourth of them.
Contour sampleContour()
{
    Contour c;
    for (int i = 1; i < 6; ++i)
    {
        Point p;
        p.t = 400.0f * i;
        p.snd = i + 2;
        p.cons = i;
        c.insertPoint (p);
    }
    c.loopStart = 400.0f;
    c.loopEnd = 1600.0f;
    c.grid = 2;
    c.text = "la lee loo";
    c.pitch.nodes[0] = { 0.0f, -100.0f };
    c.pitch.nodes[1] = { 300.0f, 0.0f };
    // The nodes above are written straight into the array, so the count has to be set by hand to
    // match.
    c.pitch.nodeCount = 2;
    c.pitch.addRegion ({ 500.0f, 1500.0f, 40.0f, 5.0f });
    return c;
}

/** Counts the parameter changes the host is told about. */
struct HostListener : juce::AudioProcessorListener
{
    // Keeps every call in order, repeats included, so a test can tell one notification from two.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<int> changed;
};
} // namespace

// The target gets a volume of its own first, because a patch must carry everything across except
// that.
TEST (Processor, CapturedPatchAppliedElsewhereGivesTheSameSoundAndKeepsTheVolume)
{
    CantrelProcessor source, target;
    for (int i = 0; i < numParams; ++i)
        source.setParam (i, probeValue (i));
    source.setContour (sampleContour());
    source.setPatchName ("Probe");
    target.setParam (ParamIndex::volume, 0.3f);

    target.applyPatch (source.capturePatch());

    for (int i = 0; i < numParams; ++i)
    {
        if (i == ParamIndex::volume)
            continue;
        // Trim is compared here too, although it travels as the patch's level and not among its
        // parameter pairs. The comparison is exact: capture and apply may not round.
        EXPECT_EQ (valueOf (target, i), valueOf (source, i)) << paramSpecs()[(size_t) i].id;
    }
    EXPECT_FLOAT_EQ (valueOf (target, ParamIndex::volume), 0.3f);
    EXPECT_EQ (target.getContour(), sampleContour());
    // The text is checked on its own as well, so the test holds whether or not the contour's
    // equality looks at it.
    EXPECT_EQ (target.getContour().text, "la lee loo");
    EXPECT_EQ (target.getPatchName(), "Probe");
}

TEST (Processor, CaptureListsEveryParameterButVolumeAndTrimInOrder)
{
    CantrelProcessor p;
    p.setParam (ParamIndex::trim, -4.5f);
    p.setParam (ParamIndex::dur, 8000.0f);
    const auto patch = p.capturePatch();

    ASSERT_EQ (patch.params.size(), (size_t) numParams - 2);
    int expected = 0;
    for (const auto& pair : patch.params)
    {
        // Steps over a row that the capture leaves out. It skips one row at a time, so volume and
        // trim must not be neighbours with further rows after them.
        if (expected == ParamIndex::volume || expected == ParamIndex::trim)
            ++expected;
        EXPECT_EQ (pair.index, expected);
        EXPECT_EQ (pair.value, valueOf (p, pair.index));
        ++expected;
    }
    EXPECT_FLOAT_EQ (patch.level, -4.5f);
}

// Every row is moved to its probe value first, so a parameter that the patch does not mention
// shows whether it was really reset.
TEST (Processor, ApplyResetsUnsetParametersAndTakesVolumeAndTrimApart)
{
    CantrelProcessor p;
    for (int i = 0; i < numParams; ++i)
        p.setParam (i, probeValue (i));
    const float volumeBefore = valueOf (p, ParamIndex::volume);

    Patch patch;
    patch.name = "Sparse";
    patch.level = 3.0f;
    patch.params = { { ParamIndex::speed, 2.0f }, { ParamIndex::volume, 0.1f }, { ParamIndex::trim, -12.0f },
                     { ParamIndex::singers, 2.0f }, { ParamIndex::singers, 5.0f }, // the later pair wins
                     { -1, 5.0f }, { numParams, 5.0f }, { 1000, 5.0f } };        // no such rows: ignored
    p.applyPatch (patch);

    EXPECT_FLOAT_EQ (valueOf (p, ParamIndex::speed), 2.0f);
    EXPECT_EQ (valueOf (p, ParamIndex::singers), 5.0f);
    EXPECT_EQ (valueOf (p, ParamIndex::volume), volumeBefore);
    // The patch's level of 3 sets the trim; the -12 in its parameter list has no effect.
    EXPECT_FLOAT_EQ (valueOf (p, ParamIndex::trim), 3.0f);
    EXPECT_EQ (p.getPatchName(), "Sparse");
    EXPECT_EQ (p.getContour(), Contour());

    for (int i = 0; i < numParams; ++i)
    {
        if (i == ParamIndex::speed || i == ParamIndex::singers || i == ParamIndex::volume || i == ParamIndex::trim)
            continue;
        EXPECT_FLOAT_EQ (valueOf (p, i), paramSpecs()[(size_t) i].defaultValue) << paramSpecs()[(size_t) i].id;
    }
}

TEST (Processor, SetParamSnapsToTheRangeAndTellsTheHost)
{
    // Stepped rows round to the nearest whole number (2.6 gives 3, 7.4 gives 7), and values
    // outside the range stop at its end (a dur of 10 gives 500).
    CantrelProcessor p;
    HostListener host;
    p.addListener (&host);

    struct Case { int index; float value; float expected; };
    const Case cases[] = {
        { ParamIndex::singers, 2.6f, 3.0f },
        { ParamIndex::bendRange, 7.4f, 7.0f },
        { ParamIndex::dur, 100000.0f, 30000.0f },
        { ParamIndex::dur, 10.0f, 500.0f },
        { ParamIndex::trim, -40.0f, -18.0f },
        { ParamIndex::mode, 1.0f, 1.0f },
        { ParamIndex::echoBeat, 12.0f, 9.0f },
        { ParamIndex::reverb, 0.3f, 0.3f },
    };
    for (const auto& c : cases)
    {
        host.changed.clear();
        p.setParam (c.index, c.value);
        EXPECT_FLOAT_EQ (valueOf (p, c.index), c.expected) << paramSpecs()[(size_t) c.index].id;
        // Comparing the whole list demands exactly one notification per call, and that the host's
        // parameter index equals the row number.
        EXPECT_EQ (host.changed, std::vector<int> { c.index }) << paramSpecs()[(size_t) c.index].id;
    }
    // The listener is declared after the processor and is destroyed before it, so it has to leave
    // the processor's list here.
    p.removeListener (&host);
}

// Each row is moved off its default before the bad value arrives; otherwise ignoring the call
// would look the same as resetting. Infinity also gives the default of 6000, unlike a large finite
// dur, which stops at 30000.
TEST (Processor, SetParamTakesANonFiniteValueAsTheDefault)
{
    CantrelProcessor p;
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        p.setParam (ParamIndex::dur, 12000.0f);
        p.setParam (ParamIndex::dur, bad);
        EXPECT_FLOAT_EQ (valueOf (p, ParamIndex::dur), 6000.0f);
        p.setParam (ParamIndex::trim, 5.0f);
        p.setParam (ParamIndex::trim, bad);
        EXPECT_EQ (valueOf (p, ParamIndex::trim), 0.0f);
    }
}

TEST (Processor, SetParamIgnoresRowsThatDoNotExist)
{
    CantrelProcessor p;
    std::vector<float> before;
    for (int i = 0; i < numParams; ++i)
        before.push_back (valueOf (p, i));
    // The two numbers just outside the table, one at each end.
    p.setParam (-1, 1.0f);
    p.setParam (numParams, 1.0f);
    for (int i = 0; i < numParams; ++i)
        EXPECT_EQ (valueOf (p, i), before[(size_t) i]);
}

TEST (Processor, OneStereoOutputAndNothingElse)
{
    CantrelProcessor p;
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    const auto layoutWith = [] (juce::AudioChannelSet output) {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (output);
        return layout;
    };
    EXPECT_TRUE (p.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::disabled())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
    // A layout with no output bus at all, as opposed to one whose output is disabled.
    EXPECT_FALSE (p.checkBusesLayoutSupported (juce::AudioProcessor::BusesLayout()));
}

TEST (Processor, FixedAnswersToTheHost)
{
    CantrelProcessor p;
    EXPECT_EQ (p.getName(), "Cantrel");
    EXPECT_EQ (p.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    // The host must see one parameter per row and no extra ones.
    EXPECT_EQ (p.getParameters().size(), numParams);
}

// At 48000 Hz the rule gives 72 samples and at 44100 Hz 66.15, so 66. At 4000 Hz it gives only 6,
// which the minimum raises to 8. The limiter is asked as well, so the reported figure cannot drift
// from the delay it really uses.
TEST (Processor, ReportsTheLimiterLookAheadAsLatency)
{
    CantrelProcessor p;
    EXPECT_EQ (p.getLatencySamples(), 72); // from construction, before any preparation

    for (double rate : { 4000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // The limiter looks 1.5 ms ahead, to the nearest sample, and never less than 8 samples.
        const int rule = std::max (8, (int) std::lround (0.0015 * rate));
        Limiter limiter;
        limiter.prepare (rate);

        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.getLatencySamples(), rule) << rate;
        EXPECT_EQ (p.getLatencySamples(), limiter.getWindow()) << rate;
    }
}

// 96000 Hz gives 144 samples, not the 72 reported from construction, so falling back to the
// initial rate would be noticed.
TEST (Processor, PreparationWithAnImpossibleRateKeepsThePreviousOne)
{
    CantrelProcessor p;
    p.prepareToPlay (96000.0, 256);
    ASSERT_EQ (p.getLatencySamples(), 144);
    for (double bad : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        p.prepareToPlay (bad, 256);
        EXPECT_EQ (p.getLatencySamples(), 144) << bad;
    }
}

namespace
{
/** Contour number k: every field it uses is derived from k, so a copy that mixes two contours
    shows up as a field that disagrees with the others. */
Contour numberedContour (int k)
{
    // For example, number 20 gives snd 4, grid 6, lvl 20 and a loop from 20 to 21. Any new field
    // set here needs a matching test in isWhole, or a mix in that field goes unseen.
    Contour c;
    c.count = 1 + k % Contour::maxPoints;
    for (int i = 0; i < Contour::maxPoints; ++i)
    {
        c.points[i].t = 10.0f * i;
        c.points[i].snd = k % 16;
        c.points[i].lvl = (float) k;
    }
    c.loopStart = (float) k;
    c.loopEnd = (float) k + 1.0f;
    c.grid = k % 7;
    c.text = juce::String (k);
    c.pitch.nodeCount = 1 + (k * 37) % Pitch::maxNodes;
    for (int i = 0; i < Pitch::maxNodes; ++i)
        c.pitch.nodes[i] = { (float) i, (float) k };
    for (int r = 0; r < k % (Pitch::maxRegions + 1); ++r)
        c.pitch.addRegion ({ 0.0f, 100.0f, (float) k, 5.0f });
    return c;
}

/** Whether a contour is wholly contour number k for some k; allocates nothing, so the audio side can run it between blocks. */
bool isWhole (const Contour& c)
{
    // The loop start holds k unreduced, so the number is recovered from it and everything else is
    // tested against it. The values of k used here are small enough for a float to hold exactly,
    // which makes the equality tests valid. The text is left out because building the string to
    // compare with would allocate.
    const int k = (int) c.loopStart;
    bool whole = k >= 0 && c.count == 1 + k % Contour::maxPoints && c.loopEnd == (float) k + 1.0f
              && c.grid == k % 7 && c.pitch.nodeCount == 1 + (k * 37) % Pitch::maxNodes
              && c.pitch.regionCount == k % (Pitch::maxRegions + 1);
    for (int i = 0; whole && i < Contour::maxPoints; ++i)
        whole = c.points[i].snd == k % 16 && c.points[i].lvl == (float) k;
    for (int i = 0; whole && i < Pitch::maxNodes; ++i) // slots beyond the count travel with the copy too
        whole = c.pitch.nodes[i].v == (float) k;
    for (int r = 0; whole && r < c.pitch.regionCount; ++r)
        whole = c.pitch.regions[r].depth == (float) k;
    return whole;
}
} // namespace

TEST (ProcessorThreads, ContourHandOffUnderContentionIsWholeAndAllocationFree)
{
    auto mixed = numberedContour (5);
    mixed.pitch = numberedContour (6).pitch;
    ASSERT_TRUE (isWhole (numberedContour (5)));
    ASSERT_FALSE (isWhole (mixed)); // the check sees a copy that mixes two contours

    CantrelProcessor p;
    p.setContour (numberedContour (0)); // taken over by the preparation
    p.prepareToPlay (48000.0, 256);

    constexpr int handOvers = 400;
    std::atomic<bool> writing { true };
    std::atomic<int> blocks { 0 }, tornBlocks { 0 };
    std::atomic<size_t> audioAllocations { 0 }, audioFrees { 0 };

    // The audio side checks its copy only where a real block would use it: right after a block.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Created after the buffers, and read before they are destroyed, so their own storage does
        // not count against the block loop.
        Cantrel::Test::AllocationCounter counter;
        // The minimum of 50 blocks keeps the test meaningful when the writer finishes before this
        // thread has got going.
        while (writing.load() || blocks.load() < 50)
        {
            p.processBlock (buffer, midi);
            if (! isWhole (p.audioContourForTesting()))
                ++tornBlocks;
            ++blocks;
        }
        audioAllocations = counter.allocations();
        audioFrees = counter.deallocations();
    });

    // This thread is the message thread: the one that hands contours over in the program.
    std::vector<Contour> contours;
    // All contours are built beforehand, so the loop below does nothing but hand over and presses
    // on the audio side as hard as it can.
    for (int k = 1; k <= handOvers; ++k)
        contours.push_back (numberedContour (k));
    for (const auto& c : contours)
        p.setContour (c);
    writing = false;
    // The join comes before the results are read, so the counts are final and no block is running
    // any more.
    audio.join();

    EXPECT_EQ (tornBlocks.load(), 0);
    EXPECT_EQ (audioAllocations.load(), 0u);
    EXPECT_EQ (audioFrees.load(), 0u); // releasing the last reference to a text frees it
    EXPECT_EQ (p.getContour(), contours.back());
    EXPECT_EQ (p.getContour().text, contours.back().text);

    // With the writer gone, the next block takes the last contour over (this thread is now the
    // only one running blocks).
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.audioContourForTesting(), contours.back());
}

// Sends each row a NaN through the host's path, which does not pass through setParam. Where the
// stored value stays NaN, paramValue must give the default; where the row turned it into a finite
// number, it must give that number.
TEST (Processor, ParamValueReadsWhatTheBlockLoopWouldUse)
{
    CantrelProcessor p;
    auto& parameters = p.getParameters();
    int poisoned = 0;
    for (int i = 0; i < numParams; ++i)
    {
        const auto& row = paramSpecs()[(size_t) i];
        p.setParam (i, row.maximum);
        EXPECT_FLOAT_EQ (p.paramValue (i), row.maximum) << row.id;
        // A host's non-finite normalised value: the row's default, never a NaN for the editor.
        parameters[i]->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        const bool rawIsFinite = std::isfinite (valueOf (p, i));
        poisoned += rawIsFinite ? 0 : 1;
        EXPECT_EQ (p.paramValue (i), rawIsFinite ? valueOf (p, i) : row.defaultValue) << row.id;
    }
    // Guards the test itself: if no NaN reached the store, the loop above would never try the
    // fallback.
    EXPECT_GT (poisoned, 40); // the float rows take the NaN as it comes
    EXPECT_EQ (p.paramValue (-1), 0.0f);
    EXPECT_EQ (p.paramValue (numParams), 0.0f);
}
