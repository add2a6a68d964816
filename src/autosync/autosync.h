#pragma once

// Finds the sync points between a score and a recording of it.

#include <string>

#include "scoreio/model/score.h"
#include "utils/worker.h"

namespace autosync {

// Replaces syncData and gives it at most one point for each bar. One match runs at a time, on the caller's
// thread. A run that fails, is cancelled or finds no point throws AudioErr::SyncFailed; syncData then still
// describes the recording and the score, but its points are not to be used.
void match(scoreio::Score& score, const std::string& audioPath, scoreio::SyncData& syncData,
           utils::Worker* worker);

// Cancels the worker of the running match, if there is one. Any thread may call it; it does not wait.
void cancel();

} // namespace autosync
