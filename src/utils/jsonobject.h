#pragma once

// The base of every record that is stored as JSON. A record gives its defaults as member initialisers and
// lists its fields once, in the order in which they are written:
//
//     struct Marker : JSONObject<Marker> {
//         int64_t posTicks = 0;
//         std::string text;
//
//         static void setFields(auto& fields) {
//             fields.required("posTicks", &Marker::posTicks);
//             fields.optional("text", &Marker::text);
//         }
//     };
//
// The list belongs to the type, so a record is no larger than its members. An optional field is left out
// while it holds its default; an embedded record says so through `inited`.

#include <cmath>
#include <concepts>
#include <string>
#include <string_view>
#include <vector>

#include "utils/jsonvalue.h"
#include "utils/numbers.h"

template <class Record>
class JSONObject {
public:
    // A field whose key is missing or whose value does not fit takes its default; the others read normally.
    void parse(const nlohmann::json& value);
    // The same, but each part of the value is freed once it has been read, so that a large text's values and
    // the records built from them are never all alive at once.
    void parse(nlohmann::json&& value);
    void reset();

    void serialize(std::string& out) const;
    nlohmann::json serialize() const { return nlohmann::json::parse(str()); }
    std::string str() const {
        std::string out;
        serialize(out);
        return out;
    }

    // Multiplies the fields that count ticks, here and in all records below.
    void updateTicks(double factor);

    // A record replaces these, and updateTicks, by declaring its own.
    bool inited() const { return true; }
    void beforeParse(const nlohmann::json&) {}
    void afterParse(const nlohmann::json&) {}

private:
    Record& self() { return static_cast<Record&>(*this); }

    // Calls visit(key, isOptional, member, itsDefault) for each field.
    template <class Self, class Visit>
    static void forEachField(Self& record, Visit visit);
};

namespace utils {

template <class Type>
concept JSONRecord = std::derived_from<Type, JSONObject<Type>>;

template <JSONRecord Record>
bool readJSON(const nlohmann::json& value, Record& record) {
    record.parse(value);
    return true;
}

template <class Element>
bool readJSON(const nlohmann::json& value, std::vector<Element>& list) {
    if (!value.is_array()) return false;
    list.clear();
    list.reserve(value.size());
    for (const auto& element : value) {
        if (!readJSON(element, list.emplace_back())) return false;
    }
    return true;
}

template <JSONRecord Record>
void writeJSON(std::string& out, const Record& record) {
    record.serialize(out);
}

template <class Element>
void writeJSON(std::string& out, const std::vector<Element>& list) {
    out += '[';
    for (const auto& element : list) {
        if (&element != list.data()) out += ',';
        writeJSON(out, element);
    }
    out += ']';
}

namespace detail {

template <class Type>
concept List = std::same_as<Type, std::vector<typename Type::value_type>>;

template <class Member>
bool isSet(const Member& member, const Member& defaultValue) {
    if constexpr (JSONRecord<Member>) {
        return member.inited();
    } else if constexpr (List<Member>) {
        return !member.empty();
    } else {
        return member != defaultValue;
    }
}

// JSON has no text for infinity or NaN, and a file with one could never be read again.
template <class Member>
const Member& finiteOr(const Member& member, const Member& defaultValue) {
    if constexpr (std::floating_point<Member>) {
        if (!std::isfinite(member)) return defaultValue;
    }
    return member;
}

constexpr bool isTick(std::string_view key) {
    return key == "posTicks" || key == "durTicks" || key == "totalTicks" || key == "startTicks";
}

template <class Member>
void scaleTicks(std::string_view key, Member& member, double factor) {
    if constexpr (JSONRecord<Member>) {
        member.updateTicks(factor);
    } else if constexpr (List<Member>) {
        for (auto& element : member) scaleTicks("", element, factor);
    } else if constexpr (std::signed_integral<Member>) {
        if (isTick(key)) member = truncateTo<Member>(static_cast<double>(member) * factor);
    } else if constexpr (std::floating_point<Member>) {
        if (isTick(key)) member = static_cast<Member>(member * factor);
    }
}

// What a record's setFields is given.
template <class Record, class Visit>
struct Fields {
    Record& record;
    const Record& defaults;
    Visit visit;

    void required(std::string_view key, auto member) { visit(key, false, record.*member, defaults.*member); }
    void optional(std::string_view key, auto member) { visit(key, true, record.*member, defaults.*member); }
};

template <class Record>
const Record& defaultsOf() {
    // Never destroyed: a call may still be writing a score while the process exits.
    static const Record* const defaults = new Record();
    return *defaults;
}

} // namespace detail
} // namespace utils

template <class Record>
template <class Self, class Visit>
void JSONObject<Record>::forEachField(Self& record, Visit visit) {
    utils::detail::Fields<Self, Visit> fields{record, utils::detail::defaultsOf<Record>(), visit};
    Record::setFields(fields);
}

template <class Record>
void JSONObject<Record>::parse(const nlohmann::json& value) {
    self().beforeParse(value);
    forEachField(self(), [&](std::string_view key, bool, auto& member, const auto& defaultValue) {
        const auto found = value.find(key);
        if (found == value.end() || !utils::readJSON(*found, member)) member = defaultValue;
    });
    self().afterParse(value);
}

namespace utils {

template <class Member>
bool takeJSON(nlohmann::json&& value, Member& member) {
    return readJSON(value, member);
}

inline bool takeJSON(nlohmann::json&& value, nlohmann::json& member) {
    member = std::move(value);
    return true;
}

template <JSONRecord Record>
bool takeJSON(nlohmann::json&& value, Record& record) {
    record.parse(std::move(value));
    return true;
}

template <class Element>
bool takeJSON(nlohmann::json&& value, std::vector<Element>& list) {
    if (!value.is_array()) return false;
    list.clear();
    list.reserve(value.size());
    for (auto& element : value) {
        const bool isRead = takeJSON(std::move(element), list.emplace_back());
        element = nullptr;
        if (!isRead) return false;
    }
    return true;
}

} // namespace utils

template <class Record>
void JSONObject<Record>::parse(nlohmann::json&& value) {
    self().beforeParse(value);
    forEachField(self(), [&](std::string_view key, bool, auto& member, const auto& defaultValue) {
        const auto found = value.find(key);
        if (found == value.end()) {
            member = defaultValue;
            return;
        }
        if (!utils::takeJSON(std::move(*found), member)) member = defaultValue;
        *found = nullptr;
    });
    self().afterParse(value);
}

template <class Record>
void JSONObject<Record>::reset() {
    forEachField(self(), [](std::string_view, bool, auto& member, const auto& defaultValue) {
        member = defaultValue;
    });
}

template <class Record>
void JSONObject<Record>::serialize(std::string& out) const {
    out += '{';
    const size_t start = out.size();
    forEachField(static_cast<const Record&>(*this),
                 [&](std::string_view key, bool isOptional, const auto& member, const auto& defaultValue) {
                     const auto& value = utils::detail::finiteOr(member, defaultValue);
                     if (isOptional && !utils::detail::isSet(value, defaultValue)) return;
                     if (out.size() != start) out += ',';
                     out += '"';
                     out += key;
                     out += "\":";
                     utils::writeJSON(out, value);
                 });
    out += '}';
}

template <class Record>
void JSONObject<Record>::updateTicks(double factor) {
    forEachField(self(), [&](std::string_view key, bool isOptional, auto& member, const auto& defaultValue) {
        if (isOptional && !utils::detail::isSet(member, defaultValue)) return;
        utils::detail::scaleTicks(key, member, factor);
    });
}
