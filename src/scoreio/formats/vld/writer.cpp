#include "scoreio/formats/vld/writer.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "scoreio/errors.h"
#include "scoreio/formats/vld/format.h"
#include "utils/log.h"
#include "utils/replacefile.h"

namespace scoreio {
namespace {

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

// The log tells a score that the reader would refuse from a file that the system would not take.
bool writeShrunk(const std::string& path, Score& score) try {
    score.shrink();
    const std::string text = score.str();
    if (const std::string passed = passedCeiling(text); !passed.empty()) {
        logger::error << "The score is not saved at " << path << ", as it would not open again: " << passed
                      << "\n";
        return false;
    }
    if (utils::replaceFile(path, Writer::pack(text))) return true;
    logger::error << "Failed to write vld file at " << path << ": " << std::strerror(errno) << "\n";
    return false;
} catch (const std::exception& failure) {
    logger::error << "Failed to write vld file at " << path << ": " << failure.what() << "\n";
    return false;
} catch (...) {
    return false;
}

} // namespace

// Bars, placements, chords, names and the like are measured in the text that the save would write: without
// the beats, which cost the most to write, as long as the most text that they can take leaves room; else the
// whole of it. What the text without them passes, the whole text passes too.
std::string Writer::passedCeiling(Score& score) {
    uint64_t beatText = 0;
    std::vector<std::vector<Beat>> held;
    for (Track& track : score.tracks) {
        for (Pattern& pattern : track.patterns) {
            for (const Beat& beat : pattern.beats) beatText += textBytesAtMost(beat);
            held.push_back(std::move(pattern.beats));
        }
    }
    std::string found;
    bool fits = false;
    try {
        score.shrink();
        const std::string text = score.str();
        found = scoreio::passedCeiling(measureWorkspace(text));
        if (found.empty()) found = passed("bytes of text besides the beats", text.size(), MaxWorkspaceText);
        fits = found.empty() && beatText <= MaxWorkspaceText - text.size();
    } catch (const std::exception&) {
    }
    auto next = held.begin();
    for (Track& track : score.tracks) {
        for (Pattern& pattern : track.patterns) pattern.beats = std::move(*next++);
    }
    if (fits || !found.empty()) {
        score.expand();
        return found;
    }
    found = scoreio::passedCeiling(score.str());
    score.expand();
    return found;
}

std::string Writer::pack(const std::string& text) {
    std::string file(WorkspaceMagic);
    for (uint64_t length = text.size(); file.size() < WorkspaceHeaderSize; length >>= CHAR_BIT) {
        file += static_cast<char>(length);
    }

    uLong size = compressBound(text.size());
    file.resize(WorkspaceHeaderSize + size);
    auto* stream = reinterpret_cast<Bytef*>(&file[WorkspaceHeaderSize]);
    if (compress(stream, &size, reinterpret_cast<const Bytef*>(text.data()), text.size()) != Z_OK) {
        throw ScoreIOErr::Write;
    }
    file.resize(WorkspaceHeaderSize + size);
    return file;
}

void Writer::write(const std::string& path, Score& score) {
    logger::info << "Writing score at " << path << "\n";
    const bool written = writeShrunk(path, score);
    score.expand();
    if (!written) throw ScoreIOErr::Write;
}

} // namespace scoreio
