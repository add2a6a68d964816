#pragma once

// Aligns the tempo regions of a score with a recording, one after the other: it finds the recording's beats
// at the region's tempo, compares the two step by step, and takes a sync point for each bar from the path.

#include "autosync/chromogramandflux.h"
#include "autosync/syncpoints.h"
#include "dspunits/alignment/costmatrix.h"
#include "scoreio/model/score.h"

namespace autosync {

// How many of the score's pulses last about as long as one beat of the recording.
int stepForBeat(float secondsPerPulse, float audioBpm);

class RegionMatcher {
public:
    // The score is expanded and its map has a region. All arguments outlive the matcher.
    RegionMatcher(const scoreio::Score& score, const dspunits::PulseMap& scorePulses,
                  const ChromogramAndFlux& recording, utils::Worker* worker);

    // Takes the regions in order. One that cannot be placed in the recording adds no points.
    void match(size_t index, SyncPoints& points);

private:
    // The whole recording, cut at the beats of one region's tempo.
    struct Beats {
        dspunits::BeatGrid grid;
        dspunits::PulseMap pulses;
        dspunits::Region region;
    };

    dspunits::SSMLevels measureScoreLevels() const;
    bool followPath(const dspunits::Region& region, Beats& beats, SyncPoints& points);
    void addPoints(const dspunits::DynamicTimeWarpingPath& path, const dspunits::Region& region, Beats& beats,
                   SyncPoints& points) const;

    const scoreio::Score& score;
    const dspunits::PulseMap& scorePulses;
    const ChromogramAndFlux& recording;
    utils::Worker* worker;
    dspunits::SSMLevels scoreLevels;
    // The seconds by which the recording was behind the written tempos at the end of the last region found.
    float drift = 0;
};

} // namespace autosync
