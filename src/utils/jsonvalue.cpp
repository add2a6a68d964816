/*
 * Checks, parses, reads and writes JSON for the records. Text is first scanned for its nesting
 * depth and only then handed to the library; the readers convert one parsed value each and report
 * a misfit by returning false, and the writers append to a string that the caller owns.
 */
#include "utils/jsonvalue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace utils {
namespace {

using nlohmann::json;

// The unsigned case comes first because the library counts unsigned numbers as integers too, and
// 2^63 or more would turn negative as int64_t. A fraction is cut off: 3.9 reads as 3.
template <class Integer>
bool readInteger(const json& value, Integer& member) {
    const auto store = [&](auto number) {
        const bool fits = std::in_range<Integer>(number);
        if (fits) member = static_cast<Integer>(number);
        return fits;
    };
    if (value.is_number_unsigned()) return store(value.get<uint64_t>());
    if (value.is_number_integer()) return store(value.get<int64_t>());
    if (!value.is_number_float()) return false;
    const double number = value.get<double>();
    // The bound keeps the cast to int64_t defined; NaN fails the comparison as well.
    return std::abs(number) < 0x1p63 && store(static_cast<int64_t>(number));
}

template <class Floating>
bool readFloating(const json& value, Floating& member) {
    // The comparison is made in double, before narrowing: 1e39 is refused for a float, whose
    // largest value is about 3.4e38.
    const bool fits =
        value.is_number() && std::abs(value.get<double>()) <= std::numeric_limits<Floating>::max();
    if (fits) member = value.get<Floating>();
    return fits;
}

template <class Number>
bool readFlag(const json& value, Number& member) {
    if (value.is_boolean()) member = value.get<bool>();
    return value.is_boolean();
}

void writeNumber(std::string& out, auto... valueAndFormat) {
    // The longest int64_t takes 20 characters and a double with six digits at most 13, as in
    // -1.23457e-308, so to_chars cannot run out of room.
    std::array<char, 24> digits;
    const char* end = std::to_chars(digits.begin(), digits.end(), valueAndFormat...).ptr;
    out.append(digits.data(), end - digits.data());
}

void writeEscape(std::string& out, char c) {
    constexpr std::string_view Bytes = "\"\\\b\t\n\f\r";
    constexpr std::string_view Letters = "\"\\btnfr";
    constexpr std::string_view HexDigits = "0123456789abcdef";
    if (const size_t index = Bytes.find(c); index != std::string_view::npos) {
        out += {'\\', Letters[index]};
    } else {
        out += {'\\', 'u', '0', '0', HexDigits[c >> 4], HexDigits[c & 15]};
    }
}

} // namespace

JSONShape measureJSON(std::string_view text) {
    JSONMeasure measure;
    measure.add(text);
    return measure.shape();
}

// The state lives in members, so a piece may end inside a string or right after a backslash. The
// text {"a":[1,2]} measures depth 2, three values and one member.
void JSONMeasure::add(std::string_view piece) {
    for (const char c : piece) {
        if (escaped) {
            escaped = false;
        } else if (c == '"') {
            inString = !inString;
        } else if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            escaped = c == '\\';
        } else if (c == '[' || c == '{') {
            measured.depth = std::max(measured.depth, ++depth);
            // The bracket counts the first value and each comma one more, so [1,2,3] gives 1 + 2 =
            // 3.
            ++measured.values;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',') {
            ++measured.values;
        } else if (c == ':') {
            ++measured.members;
        }
    }
}

json parseJSON(std::string_view text, int maxDepth) {
    if (measureJSON(text).depth > maxDepth) throw std::runtime_error("JSON nests too deeply");
    return json::parse(text);
}

json parseJSONMembers(std::string_view text, std::initializer_list<std::string_view> keys, int maxDepth) {
    if (measureJSON(text).depth > maxDepth) throw std::runtime_error("JSON nests too deeply");
    // A member that the callback turns down is parsed but never stored.
    const auto wanted = [&](int depth, json::parse_event_t event, const json& parsed) {
        // Depth 1 is the outer object, so keys further down pass and a wanted member stays whole.
        // The event is tested before get_ref, which throws unless the parsed value is a string, as
        // a key is.
        return depth != 1 || event != json::parse_event_t::key ||
               std::ranges::find(keys, parsed.get_ref<const std::string&>()) != keys.end();
    };
    return json::parse(text, wanted);
}

bool readJSON(const json& value, bool& member) {
    return readFlag(value, member);
}

// Only the two 32-bit kinds of number take a boolean.
bool readJSON(const json& value, int& member) {
    // A failed readInteger leaves the member untouched, so readFlag can still try: true gives 1.
    return readInteger(value, member) || readFlag(value, member);
}

bool readJSON(const json& value, float& member) {
    return readFloating(value, member) || readFlag(value, member);
}

bool readJSON(const json& value, int64_t& member) {
    return readInteger(value, member);
}

bool readJSON(const json& value, double& member) {
    return readFloating(value, member);
}

bool readJSON(const json& value, std::string& member) {
    if (value.is_string()) member = value.get_ref<const std::string&>();
    return value.is_string();
}

bool readJSON(const json& value, json& member) {
    member = value;
    return true;
}

void writeJSON(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void writeJSON(std::string& out, int value) {
    writeNumber(out, value);
}

void writeJSON(std::string& out, int64_t value) {
    writeNumber(out, value);
}

void writeJSON(std::string& out, double value) {
    // "-0" would be read back as the integer 0, so a saved score would differ from the one that is open.
    writeNumber(out, value == 0 ? 0.0 : value, std::chars_format::general, 6);
}

void writeJSON(std::string& out, const std::string& value) {
    out += '"';
    for (const char c : value) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as control
        // characters without the cast.
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < ' ') {
            writeEscape(out, c);
        } else {
            out += c;
        }
    }
    out += '"';
}

void writeJSON(std::string& out, const json& value) {
    // Unlike the string overload, dump throws when a string is not valid UTF-8.
    out += value.dump();
}

} // namespace utils
