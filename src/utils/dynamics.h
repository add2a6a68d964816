#pragma once

// The loudness of dynamics marks.

#include <algorithm>
#include <array>
#include <string_view>

namespace utils {

// A share of full velocity, in equal steps from "ppp" to "fff". Any other text counts as "mf".
constexpr float parseDynamics(std::string_view mark) {
    constexpr std::array<std::string_view, 8> Marks = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};
    auto found = std::ranges::find(Marks, mark);
    if (found == Marks.end()) found = std::ranges::find(Marks, "mf");
    return static_cast<float>(found - Marks.begin() + 1) / Marks.size();
}

} // namespace utils
