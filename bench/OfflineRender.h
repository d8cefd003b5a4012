#pragma once

#include "engine/ChoirEngine.h"
#include "model/Patch.h"
#include "plugin/CantrelProcessor.h"

#include <memory>
#include <vector>

namespace Cantrel::Bench
{

constexpr double benchSampleRate = 48000.0;
constexpr int benchBlockSize = 128;

/** A processor driven off-line the way a host drives it: prepared at 48000 Hz and fed blocks of a
    fixed size through processBlock, which flushes denormals as it does in the plug-in. */
class OfflineRender
{
public:
    explicit OfflineRender (int blockSize = benchBlockSize);

    CantrelProcessor& processor() noexcept { return *proc; }

    /** Makes a patch the current sound; it is taken over by the next block. */
    void applyPatch (const Patch& patch) { proc->applyPatch (patch); }

    /** Sets a parameter by table row; the next block reads it. */
    void setParam (int index, float value) { proc->setParam (index, value); }

    /** Queues note-ons for the start of the next block, in the order given. */
    void playNotes (const std::vector<int>& notes, float velocity);

    /** Renders whole blocks. */
    void render (int blocks);

    /** Renders at least this many seconds. */
    void renderSeconds (double seconds);

    int blockSize() const noexcept { return buffer.getNumSamples(); }

private:
    std::unique_ptr<CantrelProcessor> proc;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** The parameter values a patch gives: every row's default, then the patch's pairs and its level
    as "trim" (what applying it to a processor leaves, the volume aside). */
ParamValues patchParams (const Patch& patch);

/** A choir engine on the heap (it is far too large for a stack), prepared at 48000 Hz. */
std::unique_ptr<ChoirEngine> makeEngine();

/** The chord the level measurement plays: notes 48, 55, 60 and 64. */
const std::vector<int>& measurementChord();

} // namespace Cantrel::Bench
