#pragma once

// The base of every score reader. While a file is read its tracks go straight into the score, and its bars,
// beats, lyrics and jumps are collected here; post-processing turns them into patterns and bars in playback
// order. A reader serves one read, on one thread.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "scoreio/formats/checks.h"
#include "scoreio/formats/signs.h"
#include "scoreio/limits.h"
#include "scoreio/model/score.h"
#include "utils/bytearray.h"
#include "utils/worker.h"

namespace scoreio {

enum class ScoreReadMode {
    Header, // The info and, for imported formats, the tracks.
    Full,
};

struct TempoChange {
    int bar = 0;
    // Counted from the start of the bar's pattern.
    int64_t posTicks = 0;
    float bpm = 0;

    bool operator<(const TempoChange& other) const { return posTicks < other.posTicks; }
};

class ReaderBase {
public:
    virtual ~ReaderBase() = default;

    // Here this only loads the file; a format's reader goes on from there.
    virtual void read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker);
    // The last step of every read. A reader that has collected beats calls postProcessBeats() before it.
    virtual void postProcessScore();
    void postProcessBeats();

    // Forgets what has been collected, so that a second score can be read from the same file.
    void reset();
    // Whether versionString is one of the texts; if so, versionIndex tells which.
    bool checkVersion(std::span<const std::string_view> versions);
    // Raises the resolution so that such a note lasts a whole number of ticks.
    void updateResolution(int value, int dots, int tuplet);

    // Every track gets a chords track and a lyrics track at the same index. What these four operations return
    // is valid until the next of its kind is added.
    Track& addTrack(const std::string& name, std::vector<int> tuning, bool isDrum);
    Track& addTrack(const std::string& name, const std::string& type, std::vector<Stave> staves,
                    int transpose);
    Bar& addBar(Bar bar);
    Beat& addBeat(Beat beat, int track, int bar, int staveId, int voiceId);

    void addChord(Chord chord, int chordsTrack, int prog, int64_t posTicks);
    // The n-th line of a track is sung on the n-th pass through its bars, from the bar `barOffset` on.
    void addLyrics(const std::string& text, int track, int barOffset);
    void addTempoChange(const TempoChange& change);
    void addDirection(DirectionType type, int bar, DirectionType alType = DirectionType::None);

    void fillMixerTracks();
    void fillPickupBar(int64_t /*ticks*/) {}
    static std::string getBeatCursorId(int bar, int track, int staveId, int voiceId);

protected:
    static std::string trackTypeOf(const Stave& stave, bool isDrum);
    // What opens must also save: the score keeps to what its workspace file may hold.
    void requireSavable() const;
    // Counts text that the score keeps and its workspace file holds.
    void keepText(size_t bytes) { saved.text.spend(bytes); }

    Score* score = nullptr;
    ScoreReadMode mode = ScoreReadMode::Header;
    std::unique_ptr<utils::ByteArray> data;
    std::string versionString;
    int versionIndex = 0;

    // What the piece starts with, unless its first bar says otherwise.
    int tempo = DefaultTempo;
    int key = 0;
    int keyMinor = 0;
    // The swung note value of every bar that has none of its own.
    int tripletFeel = 0;

    std::vector<Bar> bars;
    std::vector<Beat> beats;
    // The notes of all beats, grace notes included.
    size_t noteCount = 0;

private:
    // Answers of getTargetBarIndexOfDirectionsAt that are not bars.
    static constexpr int NoJump = -1;
    static constexpr int EndOfPiece = -2;

    // Where a written bar lies in the patterns, which are cut at the same bars for all tracks.
    struct BarRef {
        int ref = 0;
        int64_t posTicks = 0;
        int64_t durTicks = 0;
        size_t noteCount = 0;
    };

    struct PlayedBar {
        int bar = 0;
        // How often the bar has been played since the last jump.
        int pass = 0;
    };

    struct Verse {
        int barOffset = 0;
        std::vector<std::string> words;
        size_t cursor = 0;
    };

    struct Syllable {
        std::string text;
        // Counted from the start of the bar.
        int64_t posTicks = 0;
        int64_t durTicks = 0;
    };

    // patterns.cpp
    void cutPatterns();
    void startNewPattern();
    void incrementPattern(int64_t ticks);
    void applyPieceDefaults();
    std::vector<Beat*> placeBeats();
    void alignPickupBar();
    void applyTempoChanges(std::span<Beat* const> placed);
    void fillPatterns(std::span<Beat* const> placed);
    void collectChords(int track);

    // links.cpp
    void resolveLinks(Track& track);
    void connectLinkedNotesBetween(int from, int to, int noteIndex, Pattern& pattern);

    // playorder.cpp
    void repeatStart(int bar);
    void repeatAlt(int count, int bar, std::vector<int> endings);
    void repeatEnd(int count, int bar, bool lastBar);
    std::vector<PlayedBar> findPlayOrder();
    int getTargetBarIndexOfDirectionsAt(int bar);

    void requirePlayableBars();

    // timeline.cpp
    void expandBars();
    void startNewPatternRef(int ref, int64_t posTicks, int64_t startTicks);
    void incrementPatternRef(int64_t ticks);
    void cleanup();

    // lyrics.cpp
    void matchNextBeatWithLyrics(int track, int bar, int64_t posTicks, int64_t durTicks);
    void placeLyrics(const PlayedBar& played, int64_t posTicks);
    void addWordToLyricsTrack(int lyricsTrack, const std::string& text, int64_t posTicks, int64_t durTicks,
                              bool lastWord);

    std::multiset<TempoChange> tempoChanges;
    bool inRepeat = false;
    bool hasRepeatStart = false;
    std::vector<Repeat> repeats;
    std::vector<Direction> directions;
    std::vector<BarRef> barRefs;
    // The verses by track, and the syllables that have found a beat by bar, verse and track.
    std::map<int, std::vector<Verse>> trackLyrics;
    std::map<std::tuple<int, int, int>, std::vector<Syllable>> barLyrics;

    Budget placements{MaxPlacements};
    Budget copies{MaxCopies};
    // What the workspace file will hold, counted as it is read, copies included, so that a file past it is
    // refused before the rest is built. Not reset: a reader that merges two scores holds both to it together.
    struct Saved {
        Budget beats{MaxBeats};
        Budget notes{MaxNotes};
        Budget techniques{MaxWrittenTechniques};
        Budget text{MaxImportedText};
    } saved;
};

} // namespace scoreio
