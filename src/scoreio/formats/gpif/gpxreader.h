#pragma once

// Reads Guitar Pro 6 files, and with them GPIF, the XML score document that Guitar Pro 7 uses too.
// Runs on the calling thread; it reports its progress to the worker and stops early when that is cancelled.

#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "scoreio/formats/gpif/diagrams.h"
#include "scoreio/formats/gpif/drummaps.h"
#include "scoreio/formats/gpif/element.h"
#include "scoreio/formats/gpif/idmap.h"
#include "scoreio/formats/readerbase.h"

namespace scoreio {

class GPXReader : public ReaderBase {
public:
    void read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) override;
    void postProcessScore() override;

protected:
    static constexpr int SemitonesPerOctave = 12;

    // What the two versions describe with different elements.
    struct Instrument {
        bool isDrum = false;
        std::vector<Stave> staves;
        int transpose = 0;
        int program = 0;
        pugi::xml_node capo;
        pugi::xml_node diagramCollection;
        DrumMap drumMap;
        std::vector<std::optional<int>> articulationKeys;
    };

    // Parses the text in place and reads it into the score.
    void readDocument(std::string& text, utils::Worker* worker);

    virtual void readTrack(const pugi::xml_node& track, int index);
    void addInstrument(const pugi::xml_node& track, int index, Instrument instrument);
    static std::vector<int> readTuning(const pugi::xml_node& owner);

private:
    // What the beats of a track look up.
    struct TrackTables {
        gpif::Diagrams diagrams;
        DrumMap drumMap;
        std::vector<std::optional<int>> articulationKeys;
    };

    struct Rhythm {
        int noteValue = 0; // 0 when its name is not known.
        int dots = 0;
        Tuplet tuplet;
    };

    // One staff of one track in one master bar.
    struct StaffBar {
        int track = 0;
        int staff = 0;
        int masterBar = 0;
    };

    void readXML(const pugi::xml_document& document, size_t documentSize, utils::Worker* worker);
    void readInfo();
    void fillXMLMaps(size_t documentSize);
    void readResolution();
    void readLyrics(const pugi::xml_node& lyrics, int track);

    void readMasterBar(const pugi::xml_node& masterBar, int index);
    void readDirection(const std::string& name, int bar);
    void readAutomation(const pugi::xml_node& automation);

    void readStaffBars(const std::vector<pugi::xml_node>& masterBars, utils::Worker* worker);
    // The Bar of each column of each master bar, simile marks resolved.
    std::vector<std::vector<int>> staffBarIds(const std::vector<pugi::xml_node>& masterBars, size_t columns);
    // The beats that the staff bars will make, grace notes aside.
    size_t countBeats(const std::vector<std::vector<int>>& rows);
    void readBar(const pugi::xml_node& bar, const StaffBar& place);
    void readClef(const pugi::xml_node& bar, const StaffBar& place);

    void readBeat(const pugi::xml_node& node, const StaffBar& place, int voice);
    void readChord(const std::string& id, int track, Beat& target);
    void readNote(const pugi::xml_node& node, const StaffBar& place, Beat& target);

    // The nodes point into the document, which lives only while readDocument runs.
    pugi::xml_node root;
    gpif::IdMap barNodes;
    gpif::IdMap voiceNodes;
    gpif::IdMap beatNodes;
    gpif::IdMap rhythmNodes;
    gpif::IdMap noteNodes;
    std::vector<Rhythm> rhythms; // By id.
    std::vector<TrackTables> trackTables;

    // An element may be referred to any number of times, on four levels, so a small document can describe a
    // score without end. The bytes of the document that are visited bound the time, and the bytes that are
    // kept the memory. Both are enough for some 400,000 beats; a long song of a large band has a tenth of
    // that.
    Budget visited{uint64_t{768} << 20};
    Budget kept{uint64_t{256} << 20};
};

} // namespace scoreio
