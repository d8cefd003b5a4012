/*
 * Defines the rest state of a singer's slot and applies it to all slots on construction. Resting
 * writes only index j of the arrays, so the other singers are undisturbed. The two CachedCall
 * members are left alone: they compare argument bits, so their values stay valid across a rest.
 */
#include "engine/Voice.h"

namespace Cantrel
{

namespace
{
// With coefficients and history both 0 a filter outputs 0 for finite input; clearing the history
// also keeps an earlier note from ringing into the next.
void restBank (ResonatorBank& b, int j) noexcept { b.gain[j] = b.a1[j] = b.a2[j] = b.y1[j] = b.y2[j] = 0.0f; }
void restBank (BandPassBank& b, int j) noexcept { b.b0[j] = b.a1[j] = b.a2[j] = b.s1[j] = b.s2[j] = 0.0f; }
void restBank (ZeroBank& b, int j) noexcept { b.c0[j] = b.c1[j] = b.c2[j] = b.x1[j] = b.x2[j] = 0.0f; }
} // namespace

SingerBank::SingerBank() noexcept
{
    for (int j = 0; j < maxSingers; ++j)
        rest (j);
}

void SingerBank::rest (int j) noexcept
{
    side[j] = sideBoth;
    delaySamples[j] = 0;
    delayMs[j] = 0.0f;
    spreadPos[j] = 0.0f;
    section[j] = Section::none;
    pitchRatio[j] = 1.0f;
    balance[j] = 1.0f;
    formantScale[j] = f1Offset[j] = f2Offset[j] = f3Offset[j] = 0.0f;
    breathiness[j] = 1.0f;

    phase[j] = 0.0;
    prevPulse[j] = 0.0f;
    // Zero lengths mean a closed glottis: for a phase of 0 or more both comparisons in glottalFlow
    // fail, and its blend gives 0 whatever the divisions by zero yield.
    riseLen[j] = fallLen[j] = openLen[j] = baseOq[j] = 0.0f;
    shimmerNow[j] = jitterNow[j] = 1.0f;
    jitterAmt[j] = shimmerAmt[j] = oqVarAmt[j] = 0.0f;

    segmentCache[j] = 0;
    segment[j] = -1;
    segmentFraction[j] = 0.0f;
    snap[j] = true;
    contourTime[j] = 0.0f;
    target[j] = middle[j] = current[j] = shaped[j] = FormantSet {};

    voicingGate[j] = 1.0f;
    breathNoise[j] = glottalAttack[j] = tightness[j] = 0.0f;
    restKind[j] = RestKind::none;
    restProgress[j] = 0.0f;
    hitPoint[j] = hitCount[j] = -1;
    pendingHit[j] = RestKind::none;
    hitLevel[j] = hitTight[j] = 0.0f;
    fricAmount[j] = fricFreq[j] = fricWidth[j] = 0.0f;
    fricVoiced[j] = false;

    consPhase[j] = consNone;
    consIndex[j] = 0;
    consElapsed[j] = 0.0f;
    consLength[j] = 1.0f;
    noiseEnv[j] = 0.0f;

    pitchFactor[j] = 1.0f;
    detune[j] = vibRate[j] = vibPhase[j] = 0.0f;
    vibDepthFactor[j] = 1.0f;
    vibDelay[j] = scoopRemaining[j] = scoopNow[j] = scoopTime[j] = 0.0f;
    pitchVariety[0][j] = 1.0f;
    pitchVariety[1][j] = 0.0f;
    pitchVariety[2][j] = 1.0f;
    pitchVariety[3][j] = 1.0f;
    pitchVariety[4][j] = 0.0f;
    leanPhase[j] = 0.0f;
    leanRate[j] = 1.0f;

    walkCountdown[j] = 0.0f;
    for (int k = 0; k < 4; ++k)
        walkTarget[k][j] = walkMid[k][j] = walk[k][j] = 0.0f;
    flutterWalk[j] = 0.0f;
    flutter[j] = 1.0f;

    age[j] = attackTime[j] = entryDelay[j] = attackGain[j] = 0.0f;
    onsetBreath[j] = breathDecayFactor[j] = 1.0f;
    breathRamp[j] = 0.0f;

    trillPhase[j] = trillRate[j] = trillDepth[j] = 0.0f;
    fryFactor[j] = 1.0f;
    // Must be negative, since renderVoice runs hitSample for any kind from 0 up.
    hitKind[j] = RestKind::none;
    hitPos[j] = 0;
    hitGain[j] = hitFreq[j] = 0.0f;
    hitPhase[j] = 0.0;
    restBank (hitFilter, j);

    fricLevel[j] = 0.0f;
    restBank (fricFilter, j);
    fricBase[j] = fricPulse[j] = 0.0f;

    nasalOn[j] = false;
    restBank (nasalPole, j);
    restBank (antiResonator, j);
    restBank (formant1, j);
    restBank (formant2, j);
    restBank (formant3, j);
    lowpassState[j] = lowpassCoef[j] = 0.0f;
    voicedGain[j] = aspirationGain[j] = 0.0f;
    harmonicNorm[j] = 1.0f;
    normCounter[j] = 0;
    // Makes the first design take its loudness value outright. With a value of 0.5, smoothing from
    // the 1 above would give only 1 + (0.5 - 1) * 0.3 = 0.85.
    normForce[j] = true;
    sungPitch[j] = 0.0f;
    breathLevel[j] = 0.0f;
    // The filter design divides by this and by pitchRatio, so neither may rest at 0.
    laneFactor[j] = 1.0f;

    noiseState[j] = 1u;
}

} // namespace Cantrel
