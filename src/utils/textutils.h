#pragma once

// Cutting texts into pieces and reading numbers from them, the same under any locale.

#include <string>
#include <string_view>
#include <vector>

namespace utils {

// The number that a text starts with after white space, or 0. Integers follow C: "0x" is hexadecimal, a
// leading 0 octal.
int toInt(std::string_view text);
float toFloat(std::string_view text);

// Every delimiter ends a piece; the rest after the last one is a piece unless it is empty.
std::vector<std::string> split(std::string_view text, char delimiter);
std::vector<int> splitInt(std::string_view text, char delimiter);
std::vector<float> splitFloat(std::string_view text, char delimiter);

// The text after the last delimiter, or all of it when there is none.
std::string postfixOf(std::string_view text, char delimiter);

std::string toTimeSig(int numerator, int denominator);

// Files hold texts in any character set, but JSON can only carry UTF-8. The repair puts an apostrophe for
// each sequence that is not valid.
bool isUTF8(std::string_view text);
std::string repairUTF8(std::string_view text);

} // namespace utils
