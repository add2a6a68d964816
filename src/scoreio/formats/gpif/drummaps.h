#pragma once

// The General MIDI keys of Guitar Pro 6 percussion: a row for each piece of a kit, a column for each way to
// strike it. A way that the piece does not have is key 0.

#include <array>
#include <span>
#include <utility>

namespace scoreio {

using DrumPiece = std::array<int, 3>;
using DrumMap = std::span<const DrumPiece>;

inline constexpr DrumPiece DRMKT_MAPPING[] = {
    {35},         // Bass drum
    {38, 40, 37}, // Snare: hit, rim shot, side stick
    {56},         // Low cowbell
    {56},         // Middle cowbell
    {56},         // High cowbell
    {41},         // Low floor tom
    {45},         // Low tom
    {47},         // Low-mid tom
    {48},         // High-mid tom
    {50},         // High tom
    {42, 42, 46}, // Hi-hat: closed, half open, open
    {44},         // Pedal hi-hat
    {49},         // First crash
    {57},         // Second crash
    {55},         // Splash
    {51, 59, 53}, // Ride: middle, edge, bell
    {52},         // China
};

inline constexpr DrumPiece CONBON_MAPPING[] = {
    {61, 61, 61}, // Low bongo
    {60, 60, 60}, // High bongo
    {64, 64, 64}, // Low conga
    {63, 63, 62}, // High conga: open, open, muted
};

constexpr int drumKey(DrumMap map, int element, int variation) {
    if (element < 0 || std::cmp_greater_equal(element, map.size())) return 0;
    const auto& piece = map[element];
    return variation >= 0 && std::cmp_less(variation, piece.size()) ? piece[variation] : 0;
}

} // namespace scoreio
