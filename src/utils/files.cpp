/*
 * Apart from one thin wrapper around fopen, files are opened here as POSIX descriptors, so that
 * the kind of file can be checked before a stream exists. Reading, every way of writing and the
 * existence test share one helper, whose result is an owning handle or null.
 */
#include "utils/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "utils/textutils.h"

namespace utils {

File fopen_safe(const std::string& path, const char* mode) {
    return File(std::fopen(path.c_str(), (std::string(mode) + "e").c_str()));
}

namespace {

File openPlainFile(const std::string& path, int openFlags, const char* mode) {
    // Without O_NONBLOCK, opening a pipe waits for the other end.
    constexpr mode_t Permissions = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    const int descriptor = open(path.c_str(), openFlags | O_NONBLOCK | O_CLOEXEC, Permissions);
    if (descriptor < 0) return nullptr;

    struct stat status {};
    // This asks the descriptor, not the path, so it judges the very file that was opened even if
    // the path has since been replaced.
    const bool isPlain = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    const int flags = fcntl(descriptor, F_GETFL);
    std::FILE* file = isPlain && flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0
                          ? fdopen(descriptor, mode)
                          : nullptr;
    if (!file) {
        // close may overwrite errno, so the cause is saved first. For a pipe or folder no call has
        // failed, hence EINVAL.
        const int error = isPlain ? errno : EINVAL;
        close(descriptor);
        errno = error;
    }
    return File(file);
}

} // namespace

File openForReading(const std::string& path) {
    return openPlainFile(path, O_RDONLY, "rb");
}

File openForWriting(const std::string& path, Writing writing) {
    // O_TRUNC empties nothing but a plain file, the only kind that is then let through.
    switch (writing) {
    case Writing::AtEnd: return openPlainFile(path, O_WRONLY | O_CREAT | O_APPEND, "ab");
    // O_EXCL makes check and creation one step: an existing file gives EEXIST and keeps its
    // content.
    case Writing::New: return openPlainFile(path, O_WRONLY | O_CREAT | O_EXCL, "wb");
    case Writing::Over: break;
    }
    return openPlainFile(path, O_WRONLY | O_CREAT | O_TRUNC, "wb");
}

bool fileExists(const std::string& path) {
    return openForReading(path) != nullptr;
}

bool isSameFile(const std::string& first, const std::string& second) {
    // With an error code to fill, a missing path gives false instead of an exception.
    std::error_code error;
    return std::filesystem::equivalent(first, second, error);
}

bool writeFile(const std::string& path, std::string_view content) {
    File file = openForWriting(path);
    if (!file) return false;
    const bool written =
        content.empty() || std::fwrite(content.data(), 1, content.size(), file.get()) == content.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It stands
    // before the test of written so that a short write closes the file too.
    return std::fclose(file.release()) == 0 && written;
}

bool writeStringStreamToFile(const std::ostringstream& stream, const std::string& path) {
    return writeFile(path, stream.view());
}

// "a//b" gives "a", "" and "b".
std::vector<std::string> splitPath(const std::string& path) {
    // The added slash closes the last piece, also an empty one.
    return split(path + "/", '/');
}

std::string extensionOf(std::string_view path) {
    return postfixOf(path, '.');
}

} // namespace utils
