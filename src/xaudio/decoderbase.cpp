/*
 * Serves reads of any length from the blocks of the derived decoders, and keeps the unread rest of
 * a block for the next read.
 */
#include "xaudio/decoderbase.h"

#include <algorithm>

namespace xaudio {

int64_t DecoderBase::seek(int64_t frame) {
    const int64_t target = std::clamp<int64_t>(frame, 0, totalFrames);
    block.clear();
    blockPosition = 0;

    // Should the move fail, nothing is read from wherever it left the stream.
    position = totalFrames;
    if (target < totalFrames) moveTo(target);
    position = target;
    return position;
}

int DecoderBase::readSamples(float* buffer, int frames) {
    // Counts samples, not frames: with 2 channels, 10 frames asked for and 4 left, it is 8.
    const auto wanted =
        static_cast<size_t>(std::clamp<int64_t>(frames, 0, totalFrames - position) * channels);
    size_t done = 0;
    while (done < wanted) {
        // A block that comes back empty with true just leads to another round.
        if (blockPosition == block.size()) {
            block.clear();
            blockPosition = 0;
            if (!decodeBlock()) break;
        }
        const size_t count = std::min(wanted - done, block.size() - blockPosition);
        std::copy_n(block.data() + blockPosition, count, buffer + done);
        blockPosition += count;
        done += count;
    }
    const auto delivered = static_cast<int>(done / channels);
    position += delivered;
    return delivered;
}

} // namespace xaudio
