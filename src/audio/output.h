#pragma once

// The output device, and the list of players that its audio thread mixes.

#include "audio/callbacks.h"
#include "audio/players/playerbase.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace audio {

using Players = std::vector<std::shared_ptr<PlayerBase>>;

class Output {
public:
    static constexpr int BlockFrames = 2048;

    // The platform's audio system. Without it no device is listed or opens. Starting throws
    // AudioErr::OutputInit.
    static void initPlatform();
    static void quitPlatform();
    static std::vector<std::string> getDeviceList();

    // Opens the device, paused, or throws AudioErr::OutputDevice. An empty name is the system's default.
    // The audio thread holds `mutex` while it mixes a block.
    Output(int sampleRate, const std::string& deviceName, std::mutex& mutex);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { close(); }

    // These wait for the audio thread, as the destructor does, so the caller must not hold the mutex.
    bool setDevice(const std::string& name);
    void start() const;
    void stop() const;
    void close();

    int getSampleRate() const { return sampleRate; }
    void setDeviceChangeCallback(DeviceChangeCallback callback) { deviceChangeCallback = callback; }

    // The caller holds the mutex for these. A player that leaves the list, or moves to its end, is paused.
    void addPlayer(std::shared_ptr<PlayerBase> player);
    void removePlayer(const PlayerBase* player);
    std::shared_ptr<PlayerBase> playerWithId(uint32_t id) const;
    const Players& getPlayers() const { return players; }
    size_t playerCount() const { return players.size(); }

    // Fills the block with the plain sum of the players. Takes the mutex.
    void processSamples(std::span<float> block);

private:
    std::mutex& mutex;
    Players players;
    uint32_t device = 0;
    const int sampleRate;
    DeviceChangeCallback deviceChangeCallback = nullptr;
};

} // namespace audio
