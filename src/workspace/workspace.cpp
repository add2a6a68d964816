/*
 * Holds the open score and what is derived from it, in a chain: the score is read first, the sync
 * data is selected from it by the recording's checksum, the tick/time map is built from that data,
 * and the audio session is given both score and map. Each step relies on the one before, so the
 * opening functions run them in this order, and cleanUp takes the players away before the rest.
 * Setters change the score in place, test whether it would still save, and put the old value back
 * if not.
 */
#include "workspace/workspace.h"

#include <memory>
#include <optional>

#include "audio/audio.h"
#include "audio/errors.h"
#include "audio/sync.h"
#include "autosync/autosync.h"
#include "scoreio/errors.h"
#include "scoreio/formats/vld/writer.h"
#include "scoreio/scoreio.h"
#include "utils/checksum.h"
#include "utils/files.h"
#include "utils/log.h"

namespace workspace {
namespace {

// No function here locks it, so that a caller can keep one lock over several calls and over its
// use of the pointers they return.
std::mutex mutex;
std::unique_ptr<scoreio::Score> score;
std::optional<scoreio::SyncData> syncData; // A copy, since the score's list moves as it grows and shrinks.
// Replaced as a whole and never altered, since a session may still be following the former map.
std::shared_ptr<const audio::Sync> sync;
// Set while the open score is only what was read before a file failed. Saved, it would replace the user's
// workspace file with less than it holds.
bool readFailed = false;

void importScore(const std::string& path, utils::Worker* worker) {
    cleanUp();
    score = std::make_unique<scoreio::Score>();
    // Set before the reading and cleared only after it, so that an exception leaves it set. The
    // score is filled in place and keeps what was read until then.
    readFailed = true;
    scoreio::readScore(path, *score, worker);
    readFailed = false;
}

void mergeWorkspaceFile(const std::string& path, utils::Worker* worker) {
    readFailed = true;
    try {
        // Read into a score of its own, so that a file that breaks off halfway adds nothing to the
        // imported one. The flag still stays set then, and saving is refused, because the user's
        // data from the file is missing.
        scoreio::Score stored;
        scoreio::readScore(path, stored, worker);
        score->updateWithScore(stored);
    } catch (scoreio::ScoreIOErr code) {
        if (code != scoreio::ScoreIOErr::NewerVersion) throw;
        logger::info << "Skip reading vld file. It has been created with a newer version of Velunda."
                     << "\n";
    }
    readFailed = false;
    logger::verbose << "Vld score read"
                    << "\n";
}

void selectSyncData(const std::string& audioPath) {
    if (!audioPath.empty() && !utils::fileExists(audioPath)) {
        logger::error << "There is no recording at " << audioPath << "\n";
        throw audio::AudioErr::Read;
    }
    // The checksum is of the recording's content, so a recording that was moved or renamed still
    // finds its sync data.
    syncData = audioPath.empty() ? score->getDefaultSync() : score->getSync(utils::sha256File(audioPath));
}

// Needs selectSyncData to have run, as it reads the selected data without a check.
void buildSync() {
    sync = std::make_shared<audio::Sync>(*syncData);
    logger::verbose << "Sync inited"
                    << "\n";
}

void startSession(const std::string& audioPath) {
    if (!audio::inited()) return;
    audio::initSession(audioPath, score.get(), sync);
    logger::verbose << "Audio session inited"
                    << "\n";
}

bool hasIndex(const auto& list, int index) {
    return index >= 0 && index < std::ssize(list);
}

// A change is kept only if the score still saves: else every later save would fail, and lose the user's
// work with it. `undo` puts back what was there; `code` is the setter's own error.
void keepIfSaved(auto undo, auto code) {
    // The change is already in the score at this point, as only the whole score can be tested. The
    // answer names what is too much, and is empty when the score can be saved.
    const std::string passed = scoreio::Writer::passedCeiling(*score);
    if (passed.empty()) return;
    undo();
    logger::error << "The change is refused, as the workspace would not be saved: " << passed << "\n";
    throw code;
}

template <class Value>
void replaceSaved(Value& member, Value value) {
    // After the swap `value` holds the old value, so undoing is a move back and no copy is made.
    std::swap(member, value);
    keepIfSaved([&] { member = std::move(value); }, scoreio::ScoreIOErr::Write);
}

} // namespace

std::unique_lock<std::mutex> lock() {
    return std::unique_lock(mutex);
}

void open(const std::string& scorePath, const std::string& audioPath, bool initSession,
          utils::Worker* worker) {
    importScore(scorePath, worker);
    selectSyncData(audioPath);
    // Without a session no map is built either, and `sync` stays null; openSession builds it in
    // both cases.
    if (!initSession) return;
    buildSync();
    startSession(audioPath);
}

void openScore(const std::string& importPath, const std::string& workspacePath, utils::Worker* worker) {
    importScore(importPath, worker);
    if (utils::fileExists(workspacePath)) {
        mergeWorkspaceFile(workspacePath, worker);
    } else {
        logger::verbose << "Vld score not found at " << workspacePath << "\n";
    }
}

void openSession(const std::string& importPath, const std::string& workspacePath,
                 const std::string& audioPath, bool initSession, utils::Worker* worker) {
    openScore(importPath, workspacePath, worker);
    selectSyncData(audioPath);
    if (!audioPath.empty())
        logger::verbose << "Audio found"
                        << "\n";
    buildSync();
    if (initSession) startSession(audioPath);
}

void cleanUp() {
    // First, because the session was given a bare pointer to the score that is freed next.
    audio::removeAllPlayers();
    score.reset();
    sync.reset();
    syncData.reset();
}

void saveScore(const std::string& path, utils::Worker* worker) {
    // Has to come before the test of readFailed: cleanUp leaves that flag as it was, and with no
    // score open it means nothing.
    if (!score) return;
    if (readFailed) {
        logger::error << "A score whose reading failed is not saved at " << path << "\n";
        throw scoreio::ScoreIOErr::Write;
    }
    scoreio::writeScore(path, *score, worker);
}

// This pointer and those of the getters below lead into the open score or the selected sync data.
// They end with the next open or cleanUp at the latest.
const scoreio::Score* getScore() {
    return score.get();
}

const scoreio::Info* getInfo() {
    return score ? &score->info : nullptr;
}

const nlohmann::json* getSettings() {
    return score ? &score->settings : nullptr;
}

const scoreio::Mixer* getMixer() {
    return score ? &score->mixer : nullptr;
}

const scoreio::TrackLayout* getLayoutForTrack(int track) {
    return score && hasIndex(score->tracks, track) ? &score->tracks[track].layout : nullptr;
}

const scoreio::SyncData* getSyncData() {
    return syncData ? &*syncData : nullptr;
}

std::string getTrackEvents(int track) {
    // Each answer is valid JSON: an empty object without a score, an empty list of events for a
    // track that does not exist.
    if (!score) return "{}";
    const auto map = score->getEventMap();
    if (!hasIndex(map->tracks, track)) return R"({"events":[]})";
    return map->tracks[track].str();
}

void setMetronomeKeys(int16_t accentKey, int16_t beatKey) {
    audio::setMetronomeKeys(accentKey, beatKey, score.get());
}

void setInfo(scoreio::Info info) {
    replaceSaved(score->info, std::move(info));
}

void setSettings(nlohmann::json settings) {
    replaceSaved(score->settings, std::move(settings));
}

void setMixer(scoreio::Mixer mixer) {
    replaceSaved(score->mixer, std::move(mixer));
}

void setMixedTracks(std::vector<scoreio::MixedTrack> tracks) {
    replaceSaved(score->mixedTracks, std::move(tracks));
}

void setLayoutForTrack(scoreio::TrackLayout layout, int track) {
    // A track that does not exist is passed over without an error.
    if (hasIndex(score->tracks, track)) replaceSaved(score->tracks[track].layout, std::move(layout));
}

const scoreio::SyncData& setSyncData(scoreio::SyncData data) {
    // Sync data is found again by its recording's checksum alone; the empty one stands for the score's own
    // sync, which is made from the score and never looked up. Stored under it, the points would be lost.
    if (data.checksum.empty()) {
        logger::error << "Sync data without the checksum of a recording is not stored"
                      << "\n";
        throw audio::AudioErr::SetSyncPoints;
    }
    // The whole list, so that undoing need not know whether setSync replaced an entry or added
    // one.
    std::vector<scoreio::SyncData> before = score->sync;
    const scoreio::SyncData& stored = score->setSync(std::move(data));
    keepIfSaved([&] { score->sync = std::move(before); }, audio::AudioErr::SetSyncPoints);
    // Only now, after the test: a refused change has thrown above, and the selected data and the
    // map are still the former ones. It is copied because `stored` may refer into the score's
    // list.
    syncData = stored;
    sync = std::make_shared<audio::Sync>(*syncData);
    try {
        audio::setSync(sync);
    } catch (audio::AudioErr code) {
        // Asking for a session first would not do: another thread can close it in between.
        if (code != audio::AudioErr::NoOutput) throw;
    }
    return *syncData;
}

void setSyncPoints(std::vector<scoreio::SyncPoint> points, const std::string& audioPath) {
    scoreio::SyncData data;
    data.checksum = utils::sha256File(audioPath);
    if (data.checksum.empty()) {
        logger::error << "There is no recording at " << audioPath << "\n";
        throw audio::AudioErr::Read;
    }
    // The length comes from the recording, ticks and resolution from the score as it is now, so
    // the points are stored together with the scales they belong to.
    data.totalTime = static_cast<float>(audio::getTotalTime(audioPath));
    data.totalTicks = score->getTotalTicks();
    data.resolution = score->resolution;
    data.points = std::move(points);
    setSyncData(std::move(data));
}

void clearSyncData(const std::string& audioPath) {
    scoreio::SyncData cleared;
    // Only the checksum is filled in, which names the entry to clear. A recording that cannot be
    // read has none, and nothing is changed.
    cleared.checksum = utils::sha256File(audioPath);
    if (cleared.checksum.empty()) return;
    score->clearSync(cleared);
    // What opening the recording again would select.
    if (syncData && syncData->checksum == cleared.checksum) syncData = score->getSync(cleared.checksum);
}

scoreio::SyncData autoSync(const std::string& audioPath, utils::Worker* worker) {
    if (!score || audioPath.empty()) throw audio::AudioErr::SyncFailed;
    scoreio::SyncData found;
    try {
        autosync::match(*score, audioPath, found, worker);
    } catch (audio::AudioErr) {
        // The matching may have written points before it failed, and the caller takes an empty
        // list as the sign of no result. Errors of other types pass through.
        found.points.clear();
    }
    // A cancelled run may also return normally, with points that must not be stored.
    if (worker && worker->isCancelled()) found.points.clear();
    if (!found.points.empty()) setSyncData(found);
    return found;
}

void cancelAutoSync() {
    // Touches none of the state above, so it needs no lock. A caller that waited for the lock
    // would get it only after the run had ended.
    autosync::cancel();
}

} // namespace workspace
