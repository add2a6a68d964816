#pragma once

// Compressed frames of ID3v2 tags. TagLib inflates such a frame whole, whatever size it states, so a frame of
// a few kilobytes could hold a gigabyte; and it copies the rest of the tag for each one. These find the
// frames to leave out before TagLib reads the tag.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace audio {

constexpr size_t TagHeaderSize = 10;

// A byte to show in place of the tag's own, by its position in the tag.
struct TagPatch {
    size_t position;
    uint8_t byte;
};

// The length, header included, of the tag whose header begins these bytes, or 0 when they begin none.
size_t id3v2TagLength(std::span<const uint8_t> header);

// The patches that mark as encrypted each compressed frame that would inflate past what real tags need, or
// that would make the copies pass it, so that TagLib keeps the frame unread. The tag may be cut short.
std::vector<TagPatch> refusedFrames(std::span<const uint8_t> tag);

// The patches that end the frames that TagLib reads at a bound past what real tags hold, since it keeps an
// object of each.
std::vector<TagPatch> unreadFrames(std::span<const uint8_t> tag);

} // namespace audio
