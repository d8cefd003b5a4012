#pragma once

#include "model/Pitch.h"

namespace Cantrel
{

// The drawing operations every writer of bends shares (the pitch lane, the pitch shapes).
// Times are contour milliseconds, values cents. Each operation builds its node list in a fresh
// block and copies it over the curve's own storage, so the curve's block is never reallocated.
// They allocate, so they belong on the message thread.

/** Nearest tenth, halves away from zero; never gives a negative zero. */
float roundTenth (float x);

/** Puts one node (time at least 0, both rounded to 0.1) and removes the nodes within 0.5 ms of it
    and those strictly between fromTime and it, so that a fast stroke replaces what it crossed.
    Nodes beyond 2048 are dropped. */
void paintNode (Pitch& curve, float fromTime, float time, float cents);

/** Puts a node 20 ms before (when start > 0.5) and 20 ms after (when end < length - 0.5) a painted
    span, each holding the pre-stroke curve's bendInside there, so the curve outside stays as it was. */
void anchorSpan (Pitch& curve, const Pitch& beforeStroke, float start, float end, float length);

/** Two passes of a 1-2-1 average over the inner nodes strictly between a and b. */
void smoothSpan (Pitch& curve, float a, float b);

/** Replaces the span t0..t1 (and old nodes up to 0.6 step beyond either end) by a straight ramp of
    nodes from y0 to y1 spaced about step ms apart (at least 5). */
void rampSpan (Pitch& curve, float t0, float y0, float t1, float y1, float step);

/** Flattens a..b to 0 cents; empties the curve when no node is left more than 0.05 cents from 0.
    Returns whether any bend is left. */
bool eraseSpan (Pitch& curve, float a, float b);

/** bendAt of the time when it lies between the first and last node (inclusive), else 0. */
float bendInside (const Pitch& curve, float time);

} // namespace Cantrel
