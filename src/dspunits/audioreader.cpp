/*
 * Reads audio in blocks of a fixed size and emits each through one shared buffer. Both readAll and
 * readRegion repeat readFrame until it answers 0, or until the end time is reached, and then
 * finish the pipeline.
 */
#include "dspunits/audioreader.h"

#include "utils/numbers.h"

#include <algorithm>

namespace dspunits {

// The member opened has to be initialised before reader, which may refer to what it holds.
AudioReader::AudioReader(std::unique_ptr<xaudio::Reader> opened, xaudio::Reader* recording, int framesPerRead)
    : opened(std::move(opened)), reader(recording ? *recording : *this->opened), framesPerRead(framesPerRead),
      buffer(static_cast<size_t>(framesPerRead) * reader.getChannels()) {
    audioSampleRate = static_cast<float>(reader.getSampleRate());
}

int AudioReader::readFrame() {
    const int64_t frames = reader.readSamples(buffer.data(), framesPerRead);
    if (frames <= 0) return 0;
    std::fill(buffer.begin() + frames * getChannels(), buffer.end(), 0.0f);
    emit(buffer);
    return framesPerRead;
}

void AudioReader::readAll(utils::Worker* worker) {
    for (int64_t done = 1; readFrame() != 0; ++done) {
        // A partial block at the end is not part of the total.
        utils::checkpoint(worker,
                          static_cast<double>(done) / static_cast<double>(std::max(done, getTotalFrames())));
    }
    finish();
}

void AudioReader::readRegion(float startSeconds, float endSeconds) {
    reader.seekToSample(utils::truncateTo<int64_t>(startSeconds * audioSampleRate));
    // The position is tested before each block, so the last may run past the end: at 44100 Hz the
    // first second takes 87 blocks of 512, up to sample 44544.
    while (static_cast<float>(reader.getSamplePos()) / audioSampleRate < endSeconds) {
        if (readFrame() == 0) break;
    }
    finish();
}

void AudioReader::reset() {
    reader.seekToSample(0);
}

void AudioReader::sendPadding() {
    std::ranges::fill(buffer, 0.0f);
    emit(buffer);
}

} // namespace dspunits
