#include "scoreio/playback/event.h"

#include <algorithm>
#include <ostream>

#include <nlohmann/json.hpp>

namespace scoreio {
namespace {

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

const EventEffect* findEffect(std::string_view type, const Event& event) {
    const auto found = std::ranges::find(event.effects, type, &EventEffect::type);
    return found == event.effects.end() ? nullptr : &*found;
}

} // namespace scoreio
