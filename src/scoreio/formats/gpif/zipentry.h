#pragma once

// Takes one file out of a zip archive.

#include <cstddef>
#include <string>

namespace scoreio::gpif {

// The name is compared exactly. Throws ScoreIOErr::Read, also for an entry larger than `maxSize`.
std::string readZipEntry(const std::string& path, const char* name, size_t maxSize);

} // namespace scoreio::gpif
