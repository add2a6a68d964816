#pragma once

// Takes the score document out of a Guitar Pro 6 container: a small sector file system, stored as it is
// ("BCFS") or compressed ("BCFZ").

#include <cstdint>
#include <optional>

#include "utils/bytearray.h"

namespace scoreio {

struct GPXDecoder {
    // The bytes of "score.gpif" followed by a zero byte, or nothing when the container has no such file.
    // Throws ScoreIOErr::Decode for an unknown magic and for a size that no real file has.
    static std::optional<utils::ByteArray> decode(utils::ByteArray& file);

    // Both expect the file positioned after its magic. Damaged data ends the image early and is no error.
    static utils::ByteArray decompress(utils::ByteArray& file);
    static int64_t decompressedSize(utils::ByteArray& file);

    // As decode, for an uncompressed image, whose magic is not looked at.
    static std::optional<utils::ByteArray> mount(utils::ByteArray& image);
};

} // namespace scoreio
