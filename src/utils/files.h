#pragma once

// Opening files and taking paths apart. Paths are UTF-8.

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Null when the file cannot be opened. Child processes do not inherit the handle.
File fopen_safe(const std::string& path, const char* mode);

// Opens a plain file for reading, or answers null with errno set. A pipe, a device or a folder is refused
// without waiting, since opening or reading one could block for ever or never end.
File openForReading(const std::string& path);

enum class Writing { Over, AtEnd, New };

// The same for writing, from the start, at the end, or into a file that must not exist yet. A missing file is
// created; nothing but a plain file is written to.
File openForWriting(const std::string& path, Writing writing = Writing::Over);

// Whether the file can be opened for reading.
bool fileExists(const std::string& path);

// Whether both paths lead to one existing file, through links too.
bool isSameFile(const std::string& first, const std::string& second);

// Creates or truncates the file, and tells whether all of the content reached it.
bool writeFile(const std::string& path, std::string_view content);
bool writeStringStreamToFile(const std::ostringstream& stream, const std::string& path);

// The pieces between slashes, empty ones included.
std::vector<std::string> splitPath(const std::string& path);

// The text after the last dot, or all of it when there is none.
std::string extensionOf(std::string_view path);

} // namespace utils
