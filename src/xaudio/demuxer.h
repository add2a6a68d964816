#pragma once

// Takes the packets of the audio stream out of one local file, and opens nothing else: neither the path nor
// the file's content is ever taken for a URL or a playlist.

#include "utils/files.h"
#include "xaudio/boxes.h"
#include "xaudio/countedlengths.h"
#include "xaudio/ffmpeg.h"
#include "xaudio/unusedmetadata.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

struct AVStream;

namespace xaudio {

// A part of a file that is read as if it were all of it.
struct ByteRange {
    int64_t begin = 0;
    int64_t end = std::numeric_limits<int64_t>::max();
};

// Times are in the time base of the stream.
class Demuxer {
public:
    struct Extent {
        int64_t firstPacket = 0;
        int64_t lastPacket = 0;
        int64_t packets = 0;

        // What the lengths of the packets add up to, which the demuxer takes from their own bytes wherever
        // they tell it, and how many packets state none.
        int64_t length = 0;
        int64_t packetsWithoutLength = 0;

        // Where the sound ends, if the codec cannot be left to drop the padding after it.
        std::optional<int64_t> statedEnd;
    };

    Demuxer(const std::string& path, ByteRange bytes);
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    const AVStream& getStream() const { return *stream; }

    // Null at the end. The packet is valid until the next call.
    const AVPacket* readPacket();

    // Goes to a packet near the time, though not always before it.
    bool seek(int64_t time);

    // Reads through the whole file, since headers only guess the length of MP3 and AAC and know nothing
    // of a cut. This also builds the index that makes seeking exact.
    Extent measure();

    // The length without padding, in frames, that some encoders leave in a tag.
    std::optional<int64_t> getTaggedLength() const;

    // Tells the file apart from others, as it is read at the channels and the rate.
    std::optional<CountKey> identify(int channels, int rate) const {
        return countKeyOf(file.get(), bytes.begin, bytes.end, channels, rate);
    }

private:
    static int readFile(void* client, uint8_t* buffer, int size);
    static int64_t seekFile(void* client, int64_t offset, int origin);

    void findFalsePacketing();
    void mendBoxes();
    void foldTimeTable(const BoxReader& reader, const BoxReader::Box& table);
    void boundSamples(const BoxReader& reader, const BoxReader::Box& table, int64_t size);
    void cutReplays(const BoxReader& reader, const BoxReader::Box& track, int64_t movieScale,
                    int64_t mediaScale);
    void hideTags(const BoxReader& reader, const BoxReader::Box& movie);

    AVHandle<AVFormatContext> openFormat(const char* options);
    bool isFormat(const char* name) const;
    void prepareBlockTiming();
    void noteFirstPacket();
    void mendTiming();
    int64_t refineEnd(int64_t firstPacket, int64_t end);

    utils::File file;
    ByteRange bytes;
    AVHandle<AVIOContext> io;
    AVHandle<AVFormatContext> format;
    AVHandle<AVPacket> packet;
    AVStream* stream = nullptr;

    bool isPacketPending = false;

    // Bytes that the file is read with in place of its own: a header that states what the file holds in a way
    // that FFmpeg reads well, and tags that it has no use for.
    std::vector<BytePatch> patches;

    // What the media header of each track of an MP4 file states as its length, which FFmpeg shows only when
    // it ignores the edit list.
    std::vector<std::optional<int64_t>> trackLengths;

    // Of the first packet.
    std::optional<int64_t> firstTime;
    int64_t firstOffset = 0;
    bool isSinglePage = false;

    // Of the blocks of an ADPCM file, and 0 for any other file.
    int framesPerBlock = 0;
};

} // namespace xaudio
