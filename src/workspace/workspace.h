#pragma once

// The one open score, the sync data in use, and the tick/time map that the audio session follows.
// Callers hold `lock()` for as long as they use any of it; only cancelAutoSync goes without.

#include <mutex>
#include <string>
#include <vector>

#include "scoreio/model/score.h"
#include "utils/worker.h"

namespace workspace {

[[nodiscard]] std::unique_lock<std::mutex> lock();

// Each open closes what was open before. When it fails, the score stays open as far as it was read. An empty
// audio path means that there is no recording, and a session starts only if the audio engine has been
// started.
void open(const std::string& scorePath, const std::string& audioPath, bool initSession,
          utils::Worker* worker);
// Imports a score and gives it the user's data from the workspace file, if that exists. Selects no sync data.
void openScore(const std::string& importPath, const std::string& workspacePath, utils::Worker* worker);
void openSession(const std::string& importPath, const std::string& workspacePath,
                 const std::string& audioPath, bool initSession, utils::Worker* worker);
void cleanUp();
// Writes nothing when no score is open, and refuses with ScoreIOErr::Write a score whose reading failed.
void saveScore(const std::string& path, utils::Worker* worker);

// Null when there is no such thing.
const scoreio::Score* getScore();
const scoreio::Info* getInfo();
const nlohmann::json* getSettings();
const scoreio::Mixer* getMixer();
const scoreio::TrackLayout* getLayoutForTrack(int track);
const scoreio::SyncData* getSyncData();

// The JSON text of a track's events.
std::string getTrackEvents(int track);
void setMetronomeKeys(int16_t accentKey, int16_t beatKey);

// These need an open score. Each refuses a value after which the score would not be saved, and keeps what
// it had: the sync data's with AudioErr::SetSyncPoints, the others' with ScoreIOErr::Write.
void setInfo(scoreio::Info info);
void setSettings(nlohmann::json settings);
void setMixer(scoreio::Mixer mixer);
void setMixedTracks(std::vector<scoreio::MixedTrack> tracks);
void setLayoutForTrack(scoreio::TrackLayout layout, int track);
// Stores the data under its checksum and makes it current, also for a session that is playing. Data without
// a checksum is refused: nothing could find it again.
const scoreio::SyncData& setSyncData(scoreio::SyncData data);
void setSyncPoints(std::vector<scoreio::SyncPoint> points, const std::string& audioPath);
// The session keeps following the map that it has.
void clearSyncData(const std::string& audioPath);

// A run that fails, is cancelled or finds nothing answers with no points and changes nothing.
scoreio::SyncData autoSync(const std::string& audioPath, utils::Worker* worker);
void cancelAutoSync();

} // namespace workspace
