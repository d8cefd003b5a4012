#pragma once

namespace Cantrel
{

// The codes that contours, patches and the engine share: what a number in a point's rest, a
// singer's section or the choir parameter stands for, and how many rows each sound table has.

constexpr int numVowels = 16;      ///< sound indices 0..15: hums 0..2, vowels 3..10, diphthongs 11..15
constexpr int numConsonants = 23;  ///< consonant indices 0..22, 0 = none
constexpr int numRestKinds = 11;   ///< rest kinds 0..10
constexpr int numCurves = 6;       ///< curve shapes 0..5
constexpr int numGridSteps = 7;    ///< repeat grid indices 0..6
constexpr int firstRestSound = numVowels; ///< where one index covers vowels and rests, 16..26 are rest kinds 0..10

/** What a rest point does in place of singing (a point's rest, -1 when it sings). Click to
    snare are the percussion hits; trill, roll and fry keep the voice sounding. */
namespace RestKind
{
enum : int
{
    none = -1,
    fade = 0,
    breath = 1,
    glottal = 2,
    click = 3,
    pop = 4,
    kick = 5,
    hat = 6,
    snare = 7,
    trill = 8,
    roll = 9,
    fry = 10
};

/** The first and last percussion hit. */
constexpr int firstHit = click, lastHit = snare;

/** Whether a rest kind is a percussion hit (click .. snare). */
constexpr bool isHit (int kind) noexcept { return kind >= firstHit && kind <= lastHit; }

/** Whether a rest kind silences the voice (fade .. snare): every rest but trill, roll and fry. */
constexpr bool isSilent (int kind) noexcept { return kind >= fade && kind <= lastHit; }

/** Whether a rest kind is a lip trill or a rolled R, which shape the mouth and the source. */
constexpr bool isTrill (int kind) noexcept { return kind == trill || kind == roll; }
} // namespace RestKind

static_assert (RestKind::fry == numRestKinds - 1, "every rest kind has a table row");

/** The choir parameter's choices. */
namespace ChoirType
{
enum : int
{
    satb = 0,
    automatic = 1, ///< each singer's register from the played note
    women = 2,
    men = 3,
    mixed = 4,
    children = 5
};
constexpr int count = 6;
} // namespace ChoirType

/** The sections of an SATB choir, low to high (a singer's section, -1 outside SATB). */
namespace Section
{
enum : int
{
    none = -1,
    bass = 0,
    tenor = 1,
    alto = 2,
    soprano = 3
};
constexpr int count = 4;
} // namespace Section

} // namespace Cantrel
