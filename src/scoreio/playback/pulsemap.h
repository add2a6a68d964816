#pragma once

// A regular grid of pulses over a score, each with its time and the pitch classes sounding in it.

#include <array>
#include <cstdint>
#include <vector>

namespace scoreio {

struct Pulse {
    std::array<float, 12> chroma{}; // By pitch class, from C.
    double time = 0;                // Seconds at the written tempos.
};

// A span of pulses at one tempo.
struct Region {
    int64_t firstPulse = 0;
    double startTime = 0;
    int64_t endPulse = 0; // One past the last.
    double endTime = 0;
};

struct PulseMap {
    int64_t resolution;      // Pulses per whole note.
    int64_t pulseLength = 1; // Ticks per pulse.
    double totalTime = 0;
    std::vector<Region> regions;
    std::vector<Pulse> pulses;

    explicit PulseMap(int64_t resolution) : resolution(resolution) {}

    Region& addRegion() { return regions.emplace_back(); }
};

} // namespace scoreio
