#pragma once

// Reads Guitar Pro 1 and 2 files. These always describe the same number of tracks, and only their bars tell
// which are in use, so nothing goes into the score until the whole file has been read.

#include "scoreio/formats/guitarpro/gtpreaderbase.h"

namespace scoreio {

class GTPReader : public GTPReaderBase {
public:
    static constexpr auto versions = std::to_array<std::string_view>({
        "FICHIER GUITARE PRO v1",
        "FICHIER GUITARE PRO v1.01",
        "FICHIER GUITARE PRO v1.02",
        "FICHIER GUITARE PRO v1.03",
        "FICHIER GUITARE PRO v1.04",
        "FICHIER GUITAR PRO v2.20",
        "FICHIER GUITAR PRO v2.21",
    });

    void read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) override;

private:
    // Indexes into `versions`.
    enum Version { V102 = 2, V103, V104, V220 };

    struct TrackInfo {
        std::vector<int> tuning;
        std::string name = "Track 1";
        int midiPreset = 1;
        bool isDrum = false;
        float volume = 1;
        float pan = 0;
        int capo = 0;
        // The track's latest entry in pendingBeats, if it has any.
        std::optional<size_t> lastBeat;
        // Its index in the score.
        int index = -1;
    };

    void readInfo();
    void readTuning(TrackInfo& info);
    void readTracks(int count);
    void readTrack(int track);
    void readBeats(int barCount, int trackCount);
    void readBeat(int bar, int track);
    void readMixChange(Beat& beat);
    void readBeatEffects(Beat& beat);
    void readTremolo(Beat& beat);
    void readChord(Beat& beat, int stringCount);
    void readText(Beat& beat);
    void readLink(Beat& beat);
    void readNotes(Beat& beat, int track);
    void readNote(Beat& beat, int track, int string, bool hasEffects);
    void readNoteEffects(Beat& beat, int note);
    void readBend(Beat& beat, int note, std::string_view type);
    void readGrace();
    void addUsedTracks();

    std::vector<TrackInfo> trackInfos;
    std::vector<Beat> pendingBeats;
};

} // namespace scoreio
