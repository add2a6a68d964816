#pragma once

// Reads a workspace file, which holds a finished score.

#include "scoreio/formats/readerbase.h"

namespace scoreio {

class Reader : public ReaderBase {
public:
    void read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) override;
};

// Only the version and the info of a score's JSON.
nlohmann::json getScoreInfoFieldsFromJSON(const nlohmann::json& json);

} // namespace scoreio
