#pragma once

// Decodes FLAC files with libFLAC.

#include "xaudio/decoderbase.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

namespace xaudio {

class DecoderFLAC final : public DecoderBase {
public:
    explicit DecoderFLAC(const std::string& path);

private:
    bool decodeBlock() override;
    void moveTo(int64_t frame) override;

    bool seekStream(int64_t frame);
    void decodeFromStart(int64_t frame);
    int64_t endOfBlockAt(int64_t frame) const;
    int64_t countFrames();
    bool isNumberingPlausible(int64_t stated);
    bool isBorneOut(int64_t stated);
    int64_t countByDecoding();
    void storeBlock(const FLAC__FrameHeader& header, const FLAC__int32* const* samples);
    void rethrowFailure();

    static FLAC__StreamDecoderWriteStatus onBlock(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const* samples, void* client);
    static void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client);
    static void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client);

    std::unique_ptr<FLAC__StreamDecoder, void (*)(FLAC__StreamDecoder*)> stream;
    FLAC__StreamMetadata_StreamInfo info{};

    int64_t blockStart = 0; // Where the stream put the block.
    int64_t blockEnd = 0;   // Where the block that was handed out ends.
    bool hasErrors = false; // Whether the stream met damage since it was last asked for a block.
    bool isLost = false;    // Whether the stream has to seek to blockEnd before it can go on.

    // Whether the numbers of the blocks tell where they lie. If not, the frames are counted from the start,
    // and a seek decodes up to its frame.
    bool believesNumbers = true;

    // What the blocks of the whole stream give, while they are counted rather than kept.
    struct Measure {
        int64_t sound = 0;
        int64_t count = 0;
        int64_t longest = 0;
        int64_t end = 0; // Of the block that the numbers put last.
        int64_t lastBlock = 0;

        void add(int64_t frames) {
            sound += frames;
            ++count;
            longest = std::max(longest, frames);
        }
    };
    Measure measured;
    bool isMeasuring = false;

    // What a callback could not throw through the library.
    std::exception_ptr failure;
};

} // namespace xaudio
