// Ties, slides and hammer-ons. Files mark a tie on the later note, often with a meaningless fret, and a slide
// on the earlier note; in the score every link sits on the note that it leads to.
#include <algorithm>

#include "scoreio/formats/readerbase.h"

namespace scoreio {
namespace {

constexpr int MaxTieInWholeNotes = 2;

// The last note on one string of one voice.
struct LastNote {
    Pattern* pattern = nullptr;
    int beatIndex = 0;
    int noteIndex = 0;
    // The slide or hammer-on that starts there.
    std::optional<Link> waiting{};

    const Beat& beat() const { return pattern->beats[beatIndex]; }
    const Note& note() const { return beat().notes[noteIndex]; }
};

class Strings {
public:
    LastNote& of(const Beat& beat, int noteIndex) {
        return lastNotes[{beat.staveId, beat.voiceId, beat.notes[noteIndex].getStringOrKey()}];
    }

private:
    std::map<std::tuple<int, int, int>, LastNote> lastNotes;
};

void takePitch(Note& note, const Note& source) {
    if (source.fret >= 0) note.fret = source.fret;
    if (source.key >= 0) note.key = source.key;
}

// Makes the notes of a beat the last ones on their strings, and hands them the links that lead to them.
void strike(Strings& strings, Pattern& pattern, int beatIndex) {
    Beat& beat = pattern.beats[beatIndex];
    for (int noteIndex = 0; noteIndex < std::ssize(beat.notes); ++noteIndex) {
        LastNote& last = strings.of(beat, noteIndex);
        if (last.waiting && last.pattern == &pattern &&
            (last.waiting->endTicks == 0 || last.waiting->endTicks == beat.posTicks)) {
            beat.links.emplace_back(std::move(*last.waiting)).index = noteIndex;
        }
        last = {&pattern, beatIndex, noteIndex};
    }
}

} // namespace

void ReaderBase::resolveLinks(Track& track) {
    Strings strings;
    std::vector<Link> written;
    std::vector<Link> outgoing;

    const auto resolveTie = [&](Pattern& pattern, int beatIndex, Link& tie) {
        Beat& beat = pattern.beats[beatIndex];
        const LastNote& last = strings.of(beat, tie.index);
        if (!last.pattern) return;
        if (last.pattern == &pattern &&
            beat.posTicks - last.beat().posTicks <= MaxTieInWholeNotes * score->resolution) {
            connectLinkedNotesBetween(last.beatIndex, beatIndex, last.noteIndex, pattern);
            beat.links.push_back(std::move(tie));
        } else {
            // Too far away to be held, so the note is struck again, but it is still the same note.
            takePitch(beat.notes[tie.index], last.note());
        }
    };

    for (Pattern& pattern : track.patterns) {
        for (int beatIndex = 0; beatIndex < std::ssize(pattern.beats); ++beatIndex) {
            Beat& beat = pattern.beats[beatIndex];
            if (beat.type != std::string_view("chord")) continue;

            written.assign(std::move_iterator(beat.links.begin()), std::move_iterator(beat.links.end()));
            beat.links.clear();
            outgoing.clear();
            for (Link& link : written) {
                if (link.index < 0 || link.index >= std::ssize(beat.notes)) continue;
                if (link.type == "tie") {
                    resolveTie(pattern, beatIndex, link);
                } else if (link.type == "slide" || link.type == "hopo") {
                    link.endTicks = beat.posTicks + beat.durTicks;
                    outgoing.push_back(std::move(link));
                } else {
                    beat.links.push_back(std::move(link));
                }
            }
            strike(strings, pattern, beatIndex);
            for (const Link& link : outgoing) strings.of(beat, link.index).waiting = link;
        }
    }
}

// Holds a note through the beats of its voice up to `to`, adding it to those that lack it.
void ReaderBase::connectLinkedNotesBetween(int from, int to, int noteIndex, Pattern& pattern) {
    const Beat& origin = pattern.beats[from];
    const Note& source = origin.notes[noteIndex];
    for (int index = from + 1; index <= to; ++index) {
        Beat& beat = pattern.beats[index];
        if (index < to) copies.spend(1 + beat.notes.size());
        if (beat.effects.empty()) {
            copies.spend(origin.effects.size());
            saved.techniques.spend(origin.effects.size());
            beat.effects = origin.effects;
        }
        if (beat.staveId != origin.staveId || beat.voiceId != origin.voiceId || beat.type == "grace")
            continue;

        bool held = false;
        for (Note& note : beat.notes) {
            if (note.str >= 0 ? note.str != source.str : note.key != source.key) continue;
            takePitch(note, source);
            held = true;
        }
        if (!held) {
            saved.notes.spend(1);
            saved.techniques.spend(1);
            beat.type = "chord";
            beat.addLinkToNote(beat.addNote(source), "tie");
        }
    }
}

} // namespace scoreio
