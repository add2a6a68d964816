/*
 * Reads a family of early layouts in which whole fields come and go with the version, hence the
 * many comparisons of versionIndex. Which tracks are used is known only once all beats have been
 * read. So readBeat collects the beats in pendingBeats under the track numbers of the file,
 * addUsedTracks then creates the tracks that have any, and read finally moves the beats over under
 * their new track numbers. Between these steps trackInfos holds the tuning, the sound settings and
 * the last beat of each track; the tunings must be there before the tracks and notes are read.
 */
#include "scoreio/formats/guitarpro/gtpreader.h"

#include <algorithm>
#include <bit>

#include "utils/textutils.h"

namespace scoreio {
namespace {

constexpr int MaxFileTracks = 8;
constexpr int StringSlots = 6;
constexpr int DrumMarker = 99;
constexpr int DeadFret = 100;
constexpr double FullVolume = 128;
constexpr double CentrePan = 64;

enum BarFlag : uint8_t { OpensRepeat = 0x01, ClosesRepeat = 0x02, HasEnding = 0x04 };

enum BeatFlag : uint8_t {
    HasText = 0x01,
    HasChord = 0x02,
    HasEffect = 0x04,
    IsRest = 0x08,
    IsDotted = 0x10,
    IsTriplet = 0x20,
    IsTied = 0x40,
};

enum BeatFlag2 : uint8_t { HasStroke = 0x01, HasMixChange = 0x02 };

// HasControllers is a mask of four bits, one for each controller: if the flags contain 0x06, two
// of them change and readMixChange skips 2 * 2 = 4 bytes.
enum MixFlag : uint8_t { HasInstrument = 0x01, HasControllers = 0x1e, HasTempo = 0x20 };

} // namespace

void GTPReader::read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) {
    GTPReaderBase::read(path, target, readMode, worker);
    if (!checkVersion(versions)) throw ScoreIOErr::Version;
    // The file gives no track count: from V103 on it has room for eight tracks, used or not, and
    // before that for one.
    const int trackCount = versionIndex >= V103 ? MaxFileTracks : 1;

    readInfo();
    tempo = data->readInt();
    if (data->readInt() != 0) tripletFeel = SwungEighths;
    if (versionIndex >= V103) key = data->readInt();
    trackInfos.resize(trackCount);
    for (TrackInfo& info : trackInfos) readTuning(info);
    const int barCount = data->readInt();
    readTracks(trackCount);
    if (versionIndex >= V103) data->skip(10);
    readBeats(barCount, trackCount);

    // Must come before the loop, which needs the index that this fills in.
    addUsedTracks();
    for (Beat& beat : pendingBeats) {
        // The track and bar are taken out before the beat is moved away. The index is set for
        // every beat here, because a track with a pending beat also has a lastBeat.
        const int track = trackInfos[beat.trackIndex].index;
        const int bar = beat.barIndex;
        addBeat(std::move(beat), track, bar, 0, 0);
    }
    postProcessScore();
}

void GTPReader::readInfo() {
    score->info.title = readStringByteSizeOfByte();
    score->info.artist = readStringByteSizeOfByte();
    readStringByteSizeOfByte(); // Notes.
}

void GTPReader::readTuning(TrackInfo& info) {
    // Older versions store no count and have six strings. A count of zero or less leaves the
    // tuning empty.
    const int strings = versionIndex >= V102 ? data->readInt() : StringSlots;
    for (int string = 0; string < strings; ++string) info.tuning.push_back(data->readInt());
    std::ranges::reverse(info.tuning);
}

void GTPReader::readTracks(int count) {
    stringCounts.clear();
    for (int track = 0; track < count; ++track) readTrack(track);
}

void GTPReader::readTrack(int track) {
    TrackInfo& info = trackInfos[track];
    // Relies on readTuning having filled this track already.
    stringCounts.push_back(static_cast<int>(info.tuning.size()));
    info.midiPreset = sum(data->readInt(), 1);
    // The older versions end the record here, so the remaining fields keep their defaults.
    if (versionIndex < V103) return;

    info.isDrum = data->readInt() == DrumMarker;
    info.name = readStringByteSizeOfByte();
    data->skip(1);
    info.volume = static_cast<float>(data->readInt() / FullVolume);
    // A stored 0, 64 and 128 become -1, 0 and 1.
    info.pan = static_cast<float>((data->readInt() - CentrePan) / CentrePan);
    data->skip(8);
    info.capo = data->readInt();
}

void GTPReader::readBeats(int barCount, int trackCount) {
    for (int index = 0; index < barCount; ++index) {
        Bar bar;
        timeSigNum = data->readUByte();
        timeSigDen = data->readUByte();
        bar.timeSig = utils::toTimeSig(timeSigNum, timeSigDen);
        data->skip(6);

        // The beat counts of all tracks come before the flags of the bar, and the beats after
        // them, so the counts have to be kept in between.
        std::array<int, MaxFileTracks> beatCounts{};
        for (int track = 0; track < trackCount; ++track) {
            data->skip(2);
            beatCounts[track] = data->readUByte();
            data->skip(9);
        }

        data->skip(2);
        const uint8_t flags = data->readUByte();
        bar.repeatStart = flags & OpensRepeat;
        if (flags & ClosesRepeat) bar.repeatCount = data->readUByte();
        if (flags & HasEnding) bar.altCount = data->readUByte();
        addBar(std::move(bar));

        for (int track = 0; track < trackCount; ++track) {
            for (int beat = 0; beat < beatCounts[track]; ++beat) readBeat(index, track);
        }
    }
}

void GTPReader::readBeat(int bar, int track) {
    Beat beat;
    beat.barIndex = bar;
    beat.trackIndex = track;
    data->skip(4);
    beat.noteValue = readNoteValue();

    const uint8_t flags = data->readUByte();
    // Without a second byte the value 0 turns off both the stroke and the mix change below.
    const uint8_t flags2 = versionIndex >= V220 ? data->readUByte() : 0;
    if (flags2 & HasMixChange) readMixChange(beat);
    if (flags2 & HasStroke) data->skip(2);
    if (flags & IsDotted) beat.dots = 1;
    if (flags & IsTriplet) {
        data->skip(1);
        beat.tuplet = Tuplet(3, 2);
    }
    if (flags & HasEffect) readBeatEffects(beat);
    if (flags & HasChord) readChord(beat, stringCounts[track]);
    if (flags & HasText) readText(beat);
    // Nothing about strings is stored for a tied beat, so readNotes must not run for it, even if
    // IsRest is set as well.
    if (flags & IsTied) {
        readLink(beat);
    } else if (!(flags & IsRest)) {
        readNotes(beat, track);
    }
    // Judged by the notes obtained and not by IsRest, so a tied beat with nothing before it
    // becomes a rest too.
    beat.type = beat.notes.empty() ? "rest" : "chord";

    requireReadable(pendingBeats.size() < MaxBeats);
    // An index is kept and not a pointer, because push_back may move the beats elsewhere. The size
    // before the push is the index of the new beat.
    trackInfos[track].lastBeat = pendingBeats.size();
    pendingBeats.push_back(std::move(beat));
}

void GTPReader::readMixChange(Beat& beat) {
    const uint8_t flags = data->readUByte();
    if (flags & HasTempo) {
        // A tempo of zero or less is ignored, though its bytes are consumed all the same.
        if (const int bpm = data->readInt(); bpm > 0) beat.bpm = static_cast<float>(bpm);
        data->skip(1);
    }
    // Each controller comes with the time that its change takes.
    data->skip(2 * std::popcount<unsigned>(flags & HasControllers));
    if (flags & HasInstrument) data->skip(1);
}

void GTPReader::readBeatEffects(Beat& beat) {
    switch (data->readUByte()) {
    case 1:
    case 2: beat.addEffect("vibrato"); break;
    case 3: readBend(beat, 0, "bend"); break;
    case 4: beat.addModifier("volume", "in"); break;
    case 5: beat.addModifier("tap"); break;
    case 6: beat.addModifier("slap"); break;
    case 7: beat.addModifier("pop"); break;
    case 8: beat.addEffect("harmonics", "natural"); break;
    case 9: beat.addEffect("harmonics", "artificial"); break;
    default: break;
    }
}

void GTPReader::readTremolo(Beat& beat) {
    addDip(beat, data->readInt());
}

void GTPReader::readChord(Beat& beat, int stringCount) {
    constexpr int CustomRoot = 12;
    // Both bits must be set: a kind of 0x0d counts as custom, one of 0x04 does not.
    constexpr int CustomKind = 0x0c;

    beat.chord.make().name = versionIndex >= V104 ? readStringByte(0) : readStringByteSizeOfByte();
    data->skip(1);
    const int root = data->readByte();
    data->skip(2);
    const int kind = data->readByte();
    // Only a chord that the editor has built itself comes with the description of its intervals.
    if (root != CustomRoot && (kind & CustomKind) != CustomKind) data->skip(32);
    // The frets follow only if this number is positive.
    if (data->readInt() > 0) beat.chord.make().frets = readChordFrets(StringSlots, stringCount);
}

void GTPReader::readText(Beat& beat) {
    beat.words = readStringByte(0);
}

// A tied beat has no notes in the file: it holds all those of the beat before.
void GTPReader::readLink(Beat& beat) {
    // readBeat updates lastBeat after this call, so it still points to the beat before on the same
    // track, and is empty for the first one.
    const std::optional<size_t> previous = trackInfos[beat.trackIndex].lastBeat;
    if (!previous) return;
    for (const Note& note : pendingBeats[*previous].notes) beat.addLinkToNote(beat.addNote(note), "tie");
}

void GTPReader::readNotes(Beat& beat, int track) {
    const uint8_t played = data->readUByte();
    const uint8_t withEffects = data->readUByte();
    const uint8_t withGrace = versionIndex >= V220 ? data->readUByte() : 0;
    // All masks come first, then the notes from string 5 down to string 0: a played mask of 0x21
    // is followed by the note of string 5 and then that of string 0.
    for (int string = StringSlots - 1; string >= 0; --string) {
        const int bit = 1 << string;
        if (played & bit) readNote(beat, track, string, withEffects & bit);
        // The grace note of a string stays in the file when its main note has been deleted.
        if (withGrace & bit) readGrace();
    }
}

void GTPReader::readNote(Beat& beat, int track, int string, bool hasEffects) {
    const TrackInfo& info = trackInfos[track];
    // The mask can name six strings while the tuning has fewer, so the index is checked before
    // use.
    requireReadable(string < std::ssize(info.tuning));

    Note note;
    note.str = string;
    const int fret = data->readUByte();
    note.dead = fret >= DeadFret;
    // A dead note counts as fret 0. With an open key of 64 and a capo at 2, fret 3 gives the key
    // 69 and a dead note 66.
    note.fret = note.dead ? 0 : fret;
    note.key = sum(info.tuning[string], note.fret, info.capo);
    const int index = beat.addNote(std::move(note));

    // Dynamics are stored with each note but kept once for the beat, so the last note read
    // decides.
    if (versionIndex >= V220) beat.dynamics = readDynamics();
    if (hasEffects) readNoteEffects(beat, index);
}

void GTPReader::readNoteEffects(Beat& beat, int note) {
    switch (data->readUByte()) {
    case 1:
    case 2: beat.addLinkToNote(note, "hopo"); break;
    case 3:
    case 4: beat.addLinkToNote(note, "slide"); break;
    case 5: readBend(beat, note, "bend"); break;
    case 6: readBend(beat, note, "bendRel"); break;
    default: break;
    }
}

void GTPReader::readBend(Beat& beat, int note, std::string_view type) {
    const double wholeTones = data->readDouble();
    // The stored size is in whole tones, so 1.5 becomes 3 semitones.
    beat.addBendToNote(note, type, 2 * wholeTones);
}

// The grace notes of these versions are not imported.
void GTPReader::readGrace() {
    data->skip(3);
}

void GTPReader::addUsedTracks() {
    for (TrackInfo& info : trackInfos) {
        // A track without beats is left out of the score; no pending beat refers to it, so its
        // index is not needed.
        if (!info.lastBeat) continue;
        Track& track = addTrack(info.name, info.tuning, info.isDrum);
        track.midiPreset = info.isDrum ? 1 : info.midiPreset;
        track.capo = info.capo;
        MixerItem& mixer = score->getMixerForTrack(track.id);
        mixer.volume = info.volume;
        mixer.pan = info.pan;
        info.index = track.id;
    }
}

} // namespace scoreio
