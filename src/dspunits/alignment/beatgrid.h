#pragma once

// The tempo and the beats of a recording, found from its onset curve. A "beat" is the strongest regular
// pulse from 100 a minute upwards, which is often a subdivision of what a musician would count.

#include "dspunits/alignment/region.h"
#include "dspunits/onsets/spectralflux.h"

#include <string>
#include <vector>

namespace dspunits {

struct BeatData {
    int index = 0;
    int64_t frame = 0;
    float time = 0;
    float strength = 0; // The height of the pulse curve.
};

class BeatGrid {
public:
    static constexpr double LowestBpm = 100;

    // Takes the tempo from the region's span of the recording, and follows it through the whole recording.
    // Without a tempo there are no beats.
    void calculateFromFluxAtRegion(const SpectralFlux& flux, const Region& region);
    // Finds the tempo alone.
    void initBpmAndReferenceFrame(const SpectralFlux& flux, const Region& region);

    // Both throw on an empty grid, and are cheap while the positions asked for move slowly.
    const BeatData& beatNearTime(float time);
    const BeatData& beatNearFrame(int64_t frame);
    int getTotalBeats() const { return static_cast<int>(beats.size()); }

    // Spaces every run of `count` intervals evenly, sliding by one beat.
    void equalize(int count);
    // Moves each beat onto an onset in the frame next to it.
    void alignBeatsToFluxPeaks(SpectralFlux& flux);
    // Marks the region's beats in an existing debug picture with one column per frame.
    void mark(const std::string& path, const Region& region) const;

    float frameRate = 0;
    int64_t totalFrames = 0;
    float bpm = 0; // 0 when none was found.
    std::vector<BeatData> beats;

private:
    void pickBeats(Frame pulseCurve, float highestHz);
    float timeOf(int64_t frame) const { return static_cast<float>(frame) / frameRate; }
    template <class Position>
    const BeatData& beatNear(Position target, Position BeatData::*position);

    size_t cursor = 0;
};

} // namespace dspunits
