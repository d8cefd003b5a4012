// Properties over the whole parameter space: whatever the parameters, the contour, the sample rate
// and the block size, the output is finite, never leaves the limiter's final clip, and falls
// silent once every note is released; values that are not numbers never reach the output.

#include "model/ContourXml.h"
#include "model/SoundCodes.h"
#include "support/ProcessorHarness.h"
#include "support/RandomSound.h"
#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Cantrel;
using Cantrel::Test::TimedMidi;

namespace
{

// The limiter's final clip. Its 0.891 target is a peak it steers towards over its look-ahead, not
// a bound: a sudden peak comes out above it (4.0 in silence leaves as 0.912), so 1 is the promise.
constexpr float outputCeiling = 1.0f;

// "Silent": every voice has ended and the output stays 60 dB below full scale.
constexpr float silenceLevel = 1.0e-3f;

/** How long the sound may take to die away after its voices end: the reverb's decay time, and
    the time the echo's feedback takes to fall 60 dB (its delay times 3 / -log10 of the feedback). */
double effectsDecaySeconds (const ParamValues& v)
{
    const double size = v[ParamIndex::revSize];
    const double reverb = v[ParamIndex::reverb] > 0.0f ? 7.0 * size * size + 0.6 : 0.0;

    double echo = 0.0;
    if (v[ParamIndex::echoMix] > 0.0f)
    {
        const double delay = v[ParamIndex::echoSync] > 0.5f ? 0.5 * echoBeatLength ((int) v[ParamIndex::echoBeat])
                                                             : v[ParamIndex::echoTime] / 1000.0;
        const double feedback = v[ParamIndex::echoFb];
        echo = feedback > 0.001 ? delay * 3.0 / -std::log10 (feedback) : delay;
    }
    return reverb + echo;
}

/** One scenario rendered through a processor the way a host drives it: a chord with bends, the
    pedal and controllers, everything released, then the tail. Reports the first fault it sees. */
class Scenario
{
public:
    Scenario (double rate, int block, const ParamValues& values, const Contour& contour)
        : harness (rate, block), values (values)
    {
        for (int i = 0; i < numParams; ++i)
            harness->setParam (i, values[(size_t) i]);
        harness->setContour (contour);
    }

    Scenario (double rate, int block) : harness (rate, block), values (defaultParamValues()) {}

    /** Plays for playSeconds, releases everything and renders until the voices have ended and the
        output is silent; fails when it is not silent once the release and the effects' decay have
        had their time. A sound whose effects ring for longer than maxTailSeconds (echo feedback
        near its top, say) must at least be dying away by then. */
    void playAndRelease (double playSeconds = 0.6, double maxTailSeconds = 40.0)
    {
        play (playSeconds);
        if (failed())
            return;
        release (maxTailSeconds);
    }

    /** Plays for the given time without releasing. */
    void play (double seconds)
    {
        const int n = samples (seconds);
        const int mid = n / 2;
        std::vector<TimedMidi> events;
        for (const int note : { 43, 60, 67, 79 })
            events.push_back ({ start, juce::MidiMessage::noteOn (1 + note % 3, note, (juce::uint8) (30 + note)) });
        events.push_back ({ start + n / 5, juce::MidiMessage::pitchWheel (1, 16383) });
        events.push_back ({ start + n / 4, juce::MidiMessage::controllerEvent (1, 64, 127) });
        events.push_back ({ start + mid, juce::MidiMessage::noteOff (1 + 60 % 3, 60) });
        events.push_back ({ start + mid, juce::MidiMessage::pitchWheel (1, 0) });
        events.push_back ({ start + mid + 7, juce::MidiMessage::noteOn (2, 61, (juce::uint8) 127) });
        events.push_back ({ start + n - 1, juce::MidiMessage::controllerEvent (1, 64, 0) });
        render (n, events);
    }

    void release (double maxTailSeconds)
    {
        render (1, { { start, juce::MidiMessage::allNotesOff (1) } });

        // "release" is the time to fall 40 dB; a voice ends at -80 dB, so after twice that (plus
        // an ending consonant's hold, well under the second allowed on top).
        const double releaseSeconds = 2.0 * values[ParamIndex::release] / 1000.0;
        const double allowed = releaseSeconds + effectsDecaySeconds (values) + 1.0;
        const double deadline = std::min (allowed, maxTailSeconds);
        const int chunk = samples (0.25);

        float firstPeak = -1.0f, lastPeak = 0.0f;
        double waited = 0.0;
        int quietChunks = 0;
        while (waited < deadline && ! failed())
        {
            lastPeak = render (chunk, {});
            waited += 0.25;
            if (waited > releaseSeconds + 0.5 && firstPeak < 0.0f)
                firstPeak = lastPeak;
            const bool quiet = lastPeak < silenceLevel && harness.display().activeVoices == 0;
            quietChunks = quiet ? quietChunks + 1 : 0;
            if (quietChunks >= 2)
                return;
        }
        if (failed())
            return;

        if (harness.display().activeVoices != 0)
            fault = "voices still sound " + juce::String (waited, 2).toStdString() + " s after everything was released";
        else if (allowed <= maxTailSeconds)
            fault = "not silent " + juce::String (waited, 2).toStdString() + " s after everything was released (peak "
                  + std::to_string (lastPeak) + ")";
        else if (! (lastPeak < firstPeak))
            fault = "a tail that rings past " + std::to_string (maxTailSeconds) + " s is not dying away";
    }

    /** Renders n samples with events at absolute positions; returns the peak of the span. */
    float render (int n, const std::vector<TimedMidi>& events)
    {
        const auto out = harness.render (n, events);
        float spanPeak = 0.0f;
        for (int ch = 0; ch < 2 && ! failed(); ++ch)
        {
            for (int i = 0; i < n; ++i)
            {
                const float x = out.getSample (ch, i);
                if (! std::isfinite (x) || std::abs (x) > outputCeiling)
                {
                    fault = "sample " + std::to_string (start + i) + " of channel " + std::to_string (ch) + " is " + std::to_string (x);
                    break;
                }
                spanPeak = std::max (spanPeak, std::abs (x));
            }
        }
        start += n;
        peak = std::max (peak, spanPeak);
        return spanPeak;
    }

    bool failed() const { return ! fault.empty(); }
    int samples (double seconds) const { return juce::jmax (1, (int) (seconds * harness.sampleRate)); }

    Test::ProcessorHarness harness;
    ParamValues values;
    std::string fault;
    float peak = 0.0f;
    int start = 0;
};

std::string describe (const ParamValues& v)
{
    std::string text;
    for (int i = 0; i < numParams; ++i)
        text += std::string (paramSpecs()[(size_t) i].id) + "=" + std::to_string (v[(size_t) i]) + " ";
    return text;
}

Contour seededContour (int seed, float lengthMs)
{
    auto rng = Test::testRandom (seed);
    return Test::randomContour (rng, lengthMs);
}

ParamValues seededValues (int seed)
{
    auto rng = Test::testRandom (seed);
    return Test::randomParamValues (rng);
}

} // namespace

// Split by extreme and by sample rate so that CTest runs the parts side by side.
class PropertyAtExtremes : public ::testing::TestWithParam<bool>
{
};

TEST_P (PropertyAtExtremes, EveryParameterAloneAtTheExtreme)
{
    const bool top = GetParam();
    const auto& specs = paramSpecs();
    for (int i = 0; i < numParams; ++i)
    {
        auto values = defaultParamValues();
        values[(size_t) i] = top ? specs[(size_t) i].maximum : specs[(size_t) i].minimum;
        Scenario s (44100.0, 512, values, seededContour (2 * i + (int) top, values[ParamIndex::dur]));
        s.playAndRelease (0.4);
        EXPECT_EQ (s.fault, "") << specs[(size_t) i].id << (top ? " at its maximum" : " at its minimum");
    }
}

INSTANTIATE_TEST_SUITE_P (Property, PropertyAtExtremes, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? std::string ("Maximum") : std::string ("Minimum"); });

TEST (Property, EveryParameterAtOnceAtItsMinimumOrItsMaximum)
{
    const auto& specs = paramSpecs();
    for (const bool top : { false, true })
    {
        ParamValues values {};
        for (int i = 0; i < numParams; ++i)
            values[(size_t) i] = top ? specs[(size_t) i].maximum : specs[(size_t) i].minimum;
        Scenario s (48000.0, 128, values, seededContour (500 + (int) top, values[ParamIndex::dur]));
        s.playAndRelease (1.0);
        EXPECT_EQ (s.fault, "") << (top ? "all at their maxima" : "all at their minima");
        if (top)
        {
            EXPECT_GT (s.peak, 0.01f) << "the loudest setting should be heard";
        }
    }
}

class PropertyAtRate : public ::testing::TestWithParam<double>
{
};

TEST_P (PropertyAtRate, EveryBlockSizeOnItsOwnSeededCombination)
{
    const double rate = GetParam();
    int seed = 1000 + 10 * (int) (rate / 1000.0);
    for (const int block : { 1, 2, 37, 128, 512, 8192 })
    {
        const auto values = seededValues (seed);
        Scenario s (rate, block, values, seededContour (seed, values[ParamIndex::dur]));
        // Very small blocks are slow to render; their tail is checked only up to a shorter bound.
        s.playAndRelease (0.4, block <= 2 ? 12.0 : 40.0);
        EXPECT_EQ (s.fault, "") << rate << " Hz, blocks of " << block << ", seed " << seed << ": " << describe (values);
        ++seed;
    }
}

INSTANTIATE_TEST_SUITE_P (Property, PropertyAtRate, ::testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param) + "Hz"; });

TEST (Property, NonFiniteParameterValuesNeverReachTheOutput)
{
    const float poisons[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    for (const float poison : poisons)
    {
        // One at a time through the normalised value a host sets, then all at once.
        for (int i = 0; i <= numParams; ++i)
        {
            Scenario s (44100.0, 256);
            auto& parameters = s.harness->getParameters();
            for (int k = 0; k < numParams; ++k)
                if (k == i || i == numParams)
                    parameters[k]->setValueNotifyingHost (poison);
            s.play (0.15);
            EXPECT_EQ (s.fault, "") << poison << " in " << (i < numParams ? paramSpecs()[(size_t) i].id : "every parameter");
        }
    }
}

TEST (Property, NonFiniteContourFieldsNeverReachTheOutput)
{
    using Field = float* (*) (Contour&);
    const std::pair<const char*, Field> fields[] = {
        { "t", [] (Contour& c) { return &c.points[1].t; } },
        { "lvl", [] (Contour& c) { return &c.points[0].lvl; } },
        { "spread", [] (Contour& c) { return &c.points[0].spread; } },
        { "consLen", [] (Contour& c) { return &c.points[1].consLen; } },
        { "leanAmt", [] (Contour& c) { return &c.points[0].leanAmt; } },
        { "vib", [] (Contour& c) { return &c.points[0].vib; } },
        { "breath", [] (Contour& c) { return &c.points[0].breath; } },
        { "bright", [] (Contour& c) { return &c.points[0].bright; } },
        { "tight", [] (Contour& c) { return &c.points[1].tight; } },
        { "alternate chance", [] (Contour& c) { return &c.points[0].alt[0].chance; } },
        { "loopStart", [] (Contour& c) { return &c.loopStart; } },
        { "loopEnd", [] (Contour& c) { return &c.loopEnd; } },
        { "node time", [] (Contour& c) { return &c.pitch.nodes[1].t; } },
        { "node value", [] (Contour& c) { return &c.pitch.nodes[0].v; } },
        { "vibrato start", [] (Contour& c) { return &c.pitch.regions[0].t0; } },
        { "vibrato end", [] (Contour& c) { return &c.pitch.regions[0].t1; } },
        { "vibrato depth", [] (Contour& c) { return &c.pitch.regions[0].depth; } },
        { "vibrato rate", [] (Contour& c) { return &c.pitch.regions[0].rate; } },
    };

    const float poisons[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    for (const auto& [name, field] : fields)
    {
        for (const float poison : poisons)
        {
            Contour c;
            c.points[0].alt[0] = { 9, 0.5f };
            Point second;
            second.t = 300.0f;
            second.cons = 9;
            second.rest = RestKind::breath;
            c.insertPoint (second);
            c.loopStart = 0.0f;
            c.loopEnd = 300.0f;
            c.pitch.nodes[0] = { 0.0f, 50.0f };
            c.pitch.nodes[1] = { 200.0f, -50.0f };
            c.pitch.nodeCount = 2;
            c.pitch.addRegion ({ 0.0f, 400.0f, 30.0f, 5.0f });
            *field (c) = poison;

            Scenario s (48000.0, 512);
            s.harness->setContour (c);
            s.play (0.4);
            EXPECT_EQ (s.fault, "") << poison << " in " << name;
        }
    }
}

TEST (Property, NonFiniteNumbersInAStateBlockNeverReachTheOutput)
{
    Scenario source (48000.0, 512);
    source.harness->setContour (seededContour (77, 6000.0f));
    juce::MemoryBlock block;
    source.harness->getStateInformation (block);

    for (const char* poison : { "nan", "inf", "-inf", "1e39", "-1e39" })
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            param->setAttribute ("value", poison);
        if (auto* contour = xml->getChildByName ("contour"))
            for (auto* point : contour->getChildWithTagNameIterator ("point"))
                for (const char* key : { "t", "lvl", "spread", "consLen", "leanAmt", "vib", "breath", "bright", "tight" })
                    point->setAttribute (key, poison);

        juce::MemoryBlock poisoned;
        juce::AudioProcessor::copyXmlToBinary (*xml, poisoned);

        Scenario s (48000.0, 512);
        s.harness->setStateInformation (poisoned.getData(), (int) poisoned.getSize());
        s.play (0.4);
        EXPECT_EQ (s.fault, "") << poison;
    }
}
