/*
 * Once per control block, turns a voice's parameters, contour place and random draws into the
 * per-singer values and filter designs that the audio stages run on. Control enters at update,
 * which goes through lean, placing, draws, the per-singer update, filter design and finally the
 * voice's ring and noise gains. The steps pass their results through the voice's singer bank, so
 * their order matters: a later step reads what an earlier one left there. The random generator is
 * shared, so the sequence of draws is part of the result. Slow values glide by one-pole steps
 * whose coefficients depend on the block length.
 */
#include "engine/SingerControl.h"

#include "engine/Angles.h"
#include "engine/FilterMath.h"
#include "engine/LaneMath.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
using Angles::pi;
using Angles::twoPi;

// Uses floor, not truncation, so negative input also lands in the cycle: -0.25 gives 0.75.
float frac (float x) noexcept { return x - std::floor (x); }

// Copies the coefficients only, so each side of a stereo pair keeps its own filter memory and goes
// on ringing through a redesign.
void copyDesign (const Resonator& from, Resonator& to) noexcept
{
    to.gain = from.gain;
    to.a1 = from.a1;
    to.a2 = from.a2;
}

void copyDesign (const BandPass& from, BandPass& to) noexcept
{
    to.b0 = from.b0;
    to.a1 = from.a1;
    to.a2 = from.a2;
}

// Writes singer j's coefficients and leaves the bank's s1 and s2 alone; a caller that wants a
// fresh start has to clear them.
void setBandPass (BandPassBank& bank, int j, float centre, float width, float sampleRate, float maxFreq) noexcept
{
    designBandPass (bank.b0[j], bank.a1[j], bank.a2[j], centre, width, sampleRate, maxFreq);
}

/** Weight and noise envelope of the note's onset or ending consonant at progress p. */
struct NoteConsonant
{
    // The weight says how far the consonant pulls the singer's formants from the vowel, 0 leaving
    // them alone; the noise goes into noiseEnv.
    float weight = 0.0f, noise = 0.0f;
};

// With a noise band the consonant holds fully until p = 0.55 and then lets go, while the noise
// runs through half a sine that peaks at p = 0.5. Without one the release starts at once.
NoteConsonant onsetShape (float p, bool noiseBand) noexcept
{
    NoteConsonant c;
    if (noiseBand)
    {
        c.noise = p >= 0.0f ? std::sin (pi * p) : 0.0f;
        c.weight = p < 0.55f ? 1.0f : 1.0f - smooth ((p - 0.55f) / 0.45f);
    }
    else
    {
        c.weight = p <= 0.0f ? 1.0f : 1.0f - smooth (p);
    }
    return c;
}

/** -1 in the lanes of singers first..first+3 that are below n, 0 in the others. */
LaneMath::Lanes<4>::I liveLanes (int first, int n) noexcept
{
    // For first = 4 and n = 6 this gives -1, -1, 0, 0.
    LaneMath::Lanes<4>::I live;
    for (int l = 0; l < 4; ++l)
        live[l] = first + l < n ? -1 : 0;
    return live;
}

/** Steps every singer's lean phase and gives its lean value. The lean shapes only the formant
    targets, so its cosine may come from LaneMath, four singers at a time. */
void leanValues (SingerBank& s, int n, float phaseStep, float life, float* lambda) noexcept
{
    using namespace LaneMath;
    using F = Lanes<4>::F;
    // The last group can reach past n, so the arrays need room up to the next multiple of four.
    for (int first = 0; first < n; first += 4)
    {
        const F before = load<F> (s.leanPhase.data() + first);
        const F phase = before + phaseStep * load<F> (s.leanRate.data() + first);
        // Lanes past the last singer get their old phase back, so only live singers advance.
        store (s.leanPhase.data() + first, liveLanes (first, n) ? phase : before);
        const F c = cosLanes (twoPi * (phase - floorLanes (phase)));
        // The raised cosine runs from 0 at phase 0 to life at phase 0.5, so the lean is not
        // negative while life is not.
        store (lambda + first, (0.5f - 0.5f * c) * life);
    }
}

/** Steps the vibrato phases of singers 0..n-1 and gives their vibrato depths (cents) from the
    times t since their starts (ms) and their shaped vib values, four singers at a time with the
    arithmetic of one: the phases decide the pitch. */
void vibratoLanes (SingerBank& s, int n, const float* t, const float* shapedVib, float* depth, float blockMs, float depthParam) noexcept
{
    using namespace LaneMath;
    using F = Lanes<4>::F;
    for (int first = 0; first < n; first += 4)
    {
        const F walk0 = load<F> (s.walk[0].data() + first);
        const F before = load<F> (s.vibPhase.data() + first);
        // The rate is in cycles per second, and a walk value of 1 speeds it up by 5%.
        F phase = before + (1.0f + 0.05f * walk0) * load<F> (s.vibRate.data() + first) * blockMs / 1000.0f;
        // Taking off 1000 whole cycles leaves the cosine where it was and keeps the float fine
        // enough for small steps: 1000.25 becomes 0.25.
        phase = phase > 1000.0f ? phase - 1000.0f : phase;
        store (s.vibPhase.data() + first, liveLanes (first, n) ? phase : before);

        // Vibrato stays out until vibDelay and then grows over 700 ms: with a delay of 300, t =
        // 650 gives a ramp of 0.5.
        const F ramp = clampLanes ((load<F> (t + first) - load<F> (s.vibDelay.data() + first)) / 700.0f, 0.0f, 1.0f);
        store (depth + first, maxLanes (F {}, load<F> (shapedVib + first)) * depthParam * load<F> (s.vibDepthFactor.data() + first)
                                  * ramp * (1.0f + 0.25f * load<F> (s.walk[1].data() + first)));
    }
}

// The mirror of the onset: with a noise band the weight's argument reaches 1 at p = 0.5, and the
// noise starts at 0.2, peaks at 0.6 and ends at 1. Up to p = 0 both stay zero.
NoteConsonant endingShape (float p, bool noiseBand) noexcept
{
    NoteConsonant c;
    if (p <= 0.0f)
        return c;
    if (noiseBand)
    {
        c.weight = smooth (2.0f * p);
        c.noise = p > 0.2f && p < 1.0f ? std::sin (pi * (p - 0.2f) / 0.8f) : 0.0f;
    }
    else
    {
        c.weight = smooth (p);
    }
    return c;
}
} // namespace

// Holds references only, so the shared state, the tables and the follower must outlive this
// object.
SingerControl::SingerControl (EngineShared& engineShared, const SoundTables& soundTables, const ContourFollower& contourFollower) noexcept
    : shared (engineShared), rate (engineShared.rate), tables (soundTables), follower (contourFollower), voices (engineShared.voices)
{
}

void SingerControl::update (Voice& voice)
{
    auto& s = voice.singers;
    // The count indexes fixed arrays of maxSingers, so it is clamped before use.
    const int n = std::clamp (voice.singerCount, 0, maxSingers);
    // Half the singers rounded up, 3 for 5 singers; it scales the pulse gain and the noise of each
    // side.
    const int k = std::max (1, (n + 1) / 2); // a voice without singers must not divide by zero
    const float fs = (float) rate.sampleRate;

    if (voice.releasing && voice.releaseHoldMs > 0.0f)
        voice.releaseHoldMs -= rate.blockMs;

    // A factor per sample: the 128 samples of a block multiply up to exp (-4.6 * blockMs /
    // release), so after the release time about 1% is left. The 10 ms floor avoids a division by
    // zero.
    voice.releaseDecay = std::exp (-rate.blockMs * 4.6f / std::max (10.0f, param (ParamIndex::release)) / 128.0f);

    const float bendFactor = std::exp2 (shared.bend / 12.0f);
    // The floor on cycles per sample keeps an f0 of 0 from dividing by zero. Independent singers
    // add up in power, hence the root of k.
    voice.pulseGain = 0.16f * 0.8f * param (ParamIndex::oq)
                    / (pi * std::max (1.0e-5f, voice.f0 * bendFactor / fs)) / std::sqrt ((float) k);

    // A time constant of 260 ms: a block of 2.6 ms gives about 0.01. updateSingers reads it, so it
    // must be set first.
    walkCoef = 1.0f - std::exp (-rate.blockMs / 260.0f);

    alignas (16) float lambda[maxSingers] = {};
    leanValues (s, n, rate.blockMs / 1000.0f * param (ParamIndex::leanRate), param (ParamIndex::life), lambda);

    // The singers' places and targets in the contour draw nothing from the voice generator, so
    // they come first for all singers; the draws follow in singer order, each singer's in the
    // order they always had, and the rest of the update then runs across the singers.
    const float bentF0 = voice.f0 * bendFactor;
    alignas (32) float lane[maxSingers] = {}, jitter[maxSingers] = {};
    // Sets sungPitch, which drawSingerRandoms needs to tune a pending hit.
    placeSingers (voice, n, bentF0, lambda, lane);
    drawSingerRandoms (s, n, jitter);
    updateSingers (voice, n, lane, jitter);

    float brightSum = 0.0f, scaleSum = 0.0f, noiseLeft = 0.0f, noiseRight = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        brightSum += s.shaped[j].bright;
        scaleSum += s.scaleFactor (j, s.formantScale[j], [] (float x) { return std::exp2 (x); });
        // A singer marked neither left nor right passes both tests and counts on both sides.
        if (s.side[j] != sideRight)
            noiseLeft += s.noiseEnv[j];
        if (s.side[j] != sideLeft)
            noiseRight += s.noiseEnv[j];
    }

    designSingerFilters (voice);

    const float count = (float) std::max (n, 1);
    voice.ringGain = param (ParamIndex::sing) * 1.6f * std::max (0.0f, brightSum / count);
    // Both sides share one design, which changes only with the singers' mean formant factor.
    const float m = scaleSum / count;
    // Compares exactly, so an unchanged voice skips the design. Written as a negated equality, it
    // also redesigns when a stored value is NaN.
    if (! (m == voice.ringScale && fs == voice.ringRate))
    {
        voice.ringScale = m;
        voice.ringRate = fs;
        designResonator (voice.ringA[0], std::min (3350.0f * m, rate.maxFreq), 250.0f, fs, rate.maxFreq);
        designResonator (voice.ringB[0], std::min (3900.0f * m, rate.maxFreq), 300.0f, fs, rate.maxFreq);
        designBandPass (voice.ringBand[0], 2900.0f * m, 700.0f, fs, rate.maxFreq);
        copyDesign (voice.ringA[0], voice.ringA[1]);
        copyDesign (voice.ringB[0], voice.ringB[1]);
        copyDesign (voice.ringBand[0], voice.ringBand[1]);
    }

    int sounding = 0;
    for (const auto& v : voices)
        sounding += v.active & ! v.releasing;
    // Moves 5% of the way per update, so voices coming and going cause no jump in level. Four held
    // voices aim at 0.5; from 1.0 the first step gives 0.975.
    voice.voiceNorm += (1.0f / std::sqrt ((float) std::max (1, sounding)) - voice.voiceNorm) * 0.05f;

    const float noiseScale = param (ParamIndex::sib) * 0.008f * voice.noiseComp * voice.voiceNorm;
    voice.noiseGainL = noiseLeft / (float) k * noiseScale;
    voice.noiseGainR = noiseRight / (float) k * noiseScale;
}

void SingerControl::placeSingers (Voice& voice, int n, float bentF0, const float* lambda, float* lane)
{
    auto& s = voice.singers;
    const auto& pitch = follower.contour().pitch;
    for (int j = 0; j < n; ++j)
    {
        // Place in the contour: each singer runs behind its voice by up to the spread.
        s.contourTime[j] = follower.voiceContourTime (voice, follower.singerElapsed (voice, j));
        // Needs the contour time set just above.
        follower.singerTargets (voice, j, s.contourTime[j], lambda[j]);

        lane[j] = 0.0f;
        if (pitch.nodeCount > 0 || pitch.regionCount > 0)
        {
            const float u = s.contourTime[j] + s.pitchVariety[1][j];
            // pitchVariety makes each singer follow the drawn pitch a little differently: entry 0
            // scales the bend, 1 shifts the time, and 2 to 4 shape the vibrato. The sum is held to
            // two octaves either way.
            lane[j] = std::clamp (pitch.bendAt (u) * s.pitchVariety[0][j]
                                      + pitch.vibratoAt (u, s.pitchVariety[2][j], s.pitchVariety[3][j], s.pitchVariety[4][j]),
                                  -2400.0f, 2400.0f);
        }

        // Cents to a ratio, 1200 giving 2; a lane of 0 gives exactly 1 without the exp2.
        s.laneFactor[j] = lane[j] == 0.0f ? 1.0f : std::exp2 (lane[j] / 1200.0f);
        s.sungPitch[j] = bentF0 * s.pitchRatio[j] * s.laneFactor[j]; // without vibrato, for the filters
    }
}

void SingerControl::drawSingerRandoms (SingerBank& s, int n, float* jitter) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        s.walkCountdown[j] -= rate.blockMs;
        // A draw of 0.5 sets the next change 600 ms ahead. The four new targets cost extra draws
        // in this block only, which shifts the draws of the singers that follow.
        if (s.walkCountdown[j] <= 0.0f)
        {
            s.walkCountdown[j] = 250.0f + 700.0f * shared.rngVoice.unipolar();
            for (int w = 0; w < 4; ++w)
                s.walkTarget[w][j] = shared.rngVoice.bipolar();
        }
        jitter[j] = shared.rngVoice.bipolar();
        // Goes a quarter of the way to a fresh draw, which smooths the noise from block to block.
        s.flutterWalk[j] += (shared.rngVoice.bipolar() - s.flutterWalk[j]) * 0.25f;
        if (s.pendingHit[j] >= 0)
            startPendingHit (s, j, s.sungPitch[j]);
    }
}

void SingerControl::smoothFormants (SingerBank& s, int n) noexcept
{
    const float life = param (ParamIndex::life);
    for (int j = 0; j < n; ++j)
    {
        auto& target = s.target[j];
        // Offsets on a log scale multiply the frequency. They are added into the target in place,
        // so a second call on the same targets would count them twice.
        target.logF1 += s.walk[2][j] * 0.035f * life + s.formantScale[j] + s.f1Offset[j];
        target.logF2 += s.walk[3][j] * 0.045f * life + s.formantScale[j] + s.f2Offset[j];
        target.logF3 += s.formantScale[j] + s.f3Offset[j];
        target.logNasalZero += s.formantScale[j];

        auto& middle = s.middle[j];
        auto& current = s.current[j];
        if (s.snap[j])
        {
            // Both stages jump together; if middle stayed behind, current would be drawn back
            // towards the old sound.
            middle = current = target;
            s.snap[j] = false;
        }
        else
        {
            // Tightness blends from the slow to the fast coefficient. Two stages in a row make the
            // glide start gently instead of with a corner.
            const float c = rate.slowCoef + (rate.fastCoef - rate.slowCoef) * s.tightness[j];
            moveTowards (middle, target, c);
            moveTowards (current, middle, c);
        }

        // Consonants work on this copy, so the smoothed vowel underneath is intact when the
        // consonant ends.
        s.shaped[j] = current;
        if (s.consPhase[j] != consNone)
            applyNoteConsonant (s, j);
    }
}

void SingerControl::updateSingers (Voice& voice, int n, const float* lane, const float* jitter) noexcept
{
    auto& s = voice.singers;
    const float ms = rate.blockMs;
    const float coef = walkCoef;

    for (int w = 0; w < 4; ++w)
        for (int j = 0; j < n; ++j)
        {
            // The walk chases walkMid, which chases the target, so a new target bends the path
            // without a kink.
            s.walkMid[w][j] += (s.walkTarget[w][j] - s.walkMid[w][j]) * coef;
            s.walk[w][j] += (s.walkMid[w][j] - s.walk[w][j]) * coef;
        }

    // Needs the walks stepped above, and fills shaped, which the vibrato and breath below read.
    smoothFormants (s, n);

    // Envelopes, from each singer's own start.
    alignas (32) float t[maxSingers] = {};
    for (int j = 0; j < n; ++j)
    {
        s.age[j] += ms;
        // Negative until the singer's own delay has passed.
        t[j] = s.age[j] - s.delayMs[j];
    }
    for (int j = 0; j < n; ++j)
    {
        const float entered = t[j] - s.entryDelay[j];
        if (entered > 0.0f)
        {
            // The comparison comes first, so an attack time of 0 gives full gain without a
            // division.
            s.attackGain[j] = entered >= s.attackTime[j] ? 1.0f : smooth (entered / s.attackTime[j]);
            // The exponents add up to -3 over the scoop time, which is held to at least 5 ms.
            // scoopNow trails scoopRemaining with the same coefficient, so the scoop also sets in
            // smoothly.
            const float c = 1.0f - s.scoopDecay (j, -ms * 3.0f / std::max (5.0f, s.scoopTime[j]), [] (float x) { return std::exp (x); });
            s.scoopRemaining[j] -= s.scoopRemaining[j] * c;
            s.scoopNow[j] += (s.scoopRemaining[j] - s.scoopNow[j]) * c;
        }
    }

    alignas (32) float vibDepth[maxSingers] = {}, shapedVib[maxSingers] = {}, shapedBreath[maxSingers] = {};
    for (int j = 0; j < n; ++j)
    {
        shapedVib[j] = s.shaped[j].vib;
        shapedBreath[j] = s.shaped[j].breath;
    }
    vibratoLanes (s, n, t, shapedVib, vibDepth, ms, param (ParamIndex::vibDepth));

    // The pitch keeps the library's functions: it decides the glottal periods.
    const float drift = param (ParamIndex::drift);
    // The pitch offsets add up in cents and become one ratio. The 0.3 keeps a little jitter even
    // with drift at 0.
    for (int j = 0; j < n; ++j)
        s.pitchFactor[j] = (1.0f + jitter[j] * 0.0007f * (drift + 0.3f))
                         * std::exp2 ((std::cos (twoPi * frac (s.vibPhase[j])) * vibDepth[j] + s.detune[j]
                                       + drift * 14.0f * s.walk[0][j] + s.scoopNow[j] + lane[j]) / 1200.0f);

    // So do the breath level's onset, through the jitter, shimmer and open quotient it sets.
    alignas (32) float onset[maxSingers];
    const float breathDecay = param (ParamIndex::breathDecay);
    for (int j = 0; j < n; ++j)
        onset[j] = t[j] > 0.0f ? smooth (t[j] / s.breathRamp[j])
                                     * std::exp (-t[j] / std::max (20.0f, s.breathDecayFactor[j] * breathDecay))
                                     * s.onsetBreath[j]
                               : 0.0f;

    const float breathParam = param (ParamIndex::breath);
    // Squared for finer control at the low end: 0.5 gives 0.075, a quarter of the value at 1.
    const float breathScale = 0.3f * breathParam * breathParam;
    const float onsetScale = 3.0f * param (ParamIndex::breathOn);
    const float oq = param (ParamIndex::oq);
    for (int j = 0; j < n; ++j)
    {
        // One breath amount drives the roughness below, each part with its own cap. With beta = 1
        // and no glottal attack, jitter is 0.02, open quotient variation 0.3, shimmer 0.2, and the
        // open quotient rises by 18%.
        const float beta = breathScale * std::max (0.0f, shapedBreath[j]) * s.breathiness[j] * (1.0f + onsetScale * onset[j]);
        s.jitterAmt[j] = std::min (0.04f, 0.03f * s.glottalAttack[j] + 0.02f * beta);
        s.oqVarAmt[j] = std::min (0.6f, 0.3f * beta);
        s.shimmerAmt[j] = std::min (0.5f, 0.45f * s.glottalAttack[j] + 0.2f * beta);
        s.baseOq[j] = std::min (0.86f, (1.0f + 0.18f * beta) * oq);
        s.flutter[j] = 1.0f + std::min (0.12f * beta, 0.4f) * s.flutterWalk[j];
        s.breathLevel[j] = beta;
    }

    const float fs = (float) rate.sampleRate;
    for (int j = 0; j < n; ++j)
    {
        if (s.fricAmount[j] > 0.0f)
            setBandPass (s.fricFilter, j, s.fricFreq[j], s.fricWidth[j], fs, rate.maxFreq);
        // Voiced friction comes wholly in pulses, with more gain for a smaller open quotient. The
        // way back to steady noise waits until the level has all but faded, so the switch is not
        // heard as a jump.
        if (s.fricVoiced[j])
        {
            s.fricBase[j] = 0.0f;
            s.fricPulse[j] = 1.0f / std::sqrt (0.4225f * s.baseOq[j]);
        }
        else if (s.fricLevel[j] < 0.00001f)
        {
            s.fricBase[j] = 1.0f;
            s.fricPulse[j] = 0.0f;
        }
    }
    // Comes last because it raises the jitter and shimmer and scales the open quotient set above.
    updateTrillsAndFry (s, n);
}

void SingerControl::applyNoteConsonant (SingerBank& s, int j) noexcept
{
    s.consElapsed[j] += rate.blockMs;
    // The length must not be zero.
    const float p = s.consElapsed[j] / s.consLength[j];
    const auto& cons = tables.consonants[std::clamp (s.consIndex[j], 0, numConsonants - 1)];

    NoteConsonant shape;
    if (s.consPhase[j] == consOnset)
    {
        // On the block where the onset ends the shape stays zero, so noiseEnv is still cleared
        // below. An ending keeps its phase here, however large p grows.
        if (p >= 1.0f)
            s.consPhase[j] = consNone;
        else
            shape = onsetShape (p, cons.hasNoiseBand);
    }
    else
    {
        shape = endingShape (p, cons.hasNoiseBand);
    }

    if (! cons.hasNoiseBand)
        shape.weight *= param (ParamIndex::artic);

    if (shape.weight > 0.0f)
    {
        auto& shaped = s.shaped[j];
        for (int i = 0; i <= FormantSet::iLevel; ++i)
        {
            if (! cons.overrides[i])
                continue;
            const bool scaled = i == FormantSet::iLogF1 || i == FormantSet::iLogF2 || i == FormantSet::iLogF3
                             || i == FormantSet::iLogNasalZero;
            // Frequencies in the table get the singer's own formant scale, so the consonant fits
            // the same voice as the vowel. From 9 towards 10 with scale 0.1 and weight 0.5 the
            // result is 9.55.
            shaped[i] += (cons.values[i] + (scaled ? s.formantScale[j] : 0.0f) - shaped[i]) * shape.weight;
        }
    }
    s.noiseEnv[j] = shape.noise;
}

void SingerControl::updateTrillsAndFry (SingerBank& s, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        // Reset in each block, so the effect goes away with its rest.
        s.trillDepth[j] = 0.0f;
        s.fryFactor[j] = 1.0f;
        const int kind = s.restKind[j];
        const float progress = s.restProgress[j];

        if (RestKind::isTrill (kind))
        {
            const bool trill = kind == RestKind::trill;
            s.trillDepth[j] = (1.0f - smooth ((progress - 0.75f) * 4.0f)) * (trill ? 0.95f : 0.8f);
            // Cycles per sample. The spread position gives each singer a steady rate without a
            // random draw: about 19.8 to 24.2 Hz for a trill, 24.3 to 29.7 Hz for the other kind.
            s.trillRate[j] = (0.9f + 0.2f * frac (s.spreadPos[j] * 7.31f + 0.2f)) * (trill ? 22.0f : 27.0f) / (float) rate.sampleRate;
        }
        else if (kind == RestKind::fry)
        {
            // The pitch drops to a 40 to 62 Hz creak and returns over the last 45% of the rest.
            const float q = 1.0f - smooth ((progress - 0.55f) / 0.45f);
            // The power fades the drop on a log scale: sung at 200 Hz with a creak of 50, q = 1
            // gives 50 Hz, q = 0.5 gives 100 and q = 0 gives 200. A pitch already below the creak
            // is not raised.
            s.fryFactor[j] = std::pow (std::min (1.0f, (40.0f + 22.0f * frac (s.spreadPos[j] * 5.17f + 0.4f)) / std::max (1.0f, s.sungPitch[j])), q);
            s.jitterAmt[j] = std::max (s.jitterAmt[j], 0.07f * q);
            s.shimmerAmt[j] = std::max (s.shimmerAmt[j], 0.6f * q);
            s.baseOq[j] *= 1.0f - 0.45f * q;
        }
    }
}

void SingerControl::startPendingHit (SingerBank& s, int j, float f) noexcept
{
    const float fs = (float) rate.sampleRate;
    s.hitKind[j] = s.pendingHit[j];
    // Cleared at once, so the hit starts only once.
    s.pendingHit[j] = RestKind::none;
    // A random late start of up to 0.4 to 6.4 ms.
    s.hitPos[j] = (int) (-((1.0f - s.hitTight[j]) * 6.0f + 0.4f) * shared.rngVoice.unipolar() * 0.001f * fs);
    // The clamp keeps a negative level out of pow, which would give NaN.
    s.hitGain[j] = std::pow (std::clamp (s.hitLevel[j], 0.0f, 1.2f), 1.5f) * s.balance[j];
    s.hitPhase[j] = 0.0;
    // Otherwise the tail of the singer's last hit would ring into this one.
    s.hitFilter.s1[j] = s.hitFilter.s2[j] = 0.0f;

    // Zero cannot be doubled into a range, so the pitch gets a floor before the octave folding.
    const float d = std::max (10.0f, f);
    switch (s.hitKind[j])
    {
        case RestKind::click:
            // Hits are tuned to the note, moved by octaves into a range one octave wide: 220 Hz
            // becomes 1760 here, 440 for a pop and 55 for a kick.
            s.hitFreq[j] = foldOctaves (d, 1100.0f, 2200.0f);
            setBandPass (s.hitFilter, j, s.hitFreq[j], 110.0f, fs, rate.maxFreq);
            break;
        case RestKind::pop:
            s.hitFreq[j] = foldOctaves (d, 250.0f, 500.0f);
            setBandPass (s.hitFilter, j, s.hitFreq[j], 70.0f, fs, rate.maxFreq);
            break;
        case RestKind::kick:
            // A kick designs no band-pass, so the filter keeps the coefficients of an earlier hit.
            s.hitFreq[j] = foldOctaves (d, 45.0f, 90.0f);
            break;
        case RestKind::hat:
            // The hat's band is fixed whatever the note, and hitFreq keeps its old value.
            setBandPass (s.hitFilter, j, 7500.0f, 5000.0f, fs, rate.maxFreq);
            break;
        default: // RestKind::snare
            s.hitFreq[j] = foldOctaves (d, 150.0f, 300.0f);
            setBandPass (s.hitFilter, j, 3000.0f, 2600.0f, fs, rate.maxFreq);
            break;
    }
}

} // namespace Cantrel
