#pragma once

#include "engine/ContourFollower.h"
#include "engine/EngineShared.h"
#include "engine/NoteAllocator.h"
#include "engine/SingerControl.h"
#include "engine/SoundTables.h"
#include "engine/VoiceRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h> // ScopedNoDenormals, as the processor renders

#include <algorithm>
#include <memory>
#include <vector>

namespace Cantrel::Test
{

/** The engine's stages wired over shared state of their own, at 48 kHz with the default
    parameters, for unit tests of a stage from voice states that notes cannot reach or would be
    slow to reach: a test writes the voices in `shared` directly. Build one with make(); it is far
    too large for a stack. */
struct EngineStages
{
    EngineStages()
    {
        shared.params = defaultParamValues();
        shared.rate.set (48000.0);
        follower.rebuild();
    }

    static std::unique_ptr<EngineStages> make() { return std::make_unique<EngineStages>(); }

    Voice& voice (int slot) noexcept { return shared.voices[slot]; }

    /** Renders n samples through the renderer in 128-sample chunks, moving each active voice
        through its contour at its own speed; returns the left channel followed by the right. */
    std::vector<float> render (int n)
    {
        juce::ScopedNoDenormals noDenormals;
        std::vector<float> out ((size_t) (2 * n), 0.0f);
        for (int start = 0; start < n; start += controlBlockSamples)
        {
            const int count = std::min (controlBlockSamples, n - start);
            for (auto& v : shared.voices)
                if (v.active)
                    v.elapsed += (double) count * 1000.0 / shared.rate.sampleRate * (double) v.speed;
            renderer.render (out.data() + start, out.data() + n + start, count);
            shared.clock += count;
        }
        return out;
    }

    EngineShared shared;
    SoundTables tables;
    ContourFollower follower { shared, tables };
    NoteAllocator allocator { shared, tables, follower };
    SingerControl control { shared, tables, follower };
    VoiceRenderer renderer { shared, control };
};

} // namespace Cantrel::Test
