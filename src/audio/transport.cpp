#include "audio/audio.h"

#include "audio/engine.h"
#include "audio/errors.h"
#include "utils/numbers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ranges>
#include <stdexcept>

namespace audio {
namespace {

constexpr double QuarterNote = 0.25;
constexpr double SixteenthNote = 0.0625;
constexpr double SecondsPerMinute = 60;

// Up to this far past a beat, in beats, a count-in still leads to that beat and not to the next.
constexpr double LateStart = 0.25;

// The players that move as one: all but the count-in.
auto bandOf(const Output& output) {
    const auto isInBand = [](const auto& player) { return player->getType() != PlayerType::CountIn; };
    return output.getPlayers() | std::views::filter(isInBand);
}

// The player that is the last to end, or null.
const PlayerBase* leaderOf(const Output& output) {
    auto band = bandOf(output);
    const auto last = std::ranges::max_element(band, {}, &PlayerBase::getEndPos);
    return last == band.end() ? nullptr : last->get();
}

// Holds the mix lock, so that whatever is done to the players falls between two blocks.
class Transport {
    std::lock_guard<std::mutex> lock{engine().mixMutex};

public:
    Output& output = engine().requireOutput();
    const Piece& piece = engine().piece;

    auto band() const { return bandOf(output); }

    PlayerBase& player(uint32_t id) const {
        const auto found = output.playerWithId(id);
        if (!found) throw AudioErr::PID;
        return *found;
    }

    double longest(double (PlayerBase::*time)() const) const {
        double result = 0;
        for (const auto& player : band()) result = std::max(result, std::invoke(time, player));
        return result;
    }
};

void requireFinite(double time) {
    if (!std::isfinite(time)) throw std::invalid_argument("The time is not finite.");
}

const Sync& syncOf(const Piece& piece) {
    if (!piece.sync) throw AudioErr::NoSync;
    return *piece.sync;
}

double ticksFromBarStart(const Piece& piece, double time) {
    const double tick = syncOf(piece).getTickAtTime(time);
    const std::vector<int64_t>& starts = piece.bars.barStarts;
    if (starts.empty()) return tick;

    const auto ahead =
        utils::truncateTo<int64_t>(tick + static_cast<double>(piece.bars.resolution) * SixteenthNote);
    const auto nextBar = std::upper_bound(starts.begin() + 1, starts.end(), ahead);
    return tick - static_cast<double>(*(nextBar - 1));
}

// Starts the count-in at the tempo of the music, and answers the frames for which the band has to wait
// for its beat to fall where the count-in's next one would.
int64_t startCountIn(const Transport& transport, scoreio::Score& score) {
    const Piece& piece = transport.piece;
    const Sync& sync = syncOf(piece);
    const PlayerBase* const leader = leaderOf(transport.output);
    // Not the playback time, which lags by a delay that the count-in goes through just as the band does.
    const double time = leader ? leader->getResumeTime() : 0;
    const Speed speed = leader ? leader->getSpeed() : Speed();

    // Sync data need not name its resolution.
    const int64_t resolution = sync.getResolution() > 0 ? sync.getResolution() : piece.bars.resolution;
    const double beatTicks = static_cast<double>(resolution) * QuarterNote;
    const double beatsPerSecond = sync.getTempoAtTime(time) / beatTicks;
    const double countedBeats =
        static_cast<double>(score.getTotalTicks()) / (static_cast<double>(score.resolution) * QuarterNote);
    // With nothing to count, or a map that stands still here, the band starts at once.
    if (!std::isfinite(beatsPerSecond * countedBeats) || beatsPerSecond <= 0 || countedBeats <= 0) return 0;

    score.addTempoChange(0, SecondsPerMinute * beatsPerSecond);
    piece.countIn->setSync(std::make_shared<const Sync>(score.getDefaultSync()));
    piece.countIn->setSpeed(speed);
    piece.countIn->seek(0);
    transport.output.addPlayer(piece.countIn);
    piece.countIn->play();

    const double pastBeat = std::fmod(ticksFromBarStart(piece, time), beatTicks) / beatTicks;
    const double beats = countedBeats + (pastBeat < LateStart ? pastBeat : pastBeat - 1);
    const double seconds = Sync::TimeOffset + beats / beatsPerSecond;
    return utils::truncateTo<int64_t>(seconds * transport.output.getSampleRate() / speed.factor());
}

} // namespace

void regroup(const Output& output) {
    const PlayerBase* const leader = leaderOf(output);
    for (const auto& player : bandOf(output)) {
        if (player->isPastEnd()) player->follow(*leader);
    }
}

void playAll(bool withCountIn) {
    // A count-in rewrites the tempo of its score.
    std::unique_lock setup(engine().setupMutex, std::defer_lock);
    if (withCountIn) setup.lock();

    const Transport transport;
    transport.output.removePlayer(transport.piece.countIn.get());
    if (withCountIn && !transport.piece.countIn) throw AudioErr::NoCountIn;

    regroup(transport.output);
    const int64_t delay = withCountIn ? startCountIn(transport, *engine().countInScore) : 0;
    for (const auto& player : transport.band()) player->play(delay);
}

void pauseAll() {
    const std::lock_guard mixing(engine().mixMutex);
    if (!engine().output) return;
    for (const auto& player : engine().output->getPlayers()) player->pause();
}

void seekAll(double time) {
    requireFinite(time);
    const Transport transport;
    regroup(transport.output);
    // Beyond the end there is nothing to hear, and no time to report but the end.
    if (const PlayerBase* const leader = leaderOf(transport.output))
        time = std::min(time, leader->getEndSeekTime());
    for (const auto& player : transport.band()) player->seek(time);
}

void test(double time) {
    requireFinite(time);
    const Transport transport;
    for (const auto& player : transport.output.getPlayers()) player->test(time);
}

void finishTest(double time) {
    requireFinite(time);
    const Transport transport;
    for (const auto& player : transport.output.getPlayers()) player->finishTest(time);
}

void setSpeedAll(double speed) {
    const Speed fraction(speed);
    const Transport transport;
    for (const auto& player : transport.band()) player->setSpeed(fraction);
}

void setLoopAll(double start, double end) {
    requireFinite(start);
    requireFinite(end);
    const Transport transport;
    if (end > 0) regroup(transport.output);
    for (const auto& player : transport.band()) {
        player->setLoopStart(start);
        player->setLoopEnd(end);
    }
}

void setLoopTimesAll(int times) {
    const Transport transport;
    for (const auto& player : transport.band()) player->setLoopTimes(times);
}

double getPlaybackTime() {
    return Transport().longest(&PlayerBase::getPlaybackTime);
}

double getTotalTime() {
    return Transport().longest(&PlayerBase::getTotalTime);
}

double getPosTicksFromBarStart() {
    const Transport transport;
    return ticksFromBarStart(transport.piece, transport.longest(&PlayerBase::getPlaybackTime));
}

void play(uint32_t id) {
    Transport().player(id).play();
}

void pause(uint32_t id) {
    if (sessionInited()) Transport().player(id).pause();
}

void seek(double time, uint32_t id) {
    requireFinite(time);
    Transport().player(id).seek(time);
}

void setSpeed(double speed, uint32_t id) {
    const Speed fraction(speed);
    Transport().player(id).setSpeed(fraction);
}

void setLoop(double start, double end, uint32_t id) {
    requireFinite(start);
    requireFinite(end);
    const Transport transport;
    transport.player(id).setLoopStart(start);
    transport.player(id).setLoopEnd(end);
}

void setLoopTimes(int times, uint32_t id) {
    Transport().player(id).setLoopTimes(times);
}

std::shared_ptr<const PlayerBase> playerWithId(uint32_t id) {
    return Transport().output.playerWithId(id);
}

double getTotalTime(uint32_t id) {
    const Transport transport;
    const auto player = transport.output.playerWithId(id);
    return player ? player->getTotalTime() : -1;
}

double getPlaybackTime(uint32_t id) {
    const Transport transport;
    const auto player = transport.output.playerWithId(id);
    return player ? player->getPlaybackTime() : -1;
}

} // namespace audio
