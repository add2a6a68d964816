#pragma once

// JSON text from outside, and the plain values of records as JSON.

#include <cstdint>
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

// Throws a std::exception for a text that is not JSON or that nests too deeply.
nlohmann::json parseJSON(std::string_view text, int maxDepth = MaxJSONDepth);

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
