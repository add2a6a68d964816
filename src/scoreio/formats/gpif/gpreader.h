#pragma once

// Reads Guitar Pro 7 files: a zip archive with a GPIF document, whose tracks differ from those of Guitar
// Pro 6.

#include <string>

#include "scoreio/formats/gpif/gpxreader.h"

namespace scoreio {

class GPReader : public GPXReader {
public:
    void read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) override;

    // The document's text. Throws ScoreIOErr::Read.
    static std::string readArchive(const std::string& path);

protected:
    void readTrack(const pugi::xml_node& track, int index) override;
};

} // namespace scoreio
