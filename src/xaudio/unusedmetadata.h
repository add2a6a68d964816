#pragma once

// Tags and chunks that tell about the sound, which FFmpeg would read into its metadata at a cost that grows
// as the square of their entries. The engine needs of that metadata only the encoder's delay and padding, so
// the rest is shown to FFmpeg as something that it passes over.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace xaudio {

// Bytes that the file is read with in place of its own, at their offset from the start of the part read.
struct BytePatch {
    int64_t offset;
    std::vector<uint8_t> bytes;
};

// The patches that hide such tags and chunks in the part of the file from one offset up to another.
std::vector<BytePatch> hideUnusedMetadata(std::FILE* file, int64_t begin, int64_t end);

} // namespace xaudio
