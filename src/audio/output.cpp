#include "audio/output.h"

#include "audio/errors.h"
#include "utils/log.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include <SDL.h>
#include <dlfcn.h>
#ifdef __SSE__
#include <xmmintrin.h>
#endif

namespace audio {
namespace {

// Sound that dies away passes through denormal numbers, on which the processor is many times slower.
void flushDenormals() {
#ifdef __SSE__
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
#endif
}

void audioCallback(void* output, Uint8* stream, int length) noexcept {
    flushDenormals();
    const std::span block(reinterpret_cast<float*>(stream), static_cast<size_t>(length) / sizeof(float));
    try {
        static_cast<Output*>(output)->processSamples(block);
    } catch (const std::exception&) {
        // Setting up a note can run out of memory. That costs the rest of the block, not the process.
    }
}

// The signature of ALSA's error handler, whose messages would otherwise go to standard error.
void logAlsaMessage(const char* /*file*/, int /*line*/, const char* function, int /*error*/,
                    const char* format, ...) {
    std::array<char, 512> text{};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    logger::verbose << "ALSA " << function << ": " << text.data() << "\n";
}

// Without a sound card, ALSA prints a screenful on standard error for every device that SDL tries, while SDL
// reports the failure anyway. Its messages join the log, as details. ALSA is reached only when SDL loaded it.
void logAlsaMessages() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) return;
    using SetHandler = int (*)(decltype(&logAlsaMessage));
    if (const auto setHandler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(logAlsaMessage);
    dlclose(alsa);
}

} // namespace

void Output::initPlatform() {
    // Signals belong to the host, and SDL would turn them into events that nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) < 0) {
        logger::error << "Unable to init SDL " << SDL_GetError() << "\n";
        throw AudioErr::OutputInit;
    }
    logAlsaMessages();
}

void Output::quitPlatform() {
    SDL_Quit();
}

std::vector<std::string> Output::getDeviceList() {
    logger::verbose << "Enumerating audio devices"
                    << "\n";
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDevices(SDL_FALSE);
    for (int index = 0; index < count; ++index) {
        const char* name = SDL_GetAudioDeviceName(index, SDL_FALSE);
        if (!name) continue;
        logger::verbose << name << "\n";
        names.emplace_back(name);
    }
    return names;
}

Output::Output(int sampleRate, const std::string& deviceName, std::mutex& mutex)
    : mutex(mutex), sampleRate(sampleRate) {
    logger::info << "Opening audio output at " << sampleRate << " Hz"
                 << "\n";
    if (!setDevice(deviceName)) throw AudioErr::OutputDevice;
}

bool Output::setDevice(const std::string& name) {
    logger::info << "Set audio device to " << name << "\n";
    close();

    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_F32LSB;
    wanted.channels = OutputChannels;
    wanted.samples = BlockFrames;
    wanted.callback = audioCallback;
    wanted.userdata = this;
    // No change is allowed, so SDL converts when the hardware differs.
    SDL_AudioSpec obtained{};
    device = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), SDL_FALSE, &wanted, &obtained, 0);
    if (device == 0) logger::error << "Failed to open SDL audio output " << SDL_GetError() << "\n";
    return device != 0;
}

void Output::start() const {
    SDL_PauseAudioDevice(device, SDL_FALSE);
}

void Output::stop() const {
    SDL_PauseAudioDevice(device, SDL_TRUE);
}

void Output::close() {
    if (device == 0) return;
    stop();
    SDL_CloseAudioDevice(std::exchange(device, 0));
}

void Output::addPlayer(std::shared_ptr<PlayerBase> player) {
    removePlayer(player.get());
    players.push_back(std::move(player));
}

void Output::removePlayer(const PlayerBase* player) {
    const auto entry =
        std::ranges::find_if(players, [&](const auto& listed) { return listed.get() == player; });
    if (entry == players.end()) return;
    (*entry)->pause();
    players.erase(entry);
}

std::shared_ptr<PlayerBase> Output::playerWithId(uint32_t id) const {
    const auto entry = std::ranges::find(players, id, &PlayerBase::getId);
    return entry == players.end() ? nullptr : *entry;
}

void Output::processSamples(std::span<float> block) {
    std::ranges::fill(block, 0);
    const std::lock_guard lock(mutex);
    for (const auto& player : players) player->processSamples(block);
}

} // namespace audio
