#include "audio/players/player.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace audio {
namespace {

// Appends zeros and answers where they begin.
float* extend(std::vector<float>& values, size_t count) {
    values.resize(values.size() + count);
    return values.data() + values.size() - count;
}

void dropFront(std::vector<float>& values, size_t count) {
    values.erase(values.begin(), values.begin() + static_cast<ptrdiff_t>(count));
}

} // namespace

Player::Player(const std::string& path) : Player(xaudio::Reader(path)) {}

Player::Player(xaudio::Reader recording)
    : PlayerBase(PlayerType::Recording, recording.getSampleRate(), TimeOffset), reader(std::move(recording)),
      stretcher(reader.getSampleRate(), reader.getChannels()) {
    setLatencySamples(Stretcher::getLatencySamples());
    setSamplePos(0);
}

void Player::pause() {
    PlayerBase::pause();
    resetBuffers();
}

double Player::getTotalTime() const {
    return static_cast<double>(getTotalSamples()) / getSampleRate();
}

void Player::render(std::span<float> block, int64_t sourceFrames) {
    read(sourceFrames);
    stretch();
    if (!mute) addTo(block);
    dropFront(output, valuesIn(frameCount(block)));
}

// The reader follows when it next reads, so that dragging the cursor costs no decoding.
void Player::relocate() {
    readPos = static_cast<int64_t>(static_cast<double>(getSamplePos()) - getOffsetFrames());
}

void Player::resetBuffers() {
    const Speed speed = getSpeed();
    stretcher.reset();
    input.clear();
    input.reserve(valuesIn(speed.source + MaxRenderFrames * speed.source / speed.output + 1));

    // The stretcher's own delay depends on the pitch. Silence makes it up to the one that all players share,
    // and covers the wait for the first whole fraction.
    const int64_t padding = getDelay() - std::lround(Stretcher::getDelay({speed.factor(), pitch, cents}));
    output.reserve(valuesIn(padding + speed.output + MaxRenderFrames));
    output.assign(valuesIn(padding), 0);
}

void Player::read(int64_t frames) {
    float* const target = extend(input, valuesIn(frames));
    const int64_t start = std::exchange(readPos, readPos + frames);
    const int64_t first = std::max<int64_t>(start, 0);
    const int64_t end = std::min(readPos, getTotalSamples());
    if (first >= end) return;

    try {
        if (reader.getSamplePos() != first) reader.seekToSample(first);
        reader.readSamples(target + valuesIn(first - start), static_cast<int>(end - first));
    } catch (const std::runtime_error&) {
        // A damaged stretch of the file is played as silence, and the time runs on.
    }
}

// Whole fractions only: any other pair of lengths would be resampled at a slightly different pace, and waver.
void Player::stretch() {
    const Speed speed = getSpeed();
    const auto fractions = static_cast<int64_t>(input.size() / valuesIn(speed.source));
    if (fractions == 0) return;

    const auto inFrames = static_cast<int>(fractions * speed.source);
    const auto outFrames = static_cast<int>(fractions * speed.output);
    stretcher.processSamples(input.data(), extend(output, valuesIn(outFrames)), inFrames, outFrames, pitch,
                             cents);
    dropFront(input, valuesIn(inFrames));
}

void Player::addTo(std::span<float> block) const {
    const size_t channels = valuesIn(1);
    const size_t rightChannel = channels > 1 ? 1 : 0;
    const auto leftGain = static_cast<float>(volume * (1 - pan));
    const auto rightGain = static_cast<float>(volume * (1 + pan));
    for (size_t frame = 0; frame < block.size() / OutputChannels; ++frame) {
        block[frame * OutputChannels] += output[frame * channels] * leftGain;
        block[frame * OutputChannels + 1] += output[frame * channels + rightChannel] * rightGain;
    }
}

size_t Player::valuesIn(int64_t frames) const {
    return static_cast<size_t>(frames * reader.getChannels());
}

} // namespace audio
