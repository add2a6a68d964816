/*
 * Parses a song strictly front to back: version text, header, bar and track counts, the bars, the
 * tracks, then the beats bar by bar and, within a bar, track by track. Nothing in the data is
 * addressed by offset, so each step must consume exactly its own bytes or all that follows is
 * misread. State crosses between steps in members: the time signature carries over from bar to
 * bar, and the channel table from the header is looked up again by the tracks. The readers for
 * later versions keep this sequence and override single steps of it.
 */
#include "scoreio/formats/guitarpro/gp3reader.h"

#include <algorithm>
#include <stdexcept>

#include "utils/textutils.h"

namespace scoreio {
namespace {

constexpr int TrackNameSize = 40;
constexpr int DrumChannel = 10;
// The file has room for the keys of seven strings only, so none of its bytes back a count far beyond that.
constexpr int MaxStrings = 64;
constexpr float FullVolume = 16;
constexpr float CentreBalance = 8;

} // namespace

void GP3Reader::read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) {
    GTPReaderBase::read(path, target, readMode, worker);
    // The list comes from a virtual call, so a derived reader is matched against its own version
    // texts.
    if (!checkVersion(getVersions())) throw ScoreIOErr::Version;

    readHeader();
    const int barCount = data->readInt();
    const int trackCount = data->readInt();
    readBars(barCount);
    readTracks(trackCount);
    // Beats come last, so any other mode can leave them out and still have the bars and tracks in
    // place.
    if (mode == ScoreReadMode::Full) readBeats(barCount, trackCount);
    postProcessScore();
}

void GP3Reader::readHeader() {
    readInfo();
    if (data->readBool()) tripletFeel = SwungEighths;
    tempo = data->readInt();
    key = data->readInt();
    readChannels();
}

void GP3Reader::readInfo() {
    Info& info = score->info;
    info.title = readStringByteSizeOfInteger();
    readStringByteSizeOfInteger(); // Subtitle.
    info.artist = readStringByteSizeOfInteger();
    info.album = readStringByteSizeOfInteger();
    readAuthors();
    info.copyright = readStringByteSizeOfInteger();
    info.transcribedBy = readStringByteSizeOfInteger();
    readStringByteSizeOfInteger(); // Instructions.
    for (int notices = data->readInt(); notices > 0; --notices) readStringByteSizeOfInteger();
}

void GP3Reader::readAuthors() {
    score->info.lyricsBy = readStringByteSizeOfInteger();
}

void GP3Reader::readChannels() {
    // The table has all 64 entries whether or not a track uses them.
    for (Channel& channel : channels) {
        channel.instrument = data->readInt();
        channel.volume = data->readByte();
        channel.balance = data->readByte();
        data->skip(6); // Chorus, reverb, phaser, tremolo and padding.
    }
}

void GP3Reader::readBars(int count) {
    for (int index = 0; index < count; ++index) readBar(index);
}

void GP3Reader::readBar(int /*index*/) {
    const uint8_t flags = data->readUByte();
    Bar bar = readBarStart(flags);
    // The flags alone tell which optional fields are present, so the order of these tests is the
    // order of the data.
    if (flags & ClosesRepeat) bar.repeatCount = data->readByte();
    if (flags & HasEnding) bar.altCount = data->readUByte();
    readBarMarks(bar, flags);
    addBar(std::move(bar));
}

Bar GP3Reader::readBarStart(uint8_t flags) {
    // A part that is not given keeps its value from an earlier bar: after 3/4, a bar that gives
    // just the numerator 4 becomes 4/4.
    if (flags & HasNumerator) timeSigNum = data->readByte();
    if (flags & HasDenominator) timeSigDen = data->readByte();
    Bar bar;
    bar.timeSig = utils::toTimeSig(timeSigNum, timeSigDen);
    bar.repeatStart = flags & OpensRepeat;
    return bar;
}

void GP3Reader::readBarMarks(Bar& bar, uint8_t flags) {
    if (flags & HasSection) {
        bar.section = readStringByteSizeOfInteger();
        readColor();
    }
    if (flags & HasKey) {
        bar.key.acc = data->readByte();
        bar.key.mode = data->readBool() ? "m" : "";
    }
}

void GP3Reader::readTracks(int count) {
    stringCounts.clear();
    for (int index = 0; index < count; ++index) readTrack(index);
}

void GP3Reader::readTrack(int /*index*/) {
    data->skip(1); // Flags.
    const std::string name = readStringByte(TrackNameSize);
    std::vector<int> tuning = readTuning();
    stringCounts.push_back(static_cast<int>(tuning.size()));
    data->skip(4); // MIDI port.
    const int channelNumber = data->readInt();
    // Channels count from 1, so 1 to 64 map to entries 0 to 63 and anything else must be refused
    // before it is used as an index.
    requireReadable(channelNumber >= 1 && channelNumber <= std::ssize(channels));
    const Channel& channel = channels[channelNumber - 1];
    const bool isDrum = channelNumber == DrumChannel;

    Track& track = addTrack(name, std::move(tuning), isDrum);
    track.midiPreset = isDrum || channel.instrument < 0 ? 1 : sum(channel.instrument, 1);
    MixerItem& mixer = score->getMixerForTrack(track.id);
    // Volume 16 becomes 1.0; balances of 0, 8 and 16 become pans of -1, 0 and 1.
    mixer.volume = channel.volume / FullVolume;
    mixer.pan = (channel.balance - CentreBalance) / CentreBalance;

    data->skip(8); // Channel for effects, number of frets.
    track.capo = data->readInt();
    readColor();
}

std::vector<int> GP3Reader::readTuning() {
    const int strings = std::max(data->readInt(), 0);
    requireReadable(strings <= MaxStrings);
    std::vector<int> tuning(strings);
    // All seven slots are read whatever the count, to keep the position right. They fill the
    // tuning from its end: with six strings, slot 0 lands at index 5, slot 5 at index 0, and slot
    // 6 is dropped.
    for (int slot = 0; slot < StringSlots; ++slot) {
        const int openKey = data->readInt();
        if (slot < strings) tuning[strings - 1 - slot] = openKey;
    }
    return tuning;
}

void GP3Reader::readBeats(int barCount, int trackCount) {
    // Only the beats are treated this leniently: the same exception from the header, bars or
    // tracks leaves read.
    try {
        for (int bar = 0; bar < barCount; ++bar) {
            for (int track = 0; track < trackCount; ++track) readBarBeats(bar, track);
        }
    } catch (const std::out_of_range&) {
        // A file that is cut off here is still worth opening, with the beats that it has.
    }
}

void GP3Reader::readBarBeats(int bar, int track) {
    readVoice(bar, track, 0);
}

void GP3Reader::readVoice(int bar, int track, int voice) {
    for (int left = data->readInt(); left > 0; --left) readBeat(bar, track, voice);
}

} // namespace scoreio
