#include "scoreio/playback/event.h"

#include <algorithm>
#include <ostream>

#include <nlohmann/json.hpp>

#include "scoreio/budget.h"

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

// Each value as the JSON library writes it, so that the text is that of toJSON.
void append(std::string& text, std::string_view key, const auto& value) {
    text += key;
    text += nlohmann::json(value).dump();
}

void appendList(std::string& text, std::string_view key, const auto& items, auto appendItem) {
    text += key;
    text += '[';
    for (const auto& item : items) {
        if (&item != items.data()) text += ',';
        appendItem(item);
    }
    text += ']';
}

void append(std::string& text, std::string_view key, const std::vector<EventEffect>& effects) {
    appendList(text, key, effects, [&](const EventEffect& effect) {
        append(text, R"({"type":)", effect.type);
        text += '}';
    });
}

void append(std::string& text, std::string_view key, const std::vector<EventPitchAlt>& points) {
    appendList(text, key, points, [&](const EventPitchAlt& point) {
        append(text, R"({"pos":)", point.pos);
        append(text, R"(,"val":)", point.val);
        text += '}';
    });
}

// The keys in the order of toJSON's object.
void append(std::string& text, const Event& event) {
    append(text, R"({"barIndex":)", event.barIndex);
    append(text, R"(,"delay":)", event.delay);
    append(text, R"(,"durTicks":)", event.durTicks);
    append(text, R"(,"effects":)", event.effects);
    append(text, R"(,"key":)", event.key);
    append(text, R"(,"letRingTicks":)", event.letRingTicks);
    append(text, R"(,"midiBank":)", event.midiBank);
    append(text, R"(,"midiPreset":)", event.midiPreset);
    append(text, R"(,"pitchAlt":)", event.pitchAlt);
    append(text, R"(,"posTicks":)", event.posTicks);
    append(text, R"(,"velocity":)", event.velocity);
    text += '}';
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

// A tree of all events would take some ten times the memory of their text, and much longer to build.
std::string EventMapTrack::str() const {
    uint64_t most = MostEventText;
    for (const Event& event : events) {
        most += mostTextOf(event);
        if (most > MaxAnswerText) throw ScoreIOErr::Read;
    }
    std::string text;
    appendList(text, R"({"events":)", events, [&](const Event& event) { append(text, event); });
    append(text, R"(,"mute":)", mute);
    append(text, R"(,"pan":)", pan);
    append(text, R"(,"volume":)", volume);
    text += '}';
    return text;
}

const EventEffect* findEffect(std::string_view type, const Event& event) {
    const auto found = std::ranges::find(event.effects, type, &EventEffect::type);
    return found == event.effects.end() ? nullptr : &*found;
}

} // namespace scoreio
