#pragma once

// The source of every pipeline: emits a recording as blocks of interleaved samples.

#include "dspunits/unit.h"
#include "utils/worker.h"
#include "xaudio/reader.h"

#include <memory>
#include <string>

namespace dspunits {

class AudioReader : public Reader {
public:
    static constexpr int DefaultFramesPerRead = 512;

    explicit AudioReader(const std::string& path, int framesPerRead = DefaultFramesPerRead)
        : AudioReader(std::make_unique<xaudio::Reader>(path), nullptr, framesPerRead) {}
    // Reads a recording that the caller has opened and keeps, from where it stands.
    AudioReader(xaudio::Reader& recording, int framesPerRead)
        : AudioReader(nullptr, &recording, framesPerRead) {}

    // The last block of a file is filled up with zeros.
    int readFrame() override;
    // Emits the rest of the file and finishes the pipeline. A worker is told the fraction done, and
    // cancelling it makes this throw "cancelled".
    void readAll(utils::Worker* worker);
    // Emits the blocks between two times and finishes the pipeline.
    void readRegion(float startSeconds, float endSeconds);
    // Emits a block of silence.
    void sendPadding() override;
    void reset() override;

    // Counts sample frames, not blocks.
    float getSampleRateOut() const override { return audioSampleRate; }
    // The number of whole blocks in the file.
    int64_t getTotalFrames() const { return reader.getTotalSamples() / framesPerRead; }
    int getChannels() const { return reader.getChannels(); }

private:
    AudioReader(std::unique_ptr<xaudio::Reader> opened, xaudio::Reader* recording, int framesPerRead);

    std::unique_ptr<xaudio::Reader> opened;
    xaudio::Reader& reader;
    int framesPerRead;
    std::vector<float> buffer;
};

} // namespace dspunits
