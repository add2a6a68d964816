#pragma once

// What the decoders and the encoder ask of a path.

#include <string>

namespace xaudio {

// The text after the last dot in lower case, or the whole name when it has no dot.
std::string extensionOf(const std::string& name);

// Throws std::runtime_error for an empty path.
void requirePath(const std::string& path);

} // namespace xaudio
