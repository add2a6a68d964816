#pragma once

// JSON text from outside, and the plain values of records as JSON.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace utils {

// The JSON library copies and dumps by recursion, so deeper values could overflow the stack.
inline constexpr int MaxJSONDepth = 512;

// What parsing a text would build, found without building it.
struct JSONShape {
    int64_t depth = 0;
    uint64_t values = 0;  // Inside arrays and objects; an empty one counts as holding one.
    uint64_t members = 0; // Those of the values that have a key.
};
JSONShape measureJSON(std::string_view text);

// Measures a text as it arrives, piece by piece.
class JSONMeasure {
public:
    void add(std::string_view piece);
    const JSONShape& shape() const { return measured; }

private:
    JSONShape measured;
    int64_t depth = 0;
    bool inString = false;
    bool escaped = false;
};

// Throws a std::exception for a text that is not JSON or that nests too deeply.
nlohmann::json parseJSON(std::string_view text, int maxDepth = MaxJSONDepth);
// The same, but of the outer object only the members with these keys are built; the rest is only checked.
nlohmann::json parseJSONMembers(std::string_view text, std::initializer_list<std::string_view> keys,
                                int maxDepth = MaxJSONDepth);

// False, with the member unchanged, for a value of the wrong kind or outside the member's range.
bool readJSON(const nlohmann::json& value, bool& member);
bool readJSON(const nlohmann::json& value, int& member);
bool readJSON(const nlohmann::json& value, int64_t& member);
bool readJSON(const nlohmann::json& value, float& member);
bool readJSON(const nlohmann::json& value, double& member);
bool readJSON(const nlohmann::json& value, std::string& member);
bool readJSON(const nlohmann::json& value, nlohmann::json& member);

// Appends compact text. Floating values must be finite and get six significant digits.
void writeJSON(std::string& out, bool value);
void writeJSON(std::string& out, int value);
void writeJSON(std::string& out, int64_t value);
void writeJSON(std::string& out, double value);
void writeJSON(std::string& out, const std::string& value);
void writeJSON(std::string& out, const nlohmann::json& value);

} // namespace utils
