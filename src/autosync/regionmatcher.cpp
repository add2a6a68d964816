#include "autosync/regionmatcher.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "autosync/pulsemap.h"
#include "autosync/ssm.h"
#include "dspunits/alignment/bpmunit.h"
#include "dspunits/bpmoctaves.h"
#include "utils/log.h"
#include "utils/numbers.h"

namespace autosync {
namespace {

// How much of a region's task is done after each stage.
namespace done {
constexpr double BeatGrid = 0.2;
constexpr double Step = 0.3;
constexpr double Pulses = 0.4;
constexpr double ScoreMatrix = 0.5;
constexpr double RecordingMatrix = 0.6;
constexpr double Cost = 0.7;
constexpr double Path = 0.8;
constexpr double Points = 1;
} // namespace done

constexpr int PulsesPerSixteenth = PulsesPerQuarter / 4;

float foldNear(float bpm, float audioBpm) {
    return dspunits::normalizeBpm(bpm, static_cast<float>(audioBpm / std::numbers::sqrt2),
                                  static_cast<float>(audioBpm * std::numbers::sqrt2));
}

dspunits::Region regionOf(const std::vector<dspunits::PulseData>& pulses) {
    if (pulses.empty()) return {};
    return {.startTime = pulses.front().time,
            .endPulse = std::ssize(pulses),
            .endTime = pulses.back().time + pulses.back().duration};
}

} // namespace

// Plain and triplet note values above a sixteenth are even numbers of pulses. Rounding twice leans towards
// the longer of two such steps, and recordings align no better on the whole when it is done once.
int stepForBeat(float secondsPerPulse, float audioBpm) {
    float step = std::max(1.0f, std::round(dspunits::SecondsPerMinute / audioBpm / secondsPerPulse));
    if (step > PulsesPerSixteenth) step = 2 * std::round(step / 2);
    return utils::truncateTo<int>(step);
}

RegionMatcher::RegionMatcher(const scoreio::Score& score, const dspunits::PulseMap& scorePulses,
                             const ChromogramAndFlux& recording, utils::Worker* worker)
    : score(score), scorePulses(scorePulses), recording(recording), worker(worker),
      scoreLevels(measureScoreLevels()) {}

// Every matrix of the recording is brought to this level, which makes it comparable with the score's.
dspunits::SSMLevels RegionMatcher::measureScoreLevels() const {
    dspunits::Region whole = scorePulses.regions.front();
    whole.endPulse = scorePulses.regions.back().endPulse;
    whole.endTime = scorePulses.regions.back().endTime;
    whole.step = PulsesPerQuarter;
    // The reading is done by now.
    const auto matrix = getSSMFromPulseMap(scorePulses, whole, {worker, 1, 1});
    matrix->normalize(0, 0);
    return matrix->getLevels();
}

void RegionMatcher::match(size_t index, SyncPoints& points) {
    dspunits::Region region = scorePulses.regions[index];
    region.startTime += drift;
    region.endTime += drift;

    Beats beats;
    beats.grid.calculateFromFluxAtRegion(*recording.flux, region);
    utils::checkpoint(worker, done::BeatGrid);
    const float audioBpm = beats.grid.bpm;
    if (audioBpm <= 0) return;

    region.step = stepForBeat(region.secondsPerStep(), audioBpm);
    region.bpm = foldNear(region.bpm, audioBpm);
    logger::verbose << "REGION " << index << " (score tempo: " << region.bpm
                    << " bpm, audio tempo: " << audioBpm << " bpm)"
                    << "\n";
    utils::checkpoint(worker, done::Step);

    beats.pulses = getPulseMapFromChromogram(*recording.chromogram, beats.grid);
    beats.region = regionOf(beats.pulses.pulses);
    utils::checkpoint(worker, done::Pulses);

    if (beats.pulses.pulses.empty() || !followPath(region, beats, points)) {
        logger::verbose << "Ignore region " << index << "\n";
    }
    utils::checkpoint(worker, done::Points);
}

// A failure in the search for the path spoils only this region, unless it is a cancellation.
bool RegionMatcher::followPath(const dspunits::Region& region, Beats& beats, SyncPoints& points) {
    using Path = dspunits::DynamicTimeWarpingPath;
    const auto scoreMatrix =
        getSSMFromPulseMap(scorePulses, region, {worker, done::Pulses, done::ScoreMatrix});
    scoreMatrix->normalize(0, 0);
    utils::checkpoint(worker, done::ScoreMatrix);

    const auto recordingMatrix =
        getSSMFromPulseMap(beats.pulses, beats.region, {worker, done::ScoreMatrix, done::RecordingMatrix});
    recordingMatrix->setLevels(scoreLevels);
    utils::checkpoint(worker, done::RecordingMatrix);

    try {
        const dspunits::DTWPadding estimate = Path::getPaddingForRegions(region, beats.region);
        // Rows are the score's steps, columns the recording's pulses. The path's search reads only the
        // diagonals near the estimate, and those are kept as the cost is made.
        const dspunits::CostMatrix cost(
            *scoreMatrix, *recordingMatrix, {worker, done::RecordingMatrix, done::Cost},
            Path::searchedDiagonals(estimate, scoreMatrix->getMaxFrames(), recordingMatrix->getMaxFrames()));
        utils::checkpoint(worker, done::Cost);
        const Path path(cost, estimate, {worker, done::Cost, done::Path});
        utils::checkpoint(worker, done::Path);
        const dspunits::DTWPoint end = path.last();
        drift = beats.pulses.timeAt(end.col) - scorePulses.timeAt(pulseAt(end.row, region));
        addPoints(path, region, beats, points);
        return true;
    } catch (const std::runtime_error&) {
        utils::throwIfCancelled(worker);
        return false;
    }
}

// Each bar gets the first point at or after its start. When the path sets in late, the bars that it missed
// take the points that follow, one each.
void RegionMatcher::addPoints(const dspunits::DynamicTimeWarpingPath& path, const dspunits::Region& region,
                              Beats& beats, SyncPoints& points) const {
    const int64_t ticksPerPulse = score.totalTicks / scorePulses.totalFrames;
    auto bar = std::ranges::lower_bound(score.bars.begin(), score.bars.end() - 1,
                                        region.firstPulse * ticksPerPulse, {}, &scoreio::Bar::posTicks);
    for (const dspunits::DTWPoint pathPoint : path.points) {
        if (bar == score.bars.end()) break;
        auto point =
            getSyncPointAt(pathPoint, region, beats.region, *recording.flux, beats.pulses, ticksPerPulse);
        if (point.b < static_cast<float>(bar->posTicks)) continue;
        // The path may rest on one step for several beats, but a tick cannot be played at two times.
        if (!points.empty() && point.b <= getLastPoint(points).b) continue;
        point.weight = beats.grid.beatNearTime(point.t).strength;
        addSyncPoint(point, points);
        ++bar;
    }
}

} // namespace autosync
