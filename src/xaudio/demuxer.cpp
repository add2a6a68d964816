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
#include <mutex>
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

} // namespace

Demuxer::Demuxer(const std::string& path, ByteRange bytes)
    : file(openFile(path)), bytes(bytes), packet(checkAllocation(av_packet_alloc())) {
    static std::once_flag silenced;
    std::call_once(silenced, av_log_set_level, AV_LOG_QUIET);

    findFalsePacketing();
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
    for (int64_t i = 0; demuxer.isPacketingFalse && i < std::ssize(OneFramePerPacket); ++i) {
        const int64_t at = CAFFramesPerPacket + i - (from - begin);
        if (at >= 0 && std::cmp_less(at, count)) buffer[at] = OneFramePerPacket[i];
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
    isPacketingFalse = isRead && text.starts_with("caff") && text.substr(8, 4) == "desc" &&
                       text.substr(28, 4) == "lpcm" &&
                       text.substr(CAFFramesPerPacket) != std::string_view("\0\0\0\1", 4);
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
