#pragma once

#include "engine/EngineShared.h"
#include "engine/FormantSet.h"
#include "engine/SoundTables.h"
#include "engine/Voice.h"
#include "model/Contour.h"
#include "model/PhoneticTables.h"
#include "model/Timeline.h"

namespace Cantrel
{

/** The engine's copy of the contour and its timeline, resolved for fast evaluation, and what it
    asks of each singer at a contour time: the target sound, the rests and percussion, and the
    consonant transitions. Reads the shared parameters and tempo; writes only the singers it is
    asked about. */
class ContourFollower
{
public:
    static constexpr int maxTimelinePoints = Timeline::maxPoints;

    ContourFollower (const EngineShared& shared, const SoundTables& tables) noexcept;

    /** Copies a contour (non-finite and out-of-range values replaced) and rebuilds. */
    void setContour (const Contour& newContour);

    /** Rebuilds the timeline and the resolved points from the contour, "dur" and "mode". */
    void rebuild();

    /** Rebuilds when the whole-ms length or the play mode changed since the last build; returns
        whether it did. */
    bool rebuildIfLayoutChanged();

    /** The contour's effective spread, (1 - tight) x spread, at a contour time (ms). */
    float spreadAt (float contourTime) const;

    /** Contour time (ms) of a voice at an elapsed time (ms): a voice released in a looping mode
        plays straight on to the end. */
    float voiceContourTime (const Voice& voice, double elapsedMs) const;

    /** Elapsed time (ms) of singer j of a voice, behind the voice by its share of the spread. */
    double singerElapsed (const Voice& voice, int j) const noexcept;

    /** Singer j's target sound at its contour time x (ms) with the lean value lambda (0..2), and
        what the rests and consonants around it ask of the voicing, breath and noise. */
    void singerTargets (Voice& voice, int j, float x, float lambda) const;

    const Contour& contour() const noexcept { return ownContour; }
    const Timeline& timeline() const noexcept { return ownTimeline; }
    const ResolvedPoint& resolvedPoint (int i) const noexcept { return resolvedPoints[i]; }

private:
    /** What a timeline point sings for a voice: its sound and lean sets (alternates chosen) and
        the vowel index of the sound, -1 on a rest. */
    struct PointSounds
    {
        const FormantSet* sound;
        const FormantSet* lean;
        int index;
    };

    void resolvePoints();
    void resolveRests();
    float param (int index) const noexcept { return shared.param (index); }

    PointSounds pointSounds (const Voice& voice, int point) const noexcept;
    /** The sounds of a point with alternates, from its own sounds; kept out of line so that
        pointSounds, which seldom needs it, inlines. */
    PointSounds alternateSounds (const Voice& voice, const ResolvedPoint& p, PointSounds sounds) const noexcept;
    /** The rest of timeline point b (c the next) at contour time x: its gates, breath and shape. */
    void restTargets (Voice& voice, int j, float x, int b, int c, int& sPoint, int& qPoint, float& f) const noexcept;
    /** The voicing gate after a rest on the point before b, at contour time x. */
    void afterRest (SingerBank& s, int j, float x, int b) const noexcept;
    void blendSounds (Voice& voice, int j, float x, int sPoint, int qPoint, float f, float lambda) const noexcept;
    void percussionHits (Voice& voice, int j, int point, float restLength) const noexcept;
    float consonantLength (int point, int consonant, float before) const noexcept;
    bool consonantSungAfterPoint (int point, double elapsedMs) const noexcept;
    /** Lays the consonants of timeline points a (current) and b (next) over singer j's target. */
    void planConsonants (Voice& voice, int j, float x, int a, int b, FormantSet& target) const;
    /** Where the formants of a target move while a consonant sounds. */
    FormantSet consonantLocus (const ConsonantSpec& row, int consonant, const FormantSet& target) const noexcept;
    void applyConsonant (SingerBank& s, int j, int consonant, bool approach, float progress,
                         bool fromSilence, bool consonantOnRest, FormantSet& target) const noexcept;

    const EngineShared& shared;
    const SoundTables& tables;
    Contour ownContour;
    Timeline ownTimeline;
    int builtLength = -1;
    int builtMode = -1;
    ResolvedPoint resolvedPoints[maxTimelinePoints];
};

} // namespace Cantrel
