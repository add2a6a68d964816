/*
 * Turns a path point into a time in the recording and a tick in the score, and decides which
 * points stay in the list. The list is kept in order of time, with a least distance between
 * neighbours that the insertion upholds.
 */
#include "autosync/syncpoints.h"

#include <cmath>

namespace autosync {
namespace {

// The onset curve rises while a note is still entering the analysis window, so beats are found early.
constexpr float OnsetLeadSeconds = 0.02f;
constexpr float SnapSeconds = 0.5f;
constexpr double LeastDistanceSeconds = 0.1;
constexpr double TempoToleranceSeconds = 0.01;

// The pulse curve fades in with the music, so the first beat found often comes after the first note.
float snapToOnsetBefore(float time, dspunits::SpectralFlux& flux) {
    const float rate = flux.getSampleRateOut();
    const int64_t peak = flux.peakBeforeFrame(static_cast<int64_t>(time * rate));
    const float onset = static_cast<float>(peak) / rate;
    // A negative peak means that there is none. With a peak at 1.0 s, a time of 1.3 s moves back
    // to it, but one of 1.6 s stays.
    return peak >= 0 && onset < time && time - onset < SnapSeconds ? onset : time;
}

} // namespace

int64_t pulseAt(int index, const dspunits::Region& region) {
    return region.firstPulse + int64_t{index} * region.step;
}

scoreio::SyncPoint getSyncPointAt(dspunits::DTWPoint point, const dspunits::Region& scoreRegion,
                                  const dspunits::Region& audioRegion, dspunits::SpectralFlux& flux,
                                  const dspunits::PulseMap& audioPulses, int64_t ticksPerPulse) {
    const int64_t tick = pulseAt(point.row, scoreRegion) * ticksPerPulse;
    float time = audioPulses.timeAt(pulseAt(point.col, audioRegion));
    if (tick == 0) time = snapToOnsetBefore(time, flux);
    return {time + OnsetLeadSeconds, static_cast<float>(tick)};
}

void addSyncPoint(const scoreio::SyncPoint& point, SyncPoints& points) {
    // A point at 4.05 s with weight 0.5 replaces one at 4.00 s with weight 0.3; at equal weights
    // the earlier one stays. An empty list ends the loop.
    while (!doesPointKeepDistance(point, points)) {
        if (point.weight <= getLastPoint(points).weight) return;
        eraseLastPointFrom(points);
    }
    points.push_back(point);
}

bool doesPointKeepDistance(const scoreio::SyncPoint& point, const SyncPoints& points) {
    return points.empty() || point.t >= getLastPoint(points).t + LeastDistanceSeconds;
}

bool doesPointAlterTempo(const scoreio::SyncPoint& point, const SyncPoints& points) {
    if (points.size() < 2) return true;
    const scoreio::SyncPoint& last = getLastPoint(points);
    const scoreio::SyncPoint& before = points[points.size() - 2];
    // The last two points must differ in b, which is the divisor. From (0 s, 0) and (2 s, 1920),
    // tick 3840 is predicted at 4 s, so 4.005 s keeps the tempo and 4.02 s alters it.
    const float predicted = last.t + (point.b - last.b) * (last.t - before.t) / (last.b - before.b);
    return std::abs(point.t - predicted) > TempoToleranceSeconds;
}

} // namespace autosync
