#pragma once

// Makes sync points of the points of a path, and keeps their list in order.

#include <vector>

#include "dspunits/alignment/dynamictimewarpingpath.h"
#include "dspunits/alignment/pulsemap.h"
#include "scoreio/model/syncdata.h"

namespace autosync {

using SyncPoints = std::vector<scoreio::SyncPoint>;

// The first pulse of a step of the region.
int64_t pulseAt(int index, const dspunits::Region& region);

// The point has no weight. One at the very start of the score moves back to an onset shortly before it.
scoreio::SyncPoint getSyncPointAt(dspunits::DTWPoint point, const dspunits::Region& scoreRegion,
                                  const dspunits::Region& audioRegion, dspunits::SpectralFlux& flux,
                                  const dspunits::PulseMap& audioPulses, int64_t ticksPerPulse);

// A point that comes too soon after the last ones takes their place if it is heavier, and is dropped if not.
void addSyncPoint(const scoreio::SyncPoint& point, SyncPoints& points);

bool doesPointKeepDistance(const scoreio::SyncPoint& point, const SyncPoints& points);
// Whether the point lies off the line through the last two.
bool doesPointAlterTempo(const scoreio::SyncPoint& point, const SyncPoints& points);

// Both need a list that is not empty.
inline const scoreio::SyncPoint& getLastPoint(const SyncPoints& points) {
    return points.back();
}

inline void eraseLastPointFrom(SyncPoints& points) {
    points.pop_back();
}

} // namespace autosync
