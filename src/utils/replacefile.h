#pragma once

// Saving a file so that no failure, not even a loss of power, leaves it half written. Any thread may call.

#include <string>
#include <string_view>

namespace utils {

// Writes beside the file, flushes to disk and renames over it. A symbolic link is followed and the file's
// permissions are kept. On false the old file is as it was, nothing is left behind, and errno tells why.
bool replaceFile(const std::string& path, std::string_view content);

} // namespace utils
