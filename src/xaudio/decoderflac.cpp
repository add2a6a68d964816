#include "xaudio/decoderflac.h"

#include "utils/files.h"
#include "xaudio/countedlengths.h"
#include "xaudio/path.h"

#include <algorithm>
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

} // namespace

DecoderFLAC::DecoderFLAC(const std::string& path)
    : stream(FLAC__stream_decoder_new(), FLAC__stream_decoder_delete) {
    requirePath(path);
    if (!stream) throw std::bad_alloc();
    utils::File file = utils::openForReading(path);
    if (!file) throw std::runtime_error("Failed to open FLAC file.");
    const auto key = countKeyOf(file.get(), 0, 0, 0, 0);

    // The stream owns the file from here on.
    const auto status =
        FLAC__stream_decoder_init_FILE(stream.get(), file.release(), onBlock, onMetadata, onError, this);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(stream.get()) ||
        !isRealSampleRate(info.sample_rate)) {
        throw std::runtime_error("Error initializing FLAC stream decoder.");
    }
    checkSampleWidth(info.bits_per_sample);

    channels = static_cast<int>(info.channels);
    sampleRate = static_cast<int>(info.sample_rate);
    block.reserve(size_t{info.max_blocksize} * info.channels);
    if (const auto kept = findCountedLength(key)) {
        totalFrames = kept->frames;
        believesNumbers = kept->isPlaced;
    } else {
        totalFrames = countFrames();
        keepCountedLength(key, {totalFrames, believesNumbers});
    }
    seek(0);
}

// A file that was encoded into a pipe states no length, and one that was cut states too much. The stated
// length and the seek that confirms it both rest on the numbers of the blocks, so the first block has to bear
// them out, and the blocks between have to hold enough sound for it: a last block numbered hours on would
// otherwise confirm hours of silence.
int64_t DecoderFLAC::countFrames() {
    const auto stated = static_cast<int64_t>(info.total_samples);
    if (stated > 0 && isNumberingPlausible(stated) && seekStream(stated - 1) && isBorneOut(stated))
        return stated;
    return countByDecoding();
}

// In a stream of blocks of one size, libFLAC numbers the samples by the size that the stream info states.
bool DecoderFLAC::isNumberingPlausible(int64_t stated) {
    const bool processed = FLAC__stream_decoder_process_single(stream.get());
    rethrowFailure();
    const int64_t frames = std::ssize(block) / channels;
    const bool isFixed = info.min_blocksize == info.max_blocksize && stated > info.max_blocksize;
    const bool isPlausible = processed && blockStart == 0 && (!isFixed || frames == info.max_blocksize);
    block.clear();
    return isPlausible;
}

// Skips through the blocks without decoding their samples, and stops as soon as they are enough, which for a
// whole file is about half way.
bool DecoderFLAC::isBorneOut(int64_t stated) {
    FLAC__stream_decoder_reset(stream.get());
    if (!FLAC__stream_decoder_process_until_end_of_metadata(stream.get())) return false;
    Measure blocks;
    while (longestSpanOf(blocks.sound, blocks.count, blocks.longest) < stated &&
           FLAC__stream_decoder_skip_single_frame(stream.get()) &&
           FLAC__stream_decoder_get_state(stream.get()) < FLAC__STREAM_DECODER_END_OF_STREAM) {
        blocks.add(FLAC__stream_decoder_get_blocksize(stream.get()));
    }
    rethrowFailure();
    return longestSpanOf(blocks.sound, blocks.count, blocks.longest) >= stated;
}

// Counts what the blocks decode to. Their numbers place them only while they leave no more silence than there
// is sound, as in the other decoder.
int64_t DecoderFLAC::countByDecoding() {
    FLAC__stream_decoder_reset(stream.get());
    measured = Measure{};
    isMeasuring = true;
    while (FLAC__stream_decoder_get_state(stream.get()) < FLAC__STREAM_DECODER_END_OF_STREAM &&
           FLAC__stream_decoder_process_single(stream.get())) {
        rethrowFailure();
        if (measured.lastBlock == 0) continue;
        measured.add(std::exchange(measured.lastBlock, 0));
    }
    isMeasuring = false;
    rethrowFailure();
    believesNumbers = measured.end <= longestSpanOf(measured.sound, measured.count, measured.longest);
    return believesNumbers ? measured.end : measured.sound;
}

// libFLAC steps over damage by itself, but may take the sound block after the damaged one with it, and puts
// silence in their place. Seeking finds what is left of that sound.
bool DecoderFLAC::decodeBlock() {
    while (block.empty() && blockEnd < totalFrames) {
        if (isLost) {
            moveTo(blockEnd);
            return true;
        }
        hasErrors = false;
        const bool processed = FLAC__stream_decoder_process_single(stream.get());
        rethrowFailure();
        // Without numbers to seek by, damage takes no time, as it took none when the blocks were counted.
        if (believesNumbers && (hasErrors || !processed)) {
            block.clear();
            isLost = true;
        } else if (!processed ||
                   FLAC__stream_decoder_get_state(stream.get()) >= FLAC__STREAM_DECODER_END_OF_STREAM) {
            break;
        }
    }
    blockEnd += std::ssize(block) / channels;
    return !block.empty();
}

// A frame whose sound block is damaged becomes silence up to the end of that block, and the next read seeks
// past it, so that a seek there gives what reading straight on gives.
void DecoderFLAC::moveTo(int64_t frame) {
    if (!believesNumbers) {
        decodeFromStart(frame);
        return;
    }
    isLost = !seekStream(frame) || block.empty();
    if (isLost) block.assign(static_cast<size_t>(endOfBlockAt(frame) - frame) * info.channels, 0.0f);
    blockEnd = frame + std::ssize(block) / channels;
}

// Only decoding from the start tells where a frame is, when the numbers of the blocks do not.
void DecoderFLAC::decodeFromStart(int64_t frame) {
    FLAC__stream_decoder_reset(stream.get());
    for (int64_t start = 0;; start += std::ssize(block) / channels) {
        block.clear();
        const bool processed = FLAC__stream_decoder_process_single(stream.get());
        rethrowFailure();
        if (!processed || start + std::ssize(block) / channels > frame ||
            FLAC__stream_decoder_get_state(stream.get()) >= FLAC__STREAM_DECODER_END_OF_STREAM) {
            const int64_t early = std::clamp<int64_t>((frame - start) * channels, 0, std::ssize(block));
            block.erase(block.begin(), block.begin() + early);
            break;
        }
    }
    blockEnd = frame + std::ssize(block) / channels;
}

bool DecoderFLAC::seekStream(int64_t frame) {
    // After a failure the stream takes no seek until it is flushed.
    FLAC__stream_decoder_flush(stream.get());
    hasErrors = false;
    const bool reached = FLAC__stream_decoder_seek_absolute(stream.get(), static_cast<FLAC__uint64>(frame));
    rethrowFailure();
    return reached;
}

// Where a damaged block ends can only be known when all blocks but the last have the same length.
int64_t DecoderFLAC::endOfBlockAt(int64_t frame) const {
    const int64_t length = std::max<int64_t>(info.max_blocksize, 1);
    const int64_t end =
        info.min_blocksize == info.max_blocksize ? (frame / length + 1) * length : frame + length;
    return std::min(end, totalFrames);
}

// Appends, since the silence for a damaged stretch or a jump in the numbers arrives in the same round as the
// block that follows it. Where the numbers are not believed, that silence takes no time: only the block is
// kept.
void DecoderFLAC::storeBlock(const FLAC__FrameHeader& header, const FLAC__int32* const* samples) {
    checkSampleWidth(header.bits_per_sample);
    if (isMeasuring) {
        measured.lastBlock = header.blocksize;
        measured.end =
            std::max(measured.end, static_cast<int64_t>(header.number.sample_number + header.blocksize));
        return;
    }
    const unsigned unusedBits = 32 - header.bits_per_sample;
    const size_t start = believesNumbers ? block.size() : 0;
    if (start == 0) blockStart = static_cast<int64_t>(header.number.sample_number);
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

void DecoderFLAC::onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    static_cast<DecoderFLAC*>(client)->hasErrors = true;
}

void DecoderFLAC::onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
    auto& decoder = *static_cast<DecoderFLAC*>(client);
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && decoder.channels == 0) {
        decoder.info = metadata->data.stream_info;
    }
}

} // namespace xaudio
