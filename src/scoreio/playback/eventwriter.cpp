#include "scoreio/playback/eventwriter.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "scoreio/limits.h"
#include "scoreio/model/ticks.h"
#include "scoreio/playback/techniques.h"
#include "utils/dynamics.h"

namespace scoreio {
namespace {

constexpr double MaxVelocity = 127;

int velocityOf(std::string_view dynamics) {
    return static_cast<int>(utils::parseDynamics(dynamics) * MaxVelocity);
}

// Calls visit(beat, position on the timeline) for the beats that a reference plays. A reference
// that is longer than its pattern plays the pattern again, but nothing is played past the score's end.
void forEachBeat(const Track& track, const PatternRef& ref, int64_t scoreEnd, auto&& visit) {
    if (ref.ref < 0 || std::cmp_greater_equal(ref.ref, track.patterns.size())) return;
    const Pattern& pattern = track.patterns[ref.ref];
    const int64_t patternLength = limitTicks(pattern.durTicks);

    const int64_t played = std::min(limitTicks(ref.durTicks), scoreEnd - limitTicks(ref.posTicks));
    auto beat = std::ranges::lower_bound(pattern.beats, ref.startTicks, {}, &Beat::posTicks);
    if (beat == pattern.beats.end()) return;

    for (int64_t pass = -limitTicks(ref.startTicks);; pass += patternLength) {
        for (; beat != pattern.beats.end(); ++beat) {
            const int64_t offset = pass + limitTicks(beat->posTicks);
            if (offset >= played) return;
            visit(*beat, limitTicks(ref.posTicks) + offset);
        }
        if (patternLength <= 0) return;
        beat = pattern.beats.begin();
    }
}

// Counting first refuses an absurd score before anything is allocated for it.
size_t countNotes(const Score& score, const Track& track, Budget& beats, Budget& events) {
    size_t notes = 0;
    for (const PatternRef& ref : track.patternRefs) {
        forEachBeat(track, ref, score.totalTicks, [&](const Beat& beat, int64_t) {
            notes += beat.notes.size();
            events.spend(beat.notes.size());
            // A rest makes no event, but passing it takes time all the same.
            beats.spend(std::max<size_t>(beat.notes.size(), 1));
        });
    }
    return notes;
}

// What it costs to look through the techniques of a beat once, and to copy them onto an event.
size_t techniqueCost(const Beat& beat) {
    size_t cost = beat.links.size();
    for (const Modifier& modifier : beat.modifiers) cost += 1 + modifier.pitchAlt.size();
    for (const Effect& effect : beat.effects) cost += 1 + effect.type.size() / TechniqueNameBytes;
    return cost;
}

struct Span {
    int64_t pos;
    int64_t dur;
};

// Of each pair of notes of the value `feel`, the first gets two thirds of the time.
Span swing(Span span, int feel, int64_t resolution) {
    if (feel < 2 || resolution < feel) return span;
    const int64_t unit = resolution / feel;
    const int64_t third = unit / 3;
    const bool startsOffBeat = span.pos % (2 * unit) == unit;
    const bool endsOffBeat = (span.pos + span.dur) % (resolution / (feel / 2)) == unit;
    if (startsOffBeat) span = {span.pos + third, span.dur - third};
    if (endsOffBeat) span.dur += third;
    return span;
}

std::string_view linkOf(const Beat& beat, int note) {
    const auto link = std::ranges::find(beat.links, note, &Link::index);
    return link == beat.links.end() ? std::string_view() : link->type;
}

class TrackWriter {
public:
    TrackWriter(const Score& score, const Track& track, std::vector<Event>& events, Budget& techniques)
        : score(score), track(track), events(events), techniques(techniques) {}

    void write() {
        for (const PatternRef& ref : track.patternRefs) {
            // After a jump or a repeat, the note before on the page is not the one just played.
            lastOnString.clear();
            forEachBeat(track, ref, score.totalTicks,
                        [this](const Beat& beat, int64_t pos) { writeBeat(beat, pos); });
        }
        endRinging();
    }

private:
    void writeBeat(const Beat& beat, int64_t pos) {
        while (barIndex + 1 < score.bars.size() && score.bars[barIndex + 1].posTicks <= pos) ++barIndex;
        if (!beat.dynamics.empty()) velocity = velocityOf(beat.dynamics);
        if (beat.type == std::string_view("rest")) return;

        const int feel = score.bars.empty() ? 0 : score.bars[barIndex].tripletFeel;
        Span span = swing({pos, limitTicks(beat.durTicks)}, feel, limitTicks(score.resolution));
        if (beat.type == std::string_view("grace")) span.pos -= span.dur;

        techniques.spend(techniqueCost(beat) * std::max<size_t>(beat.notes.size(), 1));
        const bool ringsOn = std::ranges::any_of(beat.effects, isLetRing);
        if (ringsOn) extendRinging(span.dur);
        for (int note = 0; std::cmp_less(note, beat.notes.size()); ++note) writeNote(beat, note, span);
        if (!ringsOn) endRinging();
    }

    // Notes ring on for as long as the last beat of their let-ring passage lasts. A beat longer
    // than a half note ends the passage.
    void extendRinging(int64_t dur) {
        ringTicks = dur;
        ringingEnd = events.size();
        if (2 * dur > score.resolution) endRinging();
    }

    // Only the last beat counts, so each event is written to once, however long the passage is.
    void endRinging() {
        for (size_t i = ringingBegin; i < ringingEnd; ++i)
            events[i].letRingTicks = static_cast<double>(ringTicks);
        ringingBegin = events.size();
    }

    void writeNote(const Beat& beat, int index, Span span) {
        const Note& note = beat.notes[index];
        Event event(track.midiBank, track.midiPreset, note.key, note.ghost ? velocity / 2 : velocity,
                    static_cast<double>(span.pos), static_cast<double>(span.dur), static_cast<int>(barIndex));
        applyTechniques(event, beat, index, score.resolution);

        const auto [last, isFirst] =
            lastOnString.try_emplace({beat.staveId, beat.voiceId, note.getStringOrKey()});
        const std::string_view link = isFirst ? std::string_view() : linkOf(beat, index);
        if (link == "tie") {
            Event& held = events[last->second];
            if (!event.pitchAlt.empty()) techniques.spend(held.pitchAlt.size());
            linkEvents(held, event);
            return;
        }
        if (link == "slide") slideTo(events[last->second], event.key);

        last->second = events.size();
        events.push_back(std::move(event));
    }

    const Score& score;
    const Track& track;
    std::vector<Event>& events;
    Budget& techniques;

    int velocity = velocityOf("mf");
    size_t barIndex = 0;
    // The events of the let-ring passage that a later beat of it has followed.
    size_t ringingBegin = 0;
    size_t ringingEnd = 0;
    int64_t ringTicks = 0;
    // The index of the latest event of each stave, voice and string.
    std::map<std::tuple<int, int, int>, size_t> lastOnString;
};

} // namespace

void EventWriter::write(Score& score, EventMap& map) {
    write(score, map, false);
}

void EventWriter::writeReleasing(Score& score, EventMap& map) {
    write(score, map, true);
}

void EventWriter::write(Score& score, EventMap& map, bool releasing) {
    score.expand();

    Budget beats;
    Budget events(MaxEvents);
    std::vector<size_t> noteCounts;
    noteCounts.reserve(score.tracks.size());
    for (const Track& track : score.tracks) noteCounts.push_back(countNotes(score, track, beats, events));

    map.resolution = score.resolution;
    map.tracks.clear();
    Budget techniques(MaxTechniques);
    for (size_t i = 0; i < score.tracks.size(); ++i) {
        const MixerItem item = i < score.mixer.tracks.size() ? score.mixer.tracks[i] : MixerItem();
        map.tracks.push_back({item.volume, item.pan, item.mute, {}});
        std::vector<Event>& events = map.tracks.back().events;
        events.reserve(noteCounts[i]);
        TrackWriter(score, score.tracks[i], events, techniques).write();
        if (releasing) score.tracks[i].patterns = std::vector<Pattern>();
    }
}

} // namespace scoreio
