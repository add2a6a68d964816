/*
 * The bodies unpack a call's parameters, pass them to the audio engine and store its answer, if
 * there is one, as the call's result. They catch nothing, so an exception from the engine travels
 * up to runBody and becomes the call's error. Events go the other way: the engine calls one of two
 * plain functions, which look up a JavaScript callback in a slot and post to it. Closing the
 * engine empties both slots.
 */
#include "nodeau.h"

#include "audio/analyzer/tiles.h"
#include "audio/audio.h"
#include "audio/export/recordingexport.h"
#include "audio/export/scoreexport.h"
#include "audio/tags.h"
#include "scoreio/model/mixer.h"
#include "utils/textutils.h"

namespace {

// File-wide because the engine is given plain function pointers, which carry no state to find a
// callback by.
CallbackSlot playbackTimeSlot;
CallbackSlot deviceChangeSlot;

// On the audio thread, which may post but never wait for JavaScript.
void playbackTimeCallback(double time, bool isPlaying, bool isEnding, uint32_t pid) {
    // The shared pointer keeps the callback alive during the post, even if another thread empties
    // the slot meanwhile.
    if (const auto callback = playbackTimeSlot.get()) {
        // JavaScript gets two arguments, the time and an object. If it falls behind, it finds the
        // latest report and no backlog.
        callback->callAsync(time, {{"isPlaying", isPlaying}, {"isEnding", isEnding}, {"pid", pid}});
    }
}

// The name is copied into a JSON string before the post, so the pointer need only last for this
// call.
void deviceChangeCallback(const char* name) {
    if (const auto callback = deviceChangeSlot.get()) callback->callAsync(name);
}

} // namespace

void auInit(NodeWorker& call) {
    audio::init(call.getPathParam(0), call.getPathParam(1));
}

// The slots are emptied first, so a report that the engine makes while it closes finds no callback
// and is dropped.
void auClose(NodeWorker& /*call*/) {
    playbackTimeSlot.set(nullptr);
    deviceChangeSlot.set(nullptr);
    audio::close();
}

void auGetDevice(NodeWorker& call) {
    call.setStringResult(audio::getDevice());
}

void auSetDevice(NodeWorker& call) {
    audio::setDevice(call.getStringParam(0));
}

void auGetDeviceList(NodeWorker& call) {
    call.setJSONResult(audio::getDeviceList());
}

void auGetSampleRate(NodeWorker& call) {
    call.setNumberResult(audio::getSampleRate());
}

void auGetWaveformResolution(NodeWorker& call) {
    call.setNumberResult(audio::getWaveformResolution());
}

void auSetPlaybackTimeCallback(NodeWorker& call) {
    // Filled before the engine is given the function, so that its first report already finds the
    // callback. If the slot ends up empty, the engine gets null and has nothing to call.
    playbackTimeSlot.set(call.getFunctionParam(0));
    audio::setPlaybackTimeCallback(playbackTimeSlot.get() ? playbackTimeCallback : nullptr);
}

void auSetDeviceChangeCallback(NodeWorker& call) {
    deviceChangeSlot.set(call.getFunctionParam(0));
    audio::setDeviceChangeCallback(deviceChangeSlot.get() ? deviceChangeCallback : nullptr);
}

// Accepts a path alone, which keeps the defaults of TileSettings, or a path followed by all five
// settings. With no parameters, or with 2 to 5, it answers 0 and does not reach the analyzer.
void auInitAnalyzer(NodeWorker& call) {
    constexpr size_t PathAndSettings = 6;
    audio::TileSettings settings;
    if (call.getParamCount() >= PathAndSettings) {
        settings = {.octaves = call.getIntParam(1),
                    .firstOctave = call.getIntParam(2),
                    .extraOctaves = call.getIntParam(3),
                    .tileFrames = call.getIntParam(4),
                    .rowPixels = call.getIntParam(5)};
    } else if (call.getParamCount() != 1) {
        call.setNumberResult(0);
        return;
    }
    call.setNumberResult(audio::initAnalyzer(call.getPathParam(0), settings));
}

void auProcessNextTile(NodeWorker& call) {
    call.setNumberResult(audio::processNextTile(call.getPathParam(0), call.getPathParam(1)));
}

void auPlay(NodeWorker& call) {
    // The count is tested first, so a missing parameter is passed on as false.
    audio::playAll(call.getParamCount() > 0 && call.getBoolParam(0));
}

void auPause(NodeWorker& /*call*/) {
    audio::pauseAll();
}

void auSeek(NodeWorker& call) {
    // Without a parameter the call does nothing and still succeeds. The other bodies that test the
    // count behave alike.
    if (call.getParamCount() > 0) audio::seekAll(call.getNumberParam(0));
}

void auGetPlaybackTime(NodeWorker& call) {
    call.setNumberResult(audio::getPlaybackTime());
}

void auTest(NodeWorker& call) {
    if (call.getParamCount() > 0) audio::test(call.getNumberParam(0));
}

void auFinishTest(NodeWorker& call) {
    if (call.getParamCount() > 0) audio::finishTest(call.getNumberParam(0));
}

void auSetSpeed(NodeWorker& call) {
    if (call.getParamCount() > 0) audio::setSpeedAll(call.getNumberParam(0));
}

void auSetLoop(NodeWorker& call) {
    // Both numbers are needed; with only one, the loop stays as it was.
    if (call.getParamCount() > 1) audio::setLoopAll(call.getNumberParam(0), call.getNumberParam(1));
}

void auSetLoopTimes(NodeWorker& call) {
    if (call.getParamCount() > 0) audio::setLoopTimesAll(call.getIntParam(0));
}

void auMix(NodeWorker& call) {
    audio::mix(call.getRecordParam<scoreio::Mixer>(0));
}

void auCloseAnalyzer(NodeWorker& /*call*/) {
    audio::closeAnalyzer();
}

void auSetSpectrogramColors(NodeWorker& call) {
    // The colors arrive as one text with commas between them, so "a,b,c" becomes three entries.
    audio::setSpectrogramColors(utils::split(call.getStringParam(0), ','));
}

void auSetFluxColor(NodeWorker& call) {
    audio::setFluxColor(call.getStringParam(0));
}

void auSaveArtwork(NodeWorker& call) {
    // JavaScript receives the number 1 or 0 here, not a boolean.
    call.setNumberResult(audio::saveArtwork(call.getPathParam(0), call.getPathParam(1)) ? 1 : 0);
}

void auGetTags(NodeWorker& call) {
    call.setJSONResult(audio::getTags(call.getPathParam(0)));
}

// The call hands out no handle: auEncodeNextFrame and auCloseEncoder pass no arguments, so they
// depend on what the engine keeps from this call.
void auInitEncoder(NodeWorker& call) {
    call.setNumberResult(audio::initEncoder(call.getPathParam(0), call.getPathParam(1), call.getIntParam(2),
                                            call.getIntParam(3)));
}

void auEncodeNextFrame(NodeWorker& call) {
    call.setNumberResult(audio::encodeNextFrame());
}

void auCloseEncoder(NodeWorker& /*call*/) {
    audio::closeEncoder();
}

// Its Async form takes the bank's lane besides the export lane, so Async calls of auInit and
// auClose cannot overlap it. The frame calls that follow take the export lane alone.
void auInitSynthEncoder(NodeWorker& call) {
    call.setNumberResult(audio::initSynthEncoder(call.getPathParam(0), call.getPathParam(1),
                                                 call.getIntParam(2), call.getIntParam(3)));
}

void auEncodeNextSynthFrame(NodeWorker& call) {
    call.setNumberResult(audio::encodeNextSynthFrame());
}

void auCloseSynthEncoder(NodeWorker& /*call*/) {
    audio::closeSynthEncoder();
}
