#pragma once

// Reads the header of a part-wise MusicXML file: its info, its resolution and one track for each part.
// No bars or notes reach the score, so both read modes give the same.

#include <string>

#include <pugixml.hpp>

#include "scoreio/formats/names.h"
#include "scoreio/formats/readerbase.h"
#include "scoreio/formats/xmlscanner.h"

namespace scoreio {

class MXMLReader : public ReaderBase {
public:
    static constexpr Named<int> durationValues[] = {{"whole", 1},  {"half", 2},    {"quarter", 4},
                                                    {"eighth", 8}, {"16th", 16},   {"32nd", 32},
                                                    {"64th", 64},  {"128th", 128}, {"256th", 256}};

    void read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) override;
    void postProcessScore() override {}

private:
    static size_t findHeaderEnd(XMLScanner& scanner, std::string& rootName);
    void readLaterDivisions(XMLScanner& scanner);
    void readDivisions(std::string& batch);
    void readXML(const pugi::xml_document& document);
    void readInfo();
    void readResolution();
    void readMasterBar(const pugi::xml_node& measure);
    void readTrack(const pugi::xml_node& entry);

    // Points into the document, which lives only while read runs.
    pugi::xml_node root;
};

} // namespace scoreio
