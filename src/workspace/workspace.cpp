#include "workspace/workspace.h"

#include <memory>
#include <optional>

#include "audio/audio.h"
#include "audio/errors.h"
#include "audio/sync.h"
#include "scoreio/errors.h"
#include "scoreio/scoreio.h"
#include "utils/checksum.h"
#include "utils/files.h"
#include "utils/log.h"

namespace workspace {
namespace {

std::mutex mutex;
std::unique_ptr<scoreio::Score> score;
std::optional<scoreio::SyncData> syncData; // A copy, since the score's list moves as it grows and shrinks.
std::shared_ptr<const audio::Sync> sync;

void importScore(const std::string& path, utils::Worker* worker) {
    cleanUp();
    score = std::make_unique<scoreio::Score>();
    scoreio::readScore(path, *score, worker);
}

void mergeWorkspaceFile(const std::string& path, utils::Worker* worker) {
    try {
        scoreio::Score stored;
        scoreio::readScore(path, stored, worker);
        score->updateWithScore(stored);
    } catch (scoreio::ScoreIOErr code) {
        if (code != scoreio::ScoreIOErr::NewerVersion) throw;
        logger::info << "Skip reading vld file. It has been created with a newer version of Velunda."
                     << "\n";
    }
    logger::verbose << "Vld score read"
                    << "\n";
}

bool hasIndex(const auto& list, int index) {
    return index >= 0 && index < std::ssize(list);
}

} // namespace

std::unique_lock<std::mutex> lock() {
    return std::unique_lock(mutex);
}

void openScore(const std::string& importPath, const std::string& workspacePath, utils::Worker* worker) {
    importScore(importPath, worker);
    if (utils::fileExists(workspacePath)) {
        mergeWorkspaceFile(workspacePath, worker);
    } else {
        logger::verbose << "Vld score not found at " << workspacePath << "\n";
    }
}

void cleanUp() {
    score.reset();
    sync.reset();
    syncData.reset();
}

void saveScore(const std::string& path, utils::Worker* worker) {
    if (score) scoreio::writeScore(path, *score, worker);
}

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

nlohmann::json getTrackEvents(int track) {
    if (!score) return nlohmann::json::object();
    const auto map = score->getEventMap();
    if (!hasIndex(map->tracks, track)) return {{"events", nlohmann::json::array()}};
    return map->tracks[track].toJSON();
}

void setInfo(scoreio::Info info) {
    score->info = std::move(info);
}

void setSettings(nlohmann::json settings) {
    score->settings = std::move(settings);
}

void setMixer(scoreio::Mixer mixer) {
    score->mixer = std::move(mixer);
}

void setMixedTracks(std::vector<scoreio::MixedTrack> tracks) {
    score->mixedTracks = std::move(tracks);
}

void setLayoutForTrack(scoreio::TrackLayout layout, int track) {
    if (hasIndex(score->tracks, track)) score->tracks[track].layout = std::move(layout);
}

} // namespace workspace
