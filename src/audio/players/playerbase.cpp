#include "audio/players/playerbase.h"

#include "scoreio/model/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace audio {
namespace {

constexpr double ReportInterval = 0.05;

// Every wrap seeks in the recording on the audio thread, which bounds how many a block can afford.
constexpr double ShortestLoop = 0.01;

// Months of sound, and still far from overflow when multiplied by a speed's terms.
constexpr double FarthestFrame = 1e12;

std::atomic<uint32_t> lastPlayerId = 0;

int64_t divideUp(int64_t dividend, int64_t divisor) {
    return (dividend + divisor - 1) / divisor;
}

size_t valueCount(int64_t frames) {
    return static_cast<size_t>(frames) * OutputChannels;
}

} // namespace

PlayerBase::PlayerBase(PlayerType type, int sampleRate, double timeOffset)
    : id(++lastPlayerId), type(type), sampleRate(sampleRate), timeOffset(timeOffset) {}

void PlayerBase::play(int64_t delay) {
    if (transport.playing) return;
    transport.playing = true;
    transport.startDelay = std::max<int64_t>(delay, 0);
    transport.tail = 0;
    transport.passesLeft = loopTimes;
    lastReportedTime = getPlaybackTime();
}

void PlayerBase::pause() {
    transport.playing = false;
}

void PlayerBase::seek(double time) {
    transport.phase = 0;
    setSamplePos(toFrames(time));
    lastReportedTime = getPlaybackTime();
    resetBuffers();
}

void PlayerBase::test(double time) {
    testing = true;
    seek(time);
    play();
}

void PlayerBase::finishTest(double time) {
    pause();
    testing = false;
    seek(time);
}

void PlayerBase::setSamplePos(int64_t position) {
    transport.position = position;
    transport.tail = 0;
    // With the last pass's tail cancelled, no passes left would read as an endless loop.
    if (transport.passesLeft == 0) transport.passesLeft = loopTimes;
    relocate();
}

double PlayerBase::getEndPos() const {
    return getOffsetFrames() + static_cast<double>(getTotalSamples());
}

bool PlayerBase::isPastEnd() const {
    return static_cast<double>(transport.position) >= getEndPos();
}

void PlayerBase::follow(const PlayerBase& leader) {
    const bool inStep = getOutputPos() == leader.getOutputPos();
    transport = leader.transport;
    // What is still draining may play on.
    if (inStep) return;
    relocate();
    resetBuffers();
}

int64_t PlayerBase::setLoopStart(double time) {
    loopStart = toFrames(time);
    return loopStart;
}

int64_t PlayerBase::setLoopEnd(double time) {
    loopEnd = toFrames(time);
    return loopEnd;
}

void PlayerBase::setLoopTimes(int times) {
    loopTimes = std::max(times, 0);
    transport.passesLeft = loopTimes;
}

// The delay is counted in output frames, each of which plays `speed` frames of the material, so what is heard
// lags the position by more than the latency when fast.
double PlayerBase::getPlaybackTime() const {
    return (static_cast<double>(transport.position) - getLagFrames()) / sampleRate - timeOffset;
}

double PlayerBase::getLagFrames() const {
    return static_cast<double>(getDelay() * speed.source) / static_cast<double>(speed.output);
}

double PlayerBase::getEndSeekTime() const {
    return (getEndPos() + getLagFrames()) / sampleRate;
}

double PlayerBase::getResumeTime() const {
    const bool wrapsAtOnce = isLooping() && framesToLoopEnd() <= 0;
    return static_cast<double>(wrapsAtOnce ? loopStart : transport.position) / sampleRate;
}

void PlayerBase::setSpeed(Speed newSpeed) {
    speed = newSpeed;
    transport.phase = 0;
    // A tail longer than the new delay would let the start of one pass too many be heard.
    transport.tail = std::min(transport.tail, getDelay());
    relocate();
    resetBuffers();
    // A longer delay moves the time of what is heard back, and the reports go on from there.
    lastReportedTime = std::min(lastReportedTime, getPlaybackTime());
}

void PlayerBase::tune(int newPitch, int newCents) {
    pitch = newPitch;
    cents = newCents;
    resetBuffers();
}

void PlayerBase::mix(const scoreio::MixerItem& item) {
    volume = item.volume;
    pan = item.pan;
    mute = item.mute;
    if (item.pitch != pitch || item.cents != cents) tune(item.pitch, item.cents);
}

void PlayerBase::setLatencySamples(int64_t frames) {
    latency = frames;
    resetBuffers();
}

int64_t PlayerBase::getDelay() const {
    if (latency == 0) return 0;
    // When slowing down, the stretcher delays its input and not its output, and by one frame more.
    const bool slow = speed.source < speed.output;
    const int64_t stretching = slow ? divideUp((latency + 1) * speed.output, speed.source) : latency;
    // It also has to wait for the last frame of each of the speed's fractions.
    return stretching + speed.output - 1;
}

void PlayerBase::processSamples(std::span<float> block) {
    if (!transport.playing) return;

    const int64_t silence = std::min(frameCount(block), transport.startDelay);
    transport.startDelay -= silence;
    block = block.subspan(valueCount(silence));
    while (frameCount(block) > 0 && transport.playing) block = block.subspan(valueCount(playStretch(block)));
    if (!transport.playing || transport.startDelay > 0) return;

    if (transport.tail == 0 && !isLooping() && isPastEnd()) {
        transport.tail = getDelay();
        sendPlaybackTime();
    }
    if (getPlaybackTime() - lastReportedTime >= ReportInterval) sendPlaybackTime();
}

int64_t PlayerBase::getOutputPos() const {
    return (transport.position * speed.output + transport.phase) / speed.source;
}

int64_t PlayerBase::toFrames(double time) const {
    return static_cast<int64_t>(std::clamp(time * sampleRate, -FarthestFrame, FarthestFrame));
}

bool PlayerBase::isLooping() const {
    return loopEnd > 0 && loopEnd > loopStart;
}

int64_t PlayerBase::getLoopLength() const {
    return std::max({loopEnd - loopStart, toFrames(ShortestLoop), int64_t{1}});
}

// The output frames that begin before the loop's end; none or fewer when it lies behind.
int64_t PlayerBase::framesToLoopEnd() const {
    const int64_t distance =
        (loopStart + getLoopLength() - transport.position) * speed.output - transport.phase;
    return divideUp(distance, speed.source);
}

// Plays up to the end of the block, of the loop or of the tail, and answers how many frames that was.
int64_t PlayerBase::playStretch(std::span<float> block) {
    const bool draining = transport.tail > 0;
    const int64_t limit = draining ? transport.tail : isLooping() ? framesToLoopEnd() : MaxRenderFrames;
    if (limit <= 0) {
        wrap(0);
        return 0;
    }

    const int64_t frames = std::min({frameCount(block), MaxRenderFrames, limit});
    advance(block.first(valueCount(frames)));
    if (draining) {
        transport.tail -= frames;
        if (transport.tail == 0) {
            pause();
            sendPlaybackTime();
        }
    } else if (isLooping() && frames == limit) {
        // What the last frame took beyond the end counts towards the next pass, or the passes would run long.
        wrap((transport.position - loopStart) % getLoopLength());
    }
    return frames;
}

void PlayerBase::advance(std::span<float> block) {
    const int64_t progress = transport.phase + frameCount(block) * speed.source;
    render(block, progress / speed.output);
    transport.position += progress / speed.output;
    transport.phase = progress % speed.output;
}

void PlayerBase::wrap(int64_t overshoot) {
    transport.position = loopStart + overshoot;
    relocate();
    if (transport.passesLeft > 0 && --transport.passesLeft == 0) {
        transport.tail = getDelay();
        if (transport.tail == 0) pause();
    }
    sendPlaybackTime();
}

void PlayerBase::sendPlaybackTime() {
    if (!playbackTimeCallback || testing) return;

    lastReportedTime = getPlaybackTime();
    double time = lastReportedTime + timeOffset;
    if (isLooping()) time = std::max(time, static_cast<double>(loopStart) / sampleRate - timeOffset);
    playbackTimeCallback(time, transport.playing, !isLooping() && transport.tail > 0, id);
}

} // namespace audio
