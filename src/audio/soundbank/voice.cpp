#include "audio/soundbank/voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <utility>

namespace audio {
namespace {

constexpr int MaxAttenuation = Voice::Silence - 1;
constexpr int64_t EndFadeFrames = 200;
// Small enough for the passes over it to stay in the first-level cache.
constexpr size_t BlockFrames = 512;

constexpr double VibratoPeriod = 0.2;
// Three quarters of a semitone.
constexpr float VibratoDepth = 1.0442737824274138F;
// Ten minutes. A damaged score can hold a note of any length, and each swing takes memory.
constexpr int MaxVibratoSwings = 3000;

// The amplitude at each attenuation in centibels.
const auto volEnvTbl = [] {
    std::array<float, Voice::Silence> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(std::pow(10.0, -static_cast<double>(i) / 200));
    return table;
}();

// The gain moves in whole centibels, so it is steady over runs of frames, long ones in a decay.
void attenuate(std::span<float> block, double attenuation, double slope) {
    const auto frames = static_cast<double>(block.size());
    const double framesPerCentibel = slope == 0 ? 0 : 1 / slope;
    for (size_t done = 0; done < block.size();) {
        const double now = attenuation + slope * static_cast<double>(done);
        const auto level = static_cast<size_t>(std::clamp<double>(now, 0, MaxAttenuation));
        const auto nextLevel = static_cast<double>(slope > 0 ? level + 1 : level);
        const double runEnd = slope == 0 ? frames : (nextLevel - attenuation) * framesPerCentibel + 1;
        const auto end = static_cast<size_t>(std::clamp(runEnd, static_cast<double>(done + 1), frames));
        const float gain = volEnvTbl[level];
        for (; done < end; ++done) block[done] *= gain;
    }
}

void add(std::span<const float> block, std::span<float> out) {
    for (size_t i = 0; i < block.size(); ++i) out[i] += block[i];
}

// Returns the index of the point at which the stretch that may carry vibrato ends.
size_t vibratoSegmentEnd(const std::vector<Envelope::Point>& points) {
    for (size_t end = points.size() - 1; end > 2; --end) {
        if (points[end].value == points[end - 1].value) return end;
    }
    return std::min<size_t>(points.size() - 1, 2);
}

} // namespace

Voice::Voice(const SampleReader& sample, int64_t frames, std::vector<Envelope::Point> volume,
             std::vector<Envelope::Point> steps)
    : reader(sample), length(frames), inited(true) {
    initVolEnv(std::move(volume));
    initStepEnv(std::move(steps));
}

void Voice::initVolEnv(std::vector<Envelope::Point> points) {
    volEnv = Envelope(std::move(points));
}

void Voice::appendVolEnv(std::vector<Envelope::Point> points) {
    volEnv.append(std::move(points));
}

int Voice::volEnvValAt(int64_t position) const {
    return static_cast<int>(volEnv.rampAt(position).value);
}

void Voice::initStepEnv(std::vector<Envelope::Point> points) {
    // The comparison also catches a step that is not a number.
    for (auto& point : points)
        point.value = point.value > 0 ? std::min<float>(point.value, SampleReader::MaxStep) : 0;
    stepEnv = Envelope(std::move(points));
}

void Voice::addVibrato(int outputRate) {
    const auto& points = stepEnv.getPoints();
    const size_t end = vibratoSegmentEnd(points);
    if (end == 0 || points[end - 1].value != points[end].value) return;

    const auto [start, step] = points[end - 1];
    const auto period = static_cast<int64_t>(outputRate * VibratoPeriod);
    const int64_t half = period / 2;
    const auto rest = points.begin() + static_cast<ptrdiff_t>(end);
    std::vector<Envelope::Point> swinging(points.begin(), rest);
    int64_t plainAt = start + half;
    for (int swing = 0; swing < MaxVibratoSwings && plainAt <= rest->pos - period; ++swing) {
        swinging.push_back({plainAt + half, step * VibratoDepth});
        plainAt += period;
        swinging.push_back({plainAt, step});
    }
    swinging.insert(swinging.end(), rest, points.end());
    initStepEnv(std::move(swinging));
}

void Voice::seek(int64_t position, bool ringsOn) {
    if (!checkInited()) return;
    playPos = position;
    finished = position >= length;

    // With only the segments that are over, a plain note is heard from its attack again.
    const auto& points = stepEnv.getPoints();
    double distance = 0;
    for (size_t i = 1; i < points.size() && position > points[i].pos; ++i) {
        const auto frames = static_cast<double>(points[i].pos - points[i - 1].pos);
        distance += frames * (points[i - 1].value + points[i].value) / 2;
    }
    if (ringsOn && position > 0) {
        const auto step = stepEnv.rampAt(position);
        const auto [start, startStep] = points[step.segment];
        distance += static_cast<double>(position - start) * (startStep + step.value) / 2;
    }
    reader.seek(distance);
}

void Voice::addTo(std::span<float> out, std::span<float> twin) {
    if (!checkInited() || finished) return;
    auto done = static_cast<size_t>(std::clamp<int64_t>(-playPos, 0, std::ssize(out)));
    playPos += static_cast<int64_t>(done);

    std::array<float, BlockFrames> buffer;
    while (done < out.size() && !finished) {
        const size_t frames = render(std::span(buffer).first(std::min(BlockFrames, out.size() - done)));
        const auto block = std::span(buffer).first(frames);
        add(block, out.subspan(done));
        if (!twin.empty()) add(block, twin.subspan(done));
        done += frames;
    }
}

bool Voice::checkInited() {
    if (inited) return true;
    if (!std::exchange(reportedNotInited, true))
        std::cout << "Trying to process sample that is not inited.\n" << std::flush;
    finished = true;
    return false;
}

// Fills the block as far as both envelopes run straight, and returns the frames filled.
size_t Voice::render(std::span<float> block) {
    const auto step = stepEnv.rampAt(playPos);
    const auto volume = volEnv.rampAt(playPos);
    const auto wanted =
        static_cast<size_t>(std::min({std::ssize(block), step.frames, volume.frames, length - playPos}));

    // A later segment begins on the frame after its point, and does so with that point's own step.
    const double firstStep = step.segment == 0 ? step.value : step.value - step.slope;
    block = block.first(reader.read(block.first(wanted), firstStep, step.slope));
    block = block.first(applyVolume(block, volume));
    applyEndFade(block);

    playPos += std::ssize(block);
    finished = block.size() < wanted || playPos >= length;
    return block.size();
}

// Returns the frames that are heard before the voice has died away.
size_t Voice::applyVolume(std::span<float> block, const Envelope::Ramp& ramp) const {
    double attenuation = ramp.value;
    if (ramp.segment == 0) {
        // The attack rises from the quietest level there is, and already on its first frame.
        const double origin = volEnv.getPoints().front().value;
        attenuation += ramp.slope - std::max(0.0, origin - MaxAttenuation);
    } else if (attenuation > MaxAttenuation) {
        return 0;
    } else if (attenuation + ramp.slope * static_cast<double>(block.size()) > MaxAttenuation) {
        block = block.first(
            std::min(block.size(), static_cast<size_t>((MaxAttenuation - attenuation) / ramp.slope) + 1));
    }

    attenuate(block, attenuation, ramp.slope);
    return block.size();
}

// There is no release stage: a note that still sounds at its end is faded just enough not to click.
void Voice::applyEndFade(std::span<float> block) const {
    const int64_t left = length - playPos;
    for (int64_t i = std::max<int64_t>(0, left - EndFadeFrames); i < std::ssize(block); ++i) {
        block[static_cast<size_t>(i)] *= static_cast<float>(left - i) / EndFadeFrames;
    }
}

} // namespace audio
