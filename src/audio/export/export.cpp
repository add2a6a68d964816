/*
 * Runs one export at a time under a single mutex. startExport replaces whatever is running,
 * stepExport pulls a block from the source into the encoder, and closeExport finishes the file.
 * Recordings and scores share these steps, as each is an ExportSource that renders blocks, and the
 * kind keeps one caller from stepping the other's export.
 */
#include "audio/export/export.h"

#include "utils/files.h"
#include "utils/log.h"
#include "xaudio/encoder.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace audio {

namespace {

constexpr int Bitrate = 128000;

struct Export {
    Export(ExportKind kind, std::unique_ptr<ExportSource> opened, const std::string& mp3Path)
        : kind(kind), mp3Path(mp3Path), source(std::move(opened)),
          encoder(mp3Path,
                  {source->getChannels(), source->getSampleRate(), source->getSampleRate(), Bitrate}),
          buffer(static_cast<size_t>(source->getChannels()) * encoderSamples) {}

    ExportKind kind;
    std::string mp3Path;
    // Has to stay above the encoder and the buffer: members are built in the order of declaration,
    // and both read the source's channels.
    std::unique_ptr<ExportSource> source;
    xaudio::Encoder encoder;
    std::vector<float> buffer;
};

std::mutex mutex;
std::unique_ptr<Export> running;

const char* nameOf(ExportKind kind) {
    return kind == ExportKind::Recording ? "recording" : "score";
}

// The application may still be stepping the export that this ends, so the log says which it was.
void endRunning(const char* cause) {
    if (!running) return;
    logger::warn << "The " << nameOf(running->kind) << " export to " << running->mp3Path
                 << " ends unfinished, as " << cause << "\n";
    running.reset();
}

} // namespace

int64_t startExport(ExportKind kind, const std::string& sourcePath, const std::string& mp3Path,
                    const std::function<std::unique_ptr<ExportSource>()>& openSource) {
    const std::scoped_lock lock(mutex);
    endRunning(kind == ExportKind::Recording ? "a recording export begins" : "a score export begins");
    if (utils::isSameFile(sourcePath, mp3Path)) throw std::runtime_error("Destination is the source file.");

    running = std::make_unique<Export>(kind, openSource(), mp3Path);
    return running->source->getTotalSamples();
}

int stepExport(ExportKind kind) {
    const std::scoped_lock lock(mutex);
    // Answering 0 here would tell the application that its export is complete.
    if (!running || running->kind != kind) {
        throw std::runtime_error(std::string("No ") + nameOf(kind) + " export is running.");
    }

    // Progress is what the encoder has written. With 2500 frames in all and blocks of 1024, the
    // steps would encode 1024, 1024 and 452 frames, then answer 0.
    const int64_t left = running->source->getTotalSamples() - running->encoder.getFramesWritten();
    if (left < 1) return 0;

    const auto frames = static_cast<int>(std::min<int64_t>(left, encoderSamples));
    // Synth adds its sound to what the buffer holds, so the previous block must be cleared.
    std::ranges::fill(running->buffer, 0.0f);
    running->source->render(running->buffer.data(), frames);
    running->encoder.writeSamples(running->buffer.data(), frames);
    return frames;
}

void closeExport(ExportKind kind) {
    const std::scoped_lock lock(mutex);
    if (running && running->kind != kind) {
        endRunning(kind == ExportKind::Recording ? "a recording export is closed"
                                                 : "a score export is closed");
    }
    // Moving it out first leaves nothing running even if closing the encoder throws.
    if (const auto closing = std::move(running)) closing->encoder.close();
}

} // namespace audio
