/*
 * Passes reads and seeks to the path's decoder and keeps the position itself.
 */
#include "xaudio/reader.h"

#include "xaudio/decoder.h"

#include <algorithm>

namespace xaudio {

Reader::Reader(const std::string& path) : path(path), decoder(Decoder::create(path)) {}

int Reader::readSamples(float* buffer, int frames) {
    position += frames;
    return decoder->readSamples(buffer, frames);
}

int64_t Reader::seekToSample(int64_t frame) {
    // A seek that throws leaves the position as it was.
    position = decoder->seek(std::min(frame, getTotalSamples() - 1));
    return position;
}

} // namespace xaudio
