#include "xaudio/demuxer.h"

#include "xaudio/path.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace xaudio {

namespace {

constexpr int BufferSize = 32768;
constexpr int64_t LongestVorbisPage = 255 * 4096;
constexpr const char* SafeOptions =
    "format_whitelist=mp3,mov,aac,wav,w64,aiff,caf,ogg,flac:protocol_whitelist=none";

int refuseToOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

utils::File openFile(const std::string& path) {
    requirePath(path);
    utils::File file = utils::openForReading(path);
    if (file) return file;
    throw std::runtime_error(errno == ENOENT || errno == ENOTDIR ? "File does not exist."
                                                                 : "Error opening file.");
}

// Cover pictures and video are turned into mere data, so that no decoder is ever run on them.
AVStream* selectAudio(AVFormatContext& format) {
    AVStream* audio = nullptr;
    for (AVStream* stream : std::span(format.streams, format.nb_streams)) {
        if (!audio && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audio = stream;
        } else {
            stream->discard = AVDISCARD_ALL;
            stream->codecpar->codec_type = AVMEDIA_TYPE_DATA;
            stream->codecpar->codec_id = AV_CODEC_ID_NONE;
        }
    }
    return audio;
}

// Where the frames per packet of a CAF file's description lie, and how they are stated for PCM.
constexpr int64_t CAFFramesPerPacket = 40;
constexpr std::array<uint8_t, 4> OneFramePerPacket{0, 0, 0, 1};

constexpr int MostBoxes = 1024;

uint32_t bigEndian32(std::span<const uint8_t> bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Reads the boxes of an MP4 file, which nest, each with its size and four letters first.
class BoxReader {
public:
    struct Box {
        std::string type;
        int64_t body = 0;
        int64_t end = 0;
    };

    BoxReader(FILE* file, int64_t begin) : file(file), begin(begin) {}

    // The first box of the type among those from one offset up to another. Real files have a few boxes beside
    // each other, and bytes that are no MP4 file may seem to have countless tiny ones.
    std::optional<Box> find(int64_t from, int64_t to, std::string_view type) {
        std::optional<Box> box = at(from, to);
        for (int count = 0; box && count < MostBoxes; ++count, box = at(box->end, to)) {
            if (box->type == type) return box;
        }
        return std::nullopt;
    }

    // The bytes from the offset on, or none when the file ends before them.
    template <size_t Size>
    std::optional<std::array<uint8_t, Size>> read(int64_t offset) {
        std::array<uint8_t, Size> bytes{};
        if (fseeko(file, begin + offset, SEEK_SET) != 0 || std::fread(bytes.data(), Size, 1, file) != 1) {
            return std::nullopt;
        }
        return bytes;
    }

    // What the entries of a time table add up to, if each of them is of samples one frame long, and 0 if not.
    int64_t countFrames(int64_t offset, int64_t entries) {
        if (fseeko(file, begin + offset, SEEK_SET) != 0) return 0;
        int64_t frames = 0;
        std::array<uint8_t, 8> entry{};
        for (int64_t i = 0; i < entries; ++i) {
            if (std::fread(entry.data(), entry.size(), 1, file) != 1 ||
                bigEndian32(std::span(entry).subspan(4)) != 1) {
                return 0;
            }
            frames += bigEndian32(entry);
        }
        return frames;
    }

private:
    std::optional<Box> at(int64_t offset, int64_t to) {
        const auto header = read<16>(offset);
        if (!header || to - offset < 8) return std::nullopt;
        int64_t size = bigEndian32(*header);
        int64_t body = offset + 8;
        if (size == 1) {
            size = static_cast<int64_t>(uint64_t{bigEndian32(std::span(*header).subspan(8))} << 32 |
                                        bigEndian32(std::span(*header).subspan(12)));
            body += 8;
        } else if (size == 0) {
            size = to - offset;
        }
        if (size < body - offset || size > to - offset) return std::nullopt;
        return Box{std::string(header->begin() + 4, header->begin() + 8), body, offset + size};
    }

    FILE* file;
    int64_t begin;
};

} // namespace

Demuxer::Demuxer(const std::string& path, ByteRange bytes)
    : file(openFile(path)), bytes(bytes), packet(checkAllocation(av_packet_alloc())) {
    static std::once_flag silenced;
    std::call_once(silenced, av_log_set_level, AV_LOG_QUIET);

    std::ranges::move(hideUnusedMetadata(file.get(), bytes.begin, bytes.end), std::back_inserter(patches));
    findFalsePacketing();
    findFramesAsPackets();
    seekFile(this, 0, SEEK_SET);
    auto* buffer = static_cast<uint8_t*>(checkAllocation(av_malloc(BufferSize)));
    io.reset(checkAllocation(avio_alloc_context(buffer, BufferSize, 0, this, readFile, nullptr, seekFile)));
    format = openFormat("");
    if (!format) throw std::runtime_error("Error opening file.");

    stream = selectAudio(*format);
    if (!stream || avformat_find_stream_info(format.get(), nullptr) < 0) {
        throw std::runtime_error("Error getting file format.");
    }
    prepareBlockTiming();
}

int Demuxer::readFile(void* client, uint8_t* buffer, int size) {
    auto& demuxer = *static_cast<Demuxer*>(client);
    const auto& [begin, end] = demuxer.bytes;
    FILE* file = demuxer.file.get();
    const int64_t from = std::max<int64_t>(ftello(file), begin);
    const int64_t wanted = std::clamp<int64_t>(end - from, 0, size);
    const size_t count = std::fread(buffer, 1, static_cast<size_t>(wanted), file);
    const int64_t position = from - begin;
    for (const auto& [offset, patch] : demuxer.patches) {
        const int64_t last = std::min(offset + std::ssize(patch), position + static_cast<int64_t>(count));
        for (int64_t at = std::max(offset, position); at < last; ++at)
            buffer[at - position] = patch[at - offset];
    }
    return count > 0 ? static_cast<int>(count) : AVERROR_EOF;
}

// PCM holds one frame in each packet, so a CAF description that states more is wrong. FFmpeg would believe it
// and hand over each frame as a packet of its own, at the cost of a decoding step each, and with a gap after
// it.
void Demuxer::findFalsePacketing() {
    std::array<char, CAFFramesPerPacket + OneFramePerPacket.size()> header{};
    const bool isRead = fseeko(file.get(), bytes.begin, SEEK_SET) == 0 &&
                        std::fread(header.data(), header.size(), 1, file.get()) == 1;
    const std::string_view text(header.data(), header.size());
    if (isRead && text.starts_with("caff") && text.substr(8, 4) == "desc" && text.substr(28, 4) == "lpcm" &&
        text.substr(CAFFramesPerPacket) != std::string_view("\0\0\0\1", 4)) {
        patches.push_back({CAFFramesPerPacket, {OneFramePerPacket.begin(), OneFramePerPacket.end()}});
    }
}

// FFmpeg reads the PCM of an MP4 file in blocks only when the time table of its track is a single entry of
// one frame per sample. A table of several such entries means the same, but FFmpeg then hands over each frame
// as a packet of its own, at the cost of a decoding step each, and keeps an index entry for each. Such a
// table is read as the one entry that it amounts to; the bytes of the others are left over in the box, which
// FFmpeg passes by.
void Demuxer::findFramesAsPackets() {
    BoxReader reader(file.get(), bytes.begin);
    const int64_t size = seekFile(this, 0, AVSEEK_SIZE);
    const auto movie = reader.find(0, size, "moov");
    for (auto track = movie ? reader.find(movie->body, movie->end, "trak") : std::nullopt; track;
         track = reader.find(track->end, movie->end, "trak")) {
        const auto media = reader.find(track->body, track->end, "mdia");
        const auto handler = media ? reader.find(media->body, media->end, "hdlr") : std::nullopt;
        const auto kind = handler ? reader.read<4>(handler->body + 8) : std::nullopt;
        const auto info = media ? reader.find(media->body, media->end, "minf") : std::nullopt;
        const auto table = info ? reader.find(info->body, info->end, "stbl") : std::nullopt;
        const auto sizes = table ? reader.find(table->body, table->end, "stsz") : std::nullopt;
        const auto times = table ? reader.find(table->body, table->end, "stts") : std::nullopt;
        const auto sampleSize = sizes ? reader.read<4>(sizes->body + 4) : std::nullopt;
        if (!kind || *kind != std::array<uint8_t, 4>{'s', 'o', 'u', 'n'} || !times || !sampleSize ||
            bigEndian32(*sampleSize) == 0) {
            continue;
        }
        // Samples of one size are frames, which a table of more than one entry lists piece by piece.
        const auto count = reader.read<4>(times->body + 4);
        const int64_t entries = count ? bigEndian32(*count) : 0;
        if (entries < 2 || entries > (times->end - times->body - 8) / 8) continue;
        const int64_t frames = reader.countFrames(times->body + 8, entries);
        if (frames < 1 || frames > std::numeric_limits<uint32_t>::max()) continue;
        const auto total = static_cast<uint32_t>(frames);
        patches.push_back({times->body + 4,
                           {0, 0, 0, 1, static_cast<uint8_t>(total >> 24), static_cast<uint8_t>(total >> 16),
                            static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total), 0, 0, 0, 1}});
    }
}

// FFmpeg asks only for the size and for positions from the start.
int64_t Demuxer::seekFile(void* client, int64_t offset, int origin) {
    const auto& [begin, end] = static_cast<Demuxer*>(client)->bytes;
    FILE* file = static_cast<Demuxer*>(client)->file.get();
    if (origin & AVSEEK_SIZE) {
        struct stat status {};
        return fstat(fileno(file), &status) == 0 ? std::min<int64_t>(status.st_size, end) - begin : -1;
    }
    const bool isFromStart = (origin & ~AVSEEK_FORCE) == SEEK_SET && offset >= 0;
    return isFromStart && fseeko(file, av_sat_add64(begin, offset), SEEK_SET) == 0 ? offset : -1;
}

// FFmpeg seeks in WAV and AIFF by the header's byte rate, which for ADPCM is rounded or plainly wrong. The
// blocks have one length, so their number tells the time.
void Demuxer::prepareBlockTiming() {
    AVCodecParameters& codec = *stream->codecpar;
    const bool isADPCM = std::string_view(avcodec_get_name(codec.codec_id)).starts_with("adpcm");
    if (!isADPCM || codec.block_align < 1 || !(isFormat("wav") || isFormat("aiff"))) return;

    framesPerBlock = av_get_audio_frame_duration2(&codec, codec.block_align);
    if (framesPerBlock > 0)
        codec.bit_rate = av_rescale(int64_t{8} * codec.block_align, codec.sample_rate, framesPerBlock);
}

AVHandle<AVFormatContext> Demuxer::openFormat(const char* options) {
    AVFormatContext* context = checkAllocation(avformat_alloc_context());
    context->pb = io.get();
    context->io_open = refuseToOpen;

    AVDictionary* settings = nullptr;
    for (const char* text : {SafeOptions, options}) av_dict_parse_string(&settings, text, "=", ":", 0);
    // A failure frees the context and leaves it null.
    avformat_open_input(&context, "", nullptr, &settings);
    av_dict_free(&settings);
    return AVHandle<AVFormatContext>(context);
}

bool Demuxer::isFormat(const char* name) const {
    return format->iformat == av_find_input_format(name);
}

const AVPacket* Demuxer::readPacket() {
    if (std::exchange(isPacketPending, false)) return packet.get();
    do {
        av_packet_unref(packet.get());
        if (av_read_frame(format.get(), packet.get()) < 0) return nullptr;
    } while (packet->stream_index != stream->index || packet->size == 0);

    if (!firstTime && packet->pts != AV_NOPTS_VALUE) noteFirstPacket();
    mendTiming();
    return packet.get();
}

void Demuxer::noteFirstPacket() {
    firstTime = packet->pts;
    firstOffset = packet->pos;

    // The first Vorbis packet makes no sound, so FFmpeg times it before 0, unless its page is also the last.
    isSinglePage = isFormat("ogg") && stream->codecpar->codec_id == AV_CODEC_ID_VORBIS && packet->pts == 0 &&
                   stream->duration > 0 && stream->duration <= LongestVorbisPage;
}

void Demuxer::mendTiming() {
    if (framesPerBlock > 0) {
        packet->pts = (packet->pos - firstOffset) / stream->codecpar->block_align * framesPerBlock;
    } else if (isSinglePage) {
        // The times and the trimming are off, and it takes no time to decode one page from its start.
        packet->pts = AV_NOPTS_VALUE;
        av_packet_free_side_data(packet.get());
    }
}

bool Demuxer::seek(int64_t time) {
    isPacketPending = false;
    if (av_seek_frame(format.get(), stream->index, time, AVSEEK_FLAG_BACKWARD) < 0) return false;

    // An Ogg page only states when it ends, so the times in the page that a seek lands on are guesses.
    if (isFormat("ogg") && time != firstTime && readPacket()) {
        const int64_t page = packet->pos;
        while (readPacket() && packet->pos == page) {
        }
        isPacketPending = packet->size > 0;
    }
    return true;
}

Demuxer::Extent Demuxer::measure() {
    Extent extent;
    extent.firstPacket = extent.lastPacket = firstTime.value_or(0);
    seek(extent.firstPacket);
    std::optional<int64_t> end;
    while (readPacket()) {
        ++extent.packets;
        if (packet->duration > 0) {
            extent.length = av_sat_add64(extent.length, packet->duration);
        } else {
            ++extent.packetsWithoutLength;
        }
        if (packet->pts == AV_NOPTS_VALUE) continue;
        extent.lastPacket = packet->pts;
        end =
            packet->duration > 0 ? std::optional(av_sat_add64(packet->pts, packet->duration)) : std::nullopt;
    }
    if (end && isFormat("mov")) extent.statedEnd = refineEnd(extent.firstPacket, *end);
    if (isSinglePage) extent.statedEnd = stream->duration;
    return extent;
}

// The edit list that ends an MP4 track is often rounded up to a millisecond. The track's own length is exact,
// but shows only when the edit list is ignored.
int64_t Demuxer::refineEnd(int64_t firstPacket, int64_t end) {
    avio_seek(io.get(), 0, SEEK_SET);
    const auto unedited = openFormat("ignore_editlist=1");
    if (!unedited || std::cmp_greater_equal(stream->index, unedited->nb_streams)) return end;

    const int64_t trackEnd = av_sat_add64(firstPacket, unedited->streams[stream->index]->duration);
    const int64_t millisecond = av_rescale_q(1, {1, 1000}, stream->time_base);
    return trackEnd < end && av_sat_sub64(end, trackEnd) <= millisecond + 1 ? trackEnd : end;
}

std::optional<int64_t> Demuxer::getTaggedLength() const {
    const AVDictionaryEntry* tag = av_dict_get(format->metadata, "iTunSMPB", nullptr, 0);
    if (!tag) return {};

    int64_t reserved = 0;
    int64_t priming = 0;
    int64_t padding = 0;
    int64_t length = 0;
    std::istringstream(tag->value) >> std::hex >> reserved >> priming >> padding >> length;
    return length > 0 ? std::optional(length) : std::nullopt;
}

} // namespace xaudio
