// The first half of post-processing: the collected beats get their ticks and move into the patterns of their
// tracks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include <sys/mman.h>
#include <unistd.h>

#include "scoreio/formats/readerbase.h"
#include "utils/numbers.h"

namespace scoreio {
namespace {

// One voice of one stave of one track, within one bar.
struct Lane {
    int64_t cursor = 0;
    bool onlyRests = true;
};

using LaneId = std::tuple<int, int, int, int>;

// Gives the pages of a list's unused room back to the system. They hold no element, and those shared with the
// elements or with what lies beyond the list are kept.
void releaseRoom(std::vector<Beat>& list) {
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    auto* const room = reinterpret_cast<std::byte*>(list.data() + list.size());
    auto* const end = reinterpret_cast<std::byte*>(list.data() + list.capacity());
    std::byte* const first = room + (page - reinterpret_cast<uintptr_t>(room) % page) % page;
    std::byte* const last = end - reinterpret_cast<uintptr_t>(end) % page;
    if (first < last) madvise(first, static_cast<size_t>(last - first), MADV_DONTNEED);
}

LaneId laneOf(const Beat& beat) {
    return {beat.barIndex, beat.trackIndex, beat.staveId, beat.voiceId};
}

bool isGrace(const Beat& beat) {
    return beat.type == std::string_view("grace");
}

bool isRest(const Beat& beat) {
    return beat.type == std::string_view("rest");
}

int64_t durationOf(const Beat& beat, int64_t resolution) {
    if (beat.noteValue < 1) return 0;
    int64_t ticks = resolution / static_cast<int>(beat.noteValue);
    if (beat.dots > 0) ticks = 2 * ticks - (ticks >> beat.dots);
    if (beat.tuplet.total > 0 && beat.tuplet.space > 0) {
        ticks = checkedProduct(ticks, beat.tuplet.space) / beat.tuplet.total;
    }
    return checkedTicks(ticks);
}

// How often play goes back from the end of an alternate ending: once for each of its passes, and once more
// for each number that is missing between it and the next ending.
int passesOfEnding(const Bar& ending, const Bar* next) {
    const int last = ending.altEndings.empty() ? 0 : ending.altEndings.back();
    if (last <= 0 || !next || next->altCount == 0 || next->altEndings.empty()) return ending.altCount;
    return utils::truncateTo<int>(static_cast<double>(ending.altCount) + next->altEndings.front() - last - 1);
}

} // namespace

void ReaderBase::postProcessBeats() {
    if (mode != ScoreReadMode::Full || score->tracks.empty()) return;
    std::erase_if(beats, [&](const Beat& beat) {
        return beat.barIndex < 0 || beat.barIndex >= std::ssize(bars) || beat.trackIndex < 0 ||
               beat.trackIndex >= score->getTrackCount();
    });

    cutPatterns();
    if (bars.empty()) return;
    applyPieceDefaults();

    const std::vector<Beat*> placed = placeBeats();
    alignPickupBar();
    applyTempoChanges(placed);
    for (const Beat* beat : placed) {
        if (isRest(*beat)) continue;
        const int64_t offset = beat->posTicks - barRefs[beat->barIndex].posTicks;
        matchNextBeatWithLyrics(beat->trackIndex, beat->barIndex, offset, beat->durTicks);
    }
    fillPatterns(placed);

    for (int track = 0; track < score->getTrackCount(); ++track) {
        resolveLinks(score->tracks[track]);
        collectChords(track);
    }
}

// Walks the written bars and their repeat signs, at which new patterns start.
void ReaderBase::cutPatterns() {
    barRefs.clear();
    startNewPattern();

    std::string timeSig = "4/4";
    const Bar* ending = nullptr;
    for (int index = 0; index < std::ssize(bars); ++index) {
        Bar& bar = bars[index];
        const Bar* next = index + 1 < std::ssize(bars) ? &bars[index + 1] : nullptr;
        if (bar.repeatStart) {
            ending = nullptr;
            repeatStart(index);
        }
        if (bar.altCount != 0) {
            ending = &bar;
            repeatAlt(bar.altCount, index, bar.altEndings);
        }

        if (bar.timeSig.empty()) bar.timeSig = timeSig;
        timeSig = bar.timeSig;
        incrementPattern(checkedTicks(TimeSig::parse(timeSig).barTicks(score->resolution)));

        if (bar.repeatCount != 0) {
            if (ending && ending->altCount > 0) bar.repeatCount = passesOfEnding(*ending, next);
            ending = nullptr;
            repeatEnd(bar.repeatCount, index, !next);
        }
    }
}

void ReaderBase::startNewPattern() {
    // All tracks grow in step, so the first one tells whether the current patterns are still empty.
    const std::vector<Pattern>& patterns = score->tracks.front().patterns;
    if (!patterns.empty() && patterns.back().durTicks < 1) return;

    placements.spend(score->tracks.size());
    for (int track = 0; track < score->getTrackCount(); ++track) {
        score->addPattern(track);
        score->addProg(track);
    }
}

void ReaderBase::incrementPattern(int64_t ticks) {
    const Pattern& current = score->tracks.front().patterns.back();
    barRefs.push_back({.ref = current.id, .posTicks = current.durTicks, .durTicks = ticks});

    const int64_t length = checkedTicks(current.durTicks + ticks);
    for (size_t track = 0; track < score->tracks.size(); ++track) {
        score->tracks[track].patterns.back().durTicks = length;
        score->chords[track].progs.back().durTicks = length;
    }
}

void ReaderBase::applyPieceDefaults() {
    Bar& first = bars.front();
    if (first.bpm == 0) first.bpm = static_cast<float>(tempo);
    if (first.key.acc == 0) first.key = Key(key, keyMinor != 0 ? "m" : "");
    for (Bar& bar : bars) {
        if (bar.tripletFeel == 0) bar.tripletFeel = tripletFeel;
    }
}

// Gives every beat its position and duration, and returns those that belong in the score: files fill a voice
// that is not in use with rests, and these are left out.
std::vector<Beat*> ReaderBase::placeBeats() {
    std::map<LaneId, Lane> lanes;
    std::vector<const Lane*> laneOfBeat;
    laneOfBeat.reserve(beats.size());

    auto current = lanes.end();
    for (Beat& beat : beats) {
        if (current == lanes.end() || current->first != laneOf(beat)) {
            current = lanes.try_emplace(lanes.end(), laneOf(beat), Lane{barRefs[beat.barIndex].posTicks});
        }
        Lane& lane = current->second;
        beat.posTicks = lane.cursor;
        beat.durTicks = durationOf(beat, score->resolution);
        // Grace notes share the position of the beat that they lead to.
        if (!isGrace(beat)) lane.cursor = checkedTicks(lane.cursor + beat.durTicks);
        if (!isRest(beat)) lane.onlyRests = false;
        laneOfBeat.push_back(&lane);
    }

    std::vector<Beat*> placed;
    placed.reserve(beats.size());
    for (size_t i = 0; i < beats.size(); ++i) {
        if (beats[i].voiceId == 0 || !laneOfBeat[i]->onlyRests) placed.push_back(&beats[i]);
    }
    return placed;
}

// A first bar that is not full is a pickup, so each of its voices is moved up to the bar line.
void ReaderBase::alignPickupBar() {
    const auto end = std::ranges::find_if(beats, [](const Beat& beat) { return beat.barIndex != 0; });
    const std::span<Beat> firstBar(beats.begin(), end);

    std::map<LaneId, int64_t> filled;
    for (const Beat& beat : firstBar) {
        if (!isGrace(beat)) filled[laneOf(beat)] += beat.durTicks;
    }
    for (Beat& beat : firstBar) {
        beat.posTicks += std::max<int64_t>(0, barRefs.front().durTicks - filled[laneOf(beat)]);
    }
}

// A bar has one tempo, so of several changes in it the last one counts.
void ReaderBase::applyTempoChanges(std::span<Beat* const> placed) {
    tempoChanges.clear();
    for (const Beat* beat : placed) {
        if (beat->bpm != 0) addTempoChange({beat->barIndex, beat->posTicks, beat->bpm});
    }
    for (const TempoChange& change : tempoChanges) bars[change.bar].bpm = change.bpm;
}

void ReaderBase::fillPatterns(std::span<Beat* const> placed) {
    // Beats are large, and the collected ones would otherwise be held twice while they move: the list is
    // ordered by pattern, each pattern keeping its beats' order, and the patterns are moved out from its end,
    // each giving back the room that it leaves.
    const size_t patternCount = score->tracks.front().patterns.size();
    const size_t unplaced = score->tracks.size() * patternCount;
    std::vector<size_t> patternOf(beats.size(), unplaced);
    for (Beat* beat : placed) {
        BarRef& barRef = barRefs[beat->barIndex];
        barRef.noteCount += std::max<size_t>(1, beat->notes.size());
        patternOf[beat - beats.data()] = beat->trackIndex * patternCount + barRef.ref;
    }
    // Where each pattern's beats begin, those left out coming last; then where each beat goes.
    std::vector<size_t> starts(unplaced + 2, 0);
    for (const size_t pattern : patternOf) ++starts[pattern + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<size_t> target(beats.size());
    std::vector<size_t> next(starts);
    for (size_t i = 0; i < beats.size(); ++i) target[i] = next[patternOf[i]]++;
    patternOf = {};
    next = {};
    for (size_t i = 0; i < beats.size(); ++i) {
        while (target[i] != i) {
            std::swap(beats[i], beats[target[i]]);
            std::swap(target[i], target[target[i]]);
        }
    }
    target = {};

    beats.resize(starts[unplaced]);
    for (size_t i = unplaced; i-- > 0;) {
        const auto first = beats.begin() + static_cast<std::ptrdiff_t>(starts[i]);
        std::vector<Beat> members(std::make_move_iterator(first), std::make_move_iterator(beats.end()));
        beats.erase(first, beats.end());
        releaseRoom(beats);
        score->addBeats(std::move(members), static_cast<int>(i / patternCount),
                        static_cast<int>(i % patternCount));
    }
    beats = std::vector<Beat>();
}

// Does what addChord does for each diagram of the track, without searching the definitions every time.
void ReaderBase::collectChords(int track) {
    ChordsTrack& chords = score->chords[track];
    std::unordered_map<std::string, int> ids;
    for (const Chord& known : chords.chordDefs) ids.emplace(known.hash(), known.id);

    for (Pattern& pattern : score->tracks[track].patterns) {
        for (Beat& beat : pattern.beats) {
            // The score keeps its diagrams with the track.
            utils::Boxed<Chord> chord = std::move(beat.chord);
            if (!chord || chord->name.empty()) continue;
            const auto [entry, isNew] =
                ids.try_emplace(chord->hash(), static_cast<int>(chords.chordDefs.size()));
            if (isNew) chords.chordDefs.emplace_back(std::move(*chord)).id = entry->second;
            score->addChord(entry->second, track, pattern.id, beat.posTicks);
        }
    }
}

} // namespace scoreio
