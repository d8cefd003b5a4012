#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's colours. Every editor drawing uses these (and the displays' one axis green), so the
    whole window keeps one warm parchment-and-brass look. */
namespace Cantrel::Ui
{

inline const juce::Colour ink { 0xff3a2a10 };         ///< text, captions, outlines
inline const juce::Colour forest { 0xff2d3a26 };      ///< "on" states, highlighted items, value bars
inline const juce::Colour bronze { 0xff6d4c18 };      ///< control outlines, arrows, tracks
inline const juce::Colour tan { 0xffa9916a };         ///< keyboard hover overlay
inline const juce::Colour nightGreen { 0xff060f08 };  ///< dark display backgrounds
inline const juce::Colour cyan { 0xff7fe3ff };        ///< display drawing
inline const juce::Colour skyBlue { 0xff8ccfff };     ///< display drawing
inline const juce::Colour lime { 0xffd9ff7a };        ///< display drawing, pressed keys
inline const juce::Colour apricot { 0xffffb46b };     ///< display drawing
inline const juce::Colour springGreen { 0xff7dff9b }; ///< display drawing
inline const juce::Colour parchment { 0xffd3cab3 };   ///< base of control backgrounds
inline const juce::Colour mint { 0xffd2ffd9 };        ///< text on forest
inline const juce::Colour black { 0xff000000 };       ///< knob shadows, display drawing
inline const juce::Colour amber { 0xffb58112 };       ///< knob value arc, text selection
inline const juce::Colour clear { 0x00000000 };       ///< fully transparent

inline const juce::Colour umber { 0xff6d5a3a };       ///< placeholder text, disabled ticks
inline const juce::Colour sand { 0xffbaa787 };        ///< panel drawing
inline const juce::Colour stone { 0xffc9bd9f };       ///< panel drawing
inline const juce::Colour ivory { 0xfff6f1e4 };       ///< white keys of the keyboard

/** The one extra colour of the contour view and pitch lane: their axis and hint texts. */
inline const juce::Colour axisGreen { 0xff4e8a5b };

} // namespace Cantrel::Ui
