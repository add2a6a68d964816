#pragma once

// The score: the root of the record tree, and the operations that build, look up and tidy it.
// A score has no lock and is used by one thread at a time. What it derives from itself is handed
// out by value or as a shared immutable map, so any thread may keep that after the score is gone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scoreio/model/bar.h"
#include "scoreio/model/chords.h"
#include "scoreio/model/info.h"
#include "scoreio/model/layout.h"
#include "scoreio/model/lyrics.h"
#include "scoreio/model/mixer.h"
#include "scoreio/model/syncdata.h"
#include "scoreio/model/track.h"
#include "scoreio/playback/event.h"
#include "scoreio/playback/pulsemap.h"
#include "utils/jsonobject.h"

namespace scoreio {

// What the score JSON holds, at the values that a JSON without the key reads as.
struct ScoreRecord : JSONObject<ScoreRecord> {
    static constexpr double CurrentVersion = 1.1;

    double version = 0;
    double prevVersion = 0; // The version of the JSON that the score was read from.
    int64_t resolution = 0; // Ticks per whole note.
    int64_t totalTicks = 0;
    Info info;
    std::vector<Bar> bars;
    std::vector<Track> tracks;
    std::vector<MixedTrack> mixedTracks;
    Mixer mixer;
    std::vector<LyricsTrack> lyrics;
    std::vector<ChordsTrack> chords;
    std::vector<SyncData> sync;
    nlohmann::json settings = nlohmann::json::object();

    static void setFields(auto& fields) {
        fields.required("version", &ScoreRecord::version);
        fields.optional("prevVersion", &ScoreRecord::prevVersion);
        fields.required("resolution", &ScoreRecord::resolution);
        fields.required("totalTicks", &ScoreRecord::totalTicks);
        fields.required("info", &ScoreRecord::info);
        fields.required("bars", &ScoreRecord::bars);
        fields.required("tracks", &ScoreRecord::tracks);
        fields.optional("mixedTracks", &ScoreRecord::mixedTracks);
        fields.required("mixer", &ScoreRecord::mixer);
        fields.required("lyrics", &ScoreRecord::lyrics);
        fields.required("chords", &ScoreRecord::chords);
        fields.required("sync", &ScoreRecord::sync);
        fields.required("settings", &ScoreRecord::settings);
    }
};

// An index must name an existing element, or std::out_of_range is thrown, except where an
// operation returns a pointer or says otherwise. A returned element lives until its list changes.
class Score : public ScoreRecord {
public:
    static constexpr int64_t DefaultResolution = 48;

    // As the index of a pattern, a progression or a reference: the one added last.
    static constexpr int Last = -1;

    Score();
    explicit Score(const nlohmann::json& json);

    // Replaces the score and upgrades older versions. Throws the JSON library's error when the
    // JSON has no numeric version.
    void parse(const nlohmann::json& json);
    // Frees the value's parts as they are read.
    void parse(nlohmann::json&& json);

    void setResolution(int64_t newResolution);
    int64_t getTotalTicks();

    // Gives every bar its signature, key, position and length, for use. Throws ScoreIOErr::Read when the
    // copied texts would take an absurd amount of memory.
    void expand();
    // Blanks what bars inherit, for storage.
    void shrink();
    // Removes tempo marks that repeat the tempo in force.
    void cleanup();
    // Ends a header-only import. The texts are kept exactly as the file gives them.
    void trimInfo() {}

    // Takes the user's data from the stored copy of this score, as far as the tracks still match.
    void updateWithScore(const Score& stored);

    // Sync data is keyed by the recording's checksum. The empty checksum is never found.
    int getSyncIndex(const std::string& checksum) const;
    SyncData& setSync(SyncData data);
    void clearSync(const SyncData& data);
    // The stored entry, or the default sync without its points.
    SyncData getSync(const std::string& checksum);
    // The score played at its written tempos.
    SyncData getDefaultSync();

    // These throw ScoreIOErr::Read for a score that unrolls to an absurd size. The event map and
    // the pulse map are kept until clearMaps, whatever else happens to the score.
    std::shared_ptr<const EventMap> getEventMap();
    std::shared_ptr<const EventMap> getMetronomeMap(short accentKey, short beatKey);
    std::shared_ptr<const PulseMap> getPulseMap();
    void clearMaps();
    void addTempoChange(int bar, double bpm);

    Track& addTrack(std::string type, std::vector<Stave> staves, int transpose = 0);
    int getTrackCount() const;
    // Empty when there is no such track.
    std::string getTrackType(int track) const;
    MixerItem& getMixerForTrack(int track);
    TrackLayout& getLayoutForTrack(int track);
    int getCapoAtTrack(int track) const;
    Stave& getStave(int track, int stave);
    int getStaveCount(int track) const;
    int getStringCount(int track, int stave) const;
    const std::vector<int>& getTuning(int track, int stave) const;
    // 0 when the stave has no such string.
    int getTuningAtString(int track, int stave, int string) const;
    void addClef(Clef clef, int track, int stave);

    Bar& addBar(Bar bar);
    int getBarCount() const;
    // Needs expanded bars. Positions outside the score give its first or last bar.
    const Bar* getBarAtTicks(int64_t ticks) const;

    int getPatternCount(int track) const;
    Pattern* getPattern(int track, int index);
    Pattern& addPattern(int track);
    PatternRef* getPatternRef(int track, int index);
    PatternRef& addPatternRef(int track, int pattern, int64_t posTicks, int64_t startTicks, int64_t durTicks);
    // Inserts behind every beat that starts no later, which moves the beats that start later.
    Beat& addBeat(Beat beat, int track, int pattern);
    // Gives the order that addBeat would, and stays fast however the voices are interleaved.
    void addBeats(std::vector<Beat> beats, int track, int pattern);

    int getChordsTrackCount() const;
    ChordsTrack* getChordsTrack(int index);
    ChordsTrack& addChordsTrack(std::vector<int> tuning);
    int getProgCount(int chordsTrack) const;
    Prog* getProg(int chordsTrack, int index);
    Prog& addProg(int chordsTrack);
    // 0 when there is no such chords track.
    int getProgRefCount(int chordsTrack) const;
    ProgRef* getProgRef(int chordsTrack, int index);
    ProgRef& addProgRef(int chordsTrack, int prog, int64_t posTicks, int64_t startTicks, int64_t durTicks);
    // Returns the stored definition with the same hash, if there is one.
    Chord& addChordDef(int chordsTrack, Chord chord);
    ChordRef& addChord(int chordId, int chordsTrack, int prog, int64_t posTicks);

    int getLyricsTrackCount() const;
    LyricsTrack* getLyricsTrack(int index);
    LyricsTrack& addLyricsTrack();

    // These renumber what follows and every reference to it, and ignore an index out of range.
    void removeChordsTrack(int index);
    void removeProg(int chordsTrack, int prog);
    void removeProgRef(int chordsTrack, int index);
    void removeLyricsTrack(int index);

private:
    static void beforeParseV02(nlohmann::json& json);
    void markRead(double storedVersion);

    bool expanded = false;
    std::shared_ptr<const EventMap> eventMap;
    std::shared_ptr<const PulseMap> pulseMap;
};

} // namespace scoreio
