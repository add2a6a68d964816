#pragma once

// Reads any supported recording as interleaved float frames. One thread uses a reader at a time.

#include "xaudio/decoderbase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace xaudio {

class Reader {
public:
    // Throws std::runtime_error when the file cannot be decoded.
    explicit Reader(const std::string& path);

    // Returns the frames delivered: fewer than asked for at the end of the file. The position advances by the
    // number asked for all the same. Throws only for a FLAC stream that changes to an unsupported sample
    // width, and for a chained Ogg file that is gone by the time its next stream is due.
    int readSamples(float* buffer, int frames);

    // Goes to the nearest frame that the file has and returns it. Throws std::runtime_error when the file
    // cannot be read there; it then delivers nothing until a seek succeeds.
    int64_t seekToSample(int64_t frame);

    int getChannels() const { return decoder->getChannels(); }
    int getSampleRate() const { return decoder->getSampleRate(); }
    int64_t getTotalSamples() const { return decoder->getTotalSamples(); }
    int64_t getSamplePos() const { return position; }
    int64_t getSamplesLeft() const { return getTotalSamples() - position; }
    const std::string& getPath() const { return path; }

private:
    std::string path;
    int64_t position = 0;
    std::unique_ptr<DecoderBase> decoder;
};

} // namespace xaudio
