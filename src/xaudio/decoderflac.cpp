#include "xaudio/decoderflac.h"

#include "utils/files.h"
#include "xaudio/path.h"

#include <stdexcept>
#include <utility>

namespace xaudio {

namespace {

constexpr float FullScale = 32767;

void checkSampleWidth(unsigned bits) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        throw std::runtime_error("Invalid bits per sample value in FLAC file.");
    }
}

// libFLAC finds the next sound block by itself and puts silence in the place of a damaged one.
void ignoreError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

} // namespace

DecoderFLAC::DecoderFLAC(const std::string& path)
    : stream(FLAC__stream_decoder_new(), FLAC__stream_decoder_delete) {
    requirePath(path);
    if (!stream) throw std::bad_alloc();
    utils::File file = utils::openForReading(path);
    if (!file) throw std::runtime_error("Failed to open FLAC file.");

    // The stream owns the file from here on.
    const auto status =
        FLAC__stream_decoder_init_FILE(stream.get(), file.release(), onBlock, onMetadata, ignoreError, this);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(stream.get()) ||
        !isRealSampleRate(info.sample_rate)) {
        throw std::runtime_error("Error initializing FLAC stream decoder.");
    }
    checkSampleWidth(info.bits_per_sample);

    channels = static_cast<int>(info.channels);
    sampleRate = static_cast<int>(info.sample_rate);
    block.reserve(size_t{info.max_blocksize} * info.channels);
    totalFrames = countFrames();
    seek(0);
}

// A file that was encoded into a pipe states no length, and one that was cut states too much.
int64_t DecoderFLAC::countFrames() {
    const auto stated = static_cast<int64_t>(info.total_samples);
    if (stated > 0 && seekStream(stated - 1)) return stated;

    FLAC__stream_decoder_reset(stream.get());
    int64_t frames = 0;
    for (block.clear(); decodeBlock(); block.clear()) frames += std::ssize(block) / channels;
    return frames;
}

bool DecoderFLAC::decodeBlock() {
    while (block.empty() &&
           FLAC__stream_decoder_get_state(stream.get()) < FLAC__STREAM_DECODER_END_OF_STREAM) {
        const bool processed = FLAC__stream_decoder_process_single(stream.get());
        rethrowFailure();
        if (!processed) break;
    }
    return !block.empty();
}

void DecoderFLAC::moveTo(int64_t frame) {
    seekStream(frame);
}

bool DecoderFLAC::seekStream(int64_t frame) {
    // After a failure the stream takes no seek until it is flushed.
    FLAC__stream_decoder_flush(stream.get());
    const bool reached = FLAC__stream_decoder_seek_absolute(stream.get(), static_cast<FLAC__uint64>(frame));
    rethrowFailure();
    return reached;
}

// Appends, since the silence for a damaged stretch arrives in the same round as the block that follows it.
void DecoderFLAC::storeBlock(const FLAC__FrameHeader& header, const FLAC__int32* const* samples) {
    checkSampleWidth(header.bits_per_sample);
    const unsigned unusedBits = 32 - header.bits_per_sample;
    const size_t start = block.size();
    const size_t width = info.channels;
    block.resize(start + header.blocksize * width);
    for (size_t channel = 0; channel < width; ++channel) {
        const FLAC__int32* source = samples[channel % header.channels];
        for (size_t i = 0; i < header.blocksize; ++i) {
            const int32_t upper16Bits = (source[i] << unusedBits) >> 16;
            block[start + i * width + channel] = static_cast<float>(upper16Bits) / FullScale;
        }
    }
}

void DecoderFLAC::rethrowFailure() {
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

FLAC__StreamDecoderWriteStatus DecoderFLAC::onBlock(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                    const FLAC__int32* const* samples, void* client) {
    auto& decoder = *static_cast<DecoderFLAC*>(client);
    try {
        decoder.storeBlock(frame->header, samples);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    } catch (...) {
        decoder.failure = std::current_exception();
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
}

void DecoderFLAC::onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
    auto& decoder = *static_cast<DecoderFLAC*>(client);
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && decoder.channels == 0) {
        decoder.info = metadata->data.stream_info;
    }
}

} // namespace xaudio
