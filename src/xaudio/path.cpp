/*
 * Gives a name's extension in lower case and refuses an empty path.
 */
#include "xaudio/path.h"

#include "utils/files.h"

#include <stdexcept>

namespace xaudio {

std::string extensionOf(const std::string& name) {
    std::string extension = utils::extensionOf(name);
    for (char& letter : extension) {
        // Only A to Z change, whatever the locale.
        if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
    }
    return extension;
}

void requirePath(const std::string& path) {
    if (path.empty()) throw std::runtime_error("Path not set.");
}

} // namespace xaudio
