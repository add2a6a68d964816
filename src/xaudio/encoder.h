#pragma once

// Writes interleaved float frames to an MP3 file of constant bitrate, with LAME.

#include "utils/files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct lame_global_struct;

namespace xaudio {

struct EncoderParams {
    int channels = 2; // 1 or 2.
    int inputSampleRate = 44100;
    int outputSampleRate = 44100; // Becomes the nearest rate that MP3 has.
    int bitrate = 128000;
};

// Every operation throws std::runtime_error when the file cannot be written or LAME refuses.
class Encoder {
public:
    Encoder(const std::string& path, const EncoderParams& params);
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Closes the file, but cannot tell of a failure as close() does.
    ~Encoder();

    void writeSamples(const float* buffer, int frames);
    void close();

    int64_t getFramesWritten() const { return framesWritten; }

private:
    void write(FILE* destination, int bytes);

    int channels;
    int framesPerRound;
    int64_t framesWritten = 0;
    std::unique_ptr<lame_global_struct, int (*)(lame_global_struct*)> lame;
    std::vector<float> samples;
    std::vector<unsigned char> encoded;
    utils::File file;
};

} // namespace xaudio
