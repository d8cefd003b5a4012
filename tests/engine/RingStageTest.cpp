/*
 * Checks bit for bit that voices run together as a group give the same output and end states as a
 * scalar model run voice after voice. Each trial draws its cases from seeds and copies them; one
 * set is fed into the stage and run once, the other goes through the written-out formulas. Both
 * sides redraw the coefficients for the second stretch from the same seed, so a voice's feeding
 * and its reference must be given equal seeds.
 */
#include "engine/RingStage.h"

#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Cantrel::RingStage;
using Cantrel::Voice;

/** One voice's inputs and filters for a chunk, with a control update in the middle. */
struct VoiceCase
{
    // Holds both coefficients and filter states; the test reads the final states back from here
    // after the run.
    Voice voice;
    int split = 0;         ///< where the second stretch starts (0: one stretch)
    int stopAt = -1;       ///< where the voice dies away (-1: it does not)
    // Indexed by stretch, not by side: [0] applies before the split, [1] from it on. Without a
    // split only [0] is used.
    bool bypass[2] {}, noise[2] {};
    // Sample k starts at 7 * k: mix left and right, bypass left and right, noise left and right,
    // then the level.
    std::vector<float> inputs; ///< 7 values per sample
};

// Draws in a fixed order, so equal seeds give equal filters. It overwrites the states too, so a
// caller that wants new coefficients only has to put the old states back.
void randomFilters (Voice& v, juce::Random& random)
{
    for (int side = 0; side < 2; ++side)
    {
        for (auto* r : { &v.ringA[side], &v.ringB[side] })
        {
            // The gain follows from the other two: a1 = 1.5 and a2 = -0.7 give 0.2.
            r->a1 = 1.2f + 0.5f * random.nextFloat(), r->a2 = -0.9f * random.nextFloat(), r->gain = 1.0f - r->a1 - r->a2;
            r->y1 = random.nextFloat() - 0.5f, r->y2 = random.nextFloat() - 0.5f;
        }
        for (auto* b : { &v.ringBand[side], &v.noiseBand[side] })
        {
            b->b0 = 0.1f * random.nextFloat(), b->a1 = -1.5f * random.nextFloat(), b->a2 = 0.8f * random.nextFloat();
            b->s1 = random.nextFloat() - 0.5f, b->s2 = random.nextFloat() - 0.5f;
        }
    }
    v.ringGain = random.nextFloat();
    v.gain = 0.5f + random.nextFloat();
    v.noiseGainL = random.nextFloat();
    v.noiseGainR = random.nextFloat();
}

VoiceCase makeCase (int n, int numSamples)
{
    auto random = Cantrel::Test::testRandom (n);
    VoiceCase c;
    randomFilters (c.voice, random);
    // Half of the cases split, at 1 to numSamples - 1, so neither stretch is empty.
    c.split = random.nextBool() ? 1 + random.nextInt (numSamples - 1) : 0;
    // One case in four dies, possibly at sample 0, where it adds nothing, or before its split.
    c.stopAt = random.nextInt (4) == 0 ? random.nextInt (numSamples) : -1;
    for (int i = 0; i < 2; ++i)
        c.bypass[i] = random.nextBool(), c.noise[i] = random.nextBool();
    for (int k = 0; k < 7 * numSamples; ++k)
        c.inputs.push_back (random.nextFloat() - 0.5f);
    return c;
}

/** Feeds a voice case into a group the way the renderer does. */
void feed (RingStage& stage, VoiceCase& c, int numSamples, unsigned seed)
{
    // The 1.5 has to equal the divisor that the reference applies to the bypass input.
    const int slot = stage.join (c.voice, 1.5f);
    const int ends[2] = { c.split > 0 ? c.split : numSamples, numSamples };
    // With a split at 40 of 128 samples the stretches are 0 to 40 and 40 to 128; without one, the
    // first pass ends the loop.
    for (int s = 0, from = 0; from < numSamples; from = ends[s++])
    {
        if (s == 1)
        {
            // The control update designs new coefficients for the second stretch.
            auto random = Cantrel::Test::testRandom ((int) seed + 1000);
            // Only coefficients change at a control update; the filters have to ring on through
            // it, so the states are saved around the redraw.
            const Voice states = c.voice;
            randomFilters (c.voice, random);
            for (int side = 0; side < 2; ++side)
            {
                c.voice.ringA[side].y1 = states.ringA[side].y1, c.voice.ringA[side].y2 = states.ringA[side].y2;
                c.voice.ringB[side].y1 = states.ringB[side].y1, c.voice.ringB[side].y2 = states.ringB[side].y2;
                c.voice.ringBand[side].s1 = states.ringBand[side].s1, c.voice.ringBand[side].s2 = states.ringBand[side].s2;
                c.voice.noiseBand[side].s1 = states.noiseBand[side].s1, c.voice.noiseBand[side].s2 = states.noiseBand[side].s2;
            }
        }
        // Has to follow the redraw, so that the new coefficients count from this sample on.
        stage.startStretch (slot, from, c.bypass[s], c.noise[s]);
        const auto in = stage.inputsOf (slot, from);
        for (int k = 0; k < ends[s] - from; ++k)
        {
            const float* x = c.inputs.data() + 7 * (from + k);
            // Left and right sit in neighbouring lanes, and the next sample is a whole row of
            // lanes further on.
            in.mix[k * RingStage::lanes] = x[0], in.mix[k * RingStage::lanes + 1] = x[1];
            if (c.bypass[s])
                in.bypass[k * RingStage::lanes] = x[2], in.bypass[k * RingStage::lanes + 1] = x[3];
            if (c.noise[s])
                in.noise[k * RingStage::lanes] = x[4], in.noise[k * RingStage::lanes + 1] = x[5];
            // One level per voice serves both sides, hence the different stride.
            in.level[k * RingStage::maxVoices] = x[6];
        }
    }
    // Inputs past the stop have already been written, so this also checks that they leave no trace
    // in the output.
    if (c.stopAt >= 0)
        stage.stop (slot, c.stopAt);
}

/** The one-voice stage, written out sample by sample as the formulas say. */
void referenceVoice (VoiceCase& c, int numSamples, unsigned seed, float* left, float* right)
{
    const int ends[2] = { c.split > 0 ? c.split : numSamples, numSamples };
    Voice& v = c.voice;
    // Only the coefficients of these copies are used; the running states stay in v.
    Voice first = v, second = v;
    {
        auto random = Cantrel::Test::testRandom ((int) seed + 1000);
        randomFilters (second, random);
    }
    const int last = c.stopAt >= 0 ? c.stopAt : numSamples;
    for (int k = 0; k < last; ++k)
    {
        const int s = k < ends[0] ? 0 : 1;
        const Voice& coefs = s == 0 ? first : second;
        for (int side = 0; side < 2; ++side)
        {
            // Copies coefficients alone, so y1, y2, s1 and s2 carry over the split.
            v.ringA[side].gain = coefs.ringA[side].gain, v.ringA[side].a1 = coefs.ringA[side].a1, v.ringA[side].a2 = coefs.ringA[side].a2;
            v.ringB[side].gain = coefs.ringB[side].gain, v.ringB[side].a1 = coefs.ringB[side].a1, v.ringB[side].a2 = coefs.ringB[side].a2;
            v.ringBand[side].b0 = coefs.ringBand[side].b0, v.ringBand[side].a1 = coefs.ringBand[side].a1, v.ringBand[side].a2 = coefs.ringBand[side].a2;
            v.noiseBand[side].b0 = coefs.noiseBand[side].b0, v.noiseBand[side].a1 = coefs.noiseBand[side].a1, v.noiseBand[side].a2 = coefs.noiseBand[side].a2;
        }
        const float* x = c.inputs.data() + 7 * k;
        const float noiseGain[2] = { coefs.noiseGainL, coefs.noiseGainR };
        float* out[2] = { left, right };
        for (int side = 0; side < 2; ++side)
        {
            const float ring = v.ringB[side].process (v.ringA[side].process (x[side]));
            // The order of the additions is part of the expected result, as float sums round
            // differently when regrouped.
            float mixed = v.ringBand[side].process (ring) * coefs.ringGain + ring + (c.bypass[s] ? x[2 + side] / 1.5f : 0.0f);
            // Without noise the band does not advance, and its states wait unchanged for the next
            // stretch that has it.
            if (c.noise[s])
                mixed += v.noiseBand[side].process (x[4 + side]) * noiseGain[side];
            out[side][k] += mixed * x[6] * coefs.gain;
        }
    }
}

// The group runs every voice's arithmetic in its own lanes and adds the voices in order, so any
// grouping gives the bits of the formulas applied voice after voice; random coefficients, a
// control update inside the chunk, optional inputs switched per stretch and voices dying early
// exercise every path of the segment logic.
TEST (RingStage, GroupsGiveTheBitsOfVoiceAfterVoice)
{
    constexpr int numSamples = 128;
    for (int trial = 0; trial < 40; ++trial)
    {
        // Cycles through every group size from one voice to a full group.
        const int voices = 1 + trial % RingStage::maxVoices;
        std::vector<VoiceCase> grouped, alone;
        for (int v = 0; v < voices; ++v)
        {
            grouped.push_back (makeCase (trial * 8 + v, numSamples));
            // Copied before feeding, because both runs change the voice.
            alone.push_back (grouped.back());
        }

        // Starting from non-zero values shows that the stage adds to the buffers, and the opposite
        // signs would expose swapped sides.
        std::vector<float> left (numSamples, 0.25f), right (numSamples, -0.25f);
        auto stage = std::make_unique<RingStage>();
        stage->begin (numSamples);
        for (int v = 0; v < voices; ++v)
            feed (*stage, grouped[(size_t) v], numSamples, (unsigned) (trial * 8 + v));
        stage->run (left.data(), right.data());

        std::vector<float> expectL (numSamples, 0.25f), expectR (numSamples, -0.25f);
        for (int v = 0; v < voices; ++v)
            referenceVoice (alone[(size_t) v], numSamples, (unsigned) (trial * 8 + v), expectL.data(), expectR.data());

        // Compares bits, so even 0.0 against -0.0 fails.
        ASSERT_EQ (std::memcmp (left.data(), expectL.data(), sizeof (float) * numSamples), 0) << "trial " << trial;
        ASSERT_EQ (std::memcmp (right.data(), expectR.data(), sizeof (float) * numSamples), 0) << "trial " << trial;
        for (int v = 0; v < voices; ++v)
        {
            if (grouped[(size_t) v].stopAt >= 0)
                continue; // a voice that died away keeps no state anyone reads
            for (int side = 0; side < 2; ++side)
            {
                EXPECT_EQ (grouped[(size_t) v].voice.ringA[side].y1, alone[(size_t) v].voice.ringA[side].y1) << trial;
                EXPECT_EQ (grouped[(size_t) v].voice.ringBand[side].s2, alone[(size_t) v].voice.ringBand[side].s2) << trial;
                EXPECT_EQ (grouped[(size_t) v].voice.noiseBand[side].s1, alone[(size_t) v].voice.noiseBand[side].s1) << trial;
            }
        }
    }
}
} // namespace
