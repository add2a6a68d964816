#pragma once

// The names of pitch classes and keys, spelled as the front end spells them.

#include <array>
#include <string_view>

namespace scoreio {

inline constexpr std::array<std::string_view, 12> tonesSharp = {"c",  "c#", "d",  "d#", "e",  "f",
                                                                "f#", "g",  "g#", "a",  "a#", "b"};
inline constexpr std::array<std::string_view, 12> tonesFlat = {"c",  "db", "d",  "eb", "e",  "f",
                                                               "gb", "g",  "ab", "a",  "bb", "b"};

// Keys run from seven flats to seven sharps.
inline constexpr std::array<std::string_view, 15> keysMajor = {"cb", "gb", "db", "ab", "eb", "bb", "f", "c",
                                                               "g",  "d",  "a",  "e",  "b",  "f#", "c#"};
inline constexpr std::array<std::string_view, 15> keysMinor = {
    "abm", "ebm", "bbm", "fm", "cm", "gm", "dm", "am", "em", "bm", "f#m", "c#m", "g#m", "d#m", "a#m"};

} // namespace scoreio
