#include "xaudio/path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace xaudio {

std::string extensionOf(const std::string& name) {
    std::string extension = utils::extensionOf(name);
    for (char& letter : extension) {
        if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
    }
    return extension;
}

void requirePath(const std::string& path) {
    if (path.empty()) throw std::runtime_error("Path not set.");
}

utils::File openRecording(const std::string& path) {
    // Without O_NONBLOCK, opening a pipe waits for a writer.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;

    struct stat status {};
    const bool isPlain = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    const int flags = fcntl(descriptor, F_GETFL);
    std::FILE* file = isPlain && flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0
                          ? fdopen(descriptor, "rb")
                          : nullptr;
    if (!file) {
        close(descriptor);
        errno = EINVAL;
    }
    return utils::File(file);
}

} // namespace xaudio
