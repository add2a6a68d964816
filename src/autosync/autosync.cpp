/*
 * Aligns a score with a recording in one run on the caller's thread. It first describes both in
 * syncData, then turns the score into pulses, measures the recording's pitch shift, reads its
 * chromogram and flux, and matches the regions in order, gathering the points in syncData. The
 * checks on the score come before the recording is decoded for analysis. The worker's address is
 * shared with cancel under a mutex, and whatever goes wrong in the run leaves match as one error.
 */
#include "autosync/autosync.h"

#include <mutex>
#include <stdexcept>

#include "audio/audio.h"
#include "audio/errors.h"
#include "autosync/harmony.h"
#include "autosync/pitch.h"
#include "autosync/pulsemap.h"
#include "autosync/regionmatcher.h"
#include "autosync/ssm.h"
#include "dspunits/alignment/bpmunit.h"
#include "utils/checksum.h"
#include "utils/log.h"

namespace autosync {
namespace {

constexpr auto PitchTask = "pitchShift";
constexpr auto ReadTask = "readFrames";
// With 3 regions the weights add up to 25100, of which reading has 10000, about 40 percent.
constexpr double PitchWeight = 100;
constexpr double ReadWeight = 10000;
constexpr double RegionWeight = 5000;

std::mutex mutex;
// Guarded by the mutex; null when there is nothing to cancel.
utils::Worker* autoSyncWorker = nullptr;

// Lets cancel reach a worker for as long as its match runs.
class Registration {
public:
    explicit Registration(utils::Worker* worker) { set(worker); }
    // A copy would clear the pointer at its own end, while the match still runs.
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    // Runs on a throw too, so that no pointer to the worker stays behind once the caller is free
    // to destroy it.
    ~Registration() { set(nullptr); }

private:
    static void set(utils::Worker* worker) {
        const std::scoped_lock lock(mutex);
        autoSyncWorker = worker;
    }
};

// Names a task alike when it is listed and when it is started.
std::string regionTask(size_t index) {
    return "region" + std::to_string(index);
}

void initTasks(utils::Worker* worker, size_t regionCount) {
    if (!worker) return;
    utils::Worker::Tasks tasks{{PitchTask, PitchWeight}, {ReadTask, ReadWeight}};
    for (size_t index = 0; index < regionCount; ++index) tasks[regionTask(index)] = RegionWeight;
    worker->initTasks(std::move(tasks), "");
}

void startTask(utils::Worker* worker, const std::string& name) {
    utils::throwIfCancelled(worker);
    if (worker) worker->setTask(name);
}

void describe(scoreio::Score& score, const std::string& audioPath, scoreio::SyncData& syncData,
              const utils::Worker* worker) {
    syncData = {};
    syncData.checksum = utils::sha256File(audioPath, {}, worker);
    // Comes before the test for an empty checksum, so that a cancelled run is not logged as a
    // missing recording.
    utils::throwIfCancelled(worker);
    if (syncData.checksum.empty()) {
        logger::error << "There is no recording to sync at " << audioPath << "\n";
        throw std::runtime_error("No recording");
    }
    syncData.totalTime = static_cast<float>(audio::getTotalTime(audioPath));
    syncData.totalTicks = score.getTotalTicks();
    syncData.resolution = score.resolution;
}

void findPoints(scoreio::Score& score, const std::string& audioPath, scoreio::SyncData& syncData,
                utils::Worker* worker) {
    // A score or a recording too long to align is not worth reading, let alone decoding.
    const double quarters = static_cast<double>(countPulses(score)) / PulsesPerQuarter;
    // The score's playing time is not known yet, hence the 0; the check is repeated below once the
    // pulse map gives it.
    requireSyncableLength(quarters, 0, syncData.totalTime);
    const dspunits::PulseMap scorePulses = getPulseMapFromScore(score);
    if (scorePulses.regions.empty()) throw std::runtime_error("The score holds no tempo for long enough");
    if (scorePulses.lowestKey > scorePulses.highestKey)
        throw std::runtime_error("The score has no pitched notes");
    // The score ends where its last pulse does: one at 179.5 that lasts 0.5 gives 180.
    const dspunits::PulseData& last = scorePulses.pulses.back();
    requireSyncableLength(quarters, last.time + last.duration, syncData.totalTime);

    // The tasks can be listed only now, since the pulse map tells how many regions there are.
    initTasks(worker, scorePulses.regions.size());
    startTask(worker, PitchTask);
    // Has to precede the reading, whose note grid is shifted by these cents.
    const int cents = getPitchShiftForAudio(audioPath, worker);
    logger::verbose << "Pitch shift: " << cents << " cents"
                    << "\n";

    startTask(worker, ReadTask);
    const ChromogramAndFlux recording =
        getChromogramAndFluxFromAudio(audioPath, cents, scorePulses.lowestKey, worker);
    if (!hasHarmony(*recording.chromogram)) throw std::runtime_error("The recording is silence or noise");

    RegionMatcher matcher(score, scorePulses, recording, worker);
    for (size_t index = 0; index < scorePulses.regions.size(); ++index) {
        startTask(worker, regionTask(index));
        matcher.match(index, syncData.points);
    }
    // A region without points is no failure as long as another one has some.
    if (syncData.points.empty()) throw std::runtime_error("No region was found in the recording");
}

} // namespace

void match(scoreio::Score& score, const std::string& audioPath, scoreio::SyncData& syncData,
           utils::Worker* worker) {
    // Made before anything else, so that cancel reaches the worker during the checksum as well.
    const Registration registration(worker);
    logger::verbose << "Matching score & audio..."
                    << "\n";
    try {
        describe(score, audioPath, syncData, worker);
        findPoints(score, audioPath, syncData, worker);
    } catch (const std::exception& error) {
        logger::verbose << "Matching failed: " << error.what() << "\n";
        throw audio::AudioErr::SyncFailed;
    } catch (...) {
        // Takes what is no std::exception, which has no message to log.
        throw audio::AudioErr::SyncFailed;
    }
}

void cancel() {
    // Held during the call, so that the registration cannot end, nor match return, while the
    // worker is in use here.
    const std::scoped_lock lock(mutex);
    if (autoSyncWorker) autoSyncWorker->cancel();
    autoSyncWorker = nullptr;
}

} // namespace autosync
