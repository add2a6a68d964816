#include "scoreio/playback/event.h"

#include <algorithm>
#include <ostream>

#include <nlohmann/json.hpp>

#include "scoreio/limits.h"

namespace scoreio {
namespace {

// At most what an event's text takes besides its lists: names, commas, five integers and four doubles.
constexpr size_t MostEventText = 320;
// Of an effect, besides its name, or of a point.
constexpr size_t MostItemText = 64;
// A byte of a name may be written as six.
constexpr size_t MostEscapedByte = 6;

size_t mostTextOf(const Event& event) {
    size_t size = MostEventText + event.pitchAlt.size() * MostItemText;
    for (const EventEffect& effect : event.effects)
        size += MostItemText + effect.type.size() * MostEscapedByte;
    return size;
}

template <class Item>
nlohmann::json toArray(const std::vector<Item>& items) {
    nlohmann::json::array_t array;
    array.reserve(items.size());
    for (const Item& item : items) array.push_back(item.toJSON());
    return array;
}

} // namespace

nlohmann::json EventEffect::toJSON() const {
    return {{"type", type}};
}

nlohmann::json EventPitchAlt::toJSON() const {
    return {{"pos", pos}, {"val", val}};
}

// An initialiser list would build a temporary array for every member of every event.
nlohmann::json Event::toJSON() const {
    nlohmann::json::object_t json;
    json.emplace("barIndex", barIndex);
    json.emplace("delay", delay);
    json.emplace("durTicks", durTicks);
    json.emplace("effects", toArray(effects));
    json.emplace("key", key);
    json.emplace("letRingTicks", letRingTicks);
    json.emplace("midiBank", midiBank);
    json.emplace("midiPreset", midiPreset);
    json.emplace("pitchAlt", toArray(pitchAlt));
    json.emplace("posTicks", posTicks);
    json.emplace("velocity", velocity);
    return json;
}

void Event::print(std::ostream& out) const {
    out << "event (bank:" << midiBank << " preset:" << midiPreset << " key:" << key << " vel:" << velocity
        << ")\n"
        << std::flush;
}

nlohmann::json EventMapTrack::toJSON() const {
    return {{"events", toArray(events)}, {"mute", mute}, {"pan", pan}, {"volume", volume}};
}

// A tree of all events would take some ten times the memory of their text, so the events are written one at a
// time, each as toJSON writes it.
std::string EventMapTrack::str() const {
    uint64_t most = MostEventText;
    for (const Event& event : events) {
        most += mostTextOf(event);
        if (most > MaxAnswerText) throw ScoreIOErr::Read;
    }
    std::string text = R"({"events":[)";
    for (const Event& event : events) {
        if (&event != events.data()) text += ',';
        text += event.toJSON().dump();
    }
    // The other members sort after "events".
    const std::string rest = nlohmann::json{{"mute", mute}, {"pan", pan}, {"volume", volume}}.dump();
    text += "],";
    text.append(rest, 1);
    return text;
}

const EventEffect* findEffect(std::string_view type, const Event& event) {
    const auto found = std::ranges::find(event.effects, type, &EventEffect::type);
    return found == event.effects.end() ? nullptr : &*found;
}

} // namespace scoreio
