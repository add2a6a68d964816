#pragma once

// The ways into and out of a score file. Any thread may call them, each with a score of its own.

#include <memory>
#include <string>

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

} // namespace scoreio
