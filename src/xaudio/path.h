#pragma once

// What the decoders and the encoder ask of a path.

#include "utils/files.h"

#include <string>

namespace xaudio {

// The text after the last dot in lower case, or the whole name when it has no dot.
std::string extensionOf(const std::string& name);

// Throws std::runtime_error for an empty path.
void requirePath(const std::string& path);

// Opens a recording for reading, or answers null with errno set. A pipe or a device is refused without
// waiting, since opening or reading one could block for ever.
utils::File openRecording(const std::string& path);

} // namespace xaudio
