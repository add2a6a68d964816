/*
 * Samples pass through a cleaned copy into LAME, whose output lands in one shared buffer that
 * write() sends to the file. The constructor sets LAME up before any samples come, and close()
 * drains what LAME still holds, then goes back to fill in the first frame. An open file handle
 * marks the encoder as usable, so once it is gone no more frames are accepted.
 */
#include "xaudio/encoder.h"

#include "xaudio/path.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace xaudio {

namespace {

// LAME is fed a tenth of a second at a time, which fits this buffer at any rate and bitrate.
constexpr int RoundsPerSecond = 10;
constexpr size_t EncodedBytes = 32768;

constexpr const char* WriteFailure = "Error writing MP3 file.";

// LAME aborts the process on a sample that is far beyond full scale, or no number.
float encodable(float sample) {
    constexpr float Loudest = 4;
    // NaN is tested first because it compares false with both bounds, so clamping would not remove
    // it.
    return std::isnan(sample) ? 0 : std::clamp(sample, -Loudest, Loudest);
}

int nearestMP3Rate(int rate) {
    // The list descends and the first of equals wins, so a tie goes to the higher rate: 46050 is
    // 1950 from both 48000 and 44100, and gives 48000.
    return std::ranges::min({48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000}, {},
                            [rate](int candidate) { return std::abs(candidate - rate); });
}

bool configure(lame_t lame, const EncoderParams& params) {
    if (params.channels == 1) lame_set_mode(lame, MONO);
    return lame_set_num_channels(lame, params.channels) == 0 &&
           lame_set_in_samplerate(lame, params.inputSampleRate) == 0 && lame_set_VBR(lame, vbr_off) == 0 &&
           lame_set_out_samplerate(lame, nearestMP3Rate(params.outputSampleRate)) == 0 &&
           lame_set_brate(lame, params.bitrate / 1000) == 0 && lame_init_params(lame) == 0;
}

} // namespace

Encoder::Encoder(const std::string& path, const EncoderParams& params)
    : channels(params.channels), framesPerRound(params.inputSampleRate / RoundsPerSecond),
      lame(lame_init(), lame_close), encoded(EncodedBytes) {
    requirePath(path);
    // An input rate below 10 makes a round of 0 frames, with which the loop in writeSamples()
    // would never end.
    if (!lame || framesPerRound < 1 || !configure(lame.get(), params)) {
        throw std::runtime_error("Error initializing MP3 encoder.");
    }
    // Opened only after LAME has accepted the settings, so refused ones leave the path untouched.
    file = utils::openForWriting(path);
    if (!file) throw std::runtime_error("Failed to create MP3 file.");
}

Encoder::~Encoder() {
    try {
        close();
    } catch (const std::runtime_error&) {
        // Whoever wants to know calls close().
    }
}

void Encoder::writeSamples(const float* buffer, int frames) {
    if (frames > 0 && !file) throw std::runtime_error(WriteFailure);

    const int room = static_cast<int>(encoded.size());
    while (frames > 0) {
        const int count = std::min(frames, framesPerRound);
        samples.resize(static_cast<size_t>(count) * channels);
        for (float& sample : samples) sample = encodable(*buffer++);

        const float* data = samples.data();
        // For mono, the same samples are passed as left and right. LAME may return 0 bytes while
        // it gathers a full frame.
        write(file.get(),
              channels == 1
                  ? lame_encode_buffer_ieee_float(lame.get(), data, data, count, encoded.data(), room)
                  : lame_encode_buffer_interleaved_ieee_float(lame.get(), data, count, encoded.data(), room));
        framesWritten += count;
        frames -= count;
    }
}

// Taking the handle out first makes a second call do nothing, even if this one throws midway, and
// the local handle still closes the file then.
void Encoder::close() {
    if (!file) return;
    utils::File closing = std::move(file);
    write(closing.get(), lame_encode_flush(lame.get(), encoded.data(), static_cast<int>(encoded.size())));

    // LAME left the first frame empty for a tag that tells players how much padding to drop at either end.
    if (std::fseek(closing.get(), 0, SEEK_SET) == 0) {
        write(closing.get(),
              static_cast<int>(lame_get_lametag_frame(lame.get(), encoded.data(), encoded.size())));
    }
    // Read before fclose(), after which the stream may not be touched.
    const bool failedBefore = std::ferror(closing.get()) != 0;
    if (std::fclose(closing.release()) != 0 || failedBefore) throw std::runtime_error(WriteFailure);
}

void Encoder::write(FILE* destination, int bytes) {
    if (bytes < 0) throw std::runtime_error("Error encoding MP3 data.");
    const auto count = static_cast<size_t>(bytes);
    if (std::fwrite(encoded.data(), 1, count, destination) != count || std::fflush(destination) != 0) {
        throw std::runtime_error(WriteFailure);
    }
}

} // namespace xaudio
