// The second half of post-processing: the score gets its bars in playback order, with references that lay the
// patterns out along them, and loses the companion tracks that stayed empty.
#include "scoreio/formats/readerbase.h"

namespace scoreio {
namespace {

// A section mark shows once, not again on every pass through its bar.
void dropIfRepeated(std::string& mark, std::string& lastMark) {
    if (mark == lastMark) {
        mark.clear();
    } else if (!mark.empty()) {
        lastMark = mark;
    }
}

// A reference that is longer than its pattern plays it again from the start, so it can run on across a
// repeat.
bool continuesAt(const Track& track, int ref, int64_t offset) {
    if (track.patternRefs.empty() || track.patternRefs.back().ref != ref) return false;
    const PatternRef& current = track.patternRefs.back();
    const int64_t length = track.patterns[ref].durTicks;
    return length == 0 || (current.startTicks + current.durTicks) % length == offset;
}

// Removes many elements of a numbered list in one pass, where Score's own operations would take one pass for
// each.
class Renumbering {
public:
    template <typename Element, typename Predicate>
    Renumbering(std::vector<Element>& list, Predicate isRemoved) {
        for (Element& element : list) {
            if (element.id >= removed) element.id -= removed;
            newIndex.push_back(isRemoved(element) ? -1 : static_cast<int>(newIndex.size()) - removed);
            if (newIndex.back() < 0) ++removed;
        }
        std::erase_if(list, isRemoved);
    }

    // The new index of an element, or -1 when it is gone.
    int operator()(int index) const {
        if (index < 0) return index;
        return index < std::ssize(newIndex) ? newIndex[index] : index - removed;
    }

private:
    int removed = 0;
    std::vector<int> newIndex;
};

void removeEmptyProgs(ChordsTrack& chords) {
    const Renumbering renumber(chords.progs, [](const Prog& prog) { return prog.chordRefs.empty(); });
    for (ProgRef& ref : chords.progRefs) ref.ref = renumber(ref.ref);
    std::erase_if(chords.progRefs, [](const ProgRef& ref) { return ref.ref < 0; });
}

} // namespace

void ReaderBase::expandBars() {
    if (barRefs.empty()) return;
    const std::vector<PlayedBar> order = findPlayOrder();
    score->bars.clear();
    score->bars.reserve(order.size());

    std::vector<bool> heard(bars.size());
    std::string lastSection;
    std::string lastLetter;
    int64_t position = 0;
    for (const PlayedBar& played : order) {
        const BarRef& place = barRefs[played.bar];
        Bar& bar = score->addBar(bars[played.bar]);
        dropIfRepeated(bar.section, lastSection);
        dropIfRepeated(bar.letter, lastLetter);
        if (heard[played.bar])
            copies.spend(place.noteCount + bar.timeSig.size() + bar.section.size() + bar.letter.size());
        heard[played.bar] = true;

        placeLyrics(played, position);
        if (!continuesAt(score->tracks.front(), place.ref, place.posTicks)) {
            startNewPatternRef(place.ref, position, place.posTicks);
        }
        incrementPatternRef(place.durTicks);
        position = checkedTicks(position + place.durTicks);
    }
}

void ReaderBase::startNewPatternRef(int ref, int64_t posTicks, int64_t startTicks) {
    placements.spend(score->tracks.size());
    for (int track = 0; track < score->getTrackCount(); ++track) {
        score->addPatternRef(track, ref, posTicks, startTicks, 0);
        score->addProgRef(track, ref, posTicks, startTicks, 0);
    }
}

void ReaderBase::incrementPatternRef(int64_t ticks) {
    for (size_t track = 0; track < score->tracks.size(); ++track) {
        score->tracks[track].patternRefs.back().durTicks += ticks;
        score->chords[track].progRefs.back().durTicks += ticks;
    }
}

void ReaderBase::cleanup() {
    for (ChordsTrack& chords : score->chords) removeEmptyProgs(chords);
    const Renumbering chordsIndex(score->chords,
                                  [](const ChordsTrack& chords) { return chords.progs.empty(); });
    const Renumbering lyricsIndex(score->lyrics,
                                  [](const LyricsTrack& lyrics) { return lyrics.lines.empty(); });
    for (Track& track : score->tracks) {
        track.layout.chordsRef = chordsIndex(track.layout.chordsRef);
        track.layout.lyricsRef = lyricsIndex(track.layout.lyricsRef);
    }
    score->cleanup();
}

} // namespace scoreio
