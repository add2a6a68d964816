#include "audio/export/recordingexport.h"

#include "audio/export/export.h"
#include "audio/stretcher.h"
#include "xaudio/decoder.h"

#include <algorithm>
#include <vector>

namespace audio {

namespace {

class RecordingSource final : public ExportSource {
public:
    RecordingSource(const std::string& path, int pitch, int cents)
        : decoder(xaudio::Decoder::create(path)), pitch(pitch), cents(cents),
          stretcher(getSampleRate(), getChannels()),
          input(static_cast<size_t>(decoder->getChannels()) * encoderSamples) {
        // One block fills the stretcher's delay, so that the MP3 starts with the recording's first frame.
        std::vector<float> discarded(input.size());
        render(discarded.data(), encoderSamples);
    }

    // Playback has two channels as well, and leaves out the others.
    int getChannels() const override { return std::min(decoder->getChannels(), 2); }
    int getSampleRate() const override { return decoder->getSampleRate(); }
    int64_t getTotalSamples() const override { return decoder->getTotalSamples(); }

    void render(float* output, int frames) override {
        const size_t decoded = decoder->readSamples(input.data(), frames);
        const size_t from = decoder->getChannels();
        const size_t to = getChannels();
        for (size_t i = 1; from > to && i < decoded; ++i) std::copy_n(&input[i * from], to, &input[i * to]);

        // Silence after the end pushes the last frames out of the stretcher.
        std::fill(input.begin() + decoded * to, input.end(), 0.0f);
        stretcher.processSamples(input.data(), output, frames, frames, pitch, cents);
    }

private:
    std::unique_ptr<xaudio::DecoderBase> decoder;
    int pitch;
    int cents;
    Stretcher stretcher;
    std::vector<float> input;
};

} // namespace

int64_t initEncoder(const std::string& path, const std::string& mp3Path, int pitch, int cents) {
    return startExport(ExportKind::Recording, path, mp3Path,
                       [&] { return std::make_unique<RecordingSource>(path, pitch, cents); });
}

int encodeNextFrame() {
    return stepExport(ExportKind::Recording);
}

void closeEncoder() {
    closeExport(ExportKind::Recording);
}

} // namespace audio
