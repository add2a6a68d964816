// The add-on's entry: the table of its functions, the two forms of each, and the engine's end.

#include <map>
#include <mutex>

#include <napi.h>

#include "audio/audio.h"
#include "audio/errors.h"
#include "helper.h"
#include "nodeau.h"
#include "nodegeneral.h"
#include "nodelanes.h"
#include "nodeloop.h"
#include "nodememory.h"
#include "nodews.h"
#include "scoreio/errors.h"
#include "utils/log.h"
#include "workspace/workspace.h"

namespace {

struct Method {
    const char* name;
    size_t completionIndex; // Also the number of data arguments.
    void (*body)(NodeWorker&);
    unsigned lanes;
};

// Closing a score takes the players away; a new session also ends the analyzer; the score export needs the
// bank.
constexpr unsigned ClosesScore = Lane::Workspace | Lane::Transport;
constexpr unsigned OpensSession = ClosesScore | Lane::Analyzer;
constexpr unsigned ChangesBank = Lane::Transport | Lane::Analyzer | Lane::Bank;

constexpr Method Methods[] = {
    {"initLog", 2, initLog, Lane::General},
    {"setErrorCallback", 1, setErrorCallback, Lane::General},
    {"silenceErrors", 1, silenceErrors, Lane::General},
    {"encrypt", 1, encrypt, Lane::General},
    {"decrypt", 1, decrypt, Lane::General},
    {"getToken", 0, getToken, Lane::General},
    {"wsReadInfo", 1, wsReadInfo, Lane::Files},
    {"wsOpen", 3, wsOpen, OpensSession},
    {"wsOpenScore", 2, wsOpenScore, ClosesScore},
    {"wsOpenSession", 4, wsOpenSession, OpensSession},
    {"wsClose", 0, wsClose, ClosesScore},
    {"wsGetScore", 0, wsGetScore, Lane::Workspace},
    {"wsSaveScore", 1, wsSaveScore, Lane::Workspace},
    {"wsGetSync", 0, wsGetSync, Lane::Workspace},
    {"wsSetSync", 1, wsSetSync, Lane::Workspace},
    {"wsClearSync", 1, wsClearSync, Lane::Workspace},
    {"wsAutoSync", 1, wsAutoSync, Lane::Workspace},
    {"wsCancelAutoSync", 0, wsCancelAutoSync, Lane::AtOnce},
    {"wsSetSyncData", 1, wsSetSyncData, Lane::Workspace},
    {"wsSetSyncPointsForAudio", 2, wsSetSyncPointsForAudio, Lane::Workspace},
    {"wsGetInfo", 0, wsGetInfo, Lane::Workspace},
    {"wsSetInfo", 1, wsSetInfo, Lane::Workspace},
    {"wsGetSettings", 0, wsGetSettings, Lane::Workspace},
    {"wsSetSettings", 1, wsSetSettings, Lane::Workspace},
    {"wsGetMixer", 0, wsGetMixer, Lane::Workspace},
    {"wsSetMixer", 1, wsSetMixer, Lane::Workspace},
    {"wsGetLayoutForTrack", 1, wsGetLayoutForTrack, Lane::Workspace},
    {"wsSetLayoutForTrack", 2, wsSetLayoutForTrack, Lane::Workspace},
    {"wsGetMixedTracks", 0, wsGetMixedTracks, Lane::Workspace},
    {"wsSetMixedTracks", 1, wsSetMixedTracks, Lane::Workspace},
    {"wsSetMetronomeKeys", 2, wsSetMetronomeKeys, Lane::Workspace},
    {"wsGetTrackEvents", 1, wsGetTrackEvents, Lane::Workspace},
    {"wsGetChecksum", 1, wsGetChecksum, Lane::Files},
    {"auInit", 2, auInit, ChangesBank},
    {"auClose", 0, auClose, ChangesBank},
    {"auGetDevice", 0, auGetDevice, Lane::Transport},
    {"auSetDevice", 1, auSetDevice, Lane::Transport},
    {"auGetDeviceList", 0, auGetDeviceList, Lane::Transport},
    {"auGetSampleRate", 0, auGetSampleRate, Lane::Transport},
    {"auGetWaveformResolution", 0, auGetWaveformResolution, Lane::Transport},
    {"auSetPlaybackTimeCallback", 1, auSetPlaybackTimeCallback, Lane::Transport},
    {"auSetDeviceChangeCallback", 1, auSetDeviceChangeCallback, Lane::Transport},
    {"auInitAnalyzer", 6, auInitAnalyzer, Lane::Analyzer},
    {"auProcessNextTile", 2, auProcessNextTile, Lane::Analyzer},
    {"auPlay", 1, auPlay, Lane::Transport},
    {"auPause", 0, auPause, Lane::Transport},
    {"auSeek", 1, auSeek, Lane::Transport},
    {"auGetPlaybackTime", 0, auGetPlaybackTime, Lane::Transport},
    {"auTest", 1, auTest, Lane::Transport},
    {"auFinishTest", 1, auFinishTest, Lane::Transport},
    {"auSetSpeed", 1, auSetSpeed, Lane::Transport},
    {"auSetLoop", 2, auSetLoop, Lane::Transport},
    {"auSetLoopTimes", 1, auSetLoopTimes, Lane::Transport},
    {"auMix", 1, auMix, Lane::Transport},
    {"auSaveArtwork", 2, auSaveArtwork, Lane::Files},
    {"auGetTags", 1, auGetTags, Lane::Files},
    {"auCloseAnalyzer", 0, auCloseAnalyzer, Lane::Analyzer},
    {"auSetSpectrogramColors", 1, auSetSpectrogramColors, Lane::Analyzer},
    {"auSetFluxColor", 1, auSetFluxColor, Lane::Analyzer},
    {"auInitEncoder", 4, auInitEncoder, Lane::Export},
    {"auEncodeNextFrame", 0, auEncodeNextFrame, Lane::Export},
    {"auCloseEncoder", 0, auCloseEncoder, Lane::Export},
    {"auInitSynthEncoder", 4, auInitSynthEncoder, Lane::Export | Lane::Bank},
    {"auEncodeNextSynthFrame", 0, auEncodeNextSynthFrame, Lane::Export},
    {"auCloseSynthEncoder", 0, auCloseSynthEncoder, Lane::Export},
};

// No exception leaves this: a failure is logged, becomes the call's error and goes to the error callback.
void runBody(const Method& method, NodeWorker& call) {
    const char* errorName = "UnknownError";
    const auto logCode = [&](const char* start) {
        logger::error << start << method.name << ". (" << errorName << ")"
                      << "\n";
    };
    // The application sees only "UnknownError", so the log keeps the reason.
    const auto logOther = [&](const char* reason) {
        if (reason && *reason) logger::error << reason << "\n";
        logger::error << "An error occured while calling " << method.name << "."
                      << "\n";
    };
    try {
        const auto lock = method.lanes & Lane::Workspace ? workspace::lock() : std::unique_lock<std::mutex>();
        method.body(call);
        logger::verbose << "Done " << method.name << "\n";
        return;
    } catch (scoreio::ScoreIOErr code) {
        errorName = scoreio::ScoreIOErrNames[static_cast<size_t>(code)];
        logCode("A score io error occured while calling ");
    } catch (audio::AudioErr code) {
        errorName = audio::AudioErrNames[static_cast<size_t>(code)];
        logCode("An audio error occured while calling ");
    } catch (const std::exception& exception) {
        logOther(exception.what());
    } catch (const char* text) {
        logOther(text);
    } catch (...) {
        logOther(nullptr);
    }
    call.setError(errorName);
    postError(errorName);
}

Napi::Value callSync(const Method& method, const Napi::CallbackInfo& info,
                     const std::shared_ptr<NodeLoop>& loop) {
    logger::verbose << "Calling " << method.name << " Sync..."
                    << "\n";
    NodeWorker call(info, method.completionIndex, loop);
    call.cancelWithEnvironment(loop.get());
    // The workspace's lock alone would let it overtake the "Async" calls that wait for their turn.
    if (method.lanes & Lane::Workspace) awaitLanes(method.lanes);
    runBody(method, call);
    loop->reportMemory();
    return NewValueFromJSON(info.Env(), call.getResult());
}

void callAsync(const Method& method, const Napi::CallbackInfo& info, const std::shared_ptr<NodeLoop>& loop) {
    logger::verbose << "Calling " << method.name << " Async..."
                    << "\n";
    const auto answer = [loop](std::shared_ptr<NodeWorker> call) {
        loop->post([home = loop.get(), call = std::move(call)] {
            // First, or a `wait` in the completion callback would wait for this very call.
            home->endCall();
            home->reportMemory();
            call->finish();
        });
    };
    startInLanes({.name = method.name,
                  .lanes = method.lanes,
                  .home = loop.get(),
                  .worker = std::make_shared<NodeWorker>(info, method.completionIndex, loop),
                  .run = [&method](NodeWorker& call) { runBody(method, call); },
                  .done = answer});
    loop->beginCall();
}

// Every thread of the engine has to end before the state that it works on is destroyed.
void stopEngine() {
    stopLanes();
    audio::close();
}

// Held for each Node environment that has loaded the add-on; the last one to go stops the engine.
class EngineUse {
public:
    EngineUse() {
        const std::lock_guard lock(mutex);
        ++count;
    }
    EngineUse(const EngineUse&) = delete;
    EngineUse& operator=(const EngineUse&) = delete;
    ~EngineUse() {
        const std::lock_guard lock(mutex);
        if (--count == 0) stopEngine();
    }

private:
    static inline std::mutex mutex;
    static inline int count = 0;
};

// process.exit runs no cleanup hook, but `exit` destroys its thread's thread-local objects before any static
// one. An atexit handler would come too late for statics that were first used after it was registered.
thread_local std::map<napi_env, EngineUse> engineUses;

Napi::Object init(Napi::Env env, Napi::Object exports) {
    returnLargeBlocks();
    const auto loop = NodeLoop::open(env);
    // Runs before the loop closes, as the hooks run in the reverse order. The environment's calls end with
    // it, and the others go on.
    engineUses.try_emplace(env);
    env.AddCleanupHook([env, home = loop.get()] {
        endCallsFrom(home);
        engineUses.erase(env);
    });

    const auto add = [&](const std::string& name, auto function) {
        exports.Set(name, Napi::Function::New(env, function, name));
    };
    add("wait", [loop](const Napi::CallbackInfo&) { loop->wait(); });
    for (const Method& method : Methods) {
        const std::string name = method.name;
        add(name, [&method, loop](const Napi::CallbackInfo& info) { return callSync(method, info, loop); });
        add(name + "Async",
            [&method, loop](const Napi::CallbackInfo& info) { callAsync(method, info, loop); });
    }
    return exports;
}

} // namespace

NODE_API_MODULE(vld, init)
