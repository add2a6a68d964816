#pragma once

// Playback events: one for each sounding note, in one list for each track of the score. The
// synthesiser plays them and the alignment reads them; they point to nothing in the score.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace scoreio {

struct EventEffect {
    std::string type;

    nlohmann::json toJSON() const;
};

struct EventPitchAlt {
    float pos = 0; // A fraction of the note's length.
    float val = 0; // Semitones from the key.

    bool operator==(const EventPitchAlt&) const = default;
    nlohmann::json toJSON() const;
};

struct Event {
    int midiBank = 0;
    int midiPreset = 0; // Counted from 1.
    int key = 0;
    int velocity = 0;
    int barIndex = 0;
    double posTicks = 0;
    double durTicks = 0;
    float delay = 0;         // Seconds by which a strummed note sounds late.
    double letRingTicks = 0; // How long the note rings on after its end.
    std::vector<EventEffect> effects;
    std::vector<EventPitchAlt> pitchAlt; // Empty while the pitch is constant.

    Event() = default;
    Event(int midiBank, int midiPreset, int key, int velocity, double posTicks, double durTicks, int barIndex)
        : midiBank(midiBank), midiPreset(midiPreset), key(key), velocity(velocity), barIndex(barIndex),
          posTicks(posTicks), durTicks(durTicks) {}

    nlohmann::json toJSON() const;
    void print(std::ostream& out) const;
};

struct EventMapTrack {
    float volume = 1;
    float pan = 0;
    bool mute = false;
    // In the order of their beats. Grace notes and swing move events, so positions may step back.
    std::vector<Event> events;

    nlohmann::json toJSON() const;
    // The compact text of toJSON, written an event at a time. Throws ScoreIOErr::Read, before it writes,
    // when the text could be too long for a JavaScript string.
    std::string str() const;
};

struct EventMap {
    int64_t resolution = 1; // Ticks per whole note.
    std::vector<EventMapTrack> tracks;
};

// The first effect of that name, or null.
const EventEffect* findEffect(std::string_view type, const Event& event);

} // namespace scoreio
