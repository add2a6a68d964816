#pragma once

// Builds the default sync of a score: the sync data of a performance at exactly the written tempos.

#include "scoreio/model/score.h"

namespace scoreio {

class SyncWriter {
public:
    // Replaces `sync`, with points at the start, at every later tempo mark and at the end.
    static void write(Score& score, SyncData& sync);
};

} // namespace scoreio
