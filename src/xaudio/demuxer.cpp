#include "xaudio/demuxer.h"

#include "xaudio/boxes.h"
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
#include <map>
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

// What the entries of a time table add up to, if each of them lasts as long as the others, and 0 if not. For
// samples of one tick, which are frames, the last entry may last longer, as the end of the track is rounded
// up.
int64_t countSamples(const BoxReader& reader, int64_t offset, int64_t entries) {
    int64_t samples = 0;
    std::optional<uint32_t> ticks;
    for (int64_t i = 0; i < entries; ++i) {
        const auto entry = reader.read<8>(offset + 8 * i);
        if (!entry) return 0;
        const uint32_t duration = bigEndian32(std::span(*entry).subspan(4));
        const bool isRoundedEnd = ticks == 1U && i == entries - 1;
        if (ticks && duration != *ticks && !isRoundedEnd) return 0;
        ticks = ticks.value_or(duration);
        samples += bigEndian32(*entry);
    }
    return samples;
}

// The type of a box that readers pass by, as a number.
constexpr uint32_t FreeBox = 0x66726565;

std::vector<uint8_t> bigEndianBytes(std::initializer_list<uint32_t> numbers) {
    std::vector<uint8_t> bytes;
    for (const uint32_t number : numbers) {
        for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<uint8_t>(number >> shift));
    }
    return bytes;
}

// The length that a track's media header states, in its time scale, after its version and flags and two times
// and the scale.
std::optional<int64_t> lengthOf(const BoxReader& reader, const std::optional<BoxReader::Box>& header) {
    const auto version = header ? reader.read<1>(header->body) : std::nullopt;
    if (!version) return std::nullopt;
    if ((*version)[0] == 1) return reader.read64(header->body + 24);
    return reader.read32(header->body + 16);
}

// The time scale of a movie or track header, which states its version and flags, two times, then the scale.
std::optional<uint32_t> timeScaleOf(const BoxReader& reader, const std::optional<BoxReader::Box>& header) {
    const auto version = header ? reader.read<1>(header->body) : std::nullopt;
    if (!version) return std::nullopt;
    return reader.read32(header->body + ((*version)[0] == 1 ? 20 : 12));
}

} // namespace

Demuxer::Demuxer(const std::string& path, ByteRange bytes)
    : file(openFile(path)), bytes(bytes), packet(checkAllocation(av_packet_alloc())) {
    static std::once_flag silenced;
    std::call_once(silenced, av_log_set_level, AV_LOG_QUIET);

    std::ranges::move(hideUnusedMetadata(file.get(), bytes.begin, bytes.end), std::back_inserter(patches));
    findFalsePacketing();
    mendBoxes();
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

// Shows FFmpeg the boxes of an MP4 file as a real file of the same sound states them, where FFmpeg would
// otherwise pay for each level, sample, repeat or tag that the bytes state.
void Demuxer::mendBoxes() {
    const BoxReader reader([this](int64_t offset, std::span<uint8_t> into) {
        return fseeko(file.get(), av_sat_add64(bytes.begin, offset), SEEK_SET) == 0 &&
               std::fread(into.data(), into.size(), 1, file.get()) == 1;
    });
    const int64_t size = seekFile(this, 0, AVSEEK_SIZE);
    const auto movie = reader.find(0, size, "moov");
    if (!movie) return;
    std::ranges::move(reader.flattenNesting(size), std::back_inserter(patches));
    hideTags(reader, *movie);

    const auto movieScale = timeScaleOf(reader, reader.find(movie->body, movie->end, "mvhd"));
    for (auto track = reader.find(movie->body, movie->end, "trak"); track;
         track = reader.find(track->end, movie->end, "trak")) {
        const auto media = reader.find(track->body, track->end, "mdia");
        const auto header = media ? reader.find(media->body, media->end, "mdhd") : std::nullopt;
        trackLengths.push_back(lengthOf(reader, header));
        const auto handler = media ? reader.find(media->body, media->end, "hdlr") : std::nullopt;
        const auto kind = handler ? reader.read<4>(handler->body + 8) : std::nullopt;
        const auto info = media ? reader.find(media->body, media->end, "minf") : std::nullopt;
        const auto table = info ? reader.find(info->body, info->end, "stbl") : std::nullopt;
        if (!kind || *kind != std::array<uint8_t, 4>{'s', 'o', 'u', 'n'} || !table) continue;
        foldTimeTable(reader, *table);
        boundSamples(reader, *table, size);
        const auto mediaScale = timeScaleOf(reader, header);
        if (movieScale && mediaScale) cutReplays(reader, *track, *movieScale, *mediaScale);
    }
}

// FFmpeg reads the PCM of an MP4 file in blocks only when the time table of its track is a single entry of
// one frame per sample. A table of several such entries means the same, as does one whose last entry alone
// lasts longer, but FFmpeg then hands over each frame as a packet of its own, at the cost of a decoding step
// each, and keeps an index entry for each. A table of entries of one length is read as the one entry that it
// amounts to; the bytes of the others are left over in the box, which FFmpeg passes by.
void Demuxer::foldTimeTable(const BoxReader& reader, const BoxReader::Box& table) {
    // Samples of one size are frames, which a table of more than one entry lists piece by piece.
    const auto sizes = reader.find(table.body, table.end, "stsz");
    const auto times = reader.find(table.body, table.end, "stts");
    const auto sampleSize = sizes ? reader.read32(sizes->body + 4) : std::nullopt;
    if (!times || !sampleSize || *sampleSize == 0) return;

    const int64_t entries = reader.read32(times->body + 4).value_or(0);
    const auto ticks = reader.read32(times->body + 12);
    if (entries < 2 || entries > (times->end - times->body - 8) / 8 || !ticks) return;
    const int64_t samples = countSamples(reader, times->body + 8, entries);
    if (samples < 1 || samples > std::numeric_limits<uint32_t>::max()) return;
    patches.push_back({times->body + 4, bigEndianBytes({1, static_cast<uint32_t>(samples), *ticks})});
}

// Samples of one size lie one after another from the first chunk on, and FFmpeg keeps an index entry for each
// that the table states, whether the file holds it or not. The table is read as stating only those that fit.
void Demuxer::boundSamples(const BoxReader& reader, const BoxReader::Box& table, int64_t size) {
    const auto sizes = reader.find(table.body, table.end, "stsz");
    const auto sampleSize = sizes ? reader.read32(sizes->body + 4) : std::nullopt;
    const auto count = sizes ? reader.read32(sizes->body + 8) : std::nullopt;
    if (!sampleSize || *sampleSize == 0 || !count) return;

    std::optional<int64_t> firstChunk;
    if (const auto chunks = reader.find(table.body, table.end, "stco")) {
        firstChunk = reader.read32(chunks->body + 8);
    } else if (const auto wideChunks = reader.find(table.body, table.end, "co64")) {
        firstChunk = reader.read64(wideChunks->body + 8);
    }
    if (!firstChunk) return;
    const int64_t fitting = std::max<int64_t>(size - *firstChunk, 0) / *sampleSize;
    if (*count <= fitting) return;
    const auto fittingBytes = bigEndianBytes({static_cast<uint32_t>(fitting)});
    patches.push_back({sizes->body + 8, fittingBytes});

    // Nor does a chunk hold more, which FFmpeg would otherwise time as if it did.
    const auto chunking = reader.find(table.body, table.end, "stsc");
    const int64_t runs = chunking ? (chunking->end - chunking->body - 8) / 12 : 0;
    for (int64_t run = 0; run < runs; ++run) {
        const int64_t at = chunking->body + 12 + run * 12;
        if (reader.read32(at).value_or(0) > fitting) patches.push_back({at, fittingBytes});
    }
}

// An edit list may play the same samples again and again, and FFmpeg then hands over each of their packets
// once for each time. The sound of a packet counts once: the list is read up to the first edit that plays
// samples which an edit before it has played.
void Demuxer::cutReplays(const BoxReader& reader, const BoxReader::Box& track, int64_t movieScale,
                         int64_t mediaScale) {
    const auto edits = reader.find(track.body, track.end, "edts");
    const auto list = edits ? reader.find(edits->body, edits->end, "elst") : std::nullopt;
    const auto version = list ? reader.read<1>(list->body) : std::nullopt;
    // FFmpeg reads as many entries as the box holds, whatever number it states.
    const bool isWide = version && (*version)[0] == 1;
    const int64_t entrySize = isWide ? 20 : 12;
    const int64_t count = list ? (list->end - list->body - 8) / entrySize : 0;
    if (!version || count < 2 || list->body - list->offset != 8 || movieScale < 1) return;

    // The media times that the edits play, each from its start to its end.
    std::map<int64_t, int64_t> played;
    for (int64_t i = 0; i < count; ++i) {
        const auto entry = reader.read<16>(list->body + 8 + i * entrySize);
        if (!entry) return;
        // Each entry states how long the edit plays, then from which media time, both signed.
        const auto number = [&](int index) {
            const std::span<const uint8_t> bytes(*entry);
            if (!isWide) return int64_t{static_cast<int32_t>(bigEndian32(bytes.subspan(4 * index)))};
            return static_cast<int64_t>(uint64_t{bigEndian32(bytes.subspan(8 * index))} << 32 |
                                        bigEndian32(bytes.subspan(8 * index + 4)));
        };
        const int64_t start = number(1);
        const int64_t length = av_rescale(number(0), mediaScale, movieScale);
        // An empty edit plays no samples.
        if (start < 0 || length <= 0) continue;
        const int64_t end = av_sat_add64(start, length);
        const auto after = played.lower_bound(end);
        if (after != played.begin() && std::prev(after)->second > start) {
            // The rest are made a box of their own, which FFmpeg passes by.
            const int64_t rest = list->body + 8 + i * entrySize;
            patches.push_back({list->offset, bigEndianBytes({static_cast<uint32_t>(rest - list->offset)})});
            patches.push_back({list->body + 4, bigEndianBytes({static_cast<uint32_t>(i)})});
            patches.push_back({rest, bigEndianBytes({static_cast<uint32_t>(list->end - rest), FreeBox})});
            return;
        }
        played.emplace(start, end);
    }
}

// The engine reads tags itself and needs of FFmpeg's metadata only the encoder's delay and padding, yet
// FFmpeg searches through all the tags it keeps for each that it adds. Each run of other items in the list of
// iTunes tags is shown to FFmpeg as a single free box.
void Demuxer::hideTags(const BoxReader& reader, const BoxReader::Box& movie) {
    const auto userData = reader.find(movie.body, movie.end, "udta");
    const auto meta = userData ? reader.find(userData->body, userData->end, "meta") : std::nullopt;
    const auto list = meta ? reader.find(meta->body + 4, meta->end, "ilst") : std::nullopt;
    // Items named by the numbers of keys listed beside them are left as they are.
    if (!list || reader.find(meta->body + 4, meta->end, "keys")) return;

    // Where the run of items to hide begins, and -1 while there is none.
    int64_t hiddenFrom = -1;
    const auto hideUpTo = [&](int64_t end) {
        if (hiddenFrom >= 0 && end - hiddenFrom <= std::numeric_limits<uint32_t>::max()) {
            patches.push_back(
                {hiddenFrom, bigEndianBytes({static_cast<uint32_t>(end - hiddenFrom), FreeBox})});
        }
        hiddenFrom = -1;
    };
    for (auto item = reader.at(list->body, list->end); item; item = reader.at(item->end, list->end)) {
        const auto name = item->type == "----" ? reader.find(item->body, item->end, "name") : std::nullopt;
        const auto text =
            name && name->end - name->body == 12 ? reader.read<8>(name->body + 4) : std::nullopt;
        if (text &&
            std::string_view(reinterpret_cast<const char*>(text->data()), text->size()) == "iTunSMPB") {
            hideUpTo(item->offset);
        } else if (hiddenFrom < 0) {
            hiddenFrom = item->offset;
        }
    }
    hideUpTo(list->end);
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
    if (std::cmp_greater_equal(stream->index, trackLengths.size()) || !trackLengths[stream->index])
        return end;

    const int64_t trackEnd = av_sat_add64(firstPacket, *trackLengths[stream->index]);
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
