#pragma once

// Fills records straight from the events of a JSON parser, as JSONObject::parse fills them from a parsed
// value, without building that value: a field that is missing, or whose value does not fit, keeps its
// default; of a key given twice, the last value counts. Each frame takes the content of one object or
// array; records of records and lists of records are supported.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "utils/jsonobject.h"

namespace utils {

class JSONFrame {
public:
    virtual ~JSONFrame() = default;
    virtual void key(std::string_view) {}
    // A number, text, boolean or null in the frame's next place.
    virtual void scalar(const nlohmann::json& value) = 0;
    // An object or array starts in the next place: the frame that takes its content.
    virtual std::unique_ptr<JSONFrame> open(bool isObject) = 0;
};

// Passes over what nothing reads.
class SkippedJSON : public JSONFrame {
public:
    void scalar(const nlohmann::json&) override {}
    std::unique_ptr<JSONFrame> open(bool) override { return std::make_unique<SkippedJSON>(); }
};

namespace detail {

template <class Member>
std::unique_ptr<JSONFrame> frameOf(Member& member, const Member& defaultValue, bool isObject);

template <class Record>
class RecordFrame : public JSONFrame {
public:
    explicit RecordFrame(Record& record) : record(record) {}

    void key(std::string_view name) override {
        current = NoField;
        int index = 0;
        forEach([&](std::string_view key, auto&, const auto&) {
            if (current == NoField && key == name) current = index;
            ++index;
        });
    }

    void scalar(const nlohmann::json& value) override {
        forCurrent([&](auto& member, const auto& defaultValue) {
            using Member = std::remove_cvref_t<decltype(member)>;
            if constexpr (JSONRecord<Member>) {
                member.parse(value);
            } else if (List<Member> || !readJSON(value, member)) {
                member = defaultValue;
            }
        });
    }

    std::unique_ptr<JSONFrame> open(bool isObject) override {
        std::unique_ptr<JSONFrame> frame;
        forCurrent(
            [&](auto& member, const auto& defaultValue) { frame = frameOf(member, defaultValue, isObject); });
        return frame ? std::move(frame) : std::make_unique<SkippedJSON>();
    }

private:
    static constexpr int NoField = -1;

    void forEach(auto visit) {
        const auto each = [&](std::string_view key, bool, auto& member, const auto& defaultValue) {
            visit(key, member, defaultValue);
        };
        Fields<Record, decltype(each)> fields{record, defaultsOf<Record>(), each};
        Record::setFields(fields);
    }

    void forCurrent(auto act) {
        if (current == NoField) return;
        int index = 0;
        forEach([&](std::string_view, auto& member, const auto& defaultValue) {
            if (index++ == current) act(member, defaultValue);
        });
    }

    Record& record;
    // The index of the field that the last key names.
    int current = NoField;
};

template <class Element>
class ListFrame : public JSONFrame {
public:
    explicit ListFrame(std::vector<Element>& list) : list(list) {}

    // An element that is no object reads as a record of defaults.
    void scalar(const nlohmann::json&) override { list.emplace_back(); }

    std::unique_ptr<JSONFrame> open(bool isObject) override {
        Element& element = list.emplace_back();
        if (!isObject) return std::make_unique<SkippedJSON>();
        return std::make_unique<RecordFrame<Element>>(element);
    }

private:
    std::vector<Element>& list;
};

template <class Member>
std::unique_ptr<JSONFrame> frameOf(Member& member, const Member& defaultValue, bool isObject) {
    member = defaultValue;
    if constexpr (JSONRecord<Member>) {
        if (isObject) return std::make_unique<RecordFrame<Member>>(member);
    } else if constexpr (List<Member>) {
        static_assert(JSONRecord<typename Member::value_type>,
                      "only lists of records are filled from events");
        if (!isObject) return std::make_unique<ListFrame<typename Member::value_type>>(member);
    } else {
        static_assert(!std::is_same_v<Member, nlohmann::json>,
                      "a value kept as it is needs the parsed value");
    }
    return std::make_unique<SkippedJSON>();
}

} // namespace detail

// The frame that fills a record from the content of its object.
template <JSONRecord Record>
std::unique_ptr<JSONFrame> recordFrame(Record& record) {
    return std::make_unique<detail::RecordFrame<Record>>(record);
}

} // namespace utils
