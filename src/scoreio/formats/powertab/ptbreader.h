#pragma once

// Reads Power Tab files. A file holds two whole scores, one for guitars and one for basses, which become one.
// A score is a list of sections, each one line of music, in which everything is placed by its position.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scoreio/formats/powertab/positionindex.h"
#include "scoreio/formats/powertab/ptbreaderbase.h"

namespace scoreio {

class PTBReader : public PTBReaderBase {
public:
    static constexpr std::string_view versions[] = {"ptab-4"};

    void read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) override;

private:
    struct Guitar {
        std::string name;
        int midiPreset = 0;
        float volume = 0;
        float pan = 0;
        int capo = 0;
        std::vector<int> tuning; // Lowest string first.
        bool hasBeats = false;   // Rests do not count.
    };

    // Says which guitars play a staff from a position on.
    struct GuitarIn {
        int section = 0;
        int staff = 0;
        int position = 0;
        int guitarMask = 0;
    };

    struct TempoMarker {
        int section = 0;
        int position = 0;
        int bpm = 0;
        int tripletFeel = 0;
    };

    struct AlternateEnding {
        int section = 0;
        int position = 0;
        int endingMask = 0;
    };

    void readInfo();
    void readSongInfo();
    void readLessonInfo();
    void readInstruments();
    void clearVectors();
    // Once the guitar changes, tempo markers and endings are read, before the sections that look them up.
    void indexPlacements();

    void readTrack();
    void readChordDiagram();
    void readFloatingText();
    void readFontSetting();
    void readGuitarIn();
    void readTempoMarker();
    void readDynamic();
    void readSectionSymbol();
    int readPosition();

    // The guitar that plays, or -1. A staff keeps its guitar from section to section, so the order of calls
    // matters.
    int trackIndexAt(int staff, int section, int position);
    const TempoMarker* ptbTempoAt(int section, int position) const;
    // The number of the highest ending that starts here, or 0.
    int repeatAltAt(int section, int position) const;

    void addPlayingGuitars();
    void applyTempoMarkers();

    void readSection(int section);
    // Opens a bar and returns the data byte of its line.
    uint8_t readBarLine(int section, int position);
    void readKeySignature();
    void readTimeSignature(Bar& bar);
    void readRehearsalSign(Bar& bar);
    void readDirection();
    void readChordText();
    void readRhythmSlash();
    void readStaff(int staff, int section);
    // Lengthens the last bar by the multi-bar rests between its position and `end`.
    void processMultiBarRests(int end);
    int barIndexAt(int section, int position) const;

    void readBeat(int staff, int voice, int section);
    void readNote(Beat& beat, const Guitar& guitar);
    void readNoteEffects(Beat& beat, int noteIndex);
    void readBend(Beat& beat, int noteIndex, const std::array<uint8_t, 4>& symbol);

    Score bassScore;
    std::vector<Guitar> tracks;
    std::vector<GuitarIn> guitarIns;
    std::vector<TempoMarker> tempoMarkers;
    std::vector<AlternateEnding> sectionSymbols;
    PositionIndex guitarInIndex;
    PositionIndex tempoIndex;
    PositionIndex endingIndex;
    // The bars of the section that is being read.
    PositionIndex barIndex;
    std::vector<Beat> sectionBeats;
    std::map<int, int> multiBarRests; // The longest at each position of the section.
    std::map<int, int> bendValues;    // The last amount bent on each string.
    std::map<int, int> staffGuitars;  // The guitar mask in force on each staff.
};

} // namespace scoreio
