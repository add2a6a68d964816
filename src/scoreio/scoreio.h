#pragma once

// The ways into and out of a score file. Any thread may call them, each with a score of its own.

#include <memory>
#include <string>
#include <string_view>

#include "scoreio/errors.h"
#include "scoreio/model/score.h"
#include "utils/worker.h"

namespace scoreio {

class ReaderBase;

// Recognises a file by its first bytes, whatever its name. Throws ScoreIOErr::Version when it cannot.
std::unique_ptr<ReaderBase> createReader(const std::string& path);

// These fill a new score and throw nothing but ScoreIOErr. After a failure the score may be partly filled.
void readScore(const std::string& path, Score& score, utils::Worker* worker = nullptr);
// Only the info and, from a file of another program, the tracks.
void readScoreInfo(const std::string& path, Score& score, utils::Worker* worker = nullptr);

// Saves a workspace file; a failure throws ScoreIOErr::Write.
void writeScore(const std::string& path, Score& score, utils::Worker* worker = nullptr);
// The same from score JSON, which is parsed before anything is written.
void writeScore(const std::string& path, std::string_view text, utils::Worker* worker = nullptr);

// These fill a map of the caller's own, and leave those that the score keeps alone.
void writeEventMap(Score& score, EventMap& map, utils::Worker* worker = nullptr);
void writePulseMap(Score& score, PulseMap& map, utils::Worker* worker = nullptr);
void writeSyncData(Score& score, SyncData& sync, utils::Worker* worker = nullptr);

} // namespace scoreio
