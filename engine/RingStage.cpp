/*
 * Runs the ring filters of several voices side by side in SIMD lanes and adds the results to a
 * stereo buffer. Each voice slot owns two neighbouring lanes, left and right. After begin, join
 * copies a voice's filter states in, startStretch copies its coefficients from a given sample on,
 * and run does the filtering. run cuts the block into segments where a stretch starts or a voice
 * ends, so coefficients and the set of voices to add are constant within a segment. States return
 * to a voice at its end, overwriting changes made to them since join.
 */
#include "engine/RingStage.h"

#include "engine/CpuFeatures.h"
#include "engine/LaneMath.h"
#include "engine/LaneTranspose.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Cantrel
{

namespace
{
using LaneMath::Lanes;
using LaneMath::load;
using LaneMath::store;

/** Lanes first..first+W-1 of the stage over samples from..to-1, with their coefficients and
    states in registers; adds the lanes of the slots in addMask (bit v for slot first / 2 + v). */
template <int W>
struct LaneRun
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;

    F gainA, a1A, a2A, gainB, a1B, a2B, b0Band, a1Band, a2Band, b0Noise, a1Noise, a2Noise;
    F ringGain, voiceGain, noiseGain, noiseDivisor;
    // Masks per lane, all bits set or none, that choose between two computed values, so that no
    // lane needs a branch.
    I bypassOn, noiseOn;
    F yA1, yA2, yB1, yB2, sBand1, sBand2, sNoise1, sNoise2;

    [[gnu::always_inline]] LaneRun (const RingStage::Coefficients& c, const RingStage::States& s, int first) noexcept
    {
        load (gainA, c.gainA + first), load (a1A, c.a1A + first), load (a2A, c.a2A + first);
        load (gainB, c.gainB + first), load (a1B, c.a1B + first), load (a2B, c.a2B + first);
        load (b0Band, c.b0Band + first), load (a1Band, c.a1Band + first), load (a2Band, c.a2Band + first);
        load (b0Noise, c.b0Noise + first), load (a1Noise, c.a1Noise + first), load (a2Noise, c.a2Noise + first);
        load (ringGain, c.ringGain + first), load (voiceGain, c.voiceGain + first);
        load (noiseGain, c.noiseGain + first), load (noiseDivisor, c.noiseDivisor + first);
        load (bypassOn, c.bypassOn + first), load (noiseOn, c.noiseOn + first);
        load (yA1, s.yA1 + first), load (yA2, s.yA2 + first), load (yB1, s.yB1 + first), load (yB2, s.yB2 + first);
        load (sBand1, s.sBand1 + first), load (sBand2, s.sBand2 + first);
        load (sNoise1, s.sNoise1 + first), load (sNoise2, s.sNoise2 + first);
    }

    [[gnu::always_inline]] void storeStates (RingStage::States& s, int first) const noexcept
    {
        store (s.yA1 + first, yA1), store (s.yA2 + first, yA2), store (s.yB1 + first, yB1), store (s.yB2 + first, yB2);
        store (s.sBand1 + first, sBand1), store (s.sBand2 + first, sBand2);
        store (s.sNoise1 + first, sNoise1), store (s.sNoise2 + first, sNoise2);
    }

    /** One sample of every lane: the voice's output on each side, scaled by its envelope. A
        stretch without bypass noise adds +0, as a sum of none would; one without the voice's
        noise leaves its band-pass as it was. The flags say whether any lane has them. */
    template <bool anyBypass, bool anyNoise>
    [[gnu::always_inline]] void step (const F& x, const F& bypass, const F& noise, const F& level, F& out) noexcept
    {
        // The two ring filters add their feedback, so the signs sit in the coefficients; the
        // band-pass below subtracts a1 and a2. Filter B takes filter A's output.
        const F a = gainA * x + a1A * yA1 + a2A * yA2;
        yA2 = yA1;
        yA1 = a;
        const F ring = gainB * a + a1B * yB1 + a2B * yB2;
        yB2 = yB1;
        yB1 = ring;

        const F band = b0Band * ring + sBand1;
        sBand1 = sBand2 - a1Band * band;
        sBand2 = -b0Band * ring - a2Band * band;
        const F zero = {};
        F mixed = band * ringGain + ring;
        if constexpr (anyBypass)
            mixed = mixed + (bypassOn ? bypass / noiseDivisor : zero);
        else
            mixed = mixed + zero;

        if constexpr (anyNoise)
        {
            const F hiss = b0Noise * noise + sNoise1;
            const F nextNoise1 = sNoise2 - a1Noise * hiss;
            const F nextNoise2 = -b0Noise * noise - a2Noise * hiss;
            // Both outcomes are computed for every lane; where noiseOn is 0 the old states stay,
            // so a voice whose noise pauses resumes from them.
            sNoise1 = noiseOn ? nextNoise1 : sNoise1;
            sNoise2 = noiseOn ? nextNoise2 : sNoise2;
            mixed = noiseOn ? mixed + hiss * noiseGain : mixed;
        }

        out = mixed * level * voiceGain;
    }
};

/** The envelopes of lanes first..first+W-1 from a row of one per voice slot. */
template <int W, int first>
[[gnu::always_inline]] inline void envelopes (const float* row, typename Lanes<W>::F& out) noexcept
{
    // Each envelope serves both sides of its voice: a row a b c d becomes a a b b c c d d in eight
    // lanes, and c c d d for the upper four.
    Lanes<4>::F v;
    load (v, row);
    if constexpr (W == 8)
        out = __builtin_shufflevector (v, v, 0, 0, 1, 1, 2, 2, 3, 3);
    else if constexpr (first == 0)
        out = __builtin_shufflevector (v, v, 0, 0, 1, 1);
    else
        out = __builtin_shufflevector (v, v, 2, 2, 3, 3);
}

// Bits of addMask count from this group's first slot. A slot with its bit clear is still filtered
// and its states in the lanes advance, but nothing of it reaches the buffers.
template <int W, int first, bool anyBypass, bool anyNoise>
[[gnu::always_inline]] inline void runLanes (const RingStage::Coefficients& c, RingStage::States& s,
                                             const float (*mix)[RingStage::lanes], const float (*bypass)[RingStage::lanes],
                                             const float (*noise)[RingStage::lanes], const float (*level)[RingStage::maxVoices],
                                             int from, int to, unsigned addMask, float* left, float* right) noexcept
{
    using F = typename LaneRun<W>::F;
    LaneRun<W> lanes (c, s, first);
    auto stepAt = [&] (int k, F& out) {
        F x, b, z, g;
        load (x, mix[k] + first), load (b, bypass[k] + first), load (z, noise[k] + first);
        envelopes<W, first> (level[k], g);
        lanes.template step<anyBypass, anyNoise> (x, b, z, g, out);
    };

    // W samples at a time, turned into a column of samples per lane, so that each voice adds a
    // register of samples at once; voice after voice, as if each had been added whole.
    int k = from;
    for (; k + W <= to; k += W)
    {
        F columns[W];
        for (int i = 0; i < W; ++i)
            stepAt (k + i, columns[i]);
        // Before the turn columns[i] holds the lanes at sample k + i; after it columns[l] holds
        // lane l at W successive samples, so voice v is columns 2v and 2v + 1.
        transposeLanes (columns);
        for (int v = 0; v < W / 2; ++v)
        {
            if ((addMask >> v) & 1u)
            {
                F sum;
                load (sum, left + k);
                store (left + k, sum + columns[2 * v]);
                load (sum, right + k);
                store (right + k, sum + columns[2 * v + 1]);
            }
        }
    }
    for (; k < to; ++k)
    {
        F out;
        stepAt (k, out);
        for (int v = 0; v < W / 2; ++v)
        {
            if ((addMask >> v) & 1u)
            {
                left[k] += out[2 * v];
                right[k] += out[2 * v + 1];
            }
        }
    }
    lanes.storeStates (s, first);
}

/** Which of the optional inputs some lane of a segment has. */
struct Optional
{
    bool bypass, noise;
};

// Turns the two flags into template arguments once per segment, so the sample loop is built
// without the parts no lane needs.
template <int W, int first, typename... Args>
[[gnu::always_inline]] inline void runLanesWith (Optional optional, Args&&... args) noexcept
{
    if (optional.bypass && optional.noise)
        runLanes<W, first, true, true> (args...);
    else if (optional.bypass)
        runLanes<W, first, true, false> (args...);
    else if (optional.noise)
        runLanes<W, first, false, true> (args...);
    else
        runLanes<W, first, false, false> (args...);
}

struct RingKernel
{
    /** Eight lanes cost what four do: in the wide lanes even one voice takes all four slots at
        once. In the baseline ones, voice slots 0 and 1, then 2 and 3 when there are more than two
        voices. */
    template <LaneSet lanes>
    [[gnu::always_inline]] static void run (Optional optional, const RingStage::Coefficients& c, RingStage::States& s, int voices,
                                            const float (*mix)[RingStage::lanes], const float (*bypass)[RingStage::lanes],
                                            const float (*noise)[RingStage::lanes], const float (*level)[RingStage::maxVoices],
                                            int from, int to, unsigned addMask, float* left, float* right) noexcept
    {
        if constexpr (lanes == LaneSet::wide)
        {
            runLanesWith<8, 0> (optional, c, s, mix, bypass, noise, level, from, to, addMask, left, right);
        }
        else
        {
            runLanesWith<4, 0> (optional, c, s, mix, bypass, noise, level, from, to, addMask, left, right);
            // The second group sees slots 2 and 3 as bits 0 and 1: a binary mask of 1101 adds slot
            // 0 in the first group and both slots here.
            if (voices > 2)
                runLanesWith<4, 4> (optional, c, s, mix, bypass, noise, level, from, to, addMask >> 2, left, right);
        }
    }
};
} // namespace

// Lanes of slots that no voice has joined can be computed too, and the bypass term divides in each
// lane; 1 keeps that division from being by zero until a stretch sets a divisor.
RingStage::RingStage() noexcept
{
    std::fill (std::begin (coefficients.noiseDivisor), std::end (coefficients.noiseDivisor), 1.0f);
}

// A count below 0 becomes 0 and one above length becomes length. With 0 samples, run only hands
// the states back.
void RingStage::begin (int samples) noexcept
{
    numSamples = std::clamp (samples, 0, length);
    voiceCount = 0;
}

// Must follow begin, which sets the sample count taken here as the end and resets the slot count.
// The stage keeps a pointer to the voice, which must live until run has written its states back.
int RingStage::join (Voice& voice, float noiseDivisor) noexcept
{
    const int slot = voiceCount++;
    auto& s = slots[slot];
    s.voice = &voice;
    s.noiseDivisor = noiseDivisor;
    s.stretchCount = 0;
    s.end = numSamples;
    readStates (slot);
    return slot;
}

void RingStage::startStretch (int slot, int from, bool withBypass, bool voiceNoise) noexcept
{
    auto& s = slots[slot];
    // Room for two stretches: the first call fills entry 0, the second entry 1, and a later one
    // replaces entry 1.
    auto& stretch = s.stretches[std::min (s.stretchCount, 1)];
    s.stretchCount = std::min (s.stretchCount + 1, 2);

    // Coefficients are taken as they are now, so the voice may change them for its next stretch
    // before run has used these.
    const Voice& v = *s.voice;
    stretch.from = from;
    for (int side = 0; side < 2; ++side)
    {
        stretch.gainA[side] = v.ringA[side].gain, stretch.a1A[side] = v.ringA[side].a1, stretch.a2A[side] = v.ringA[side].a2;
        stretch.gainB[side] = v.ringB[side].gain, stretch.a1B[side] = v.ringB[side].a1, stretch.a2B[side] = v.ringB[side].a2;
        stretch.b0Band[side] = v.ringBand[side].b0, stretch.a1Band[side] = v.ringBand[side].a1;
        stretch.a2Band[side] = v.ringBand[side].a2;
        stretch.b0Noise[side] = v.noiseBand[side].b0, stretch.a1Noise[side] = v.noiseBand[side].a1;
        stretch.a2Noise[side] = v.noiseBand[side].a2;
    }
    stretch.ringGain = v.ringGain;
    stretch.voiceGain = v.gain;
    stretch.noiseGain[0] = v.noiseGainL;
    stretch.noiseGain[1] = v.noiseGainR;
    stretch.withBypass = withBypass;
    stretch.voiceNoise = voiceNoise;
}

void RingStage::applyStretch (int slot, const Stretch& t) noexcept
{
    auto& c = coefficients;
    for (int side = 0; side < 2; ++side)
    {
        // Slot 3 has lanes 6 and 7; envelopes and the summing in runLanes rely on this pairing.
        const int l = 2 * slot + side;
        c.gainA[l] = t.gainA[side], c.a1A[l] = t.a1A[side], c.a2A[l] = t.a2A[side];
        c.gainB[l] = t.gainB[side], c.a1B[l] = t.a1B[side], c.a2B[l] = t.a2B[side];
        c.b0Band[l] = t.b0Band[side], c.a1Band[l] = t.a1Band[side], c.a2Band[l] = t.a2Band[side];
        c.b0Noise[l] = t.b0Noise[side], c.a1Noise[l] = t.a1Noise[side], c.a2Noise[l] = t.a2Noise[side];
        c.ringGain[l] = t.ringGain;
        c.voiceGain[l] = t.voiceGain;
        c.noiseGain[l] = t.noiseGain[side];
        c.noiseDivisor[l] = slots[slot].noiseDivisor;
        c.bypassOn[l] = t.withBypass ? -1 : 0;
        c.noiseOn[l] = t.voiceNoise ? -1 : 0;
    }
}

void RingStage::readStates (int slot) noexcept
{
    const Voice& v = *slots[slot].voice;
    for (int side = 0; side < 2; ++side)
    {
        const int l = 2 * slot + side;
        states.yA1[l] = v.ringA[side].y1, states.yA2[l] = v.ringA[side].y2;
        states.yB1[l] = v.ringB[side].y1, states.yB2[l] = v.ringB[side].y2;
        states.sBand1[l] = v.ringBand[side].s1, states.sBand2[l] = v.ringBand[side].s2;
        states.sNoise1[l] = v.noiseBand[side].s1, states.sNoise2[l] = v.noiseBand[side].s2;
    }
}

// Counterpart of readStates: a state added to one must be added to the other, and to the loads and
// stores of LaneRun, or it is not carried from block to block.
void RingStage::writeStates (int slot) noexcept
{
    Voice& v = *slots[slot].voice;
    for (int side = 0; side < 2; ++side)
    {
        const int l = 2 * slot + side;
        v.ringA[side].y1 = states.yA1[l], v.ringA[side].y2 = states.yA2[l];
        v.ringB[side].y1 = states.yB1[l], v.ringB[side].y2 = states.yB2[l];
        v.ringBand[side].s1 = states.sBand1[l], v.ringBand[side].s2 = states.sBand2[l];
        v.noiseBand[side].s1 = states.sNoise1[l], v.noiseBand[side].s2 = states.sNoise2[l];
    }
}

// Finds the nearest boundary after from. With 32 samples, a stretch at 10 and a voice ending at
// 20, the calls for 0, 10 and 20 give 10, 20 and 32. The result exceeds from while from is below
// numSamples, so the loop in run advances.
int RingStage::segmentEnd (int from) const noexcept
{
    int to = numSamples;
    for (int slot = 0; slot < voiceCount; ++slot)
    {
        const auto& s = slots[slot];
        for (int i = 0; i < s.stretchCount; ++i)
            if (s.stretches[i].from > from)
                to = std::min (to, s.stretches[i].from);
        if (s.end > from)
            to = std::min (to, s.end);
    }
    return to;
}

void RingStage::run (float* left, float* right) noexcept
{
    // The loop below hands states back when a segment ends at a voice's end, and no segment ends
    // at 0; voices with nothing to play are served here.
    for (int slot = 0; slot < voiceCount; ++slot)
        if (slots[slot].end <= 0)
            writeStates (slot);

    for (int from = 0; from < numSamples;)
    {
        const int to = segmentEnd (from);
        unsigned addMask = 0;
        // Coefficients stay in force until a stretch replaces them, so only one starting exactly
        // here needs applying; segmentEnd sees to it that no later start is stepped over.
        for (int slot = 0; slot < voiceCount; ++slot)
        {
            const auto& s = slots[slot];
            for (int i = 0; i < s.stretchCount; ++i)
                if (s.stretches[i].from == from)
                    applyStretch (slot, s.stretches[i]);
            if (s.end > from)
                addMask |= 1u << slot;
        }

        Optional optional { false, false };
        // Only the lanes of joined slots count; flags left in other lanes by an earlier block are
        // ignored.
        for (int l = 0; l < 2 * voiceCount; ++l)
        {
            optional.bypass = optional.bypass || coefficients.bypassOn[l] != 0;
            optional.noise = optional.noise || coefficients.noiseOn[l] != 0;
        }

        runInLanes<RingKernel> (optional, coefficients, states, voiceCount, mix, bypass, noise, level, from, to, addMask, left, right);

        // This must happen as soon as the segment is done: an ended voice's lanes keep running in
        // the segments that follow, which would move its states past its end.
        for (int slot = 0; slot < voiceCount; ++slot)
            if (slots[slot].end == to)
                writeStates (slot);
        from = to;
    }
    voiceCount = 0;
}

} // namespace Cantrel
