/*
 * Turns typed lyrics into syllables in three passes: bracketed remarks are cut line by line,
 * blanks around hyphens are folded into the hyphen, and one walk over the characters then cuts the
 * syllables. The folding has to come before the walk, since a blank left beside a hyphen would end
 * a second, empty syllable and skip a note.
 */
#include "utils/syllables.h"

#include <algorithm>

namespace utils {
namespace {

// A remark runs from the first opening bracket of a line to its last closing one.
std::string withoutRemarks(std::string_view text) {
    std::string result;
    while (!text.empty()) {
        // Without a line break, find_first_of gives npos, and the minimum takes the rest of the
        // text. A break stays with its line.
        const std::string_view line =
            text.substr(0, std::min(text.find_first_of("\r\n"), text.size() - 1) + 1);
        const size_t open = line.find('[');
        const size_t close = line.rfind(']');
        if (close != std::string_view::npos && open < close) {
            result.append(line.substr(0, open)).append(line.substr(close + 1));
        } else {
            result.append(line);
        }
        text.remove_prefix(line.size());
    }
    return result;
}

std::string replaceWithHyphen(std::string_view text, std::string_view pattern) {
    std::string result;
    for (size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern)) {
        result.append(text.substr(0, at)).push_back('-');
        text.remove_prefix(at + pattern.size());
    }
    return result.append(text);
}

} // namespace

std::vector<std::string>& splitLyrics(std::string_view text, std::vector<std::string>& syllables) {
    std::string syllable;
    // "a - b" becomes "a -b", then "a-b", and is cut into "a-" and "b".
    for (const char c : replaceWithHyphen(replaceWithHyphen(withoutRemarks(text), "- "), " -")) {
        const bool isBlank = c == ' ' || c == '\t' || c == '\n';
        if (!isBlank) syllable += c == '+' ? ' ' : c;
        if (isBlank || c == '-') {
            syllables.push_back(syllable);
            syllable.clear();
        }
    }
    if (!syllable.empty()) syllables.push_back(syllable);
    return syllables;
}

} // namespace utils
