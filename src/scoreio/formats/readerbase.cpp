#include "scoreio/formats/readerbase.h"

#include <algorithm>
#include <limits>

#include "scoreio/formats/vld/writer.h"

namespace scoreio {
namespace {

constexpr int GuitarTranspose = -12;
constexpr double DefaultGraceValue = 32;

// The most bytes that a beat, a note and a technique take in a workspace file: every field written, keys,
// marks and digits of whole numbers included, a fractional number as wide as it gets, and a text as long as
// escapes can make it.
constexpr uint64_t BeatMarkBytes = 190;
constexpr uint64_t NoteMarkBytes = 80;
constexpr uint64_t ModifierMarkBytes = 100;
constexpr uint64_t PointBytes = 50;
constexpr uint64_t EffectMarkBytes = 40;
constexpr uint64_t LinkMarkBytes = 30;
constexpr uint64_t EscapedBytes = 6;

uint64_t digitsOf(int64_t number) {
    uint64_t digits = number < 0 ? 2 : 1;
    for (uint64_t left = number < 0 ? 0 - static_cast<uint64_t>(number) : number; left >= 10; left /= 10)
        ++digits;
    return digits;
}

uint64_t textBytesAtMost(const Beat& beat) {
    uint64_t bytes =
        BeatMarkBytes + EscapedBytes * (beat.type.size() + beat.dynamics.size() + beat.words.size());
    for (const int64_t number :
         {int64_t{beat.staveId}, int64_t{beat.voiceId}, beat.posTicks, beat.durTicks, int64_t{beat.dots},
          int64_t{beat.stroke}, int64_t{beat.tuplet.total}, int64_t{beat.tuplet.space}})
        bytes += digitsOf(number);
    for (const Note& note : beat.notes) {
        bytes += NoteMarkBytes + EscapedBytes * note.acc.size() + digitsOf(note.key) + digitsOf(note.str) +
                 digitsOf(note.fret) + digitsOf(note.lf) + digitsOf(note.rf);
    }
    for (const Modifier& modifier : beat.modifiers) {
        bytes += ModifierMarkBytes + EscapedBytes * (modifier.type.size() + modifier.subType.size()) +
                 digitsOf(modifier.index) + PointBytes * modifier.pitchAlt.size();
    }
    for (const Effect& effect : beat.effects)
        bytes += EffectMarkBytes + EscapedBytes * (effect.type.size() + effect.subType.size()) +
                 digitsOf(effect.index);
    for (const Link& link : beat.links)
        bytes += LinkMarkBytes + EscapedBytes * link.type.size() + digitsOf(link.index);
    return bytes;
}

Beat makeGraceBeat(std::vector<Note> notes) {
    Beat beat;
    beat.type = "grace";
    beat.noteValue = DefaultGraceValue;
    for (const Note& note : notes) {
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
    uint64_t beatText = 0;
    for (const Track& track : score->tracks) {
        for (const Pattern& pattern : track.patterns) {
            beatCount += pattern.beats.size();
            for (const Beat& beat : pattern.beats) {
                notes += beat.notes.size();
                techniques += beat.techniqueCount();
                beatText += textBytesAtMost(beat);
            }
        }
    }
    requireReadable(beatCount <= MaxBeats && notes <= MaxNotes && techniques <= MaxWrittenTechniques);

    // The values of the beats keep to their ceiling by these counts. Bars, placements, chords, names and the
    // like are held to theirs by measuring the text that the save would write: without the beats, which cost
    // the most to write, as long as the most text that they can take leaves room; else the whole of it.
    if (beatText <= MaxWorkspaceText) {
        std::vector<std::vector<Beat>> held;
        for (Track& track : score->tracks) {
            for (Pattern& pattern : track.patterns) held.push_back(std::move(pattern.beats));
        }
        bool fits = false;
        try {
            fits = Writer::fits(*score, beatText);
        } catch (const std::exception&) {
        }
        auto next = held.begin();
        for (Track& track : score->tracks) {
            for (Pattern& pattern : track.patterns) pattern.beats = std::move(*next++);
        }
        if (fits) return;
    }
    requireReadable(Writer::fits(*score));
}

// However a file states its bars, the clicks, the pulses and the export cost what the bars last as played.
void ReaderBase::requirePlayableBars() {
    const std::string* checked = nullptr;
    for (const Bar& bar : score->bars) {
        if (checked && bar.timeSig == *checked) continue;
        checked = &bar.timeSig;
        const TimeSig timeSig = TimeSig::parse(bar.timeSig);
        requireReadable(timeSig.numerator <= MaxBarBeats &&
                        (timeSig.denominator <= 0 ||
                         timeSig.numerator <= int64_t{MaxBarWholeNotes} * timeSig.denominator));
    }
    requireReadable(score->getDefaultSync().totalTime <= MaxPlayedSeconds);
}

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
    versionIndex = static_cast<int>(match - versions.begin());
    return true;
}

void ReaderBase::updateResolution(int value, int dots, int tuplet) {
    if (value < 1) return;
    requireReadable(dots < std::numeric_limits<int>::digits);
    int64_t resolution = raiseToMultiple(score->resolution, int64_t{value} << std::max(dots, 0));
    if (tuplet > 0) resolution = raiseToMultiple(resolution, int64_t{value} * tuplet);
    score->resolution = resolution;
}

std::string ReaderBase::trackTypeOf(const Stave& stave, bool isDrum) {
    if (isDrum) return "drum";
    if (stave.tuning.empty()) return "standard";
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
    if (!beat.graceNotes.empty())
        addBeat(makeGraceBeat(std::move(beat.graceNotes)), track, bar, staveId, voiceId);

    requireReadable(beats.size() < MaxBeats && beat.notes.size() <= MaxNotesOfBeat);
    noteCount += beat.notes.size();
    requireReadable(noteCount <= MaxNotes);
    saved.beats.spend(1);
    saved.notes.spend(beat.notes.size());
    saved.techniques.spend(beat.techniqueCount());
    keepText(beat.words.size() + beat.dynamics.size());
    requireReadable(beat.noteValue <= std::numeric_limits<int>::max());
    if (beat.noteValue >= 1) updateResolution(static_cast<int>(beat.noteValue), beat.dots, beat.tuplet.total);
    beat.trackIndex = track;
    beat.barIndex = bar;
    beat.staveId = staveId;
    beat.voiceId = voiceId;
    return beats.emplace_back(std::move(beat));
}

void ReaderBase::addChord(Chord chord, int chordsTrack, int prog, int64_t posTicks) {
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
        if (track.volume >= 0) score->mixer.tracks[i].volume = track.volume;
        if (track.pan >= -1) score->mixer.tracks[i].pan = track.pan;
    }
}

std::string ReaderBase::getBeatCursorId(int bar, int track, int staveId, int voiceId) {
    using std::to_string;
    return to_string(bar) + '/' + to_string(track) + '/' + to_string(staveId) + '/' + to_string(voiceId);
}

} // namespace scoreio
