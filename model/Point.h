#pragma once

namespace Cantrel
{

/** One alternate sound a point may sing instead of its main sound. */
struct Alternate
{
    int snd = -1;        ///< sound index 0..15, or -1 for none
    float chance = 0.0f; ///< 0..1

    bool operator== (const Alternate& o) const { return snd == o.snd && chance == o.chance; }
};

/** One contour point. Field names double as the keys of the contour's XML form. */
struct Point
{
    static constexpr int numAlternates = 3;

    float t = 0.0f;        ///< ms from the start of the contour
    int snd = 6;           ///< sound index 0..15 ("ah")
    float lvl = 0.8f;      ///< strength 0..1
    int curve = 0;         ///< curve shape to the next point, 0..5
    float spread = 0.4f;   ///< arrival spread 0..1
    int cons = 0;          ///< consonant index 0..22 sung just before the point, 0 = none
    float consLen = 1.0f;  ///< consonant length scale 0.25..4
    int lean = 5;          ///< sound index leaned towards, -1 = none
    float leanAmt = 0.25f; ///< 0..1
    float vib = 1.0f;      ///< vibrato scale 0..2
    float breath = 1.0f;   ///< breathiness scale 0..2
    float bright = 1.0f;   ///< brightness scale 0..2
    int rest = -1;         ///< rest kind 0..10, -1 = sung
    float tight = 0.0f;    ///< 0..1
    int rep = 0;           ///< repeat grid index 0..6
    Alternate alt[numAlternates];

    /** Probability share of the main sound (which 0) or of alternate 1..3 (clamped into 1..3). */
    float alternateShare (int which) const;

    /** Maps a draw x in 0..1 to 0 (main sound) or the alternate 1..3 whose slice holds x. */
    int pickAlternate (float x) const;

    bool operator== (const Point& o) const;
    bool operator!= (const Point& o) const { return ! (*this == o); }
};

} // namespace Cantrel
