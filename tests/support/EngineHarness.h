#pragma once

#include "engine/ChoirEngine.h"

#include <juce_audio_basics/juce_audio_basics.h> // ScopedNoDenormals, as the processor renders

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

namespace Cantrel::Test
{

/** A choir engine on the heap (it is far too large for a stack) with the parameter values it was
    last given, and helpers to change one value and to render in 128-sample chunks. */
struct EngineHarness
{
    /** The engine is built in zeroed memory, so that two harnesses fed the same calls can be
        compared byte for byte, padding included. */
    EngineHarness() : storage (static_cast<ChoirEngine*> (::operator new (sizeof (ChoirEngine), std::align_val_t { alignof (ChoirEngine) })))
    {
        std::memset (static_cast<void*> (storage), 0, sizeof (ChoirEngine));
        engine = new (storage) ChoirEngine();
    }

    ~EngineHarness()
    {
        engine->~ChoirEngine();
        ::operator delete (storage, std::align_val_t { alignof (ChoirEngine) });
    }

    EngineHarness (const EngineHarness&) = delete;
    EngineHarness& operator= (const EngineHarness&) = delete;

    ChoirEngine& operator*() { return *engine; }
    ChoirEngine* operator->() { return engine; }

    /** Sets one parameter and hands all 57 values to the engine, as the processor does per block. */
    void set (int index, float value)
    {
        values[(size_t) index] = value;
        engine->setParameters (values);
    }

    /** Hands the engine a contour of these points. */
    void setPoints (std::initializer_list<Point> points)
    {
        Contour c;
        c.count = 0;
        for (const auto& p : points)
            c.points[c.count++] = p;
        engine->setContour (c);
    }

    /** Renders n samples in chunks of at most chunkSize; returns the left channel followed by the right. */
    std::vector<float> render (int n, int chunkSize = ChoirEngine::controlBlock)
    {
        // Silent rests sink filter states into subnormal numbers; the processor flushes them, and
        // so does every off-line render.
        juce::ScopedNoDenormals noDenormals;
        std::vector<float> out ((size_t) (2 * n));
        float left[ChoirEngine::controlBlock], right[ChoirEngine::controlBlock];
        for (int start = 0; start < n; start += chunkSize)
        {
            const int count = std::min (chunkSize, n - start);
            engine->renderChunk (left, right, count);
            std::copy (left, left + count, out.begin() + start);
            std::copy (right, right + count, out.begin() + n + start);
        }
        return out;
    }

    ParamValues values = defaultParamValues();

private:
    ChoirEngine* storage;
    ChoirEngine* engine;
};

/** The read-only view of an engine's state. */
inline ChoirEngine::TestView view (const ChoirEngine& engine) noexcept { return ChoirEngine::TestView (engine); }

/** A copy of a voice, on the heap (it is too large for comfort on a stack), for probing the
    contour follower without touching the engine. */
inline std::unique_ptr<Voice> copyOfVoice (const ChoirEngine& engine, int slot) { return std::make_unique<Voice> (view (engine).voice (slot)); }

/** The first singer's mean glottal frequency (Hz) over the next n samples, from its phase,
    rendered sample by sample so that every period is counted. */
inline double oscillatorFrequency (EngineHarness& e, int n, double sampleRate = 48000.0)
{
    const auto& s = view (*e).voice (0).singers;
    double travelled = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double before = s.phase[0];
        e.render (1, 1);
        double step = s.phase[0] - before;
        if (step < 0.0)
            step += 1.0;
        travelled += step;
    }
    return travelled / n * sampleRate;
}

/** A contour point at t ms singing sound snd without lean, with an optional consonant, rest kind
    and repeat grid. */
inline Point sungPoint (float t, int snd = 6, int cons = 0, int rest = -1, int rep = 0)
{
    Point p;
    p.t = t;
    p.snd = snd;
    p.cons = cons;
    p.rest = rest;
    p.rep = rep;
    p.leanAmt = 0.0f;
    return p;
}

} // namespace Cantrel::Test
