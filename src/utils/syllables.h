#pragma once

// Cuts lyrics, as tablature editors have them typed, into the syllables that are sung on one note each.

#include <string>
#include <string_view>
#include <vector>

namespace utils {

// Appends to `syllables` and returns it. Blanks and hyphens end a syllable, "+" joins two words on one note,
// and text in square brackets is a remark. Two blanks in a row give an empty syllable, which skips a note.
std::vector<std::string>& splitLyrics(std::string_view text, std::vector<std::string>& syllables);

} // namespace utils
