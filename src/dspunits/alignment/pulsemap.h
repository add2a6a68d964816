#pragma once

// The form in which a score and a recording are compared: a list of pulses, each with a time and a chroma.

#include "dspunits/alignment/beatgrid.h"
#include "dspunits/alignment/pulsedata.h"
#include "dspunits/alignment/region.h"
#include "dspunits/chroma/chromogram.h"

#include <string>
#include <vector>

namespace dspunits {

struct PulseMap {
    // Fills a new map with one pulse for each interval between two beats of a recording.
    void create(const Chromogram& chromogram, const BeatGrid& beatGrid);

    // Throws when there is no such pulse.
    float timeAt(int64_t index) const;

    // For debugging; neither reports errors. Reading appends to the pulses and regions of the map.
    void writeToFile(const std::string& path) const;
    void readFromFile(const std::string& path);
    void plot(const std::string& path, float range) const;

    // The size of the grid that a pulse's frame indexes.
    int64_t totalFrames = 0;
    std::vector<PulseData> pulses;
    // The rest is set in the map of a score only. Without pitched notes, lowestKey lies above highestKey.
    std::vector<Region> regions;
    int lowestKey = 0;
    int highestKey = 0;
};

} // namespace dspunits
