/*
 * Translates the written techniques of a beat into changes to one note's event: its length, its
 * delay, its effects and its pitch curve. A curve is a list of points whose position runs from 0
 * to 1 over the event and whose value is an offset in semitones. Bends supply points directly,
 * while slides are envelopes added on top by addPitchAltEnvelope. Ties join two events and squeeze
 * both curves into the common length.
 */
#include "scoreio/playback/techniques.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace scoreio {
namespace {

using Curve = std::vector<EventPitchAlt>;
using Envelope = std::array<EventPitchAlt, 3>;

constexpr double StaccatoLength = 0.6;
constexpr double StrumSecondsPerNote = 0.025;
constexpr float SlideSemitones = 2;
constexpr double SlideWholeNotes = 1.0 / 16;
constexpr double MaxSlideShare = 0.5;
// Positions closer than this count as one, which absorbs the rounding of float arithmetic.
constexpr double SamePosition = 0.0001;

// A negative index means that the technique covers the whole beat.
bool appliesTo(const auto& technique, int note) {
    return technique.index < 0 || technique.index == note;
}

const Modifier* findModifier(const Beat& beat, int note, std::string_view type) {
    for (const Modifier& modifier : beat.modifiers) {
        if (appliesTo(modifier, note) && modifier.type == type) return &modifier;
    }
    return nullptr;
}

// With four notes, \"dn\" delays note 3 by 0.075 s and note 0 not at all; any other direction
// reverses this.
float strumDelay(const Modifier& strum, const Beat& beat, int note) {
    const int lastNote = static_cast<int>(beat.notes.size()) - 1;
    return static_cast<float>((strum.subType == "dn" ? note : lastNote - note) * StrumSecondsPerNote);
}

const char* fadeEffect(std::string_view direction) {
    if (direction == "in") return "volumeIn";
    if (direction == "out") return "volumeOut";
    if (direction == "inOut") return "volumeInOut";
    return "";
}

// The share of a note that a slide into or out of it takes.
float slideShare(double durTicks, int64_t resolution) {
    // Without a usable length there is nothing to divide by, so the cap applies.
    if (durTicks <= 0 || resolution <= 0) return MaxSlideShare;
    const double wholeNotes = durTicks / static_cast<double>(resolution);
    // A quarter note is 0.25 whole notes, so its slide takes 0.0625 / 0.25 = 0.25 of it. From an
    // eighth note down the cap of one half holds.
    return static_cast<float>(std::min(SlideWholeNotes / wholeNotes, MaxSlideShare));
}

// Slides in start off pitch and reach it at `share`; slides out leave it at 1 - `share`. Every
// direction not named here becomes an upward slide out.
Envelope slideEnvelope(std::string_view direction, float share) {
    if (direction == "inUp") return {{{0, -SlideSemitones}, {share, 0}, {1, 0}}};
    if (direction == "inDn") return {{{0, SlideSemitones}, {share, 0}, {1, 0}}};
    return {{{0, 0}, {1 - share, 0}, {1, direction == "outDn" ? -SlideSemitones : SlideSemitones}}};
}

void applyModifiers(Event& event, const Beat& beat, int note, int64_t resolution) {
    // Kept from before staccato shortens the event, so that a slide's share follows the written
    // length.
    const double writtenTicks = event.durTicks;
    // The bend has to come before the slide, which is added onto the curve found here.
    if (const Modifier* bend = findModifier(beat, note, "bend")) {
        event.pitchAlt.reserve(bend->pitchAlt.size());
        for (const PitchAlt& point : bend->pitchAlt) event.pitchAlt.push_back({point.pos, point.val});
    }
    if (findModifier(beat, note, "staccato") != nullptr) event.durTicks *= StaccatoLength;

    const Modifier* strum = findModifier(beat, note, "brush");
    // A brush wins over an arpeggio when a note has both.
    if (strum == nullptr) strum = findModifier(beat, note, "arpeggio");
    if (strum != nullptr) event.delay = strumDelay(*strum, beat, note);

    if (const Modifier* fade = findModifier(beat, note, "volume"))
        event.effects.push_back({fadeEffect(fade->subType)});
    if (const Modifier* slide = findModifier(beat, note, "slide")) {
        addPitchAltEnvelope(event, slideEnvelope(slide->subType, slideShare(writtenTicks, resolution)));
    }
}

// The first point from `start` on that is not before `pos`, or else the last point.
size_t pointAt(const Curve& curve, size_t start, float pos) {
    while (start + 1 < curve.size() && curve[start].pos < pos) ++start;
    return start;
}

} // namespace

bool isLetRing(const Effect& effect) {
    return effect.type == std::string_view("letRing");
}

// `note` must be a valid index into the notes of the beat. Let ring is left out of the event's
// effects.
void applyTechniques(Event& event, const Beat& beat, int note, int64_t resolution) {
    for (const Effect& effect : beat.effects) {
        if (appliesTo(effect, note) && !isLetRing(effect)) event.effects.push_back({effect.type});
    }
    if (beat.notes[note].dead) event.effects.push_back({"dead"});
    if (!beat.modifiers.empty()) applyModifiers(event, beat, note, resolution);
}

// The interval counts from the event's own key, so going from 60 to 64 adds 4 semitones at the
// end, on top of any curve already there.
void slideTo(Event& event, int key) {
    const float interval = static_cast<float>(key) - static_cast<float>(event.key);
    addPitchAltEnvelope(event, Envelope{{{0, 0}, {0.5f, 0}, {1, interval}}});
}

void linkEvents(Event& first, const Event& second) {
    const double firstTicks = first.durTicks;
    first.durTicks += second.durTicks;
    // This also guarantees that there is a first point for the loop below to skip.
    if (second.pitchAlt.empty() || first.durTicks == 0) return;

    // Ties of 240 and 480 ticks meet at 240 / 720 = 0.333, and a point halfway through the second
    // event moves to 0.5 * 480 / 720 + 0.333 = 0.667.
    const auto joint = static_cast<float>(firstTicks / first.durTicks);
    for (EventPitchAlt& point : first.pitchAlt) point.pos *= joint;
    // The second curve's first point falls on the joint, where the first curve ends, so it is
    // dropped.
    for (const EventPitchAlt& point : std::span(second.pitchAlt).subspan(1)) {
        const double pos = point.pos * second.durTicks / first.durTicks + joint;
        first.pitchAlt.push_back({static_cast<float>(pos), point.val});
    }
}

void addPitchAltEnvelope(Event& event, std::span<const EventPitchAlt> envelope) {
    Curve& curve = event.pitchAlt;
    if (curve.empty()) curve = {{0, 0}, {1, 0}};

    // All points are inserted before any is moved, so that they interpolate the original curve.
    size_t index = 0;
    for (const EventPitchAlt& point : envelope) {
        // The search resumes where the last one stopped, which is why the envelope must ascend.
        index = pointAt(curve, index, point.pos);
        const double distance = std::abs(static_cast<double>(curve[index].pos) - point.pos);
        if (distance > SamePosition) addPitchAltPosAt(point.pos, curve);
    }
    index = 0;
    for (const EventPitchAlt& point : envelope) {
        index = pointAt(curve, index, point.pos);
        // A bend from 0 to 2 that meets slideTo's envelope with an interval of 4 gets a point of
        // value 1 at 0.5, and its end rises to 6.
        curve[index].val += point.val;
    }
}

void addPitchAltPosAt(float pos, std::vector<EventPitchAlt>& curve) {
    const auto after =
        std::ranges::find_if(curve, [pos](const EventPitchAlt& point) { return point.pos >= pos; });
    // Also taken for an empty curve, and it ensures that a previous point exists.
    if (after == curve.begin()) return;

    const EventPitchAlt before = *std::prev(after);
    float val = before.val;
    // Past the last point the curve stays level. Otherwise `before` lies strictly ahead of `pos`
    // and `after` does not, so the divisor is above zero.
    if (after != curve.end())
        val += (after->val - before.val) * (pos - before.pos) / (after->pos - before.pos);
    curve.insert(after, {pos, val});
}

} // namespace scoreio
