#pragma once

// Tags and chunks that tell about the sound, which FFmpeg would read into its metadata at a cost that grows
// as the square of their entries. The engine needs of that metadata only the encoder's delay and padding, so
// the rest is shown to FFmpeg as something that it passes over.

#include "xaudio/boxes.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace xaudio {

// The patches that hide such tags and chunks in the part of the file from one offset up to another.
std::vector<BytePatch> hideUnusedMetadata(std::FILE* file, int64_t begin, int64_t end);

} // namespace xaudio
