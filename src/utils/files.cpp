#include "utils/files.h"

#include <filesystem>

#include "utils/textutils.h"

namespace utils {

File fopen_safe(const std::string& path, const char* mode) {
    return File(std::fopen(path.c_str(), (std::string(mode) + "e").c_str()));
}

bool fileExists(const std::string& path) {
    return fopen_safe(path, "r") != nullptr;
}

bool isSameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    return std::filesystem::equivalent(first, second, error);
}

bool writeFile(const std::string& path, std::string_view content) {
    File file = fopen_safe(path, "wb");
    if (!file) return false;
    const bool written =
        content.empty() || std::fwrite(content.data(), 1, content.size(), file.get()) == content.size();
    return std::fclose(file.release()) == 0 && written;
}

bool writeStringStreamToFile(const std::ostringstream& stream, const std::string& path) {
    return writeFile(path, stream.view());
}

std::vector<std::string> splitPath(const std::string& path) {
    // The added slash closes the last piece, also an empty one.
    return split(path + "/", '/');
}

std::string extensionOf(std::string_view path) {
    return postfixOf(path, '.');
}

} // namespace utils
