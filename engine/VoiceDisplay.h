#pragma once

#include <cstdint>

namespace Cantrel
{

/** A snapshot of the running voices for the editor: a plain record, copied whole. */
struct VoiceDisplay
{
    static constexpr int maxPositions = 24;
    static constexpr int maxSingerPositions = 16;
    static constexpr int maxAlternates = 32;

    int activeVoices = 0;
    float focusFrequency = 0.0f;             ///< Hz of the focus voice, 0 without one
    float focusPosition = 0.0f;              ///< ms of contour time of the focus voice
    int positionCount = 0;
    float positions[maxPositions] = {};      ///< ms, every active voice above level 0.01, slot order
    bool isFocus[maxPositions] = {};
    int singerCount = 0;
    float singerPositions[maxSingerPositions] = {}; ///< ms, sounding singers of the focus voice
    int singerSections[maxSingerPositions] = {};    ///< 0 bass, 1 tenor, 2 alto, 3 soprano
    std::uint8_t focusAlternates[maxAlternates] = {}; ///< per contour point: 0 main sound, 1..3 alternate
};

} // namespace Cantrel
