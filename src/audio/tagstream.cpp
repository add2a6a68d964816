/*
 * Lays a map of replaced bytes over a file, so that TagLib reads patched contents while the disk
 * keeps its own. The constructor enters the patches for MP4 boxes, and readBlock adds those for an
 * ID3v2 tag before it returns the block that begins it. Both kinds are kept by absolute position
 * in the file.
 */
#include "audio/tagstream.h"

#include <algorithm>
#include <span>

#include "audio/tagframes.h"
#include "xaudio/boxes.h"

namespace audio {
namespace {

// Given a path, TagLib would open the user's recording for writing.
constexpr bool ReadOnly = true;

std::span<const uint8_t> bytesOf(const TagLib::ByteVector& block) {
    return {reinterpret_cast<const uint8_t*>(block.data()), block.size()};
}

} // namespace

TagStream::TagStream(const std::string& path) : file(path.c_str(), ReadOnly) {
    // TagLib reads the boxes of an MP4 file by calling itself for each level they nest, however deep.
    const xaudio::BoxReader reader([this](int64_t offset, std::span<uint8_t> bytes) {
        file.seek(static_cast<long>(offset));
        const TagLib::ByteVector block = file.readBlock(bytes.size());
        if (block.size() != bytes.size()) return false;
        std::ranges::copy(bytesOf(block), bytes.begin());
        return true;
    });
    for (const auto& [offset, patch] : reader.flattenNesting(file.length())) {
        for (size_t i = 0; i < patch.size(); ++i)
            overlay[static_cast<long>(offset) + static_cast<long>(i)] = patch[i];
    }
    // The box reader leaves the position wherever its last read ended.
    file.seek(0);
}

TagLib::ByteVector TagStream::readBlock(unsigned long length) {
    const long start = file.tell();
    TagLib::ByteVector block = file.readBlock(length);
    // The insertion succeeds once for each position, so a tag that is read again is not scanned
    // again.
    if (block.startsWith("ID3") && tagsSeen.insert(start).second) {
        lookAtTag(start);
        // The scan moved the position; this puts it where a plain read would have left it.
        file.seek(start + static_cast<long>(block.size()));
    }
    const long end = start + static_cast<long>(block.size());
    // For a block of 10 bytes from 100, an entry at 104 replaces index 4, and one at 110 waits for
    // the next read.
    for (auto byte = overlay.lower_bound(start); byte != overlay.end() && byte->first < end; ++byte)
        block[static_cast<int>(byte->first - start)] = static_cast<char>(byte->second);
    return block;
}

void TagStream::lookAtTag(long start) {
    file.seek(start);
    const size_t length = id3v2TagLength(bytesOf(file.readBlock(TagHeaderSize)));
    if (length == 0) return;
    file.seek(start);
    // A tag may state more than the file holds: 5000 bytes with 3000 left reads 3000.
    const TagLib::ByteVector tag = file.readBlock(std::min<unsigned long>(length, file.length() - start));
    for (const auto& patches : {refusedFrames(bytesOf(tag)), unreadFrames(bytesOf(tag))}) {
        for (const auto& [position, byte] : patches) overlay[start + static_cast<long>(position)] = byte;
    }
}

} // namespace audio
