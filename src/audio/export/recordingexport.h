#pragma once

// Exports a recording to MP3 at another pitch, step by step. Any thread may call.

#include <cstdint>
#include <string>

namespace audio {

// Returns the recording's total of frames.
int64_t initEncoder(const std::string& path, const std::string& mp3Path, int pitch, int cents);

// Returns the frames encoded, and 0 at the end.
int encodeNextFrame();

void closeEncoder();

} // namespace audio
