#pragma once

// The title, artist and cover picture of a recording. These keep no state and may run on any thread.

#include <string>

#include <nlohmann/json.hpp>

namespace audio {

// An object with "title" and "artist" in UTF-8. Throws AudioErr::Read for a file that is missing or no plain
// file, and AudioErr::Decode for one of an unknown format.
nlohmann::json getTags(const std::string& path);

// Copies the first cover of an MP3 or M4A file as it is stored, and tells whether it was written whole.
bool saveArtwork(const std::string& audioPath, const std::string& imagePath);

} // namespace audio
