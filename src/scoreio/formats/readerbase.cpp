/*
 * Collects what a format's reader finds, within fixed limits, and finishes the score from it.
 * read() must come first, since it binds the score and loads the data that the rest works on. The
 * add operations check and count an item before they store it, and beats also raise the score's
 * resolution as they arrive. postProcessScore() then lays out the bars, drops empty companion
 * tracks and checks the finished result; a header read only gets its info trimmed.
 */
#include "scoreio/formats/readerbase.h"

#include <algorithm>
#include <limits>

#include "scoreio/formats/vld/writer.h"

namespace scoreio {
namespace {

// Given to every track without drums that comes through the shorter addTrack(), bass and standard
// tracks included.
constexpr int GuitarTranspose = -12;
constexpr double DefaultGraceValue = 32;

Beat makeGraceBeat(std::vector<Note> notes) {
    Beat beat;
    beat.type = "grace";
    beat.noteValue = DefaultGraceValue;
    for (const Note& note : notes) {
        // The last note with a value of its own decides for the whole beat: values 0, 16, 0 give
        // 16, and all zeros leave 32.
        if (note.noteValue != 0) beat.noteValue = note.noteValue;
    }
    beat.notes = std::move(notes);
    return beat;
}

} // namespace

void ReaderBase::read(const std::string& path, Score& target, ScoreReadMode readMode,
                      utils::Worker* /*worker*/) {
    score = &target;
    mode = readMode;
    data = std::make_unique<utils::ByteArray>();
    data->initWithFile(path);
}

void ReaderBase::postProcessScore() {
    if (mode == ScoreReadMode::Header) {
        score->trimInfo();
        return;
    }
    // The checks have to follow the expansion, because they measure the score's own bars and
    // patterns, not the collected ones.
    expandBars();
    cleanup();
    score->expand();
    requirePlayableBars();
    requireSavable();
}

// What opens must also save, and the workspace file holds every beat of the patterns with its notes and
// techniques, copies included.
void ReaderBase::requireSavable() const {
    size_t beatCount = 0;
    size_t notes = 0;
    uint64_t techniques = 0;
    for (const Track& track : score->tracks) {
        for (const Pattern& pattern : track.patterns) {
            beatCount += pattern.beats.size();
            for (const Beat& beat : pattern.beats) {
                notes += beat.notes.size();
                techniques += beat.techniqueCount();
            }
        }
    }
    requireReadable(beatCount <= MaxBeats && notes <= MaxNotes && techniques <= MaxWrittenTechniques);
    // The values of the beats keep to their ceiling by these counts.
    requireReadable(Writer::passedCeiling(*score).empty());
}

// However a file states its bars, the clicks, the pulses and the export cost what the bars last as played.
void ReaderBase::requirePlayableBars() {
    const std::string* checked = nullptr;
    for (const Bar& bar : score->bars) {
        // A run of bars with equal signatures is parsed once. The pointer stays valid because the
        // loop does not change the bars.
        if (checked && bar.timeSig == *checked) continue;
        checked = &bar.timeSig;
        const TimeSig timeSig = TimeSig::parse(bar.timeSig);
        // The second test limits the bar's length as a fraction, multiplied out so that nothing is
        // rounded: 9/8 passes if 9 is at most 8 times MaxBarWholeNotes. The 64-bit product cannot
        // overflow.
        requireReadable(timeSig.numerator <= MaxBarBeats &&
                        (timeSig.denominator <= 0 ||
                         timeSig.numerator <= int64_t{MaxBarWholeNotes} * timeSig.denominator));
    }
    requireReadable(score->getDefaultSync().totalTime <= MaxPlayedSeconds);
}

// The data and its cursor stay as they are, so the next score is read from where this one ended.
// Whatever is still needed from bars and beats must be processed before this call.
void ReaderBase::reset() {
    tempo = DefaultTempo;
    key = 0;
    keyMinor = 0;
    tripletFeel = 0;
    bars.clear();
    beats.clear();
    noteCount = 0;
    hasRepeatStart = false;
    repeats.clear();
    directions.clear();
    barRefs.clear();
    trackLyrics.clear();
    barLyrics.clear();
}

bool ReaderBase::checkVersion(std::span<const std::string_view> versions) {
    const auto match = std::ranges::find(versions, versionString);
    if (match == versions.end()) return false;
    // The position in the caller's list, so "ptab-4" gives 0 for PTBReader. Without a match the
    // old index stays.
    versionIndex = static_cast<int>(match - versions.begin());
    return true;
}

void ReaderBase::updateResolution(int value, int dots, int tuplet) {
    if (value < 1) return;
    // With at most 30 dots, the shift of a 31-bit value below fits into 64 bits.
    requireReadable(dots < std::numeric_limits<int>::digits);
    // Each dot halves the smallest part of the note: value 8 with two dots asks for a multiple of
    // 32. A tuplet total of 3 then asks for a multiple of 24 as well, starting from the resolution
    // just raised.
    int64_t resolution = raiseToMultiple(score->resolution, int64_t{value} << std::max(dots, 0));
    if (tuplet > 0) resolution = raiseToMultiple(resolution, int64_t{value} * tuplet);
    score->resolution = resolution;
}

std::string ReaderBase::trackTypeOf(const Stave& stave, bool isDrum) {
    if (isDrum) return "drum";
    if (stave.tuning.empty()) return "standard";
    // Needs at least one clef, which a stave built from an empty list has picked for itself.
    return stave.clefs.front().type == "bass" ? "bass" : "lead";
}

Track& ReaderBase::addTrack(const std::string& name, std::vector<int> tuning, bool isDrum) {
    if (isDrum) tuning.clear();
    // A stave without clefs picks the one that suits its tuning.
    const Stave stave(0, std::move(tuning), {});
    return addTrack(name, trackTypeOf(stave, isDrum), {stave}, isDrum ? 0 : GuitarTranspose);
}

Track& ReaderBase::addTrack(const std::string& name, const std::string& type, std::vector<Stave> staves,
                            int transpose) {
    requireReadable(!staves.empty() && score->tracks.size() < MaxTracks);
    // Its chords and lyrics tracks are named after it.
    keepText(3 * name.size());
    Track& track = score->addTrack(type, std::move(staves), transpose);
    track.name = name;

    // The tuning is read from the new track because staves has been moved from. Only the first
    // stave counts, so the list must not be empty.
    ChordsTrack& chords = score->addChordsTrack(track.staves.front().tuning);
    chords.name = name + " Chords";
    track.layout.chordsRef = chords.id;

    LyricsTrack& lyrics = score->addLyricsTrack();
    lyrics.name = name + " Lyrics";
    track.layout.lyricsRef = lyrics.id;
    return track;
}

Bar& ReaderBase::addBar(Bar bar) {
    requireReadable(bars.size() < MaxBars);
    keepText(bar.section.size() + bar.letter.size());
    return bars.emplace_back(std::move(bar));
}

Beat& ReaderBase::addBeat(Beat beat, int track, int bar, int staveId, int voiceId) {
    // Grace notes become a beat of their own in front of the main one, under the same limits and
    // counts. The recursion ends there, as that beat has no grace notes itself.
    if (!beat.graceNotes.empty())
        addBeat(makeGraceBeat(std::move(beat.graceNotes)), track, bar, staveId, voiceId);

    requireReadable(beats.size() < MaxBeats && beat.notes.size() <= MaxNotesOfBeat);
    noteCount += beat.notes.size();
    requireReadable(noteCount <= MaxNotes);
    saved.beats.spend(1);
    saved.notes.spend(beat.notes.size());
    saved.techniques.spend(beat.techniqueCount());
    keepText(beat.words.size() + beat.dynamics.size());
    // Converting a larger value to int below would be undefined.
    requireReadable(beat.noteValue <= std::numeric_limits<int>::max());
    if (beat.noteValue >= 1) updateResolution(static_cast<int>(beat.noteValue), beat.dots, beat.tuplet.total);
    beat.trackIndex = track;
    beat.barIndex = bar;
    beat.staveId = staveId;
    beat.voiceId = voiceId;
    return beats.emplace_back(std::move(beat));
}

void ReaderBase::addChord(Chord chord, int chordsTrack, int prog, int64_t posTicks) {
    // The name must be counted before the chord is moved away.
    keepText(chord.name.size());
    score->addChord(score->addChordDef(chordsTrack, std::move(chord)).id, chordsTrack, prog, posTicks);
}

void ReaderBase::addTempoChange(const TempoChange& change) {
    // The hint puts it in front of the changes at the same position.
    tempoChanges.insert(tempoChanges.lower_bound(change), change);
}

void ReaderBase::fillMixerTracks() {
    const size_t count = std::min(score->tracks.size(), score->mixer.tracks.size());
    for (size_t i = 0; i < count; ++i) {
        const Track& track = score->tracks[i];
        // Tracks and mixer entries are paired by index. A volume below 0 or a pan below -1 counts
        // as not set and leaves the mixer's own value.
        if (track.volume >= 0) score->mixer.tracks[i].volume = track.volume;
        if (track.pan >= -1) score->mixer.tracks[i].pan = track.pan;
    }
}

std::string ReaderBase::getBeatCursorId(int bar, int track, int staveId, int voiceId) {
    using std::to_string;
    // The separators keep bar 1 of track 12 apart from bar 11 of track 2.
    return to_string(bar) + '/' + to_string(track) + '/' + to_string(staveId) + '/' + to_string(voiceId);
}

} // namespace scoreio
