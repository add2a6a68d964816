/*
 * Keeps one sound bank and at most one session, and changes them without holding up the audio
 * thread for long. A call that loads, builds or closes makes a Setup, which serialises it with the
 * others; new parts are built first and then swapped in under the mix lock. Calls that just read
 * or adjust the running session take the mix lock alone. The synthesisers play from the bank that
 * init loads, so init comes before initSession, which closes the old output, opens a new one and
 * fills it.
 */
#include "audio/audio.h"

#include "audio/analyzer/tiles.h"
#include "audio/engine.h"
#include "audio/errors.h"
#include "audio/players/player.h"
#include "scoreio/scoreio.h"
#include "utils/files.h"
#include "utils/log.h"

#include <algorithm>
#include <utility>

namespace audio {
namespace {

constexpr int DefaultSampleRate = 44100;

// Holds the setup lock. It builds and destroys outside the mix lock, which it takes only to swap things in
// and out.
class Setup {
public:
    Engine& state = engine();

    void clearPlayers() {
        if (!state.output) return;
        // Both locals are declared before the lock, so what they hold is let go after its release.
        // Looping over a copy of the list lets removePlayer erase from the output's own.
        Players players;
        Piece piece;
        const std::lock_guard mixing(state.mixMutex);
        players = state.output->getPlayers();
        for (const auto& player : players) state.output->removePlayer(player.get());
        std::swap(piece, state.piece);
    }

    void closeOutput() {
        if (!state.output) return;
        clearPlayers();
        discardAnalyzer();
        // SDL waits for a running callback before it closes a device, and that callback takes the
        // mix lock, so the old output has to be destroyed after the lock is released.
        replace(state.output, {});
    }

    void unload() {
        closeOutput();
        if (!state.bank) return;
        state.countInScore.reset();
        state.bank.reset();
        Output::quitPlatform();
    }

    void openOutput(int sampleRate) {
        auto output = std::make_unique<Output>(sampleRate, state.deviceName, state.mixMutex);
        // The callback may run before the swap; with no players listed it fills its blocks with
        // silence.
        output->start();
        replace(state.output, std::move(output));
    }

    uint32_t add(const std::shared_ptr<PlayerBase>& player) {
        const std::lock_guard mixing(state.mixMutex);
        state.requireOutput().addPlayer(player);
        return player->getId();
    }

    uint32_t addSynth(scoreio::Score& score) {
        return add(makeSynth(PlayerType::Score, score.getEventMap(), score.mixer.tracks, state.piece.sync));
    }

    uint32_t addMetronome(scoreio::Score& score) {
        const auto metronome = makeSynth(PlayerType::Metronome, clicksOf(score), {}, state.piece.sync);
        replace(state.piece.metronome, metronome);
        return add(metronome);
    }

    void prepareCountIn() {
        if (!state.countInScore || !state.output) return;
        // The old count-in goes before the new one is built. The new one is kept in the piece
        // without being listed in the output, so it stays silent for now.
        dropCountIn();
        scoreio::Score& score = *state.countInScore;
        const auto sync = std::make_shared<const Sync>(score.getDefaultSync());
        replace(state.piece.countIn,
                makeSynth(PlayerType::CountIn, score.getEventMap(), score.mixer.tracks, sync));
    }

    void dropCountIn() {
        const std::lock_guard mixing(state.mixMutex);
        if (state.output) state.output->removePlayer(state.piece.countIn.get());
        state.piece.countIn.reset();
    }

    void setBars(scoreio::Score& score) {
        score.expand();
        BarGrid bars{score.resolution};
        for (const auto& bar : score.bars) bars.barStarts.push_back(bar.posTicks);
        replace(state.piece.bars, std::move(bars));
    }

    // The count-in keeps to its own map.
    void setSync(std::shared_ptr<const Sync> sync) {
        // Arranging happens outside the mix lock, on a copied list of players. The swaps below
        // then fall between the same two blocks, so these synthesisers change to the new map
        // together.
        std::vector<std::pair<std::shared_ptr<Synth>, Synth::Arrangement>> retimed;
        for (const auto& player : listedPlayers()) {
            const auto synth = std::dynamic_pointer_cast<Synth>(player);
            if (synth && synth != state.piece.countIn) retimed.emplace_back(synth, synth->arrange(sync));
        }
        const std::lock_guard mixing(state.mixMutex);
        // The new map may move the score's end.
        regroup(*state.output);
        // The old map moves into the parameter and the old arrangements into the list, both of
        // which outlive the lock.
        std::swap(sync, state.piece.sync);
        for (auto& [synth, arrangement] : retimed) synth->swap(arrangement);
    }

    // A score may have as many clicks as notes, so the old clicks go before the new ones are built.
    void updateMetronome(scoreio::Score& score) {
        Synth* metronome = state.piece.metronome.get();
        if (!metronome) return;
        Synth::Arrangement silent = metronome->arrange(std::make_shared<const scoreio::EventMap>());
        swapIn(*metronome, silent);
        silent = {};
        Synth::Arrangement clicks = metronome->arrange(clicksOf(score));
        swapIn(*metronome, clicks);
    }

private:
    void swapIn(Synth& synth, Synth::Arrangement& arrangement) {
        const std::lock_guard mixing(state.mixMutex);
        synth.swap(arrangement);
    }

    // The old value goes only after the lock has.
    template <class Value>
    void replace(Value& shared, Value value) {
        const std::lock_guard mixing(state.mixMutex);
        std::swap(shared, value);
    }

    // Returns a copy, whose shared pointers keep the players alive while the caller works without
    // the mix lock.
    Players listedPlayers() const {
        const std::lock_guard mixing(state.mixMutex);
        return state.requireOutput().getPlayers();
    }

    std::shared_ptr<const scoreio::EventMap> clicksOf(scoreio::Score& score) const {
        return score.getMetronomeMap(state.metronomeAccentKey, state.metronomeBeatKey);
    }

    std::shared_ptr<Synth> makeSynth(PlayerType type, std::shared_ptr<const scoreio::EventMap> events,
                                     const std::vector<scoreio::MixerItem>& mixerItems,
                                     std::shared_ptr<const Sync> sync) const {
        if (!sync) throw AudioErr::NoSync;
        const int sampleRate = state.requireOutput().getSampleRate();
        auto synth = std::make_shared<Synth>(std::move(events), mixerItems, std::move(sync), state.bank,
                                             sampleRate, type);
        synth->setLatencySamples(Stretcher::getLatencySamples());
        return synth;
    }

    // Held as long as the object lives. In Setup().addSynth(score) the temporary lasts to the end
    // of the full expression, so the whole call is covered. One thread must not lock the mutex
    // twice, so helpers have to share one Setup.
    std::lock_guard<std::mutex> lock{state.setupMutex};
};

} // namespace

Output& Engine::requireOutput() const {
    if (!output) throw AudioErr::NoOutput;
    return *output;
}

// Never destroyed: calls on other threads may still be running while the process exits.
Engine& engine() {
    static Engine& instance = *new Engine;
    return instance;
}

void init(const std::string& soundBankPath, const std::string& countInPath) {
    logger::verbose << "Init SDL Audio"
                    << "\n";
    Setup setup;
    setup.unload();
    // If this throws, the previous bank is already gone and inited answers false.
    setup.state.bank = std::make_shared<const SoundBank>(soundBankPath);
    if (!countInPath.empty()) {
        scoreio::Score score;
        scoreio::readScore(countInPath, score);
        setup.state.countInScore = std::move(score);
    }
    Output::initPlatform();
}

void close() {
    Setup().unload();
}

bool inited() {
    return getSoundBank() != nullptr;
}

std::shared_ptr<const SoundBank> getSoundBank() {
    return Setup().state.bank;
}

std::vector<std::string> getDeviceList() {
    const Setup setup;
    return Output::getDeviceList();
}

void setDevice(const std::string& name) {
    const Setup setup;
    const bool listed = std::ranges::count(Output::getDeviceList(), name) > 0;
    setup.state.deviceName = listed ? name : "";
}

std::string getDevice() {
    return Setup().state.deviceName;
}

void initSession(const std::string& audioPath, scoreio::Score* score, std::shared_ptr<const Sync> sync) {
    Setup setup;
    setup.closeOutput();

    if (audioPath.empty()) {
        setup.openOutput(DefaultSampleRate);
    } else {
        // By now the previous session is closed, so a missing file leaves no session.
        if (!utils::fileExists(audioPath)) {
            logger::error << "There is no recording at " << audioPath << "\n";
            throw AudioErr::Read;
        }
        // Opened before the output, because it sets the rate: for a recording at 48000 Hz the
        // output opens at 48000 Hz, and the synthesisers added below take that rate from it.
        const auto recording = std::make_shared<Player>(audioPath);
        setup.openOutput(recording->getSampleRate());
        setup.add(recording);
    }
    setup.prepareCountIn();

    if (score && !sync) sync = std::make_shared<const Sync>(score->getDefaultSync());
    // The map must be stored before addSynth and addMetronome, which throw NoSync without one. It
    // may be null here, for a recording alone: no synthesiser is listed yet, so nothing is
    // arranged by it.
    setup.setSync(std::move(sync));
    if (!score) return;
    setup.setBars(*score);
    setup.addSynth(*score);
    setup.addMetronome(*score);
}

void closeSession() {
    Setup().closeOutput();
}

bool sessionInited() {
    const std::lock_guard mixing(engine().mixMutex);
    return engine().output != nullptr;
}

int getSampleRate() {
    const std::lock_guard mixing(engine().mixMutex);
    return engine().output ? engine().output->getSampleRate() : 0;
}

float getWaveformResolution() {
    const int rate = getSampleRate();
    if (rate == 0) return 0;
    const auto frames = static_cast<float>(Analyzer::getFFTFramesForSampleRate(rate));
    // Frames divided by overlap is the step between columns. If they were 4096 and 4 at 44100 Hz,
    // a column would span 1024 / 44100, about 0.023 seconds.
    return frames / static_cast<float>(Analyzer::getFFTOverlapForSampleRate(rate)) / static_cast<float>(rate);
}

void removeAllPlayers() {
    Setup().clearPlayers();
}

void initCountInSession() {
    Setup().prepareCountIn();
}

void closeCountInSession() {
    Setup().dropCountIn();
}

void setMetronomeKeys(int16_t accentKey, int16_t beatKey, scoreio::Score* score) {
    Setup setup;
    setup.state.metronomeAccentKey = accentKey;
    setup.state.metronomeBeatKey = beatKey;
    if (score) setup.updateMetronome(*score);
}

uint32_t addPlayer(const std::string& audioPath) {
    Setup setup;
    // Checked first, so that without a session the file is not opened for nothing.
    setup.state.requireOutput();
    return setup.add(std::make_shared<Player>(audioPath));
}

uint32_t addSynth(scoreio::Score& score) {
    return Setup().addSynth(score);
}

uint32_t addMetronome(scoreio::Score& score) {
    return Setup().addMetronome(score);
}

void removePlayer(uint32_t id) {
    const Setup setup;
    Engine& state = setup.state;
    std::shared_ptr<PlayerBase> player;
    const std::lock_guard mixing(state.mixMutex);
    // An unknown id gives null, which matches no listed player, and the resets below then touch
    // only pointers that are null already.
    player = state.requireOutput().playerWithId(id);
    state.output->removePlayer(player.get());
    if (player == state.piece.metronome) state.piece.metronome.reset();
    if (player == state.piece.countIn) state.piece.countIn.reset();
}

void setSync(std::shared_ptr<const Sync> sync) {
    if (!sync) throw AudioErr::NoSync;
    Setup().setSync(std::move(sync));
}

void mix(const scoreio::Mixer& mixer) {
    const std::lock_guard mixing(engine().mixMutex);
    for (const auto& player : engine().requireOutput().getPlayers()) {
        switch (player->getType()) {
        case PlayerType::Score:
            player->mixTracks(mixer.tracks);
            player->mix(mixer.synth);
            break;
        case PlayerType::Recording: player->mix(mixer.auxiliary); break;
        case PlayerType::Metronome: player->mix(mixer.metronome); break;
        // The count-in keeps the track settings of its own score.
        default: break;
        }
    }
}

void setDeviceChangeCallback(DeviceChangeCallback callback) {
    const std::lock_guard mixing(engine().mixMutex);
    if (callback || engine().output) engine().requireOutput().setDeviceChangeCallback(callback);
}

void setPlaybackTimeCallback(PlaybackTimeCallback callback) {
    const std::lock_guard mixing(engine().mixMutex);
    if (!callback && !engine().output) return;
    const Players& players = engine().requireOutput().getPlayers();
    // One player reports for the session. initSession lists the recording first, or the score when
    // there is none; with an empty list the callback is dropped.
    if (!players.empty()) players.front()->setPlaybackTimeCallback(callback);
}

double getTotalTime(const std::string& audioPath) {
    try {
        const xaudio::Reader reader(audioPath);
        // Dividing as double keeps the fraction: 66150 samples at 44100 Hz give 1.5 seconds.
        return static_cast<double>(reader.getTotalSamples()) / reader.getSampleRate();
    } catch (const std::exception&) {
        return 0;
    }
}

int detectSampleRate(const std::string& audioPath) {
    // Nothing is caught here, so an unreadable file throws, where getTotalTime answers 0.
    return xaudio::Reader(audioPath).getSampleRate();
}

} // namespace audio
