/*
 * Works out what one singer sounds like at one contour time. The segment around that time is found
 * first, then a rest or the recovery from one sets the gates and picks the points to blend, the
 * blend fills the singer's target, and consonants finally bend that target and scale the voicing.
 * The steps share the singer's slots in the voice's bank, and later steps read what earlier ones
 * left there, so their order matters. Hit counts and the segment hint persist from one evaluation
 * to the next.
 */
#include "engine/ContourFollower.h"

#include "engine/LaneMath.h"

#include "model/PhoneticTables.h"

#include <algorithm>
#include <cmath>

namespace Cantrel
{

namespace
{
constexpr float never = 1.0e9f;          ///< length of a rest or glide that has no end
constexpr float releaseWindowMs = 175.0f; ///< how long a consonant's release shapes the sound

// Formant frequencies are held as log2 of Hz, so multiplying one by 1.08 becomes adding log2Of108.
const float log2Of250 = std::log2 (250.0f);
const float log2Of320 = std::log2 (320.0f);
const float log2Of108 = std::log2 (1.08f);
const float log2Of112 = std::log2 (1.12f);

constexpr int numLocusValues = FormantSet::iGain + 1; ///< logF1 .. gain

using Lane4 = LaneMath::Lanes<4>::F;
// The blend steps through these values in fours; with a remainder, its last group would run past
// them.
static_assert (FormantSet::numSoundValues % 4 == 0, "the sound values are whole groups of four");

/** Values first..first+3 of a set. */
Lane4 valuesAt (const FormantSet& set, int first) noexcept
{
    // Reads the set as one run of floats, so the sound values must stay contiguous from the start
    // of FormantSet.
    return LaneMath::load<Lane4> (reinterpret_cast<const char*> (&set) + (size_t) first * sizeof (float));
}

void setValues (FormantSet& set, int first, Lane4 values) noexcept
{
    LaneMath::store (reinterpret_cast<char*> (&set) + (size_t) first * sizeof (float), values);
}

bool isNoisy (ConsonantKind kind) noexcept
{
    return kind == ConsonantKind::fricative || kind == ConsonantKind::aspirate;
}

struct ConsonantWeights
{
    // The defaults leave the sound alone: no pull to the locus and full voicing.
    float toLocus = 0.0f, voicing = 1.0f;
};

struct ConsonantNoise
{
    // An amount of 0 means no noise; centre and width are still handed to the singer then, so they
    // need usable values.
    float centre = 3000.0f, width = 2000.0f, amount = 0.0f, burst = 0.0f;
};

/** Weights towards the locus and of the voicing of a consonant, while it approaches (progress
    0..1 through it) or is released (progress in ms after its end). */
[[gnu::always_inline]] inline ConsonantWeights consonantWeights (const ConsonantSpec& row, bool approach, float progress) noexcept
{
    const bool voiced = row.voiced;
    // One number in two units: p is the fraction of the approach, r the ms since its end. The
    // branches must not mix them.
    const float p = progress, r = progress;
    ConsonantWeights w;
    switch (row.kind)
    {
        case ConsonantKind::aspirate:
            w.voicing = approach ? 1.0f - smooth (p / 0.3f) : smooth (r / 50.0f);
            break;
        case ConsonantKind::fricative:
            if (approach)
            {
                w.toLocus = 0.75f * smooth (p / 0.4f);
                w.voicing = 1.0f - smooth (p / 0.625f);
                // Half of the voicing is kept, so a voiced fricative never drops below 0.5 while
                // it approaches.
                if (voiced)
                    w.voicing = 0.5f + 0.5f * w.voicing;
            }
            else
            {
                w.toLocus = 1.0f - smooth (r / 100.0f);
                w.voicing = voiced ? 1.0f : smooth (r / 37.5f);
            }
            break;
        case ConsonantKind::nasal:
        case ConsonantKind::approximant:
            w.toLocus = approach ? smooth (p / 0.3f) : 1.0f - smooth (r / 60.0f);
            break;
        case ConsonantKind::plosive:
            if (approach)
            {
                w.toLocus = smooth (p / 0.4f);
                // A voiced plosive sinks to a murmur of 0.15 in the first quarter of its approach;
                // an unvoiced one is silent after the first fifth.
                w.voicing = voiced ? 0.15f + 0.85f * (1.0f - smooth (4.0f * p)) : 1.0f - smooth (p / 0.2f);
            }
            else
            {
                w.toLocus = 1.0f - smooth (r / 45.0f);
                // The voiced release starts from the same 0.15 at which the approach ended, so the
                // gate does not jump. The unvoiced one stays shut for 30 ms, then opens by 42 ms.
                w.voicing = voiced ? 0.15f + 0.85f * smooth (r / 10.0f)
                                   : (r < 30.0f ? 0.0f : smooth ((r - 30.0f) / 12.0f));
            }
            break;
        case ConsonantKind::none:
            break;
    }
    return w;
}

/** The noise band and aspiration burst of a consonant, as consonantWeights, around a second
    formant at logF2 (log2 Hz), with the "sib" level. */
[[gnu::always_inline]] inline ConsonantNoise consonantNoise (const ConsonantSpec& row, bool approach, float progress, float logF2, float sib) noexcept
{
    const bool voiced = row.voiced;
    const float p = progress, r = progress;
    ConsonantNoise n;
    switch (row.kind)
    {
        case ConsonantKind::aspirate:
            // Aspirate noise goes out as burst, which feeds the breath noise, and leaves the
            // fricative band at 0.
            n.burst = approach ? smooth (p / 0.75f) : 1.0f - smooth (r / 50.0f);
            break;
        case ConsonantKind::fricative:
        {
            const float v = approach ? smooth (p / 0.375f) : 1.0f - smooth (r / 37.5f);
            // Without a frequency of its own the band sits just above the second formant and moves
            // with it: logF2 = 10 is 1024 Hz, giving about 1075 Hz.
            n.centre = row.noiseFreq > 0.0f ? row.noiseFreq : 1.05f * std::exp2 (logF2);
            n.width = row.noiseWidth;
            n.amount = v * row.noiseLevel * sib;
            break;
        }
        case ConsonantKind::plosive:
            if (! approach)
            {
                // By 25 ms the decay has fallen to exp(-5), under 1% of its start, so cutting it
                // there leaves no audible step.
                if (r < 25.0f)
                {
                    n.amount = std::exp (-r / 5.0f) * (voiced ? 0.5f : 1.0f);
                    n.centre = row.burstFreq > 0.0f ? row.burstFreq : 1.15f * std::exp2 (logF2);
                    n.width = row.burstWidth;
                }
                if (! voiced && r < 45.0f)
                    n.burst = std::exp (-r / 15.0f); // aspiration after the burst
            }
            break;
        case ConsonantKind::nasal:
        case ConsonantKind::approximant:
        case ConsonantKind::none:
            break;
    }
    return n;
}
} // namespace

double ContourFollower::singerElapsed (const Voice& voice, int j) const noexcept
{
    // With position 0.5, spread 0.4 and 50 ms, the singer runs 10 ms behind. Just after the start
    // this can make its time negative.
    return voice.elapsed - (double) (voice.singers.spreadPos[j] * voice.spreadNow * param (ParamIndex::spreadMs));
}

[[gnu::always_inline]] inline ContourFollower::PointSounds ContourFollower::pointSounds (const Voice& voice, int point) const noexcept
{
    // Hands out pointers, not copies, of sets in the resolved points or the vowel table.
    const auto& p = resolvedPoints[point];
    PointSounds sounds { &p.sound, &p.leanSound, p.rest != RestKind::none ? -1 : p.snd };
    return p.hasAlternates ? alternateSounds (voice, p, sounds) : sounds;
}

ContourFollower::PointSounds ContourFollower::alternateSounds (const Voice& voice, const ResolvedPoint& p, PointSounds sounds) const noexcept
{
    // The choice is stored by contour point, so a wrap copy in the timeline sings the same
    // alternate as its original.
    const int choice = voice.altChoice[std::clamp (p.source, 0, maxAlternatePoints - 1)];
    // Choices count from 1: a 2 reads alt[1]. Anything outside the range keeps the point's own
    // sounds.
    if (choice < 1 || choice > Point::numAlternates)
        return sounds;

    const Point& own = ownContour.points[std::clamp (p.source, 0, Contour::maxPoints - 1)];
    const int alternate = own.alt[choice - 1].snd;
    const int index = std::clamp (alternate >= 0 ? alternate : (own.snd >= 0 ? own.snd : 0), 0, numVowels - 1);
    sounds.sound = &tables.vowels[index];
    // Only a point with a lean of its own keeps it; otherwise the lean follows the alternate, or
    // the voice would lean back to the replaced vowel.
    if (own.lean < 0)
        sounds.lean = sounds.sound;
    if (p.rest == RestKind::none)
        sounds.index = index;
    return sounds;
}

[[gnu::always_inline]] inline void ContourFollower::afterRest (SingerBank& s, int j, float x, int b) const noexcept
{
    const auto& pb = resolvedPoints[b];
    // Applies only from the point onwards and only straight after a rest; otherwise the gate stays
    // as singerTargets opened it.
    if (! (b > 0 && resolvedPoints[b - 1].rest != RestKind::none && x >= pb.t))
        return;

    const auto& before = resolvedPoints[b - 1];
    const float h = x - pb.t;
    // A fade recovers over 150 ms at tight 0 and over 20 ms at tight 1.
    if (before.rest == RestKind::fade)
        s.voicingGate[j] = smooth (h / ((1.0f - before.tight) * 130.0f + 20.0f));
    else if (before.rest == RestKind::breath)
        s.voicingGate[j] = smooth (h / 12.0f);
    else if (before.rest == RestKind::glottal)
        s.glottalAttack[j] = std::max (0.0f, 1.0f - h / 45.0f);
    else if (RestKind::isHit (before.rest))
        s.voicingGate[j] = smooth (h * 0.125f);
    if (h < 60.0f)
        s.tightness[j] = 1.0f;
}

[[gnu::always_inline]] inline void ContourFollower::restTargets (Voice& voice, int j, float x, int b, int c, int& sPoint, int& qPoint, float& f) const noexcept
{
    auto& s = voice.singers;
    const auto& pb = resolvedPoints[b];
    const auto& pc = resolvedPoints[c];
    const int kind = pb.rest;
    // A rest on the last point has no end, so its length is the huge constant; tests below rely on
    // that.
    const float h = b == c ? never : pc.t - pb.t;
    // Negative when x lies before the point, hence the m >= 0 tests.
    const float m = x - pb.t;

    // The fade takes 400 ms at tight 0 and 60 ms at tight 1, but never outlasts the rest. Other
    // kinds get 0 and close at once.
    const float fade = kind == RestKind::fade ? std::min ((1.0f - pb.tight) * 340.0f + 60.0f, h)
                     : kind == RestKind::breath ? std::min (30.0f, h)
                                                : 0.0f;
    // Testing fade > 0 first keeps the division from seeing a zero.
    s.voicingGate[j] = fade > 0.0f && m >= 0.0f && m < fade ? 1.0f - smooth (m / fade) : 0.0f;

    if (kind == RestKind::breath && m >= 0.0f)
    {
        // An in-breath swells towards the end of the rest; a short exhale marks its start.
        float inhale = 0.0f;
        // An endless rest has no end to swell towards, so it gets only the exhale.
        if (h < 100000000.0f)
        {
            // A 500 ms rest inhales over its last 300 ms, a 1000 ms rest over its last 380.
            const float u = std::min (0.6f * h, 380.0f);
            const float p = (x - (pb.t + h - u)) / std::max (1.0f, u);
            if (p > 0.0f)
                inhale = 0.8f * std::pow (std::min (1.0f, p), 1.6f);
        }
        const float exhale = smooth (m / 12.0f) * 0.55f * std::exp (-m / 110.0f);
        s.breathNoise[j] = exhale + inhale;
    }

    // While the fade is still audible the mouth holds the vowel before the rest; changing sooner
    // would be heard as a glide. Afterwards it takes the shape of the next vowel, or the previous
    // if none follows.
    int mouth = b;
    if (m < fade && pb.prevVoiced >= 0)
        mouth = pb.prevVoiced;
    else if (pb.nextVoiced >= 0)
        mouth = pb.nextVoiced;
    else if (pb.prevVoiced >= 0)
        mouth = pb.prevVoiced;
    sPoint = qPoint = mouth;
    f = 0.0f;
    s.tightness[j] = 1.0f;

    if (kind >= RestKind::firstHit && m >= 0.0f)
    {
        // A hit leaves the gate shut, since its fade is 0. The other kinds from firstHit up are
        // voiced, so they reopen it.
        if (RestKind::isHit (kind))
        {
            percussionHits (voice, j, b, h);
        }
        else
        {
            s.voicingGate[j] = 1.0f;
            s.restKind[j] = kind;
            // A rest of no length (two points at one time) has made no progress.
            s.restProgress[j] = b != c && h > 0.0f ? std::clamp (m / h, 0.0f, 1.0f) : 0.0f;
            s.tightness[j] = 0.0f;
        }
    }
}

[[gnu::always_inline]] inline void ContourFollower::blendSounds (Voice& voice, int j, float x, int sPoint, int qPoint, float f, float lambda) const noexcept
{
    auto& s = voice.singers;
    auto from = pointSounds (voice, sPoint);
    auto to = pointSounds (voice, qPoint);

    const auto& ps = resolvedPoints[sPoint];
    const auto& pq = resolvedPoints[qPoint];

    auto& target = s.target[j];
    // A vowel with an offglide moves to a second vowel within its own segment, before the blend
    // towards the next point.
    const int offglide = offglideVowel (from.index);
    if (offglide >= 0 && x > ps.t)
    {
        const float span = qPoint == sPoint ? never : pq.t - ps.t;
        // In a 200 ms segment the glide starts at 50 ms and ends at 150. In a long or endless one
        // it runs from 80 to 320 ms.
        const float glideLength = std::max (1.0f, std::min (0.5f * span, 240.0f));
        const float glideStart = std::min (0.25f * span, 80.0f);
        const float u = smooth ((x - ps.t - glideStart) / glideLength);
        // The glided sound is made in the target, which the blend below reads before it writes.
        target = *from.sound;
        moveTowards (target, tables.vowels[offglide], u);
        // The glided sound stands in for the lean too, so the lean amount of this point has no
        // effect once the glide branch is taken.
        from.sound = from.lean = &target;
        if (qPoint == sPoint)
            to.sound = to.lean = &target;
    }

    // The product is capped at 1, so a lambda of 2 with an amount of 0.7 reaches the lean sound
    // without overshooting it.
    const float gs = std::min (1.0f, lambda * ps.leanAmt);
    const float gq = std::min (1.0f, lambda * pq.leanAmt);

    // Four values at a time straight from the sets; each group is read whole before it is written,
    // so a sound glided in the target itself blends correctly.
    for (int first = 0; first < FormantSet::numSoundValues; first += 4)
    {
        const Lane4 sv = valuesAt (*from.sound, first), sl = valuesAt (*from.lean, first);
        const Lane4 qv = valuesAt (*to.sound, first), ql = valuesAt (*to.lean, first);
        const Lane4 leanFrom = sv + (sl - sv) * gs;
        const Lane4 leanTo = qv + (ql - qv) * gq;
        setValues (target, first, leanFrom + (leanTo - leanFrom) * f);
    }

    if (RestKind::isTrill (s.restKind[j]))
    {
        // The mouth takes the trill shape and returns to the vowel over the last 28% of the rest.
        const float back = smooth ((s.restProgress[j] - 0.72f) / 0.28f);
        const auto& shape = s.restKind[j] == RestKind::trill ? tables.trill : tables.roll;
        // Only the resonance range and the lowpass take the trill shape; the rest of the set stays
        // with the vowel.
        moveTowards (target, shape, 1.0f - back, FormantSet::iLogF1, FormantSet::iLogNasalZero + 1);
        moveTowards (target, shape, 1.0f - back, FormantSet::iLogLowpass, FormantSet::iLogLowpass + 1);
    }

    // These come from the points, not the sound sets. They are written last because the glide
    // above copies a whole set into the target and would overwrite them.
    target.level = ps.lvl + (pq.lvl - ps.lvl) * f;
    target.vib = ps.vib + (pq.vib - ps.vib) * f;
    target.breath = ps.breath + (pq.breath - ps.breath) * f;
    target.bright = ps.bright + (pq.bright - ps.bright) * f;
}

void ContourFollower::singerTargets (Voice& voice, int j, float x, float lambda) const
{
    auto& s = voice.singers;
    const int count = std::clamp (ownTimeline.count, 1, maxTimelinePoints);

    // The segment hint is kept per singer, as the singers of a voice can stand at different times.
    int hint = s.segmentCache[j];
    const auto segment = ownTimeline.segmentAt (x, hint);
    s.segmentCache[j] = hint;

    const int b = std::clamp (segment.index, 0, count - 1);
    const int c = std::min (b + 1, count - 1);
    const auto& pb = resolvedPoints[b];
    const auto& pc = resolvedPoints[c];
    float f = segment.fraction;
    int sPoint = b, qPoint = c; // the points whose sounds are interpolated

    // The helpers below write only what their case needs, so everything is reset first; otherwise
    // a gate or breath from the last evaluation would linger.
    s.voicingGate[j] = 1.0f;
    s.breathNoise[j] = 0.0f;
    s.glottalAttack[j] = 0.0f;
    s.restKind[j] = RestKind::none;
    s.tightness[j] = b == c ? 0.0f : pc.tight;
    // Forgetting the point once the singer has left the hits lets the same rest strike again from
    // its first hit on a later visit.
    if (pb.rest < RestKind::firstHit)
        s.hitPoint[j] = -1;

    if (pb.rest == RestKind::none)
    {
        // With no voiced point to move to, the sound is held instead of gliding into the rest or
        // past the end.
        if (b == c || pc.rest != RestKind::none)
        {
            qPoint = sPoint;
            f = 0.0f;
        }
        afterRest (s, j, x, b);
    }
    else
    {
        restTargets (voice, j, x, b, c, sPoint, qPoint, f);
    }

    // Needs restKind and restProgress from the step above to shape a trill.
    blendSounds (voice, j, x, sPoint, qPoint, f, lambda);
    // The blend took the level of the vowel the mouth holds; a trill sounds at the level of its
    // own rest point.
    if (s.restKind[j] != RestKind::none)
        s.target[j].level = pb.lvl;

    s.segmentFraction[j] = f;
    s.segment[j] = b;

    // Comes last because consonants scale the gate and breath set above and bend the finished
    // target.
    planConsonants (voice, j, x, b, c, s.target[j]);
}

void ContourFollower::percussionHits (Voice& voice, int j, int point, float restLength) const noexcept
{
    auto& s = voice.singers;
    const auto& p = resolvedPoints[point];

    // Hits are counted per contour point, not per timeline point: in Loop mode the wrap copy of
    // the rest carries on the count of its original, so a hit just before the seam is not
    // struck again just after it.
    if (s.hitPoint[j] != p.source)
    {
        s.hitPoint[j] = p.source;
        // -1 matches no hit number, so hit 0 can strike.
        s.hitCount[j] = -1;
    }

    const double bpm = std::isfinite (shared.tempo) && shared.tempo > 0.0 ? shared.tempo : 120.0;
    const float beats = gridBeats (p.rep);
    // A rep of 0 gives an endless period and so a single hit. Half a beat at 120 bpm gives 250 ms.
    const float period = p.rep == 0 || ! (beats > 0.0f) ? never : (float) ((double) beats * 60000.0 / bpm);

    // The voice's own contour time, so that all its singers hit together.
    const float hitClock = voiceContourTime (voice, voice.elapsed) - p.t;
    // Written as a negation so that a NaN is turned away as well.
    if (! (hitClock >= 0.0f))
        return;

    const float n = std::floor (hitClock / period);
    // A hit strikes once, and only if reached within 80 ms of its due time. It also needs more
    // than 5 ms of rest left: in a 500 ms rest with a 250 ms period, hits fall at 0 and 250, not
    // at 500. The upper bound on n keeps the cast to int in range.
    if (n >= 0.0f && n < never && (int) n != s.hitCount[j] && hitClock - n * period < 80.0f
        && n * period < restLength - 5.0f)
    {
        s.hitCount[j] = (int) n;
        s.pendingHit[j] = p.rest;
        s.hitLevel[j] = p.lvl;
        s.hitTight[j] = p.tight;
    }
}

float ContourFollower::consonantLength (int point, int consonant, float before) const noexcept
{
    const auto& row = consonantSpec (consonant);
    const float len = tables.consonants[consonant].durationMs * resolvedPoints[point].consLen * (isNoisy (row.kind) ? 0.35f : 1.0f);
    // A consonant takes at most 85% of the gap before its point: 120 ms in a 100 ms gap becomes
    // 85. Two points at one time give a length of 0.
    return std::min (len, 0.85f * before);
}

bool ContourFollower::consonantSungAfterPoint (int point, double elapsedMs) const noexcept
{
    // A consonant that cannot start before the contour does is sung after its point. In Loop
    // mode that holds only on the first pass: later passes sing it before the seam, on the wrap
    // copy of the point, and the wrap copy before the start (at a negative time) never sings it.
    if (resolvedPoints[point].t < 0.0f)
        return false;
    // A first point at a negative time marks a timeline that holds a wrap copy before the start.
    const bool wraps = ownTimeline.mode == Timeline::loop && ownTimeline.count >= 2 && resolvedPoints[0].t < 0.0f;
    return ! (wraps && elapsedMs >= (double) ownTimeline.loopEnd);
}

void ContourFollower::planConsonants (Voice& voice, int j, float x, int a, int b, FormantSet& target) const
{
    auto& s = voice.singers;
    // Cleared before the early return, or the noise of the last consonant would sound on.
    s.fricAmount[j] = 0.0f;
    s.fricVoiced[j] = false;

    // Full strength is reached at an articulation of 0.8. At 0 no consonant touches the target.
    const float strength = std::min (1.25f * param (ParamIndex::artic), 1.0f);
    if (! (strength > 0.0f))
        return;

    const auto& pa = resolvedPoints[a];
    const auto& pb = resolvedPoints[b];
    const bool fromSilence = RestKind::isSilent (pa.rest);
    const double elapsed = singerElapsed (voice, j);

    // The consonant of the coming point goes first: once it has begun, the release of the current
    // one is dropped.
    if (a != b && pb.cons != 0)
    {
        const float len = consonantLength (b, pb.cons, pb.t - pa.t);
        float start = pb.t - len;
        // At 50 ms with a length of 80 the start would be -30, so it moves to 50. This segment
        // ends there, and the code for the current point below sings it from 50 to 130.
        if (start < 0.0f && consonantSungAfterPoint (b, elapsed))
            start = pb.t;
        // A length of 0 makes this range empty, so the division by len is never reached with zero.
        if (start <= x && x < start + len)
        {
            applyConsonant (s, j, pb.cons, true, (x - start) / len, fromSilence, pb.rest != RestKind::none, target);
            return;
        }
    }

    if (pa.cons == 0)
        return;

    // Uses the same gap as when this point was still ahead, so the length agrees and the release
    // begins where the approach stopped. The first point has no gap to limit it.
    const float len = consonantLength (a, pa.cons, a > 0 ? pa.t - resolvedPoints[a - 1].t : never);
    float start = pa.t - len;
    if (start < 0.0f && consonantSungAfterPoint (a, elapsed))
        start = pa.t;
    // Normally this is the point's own time, so only the release remains here; a postponed
    // consonant has its approach here too.
    const float end = start + len;

    if (start <= x && x < end)
        applyConsonant (s, j, pa.cons, true, (x - start) / len, fromSilence, pa.rest != RestKind::none, target);
    else if (end <= x && x < end + releaseWindowMs)
        applyConsonant (s, j, pa.cons, false, x - end, fromSilence, pa.rest != RestKind::none, target);
}

[[gnu::always_inline]] inline FormantSet ContourFollower::consonantLocus (const ConsonantSpec& row, int consonant, const FormantSet& target) const noexcept
{
    // Starts from the target, so whatever a kind leaves unset does not move.
    FormantSet locus = target;
    switch (row.kind)
    {
        case ConsonantKind::nasal:
            locus = tables.vowels[std::clamp (row.nasalHum, 0, numVowels - 1)];
            break;
        case ConsonantKind::approximant:
        {
            const auto& values = tables.consonants[consonant].values;
            locus.logF1 = values.logF1;
            locus.logF2 = values.logF2;
            locus.logF3 = values.logF3;
            locus.bw1 = values.bw1;
            locus.bw2 = values.bw2;
            locus.bw3 = values.bw3;
            // A negative gain in the row keeps the gain of the vowel.
            if (row.gain >= 0.0f)
                locus.gain = row.gain;
            break;
        }
        case ConsonantKind::fricative:
        case ConsonantKind::plosive:
            locus.logF1 = row.kind == ConsonantKind::fricative ? log2Of320 : log2Of250;
            if (row.locusF2 > 0.0f)
            {
                locus.logF2 = std::log2 (row.locusF2);
            }
            else
            {
                // Without a locus both formants follow the vowel: a second formant of 1500 Hz aims
                // at 1620, and the third at 12% above that, about 1814.
                locus.logF2 = target.logF2 + log2Of108;
                locus.logF3 = locus.logF2 + log2Of112;
            }
            break;
        case ConsonantKind::aspirate:
        case ConsonantKind::none:
            break;
    }
    return locus;
}

void ContourFollower::applyConsonant (SingerBank& s, int j, int consonant, bool approach, float progress,
                                      bool fromSilence, bool consonantOnRest, FormantSet& target) const noexcept
{
    const auto& row = consonantSpec (consonant);
    const float strength = std::min (1.25f * param (ParamIndex::artic), 1.0f);
    const bool voiced = row.voiced;

    // Where the formants move while the consonant sounds, from the target before it moves.
    const FormantSet locus = consonantLocus (row, consonant, target);
    const auto weights = consonantWeights (row, approach, progress);
    // Stops after the gain, so level, vibrato, breath and brightness keep the values of the
    // points.
    moveTowards (target, locus, weights.toLocus * strength, 0, numLocusValues);

    // Strength scales the loss of voicing: a weight of 0 at strength 0.5 leaves a gate of 0.5.
    const float gate = 1.0f - (1.0f - weights.voicing) * strength;
    // Coming out of silence the gate is assigned, because multiplying the closed gate of the rest
    // would keep a voiced consonant mute. Elsewhere it scales the gate already set; the release of
    // a consonant on a rest leaves that gate to the rest.
    if (fromSilence && approach)
        s.voicingGate[j] = voiced ? gate : 0.0f; // the consonant comes out of silence
    else if (! consonantOnRest || approach)
        s.voicingGate[j] *= gate;

    // Reads logF2 after the move above, so noise without a fixed frequency follows the bent
    // formant.
    const auto noise = consonantNoise (row, approach, progress, target.logF2, param (ParamIndex::sib));
    if (row.kind == ConsonantKind::fricative)
        s.fricVoiced[j] = voiced;
    s.fricFreq[j] = noise.centre;
    s.fricWidth[j] = noise.width;
    s.fricAmount[j] = noise.amount * strength;
    s.tightness[j] = 1.0f;
    // The larger value wins, so a consonant never weakens the breath of a rest.
    s.breathNoise[j] = std::max (s.breathNoise[j], 1.5f * noise.burst * strength);
}

} // namespace Cantrel
