#pragma once

// Exports a score file to MP3 as the synthesiser plays it, step by step. Any thread may call. An export holds
// on to the bank it began with, whatever becomes of the engine meanwhile.

#include <cstdint>
#include <string>

namespace audio {

// Returns the total of frames. Throws AudioErr::SoundBank when the engine has no bank.
int64_t initSynthEncoder(const std::string& path, const std::string& mp3Path, int pitch, int cents);

// Returns the frames encoded, and 0 at the end.
int encodeNextSynthFrame();

void closeSynthEncoder();

} // namespace audio
