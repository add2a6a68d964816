/*
 * A test double that attaches itself to a source unit and keeps copies of the frames, the peak
 * positions and the number of finish calls.
 */
#pragma once

// Sees what an analysis unit emits.

#include "dspunits/unit.h"

#include <vector>

namespace fixtures {

using Values = std::vector<float>;
using Frames = std::vector<Values>;

struct Collector : dspunits::Unit {
    // The source is handed this object's address, so do not move the collector afterwards.
    explicit Collector(dspunits::Unit& source) { source.addOutput(this); }

    void receive(dspunits::Frame frame) override { frames.push_back(copyOf(frame)); }
    void receive(const dspunits::PeakData& peak) override { peakPositions.push_back(peak.pos); }
    void finish() override { ++finishes; }

    static Values copyOf(dspunits::Frame frame) { return {frame.begin(), frame.end()}; }

    Frames frames;
    std::vector<int64_t> peakPositions;
    int finishes = 0;
};

inline void feed(dspunits::Unit& unit, const Frames& frames) {
    // Does not call finish(); a test that needs it must.
    for (const Values& frame : frames) unit.receive(frame);
}

} // namespace fixtures
