// The operations of a score that add, look up and remove its elements.

#include "scoreio/model/score.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace scoreio {
namespace {

// The preset that a track plays until its file names one.
constexpr int GuitarPreset = 24;

// The result is signed because it is compared with indices that may be negative.
int count(const auto& list) {
    return static_cast<int>(list.size());
}

bool holds(const auto& list, int index) {
    return index >= 0 && index < count(list);
}

auto* find(auto& list, int index) {
    return holds(list, index) ? &list[index] : nullptr;
}

// Any negative index means the last element, not just Score::Last. For an empty list the result is
// -1, which find turns into null and at() into std::out_of_range.
int orLast(const auto& list, int index) {
    return index < 0 ? count(list) - 1 : index;
}

auto* findOrLast(auto& list, int index) {
    return find(list, orLast(list, index));
}

// Both numbers are taken after the append, so ids count from 0 and names from 1: the first track
// has id 0 and the name "Track 1".
auto& addNumbered(auto& list, const std::string& baseName) {
    auto& element = list.emplace_back();
    element.id = count(list) - 1;
    element.name = baseName + std::to_string(count(list));
    return element;
}

// Returns whether there was such an element.
bool removeNumbered(auto& list, int index) {
    // Leaves before anything changes, so that callers can skip their references when false comes
    // back.
    if (!holds(list, index)) return false;
    // Ids read from a workspace file may be anything, so they are set and not counted down.
    for (auto later = list.erase(list.begin() + index); later != list.end(); ++later) later->id = index++;
    return true;
}

// Keeps a reference on the same element after a removal. With 2 removed, 3 becomes 2, 1 stays, and
// 2 itself becomes -1, which refers to nothing.
void renumber(int& ref, int removed) {
    if (ref == removed) {
        ref = -1;
    } else if (ref > removed) {
        --ref;
    }
}

Placement& addPlacement(std::vector<Placement>& list, const auto& targets, int target, int64_t posTicks,
                        int64_t startTicks, int64_t durTicks) {
    Placement placement;
    // The reference holds the target's id, not the index passed in. A missing target throws here,
    // before the list has changed.
    placement.ref = targets.at(orLast(targets, target)).id;
    placement.posTicks = posTicks;
    placement.startTicks = startTicks;
    placement.durTicks = durTicks;
    return list.emplace_back(placement);
}

// Most elements arrive in order, and are appended without a search.
template <class Element>
Element& insertInOrder(std::vector<Element>& list, Element&& element) {
    auto place = list.end();
    if (!list.empty() && list.back().posTicks > element.posTicks) {
        // Finds the first element that starts later, so equal positions keep the order of their
        // arrival. Into 0, 12, 12, 24 a new 12 goes just before 24.
        place = std::ranges::upper_bound(list, element.posTicks, {}, &Element::posTicks);
    }
    return *list.insert(place, std::forward<Element>(element));
}

// Beats are large, so their positions are sorted and each beat is moved only once.
void sortByPosition(std::vector<Beat>& beats) {
    if (std::ranges::is_sorted(beats, {}, &Beat::posTicks)) return;

    std::vector<std::pair<int64_t, size_t>> order;
    order.reserve(beats.size());
    // The size is read before the pair is added, so it is the index of the beat: 0 for the first,
    // 1 for the second.
    for (const Beat& beat : beats) order.emplace_back(beat.posTicks, order.size());
    // Pairs compare by position and then by index, which keeps beats at the same position in their
    // former order.
    std::ranges::stable_sort(order);

    std::vector<Beat> sorted;
    sorted.reserve(beats.size());
    // This empties the beats in the old list, which is then replaced as a whole.
    for (const auto& [position, index] : order) sorted.push_back(std::move(beats[index]));
    beats = std::move(sorted);
}

} // namespace

Track& Score::addTrack(std::string type, std::vector<Stave> staves, int transpose) {
    const bool isDrum = type == "drum";
    Track& track = addNumbered(tracks, "Track ");
    track.midiBank = isDrum ? PercussionBank : 0;
    track.midiPreset = isDrum ? 0 : GuitarPreset;
    // Any type other than "drum" and "standard" is shown as "tab". This reads the type, so it has
    // to come before the move below.
    track.layout.notation = isDrum || type == "standard" ? type : "tab";
    track.type = std::move(type);
    track.staves = std::move(staves);
    track.transpose = transpose;
    // The mixer list runs parallel to the tracks: getMixerForTrack uses a track's index to look up
    // its item here.
    mixer.tracks.emplace_back();
    return track;
}

int Score::getTrackCount() const {
    return count(tracks);
}

std::string Score::getTrackType(int track) const {
    return holds(tracks, track) ? tracks[track].type : std::string();
}

MixerItem& Score::getMixerForTrack(int track) {
    return mixer.tracks.at(track);
}

TrackLayout& Score::getLayoutForTrack(int track) {
    return tracks.at(track).layout;
}

int Score::getCapoAtTrack(int track) const {
    return tracks.at(track).capo;
}

Stave& Score::getStave(int track, int stave) {
    return tracks.at(track).staves.at(stave);
}

int Score::getStaveCount(int track) const {
    return count(tracks.at(track).staves);
}

int Score::getStringCount(int track, int stave) const {
    return count(getTuning(track, stave));
}

const std::vector<int>& Score::getTuning(int track, int stave) const {
    return tracks.at(track).staves.at(stave).tuning;
}

int Score::getTuningAtString(int track, int stave, int string) const {
    const std::vector<int>& tuning = getTuning(track, stave);
    return holds(tuning, string) ? tuning[string] : 0;
}

void Score::addClef(Clef clef, int track, int stave) {
    std::vector<Clef>& clefs = getStave(track, stave).clefs;
    if (!clefs.empty()) {
        const Clef& last = clefs.back();
        // Only the last clef is compared, so clefs are expected in bar order. One that repeats it
        // changes nothing and is dropped.
        if (last.type == clef.type && last.annotation == clef.annotation) return;
        // A bar keeps the clef given last: a second, different clef for the same bar replaces the
        // first.
        if (last.barId == clef.barId) clefs.pop_back();
    }
    clefs.push_back(std::move(clef));
}

Bar& Score::addBar(Bar bar) {
    // The new bar has not been given its place yet, so getTotalTicks has to expand again.
    expanded = false;
    return bars.emplace_back(std::move(bar));
}

int Score::getBarCount() const {
    return count(bars);
}

const Bar* Score::getBarAtTicks(int64_t ticks) const {
    if (bars.empty()) return nullptr;
    // The search starts at the second bar, so there is always a bar to step back to. With bars at
    // 0, 48 and 96, tick 50 finds 96 and steps back to 48, and tick -5 gives the first bar.
    return &*std::prev(std::ranges::upper_bound(bars.begin() + 1, bars.end(), ticks, {}, &Bar::posTicks));
}

int Score::getPatternCount(int track) const {
    return count(tracks.at(track).patterns);
}

// Null stands only for a missing pattern; a track out of range throws.
Pattern* Score::getPattern(int track, int index) {
    return findOrLast(tracks.at(track).patterns, index);
}

Pattern& Score::addPattern(int track) {
    return addNumbered(tracks.at(track).patterns, "Pattern ");
}

PatternRef* Score::getPatternRef(int track, int index) {
    return findOrLast(tracks.at(track).patternRefs, index);
}

PatternRef& Score::addPatternRef(int track, int pattern, int64_t posTicks, int64_t startTicks,
                                 int64_t durTicks) {
    Track& owner = tracks.at(track);
    return addPlacement(owner.patternRefs, owner.patterns, pattern, posTicks, startTicks, durTicks);
}

Beat& Score::addBeat(Beat beat, int track, int pattern) {
    std::vector<Pattern>& patterns = tracks.at(track).patterns;
    return insertInOrder(patterns.at(orLast(patterns, pattern)).beats, std::move(beat));
}

void Score::addBeats(std::vector<Beat> beats, int track, int pattern) {
    std::vector<Pattern>& patterns = tracks.at(track).patterns;
    std::vector<Beat>& stored = patterns.at(orLast(patterns, pattern)).beats;
    if (stored.empty()) {
        // Takes over the whole list without moving beats one by one.
        stored = std::move(beats);
    } else {
        std::ranges::move(beats, std::back_inserter(stored));
    }
    // Stored beats stand ahead of the added ones, and the sort is stable, so at equal positions
    // the stored ones stay first.
    sortByPosition(stored);
}

int Score::getChordsTrackCount() const {
    return count(chords);
}

ChordsTrack* Score::getChordsTrack(int index) {
    // A negative index does not mean the last track here, so a layout's chordsRef of -1 gives
    // null.
    return find(chords, index);
}

ChordsTrack& Score::addChordsTrack(std::vector<int> tuning) {
    ChordsTrack& track = addNumbered(chords, "Chords Track ");
    track.tuning = std::move(tuning);
    return track;
}

void Score::removeChordsTrack(int index) {
    if (!removeNumbered(chords, index)) return;
    for (Track& track : tracks) renumber(track.layout.chordsRef, index);
}

int Score::getProgCount(int chordsTrack) const {
    return count(chords.at(chordsTrack).progs);
}

Prog* Score::getProg(int chordsTrack, int index) {
    return findOrLast(chords.at(chordsTrack).progs, index);
}

Prog& Score::addProg(int chordsTrack) {
    return addNumbered(chords.at(chordsTrack).progs, "Chord Prog ");
}

void Score::removeProg(int chordsTrack, int prog) {
    ChordsTrack* track = getChordsTrack(chordsTrack);
    if (track == nullptr || !removeNumbered(track->progs, prog)) return;
    // These must go before the renumbering. With progression 2 removed, references to 3 become 2,
    // and erasing afterwards would take those instead.
    std::erase_if(track->progRefs, [prog](const ProgRef& ref) { return ref.ref == prog; });
    for (ProgRef& ref : track->progRefs) renumber(ref.ref, prog);
}

int Score::getProgRefCount(int chordsTrack) const {
    return holds(chords, chordsTrack) ? count(chords[chordsTrack].progRefs) : 0;
}

ProgRef* Score::getProgRef(int chordsTrack, int index) {
    return findOrLast(chords.at(chordsTrack).progRefs, index);
}

ProgRef& Score::addProgRef(int chordsTrack, int prog, int64_t posTicks, int64_t startTicks,
                           int64_t durTicks) {
    ChordsTrack& owner = chords.at(chordsTrack);
    return addPlacement(owner.progRefs, owner.progs, prog, posTicks, startTicks, durTicks);
}

void Score::removeProgRef(int chordsTrack, int index) {
    ChordsTrack* track = getChordsTrack(chordsTrack);
    if (track == nullptr || !holds(track->progRefs, index)) return;
    track->progRefs.erase(track->progRefs.begin() + index);
}

// On a match the stored chord keeps its own id and baseFret, and those of the passed chord are
// dropped.
Chord& Score::addChordDef(int chordsTrack, Chord chord) {
    std::vector<Chord>& definitions = chords.at(chordsTrack).chordDefs;
    const std::string hash = chord.hash();
    for (Chord& stored : definitions) {
        // Comparing the names first spares building the hash of nearly every definition.
        if (stored.name == chord.name && stored.hash() == hash) return stored;
    }
    // The chord is appended next, so its id equals its index in the list.
    chord.id = count(definitions);
    return definitions.emplace_back(std::move(chord));
}

// The chord id is stored as given, without a lookup in the definitions; addChordDef returns the
// chord that carries it.
ChordRef& Score::addChord(int chordId, int chordsTrack, int prog, int64_t posTicks) {
    std::vector<Prog>& progs = chords.at(chordsTrack).progs;
    return insertInOrder(progs.at(orLast(progs, prog)).chordRefs,
                         ChordRef{.chordId = chordId, .posTicks = posTicks});
}

int Score::getLyricsTrackCount() const {
    return count(lyrics);
}

LyricsTrack* Score::getLyricsTrack(int index) {
    return find(lyrics, index);
}

LyricsTrack& Score::addLyricsTrack() {
    return addNumbered(lyrics, "Lyrics Track ");
}

void Score::removeLyricsTrack(int index) {
    if (!removeNumbered(lyrics, index)) return;
    // Layouts follow the shifted ids: after track 0 is removed, a layout that showed track 1
    // refers to 0 and still shows the same lyrics.
    for (Track& track : tracks) renumber(track.layout.lyricsRef, index);
}

} // namespace scoreio
