/*
 * Bodies of JavaScript calls about the workspace. Each takes the frame of its call, reads the
 * arguments from it, and leaves its answer or error there; a getter that meets the wrong kind of
 * argument throws out of the body instead. The open score is kept behind the workspace functions,
 * so what an opening call loads is what later calls read and change. Records are answered as their
 * text, not as JavaScript objects.
 */
#include "nodews.h"

#include "audio/errors.h"
#include "nodelanes.h"
#include "scoreio/scoreio.h"
#include "utils/checksum.h"
#include "utils/log.h"
#include "workspace/workspace.h"

namespace {

constexpr const char* WorkspaceIsEmpty = "Workspace is empty";

// Sets the call's error when no score is open.
bool requireScore(NodeWorker& call) {
    // Setting the error does not end the body, so callers must stop on false. They ask before
    // reading arguments: with no score open, even a malformed argument gets this error.
    if (!workspace::getScore()) call.setError(WorkspaceIsEmpty);
    return workspace::getScore() != nullptr;
}

// A null record becomes the error, so getters that may have nothing to return can be passed
// straight in.
void answerRecord(NodeWorker& call, const auto* record, const char* errorWithout = WorkspaceIsEmpty) {
    if (record) {
        call.setStringResult(record->str());
    } else {
        call.setError(errorWithout);
    }
}

// The label brings the opening quote and this adds the closing one: "Audio at '" with a.wav logs
// Audio at 'a.wav'.
void logPath(const char* label, const std::string& path) {
    logger::verbose << label << path << "'"
                    << "\n";
}

// Any failure of `store` is logged with the text that it was given, and becomes one error.
void storeSync(NodeWorker& call, const char* failure, auto store) {
    if (!requireScore(call)) return;
    // Read outside the try, so that the handler has the text to log. An argument of the wrong kind
    // therefore throws its own exception, not SetSyncPoints.
    const std::string text = call.getStringParam(0);
    try {
        store(utils::parseJSON(text));
    } catch (...) {
        logger::error << failure << text << "\n";
        throw audio::AudioErr::SetSyncPoints;
    }
}

} // namespace

void wsReadInfo(NodeWorker& call) {
    // Filled locally, so reading a file's info leaves the open score alone and needs none.
    scoreio::Score score;
    scoreio::readScoreInfo(call.getPathParam(0), score, &call);
    answerRecord(call, &score);
}

void wsOpen(NodeWorker& call) {
    // All arguments are read before anything opens. If the third is missing, it reads as null,
    // getBoolParam throws, and workspace::open is never reached.
    const std::string scorePath = call.getPathParam(0);
    const std::string audioPath = call.getPathParam(1);
    const bool startSession = call.getBoolParam(2);
    logPath("Opening score at '", scorePath);
    logPath("Audio at '", audioPath);
    workspace::open(scorePath, audioPath, startSession, &call);
    wsGetScore(call);
}

void wsOpenScore(NodeWorker& call) {
    const std::string importPath = call.getPathParam(0);
    const std::string workspacePath = call.getPathParam(1);
    logPath("Opening score at '", importPath);
    logPath("Settings from '", workspacePath);
    workspace::openScore(importPath, workspacePath, &call);
    wsGetScore(call);
}

void wsOpenSession(NodeWorker& call) {
    const std::string importPath = call.getPathParam(0);
    const std::string workspacePath = call.getPathParam(1);
    const std::string audioPath = call.getPathParam(2);
    const bool startSession = call.getBoolParam(3);
    logPath("Opening score at '", importPath);
    logPath("Settings from '", workspacePath);
    logPath("Audio at '", audioPath);
    workspace::openSession(importPath, workspacePath, audioPath, startSession, &call);
    wsGetScore(call);

    // Must follow wsGetScore, which puts the text in the result: get_ref throws for anything but a
    // string. The size counts UTF-8 bytes, not characters.
    const scoreio::Score& score = *workspace::getScore();
    logger::verbose << "Parse ready. Read " << score.bars.size() << " bars " << score.sync.size()
                    << " sync sets " << call.getResult().get_ref<const std::string&>().size() << " bytes."
                    << "\n";
}

void wsClose(NodeWorker&) {
    workspace::cleanUp();
}

void wsGetScore(NodeWorker& call) {
    answerRecord(call, workspace::getScore());
}

void wsSaveScore(NodeWorker& call) {
    workspace::saveScore(call.getPathParam(0), &call);
}

void wsGetSync(NodeWorker& call) {
    answerRecord(call, workspace::getSyncData(), "Failed to retrieve sync data");
}

void wsSetSync(NodeWorker& call) {
    if (requireScore(call)) workspace::setSyncData(call.getRecordParam<scoreio::SyncData>(0));
}

void wsClearSync(NodeWorker& call) {
    if (requireScore(call)) workspace::clearSyncData(call.getPathParam(0));
}

void wsAutoSync(NodeWorker& call) {
    call.setStringResult(workspace::autoSync(call.getPathParam(0), &call).str());
}

// The name must match the one under which the lanes hold the call. The workspace is asked only
// when they report no call to cancel.
void wsCancelAutoSync(NodeWorker&) {
    // The lanes also know a run that has been asked for and has not begun yet.
    if (!cancelInLanes("wsAutoSync")) workspace::cancelAutoSync();
}

// Takes the same record as wsSetSync, but a failure to parse or store it is logged and becomes
// SetSyncPoints, where wsSetSync lets the exception through unchanged.
void wsSetSyncData(NodeWorker& call) {
    storeSync(call, "Failed to process sync data: ", [](const nlohmann::json& value) {
        scoreio::SyncData data;
        data.parse(value);
        workspace::setSyncData(std::move(data));
    });
}

void wsSetSyncPointsForAudio(NodeWorker& call) {
    storeSync(call, "Failed to process sync points: ", [&](const nlohmann::json& value) {
        // Null and an empty object count as an empty list.
        std::vector<scoreio::SyncPoint> points;
        // Once readJSON has returned false, empty() decides: it is true for null and {}, but false
        // for 5 and even for "", which throw.
        if (!utils::readJSON(value, points) && !value.empty()) throw std::invalid_argument("Not a list");
        // The path is read inside the callback, so a NUL in it also ends as SetSyncPoints.
        workspace::setSyncPoints(std::move(points), call.getPathParam(1));
    });
}

void wsGetInfo(NodeWorker& call) {
    answerRecord(call, workspace::getInfo());
}

void wsSetInfo(NodeWorker& call) {
    if (requireScore(call)) workspace::setInfo(call.getRecordParam<scoreio::Info>(0));
}

void wsGetSettings(NodeWorker& call) {
    if (requireScore(call)) call.setStringResult(*workspace::getSettings());
}

void wsSetSettings(NodeWorker& call) {
    if (requireScore(call)) workspace::setSettings(call.getJSONParam(0));
}

void wsGetMixer(NodeWorker& call) {
    answerRecord(call, workspace::getMixer());
}

void wsSetMixer(NodeWorker& call) {
    if (requireScore(call)) workspace::setMixer(call.getRecordParam<scoreio::Mixer>(0));
}

void wsGetLayoutForTrack(NodeWorker& call) {
    // A fractional track number is truncated, 2.7 to 2, and NaN throws.
    answerRecord(call, workspace::getLayoutForTrack(call.getIntParam(0)));
}

void wsSetLayoutForTrack(NodeWorker& call) {
    if (!requireScore(call)) return;
    workspace::setLayoutForTrack(call.getRecordParam<scoreio::TrackLayout>(0), call.getIntParam(1));
}

void wsGetMixedTracks(NodeWorker& call) {
    if (!requireScore(call)) return;
    // Starts as an array because a default value would be dumped as null: with no tracks the
    // answer is the text [].
    auto tracks = nlohmann::json::array();
    for (const auto& track : workspace::getScore()->mixedTracks) tracks.push_back(track.serialize());
    call.setStringResult(tracks);
}

void wsSetMixedTracks(NodeWorker& call) {
    if (!requireScore(call)) return;
    std::vector<scoreio::MixedTrack> tracks;
    utils::readJSON(call.getJSONParam(0), tracks);
    workspace::setMixedTracks(std::move(tracks));
}

void wsSetMetronomeKeys(NodeWorker& call) {
    workspace::setMetronomeKeys(static_cast<int16_t>(call.getIntParam(0)),
                                static_cast<int16_t>(call.getIntParam(1)));
}

void wsGetTrackEvents(NodeWorker& call) {
    call.setStringResult(workspace::getTrackEvents(call.getIntParam(0)));
}

void wsGetChecksum(NodeWorker& call) {
    const std::string path = call.getPathParam(0);
    const std::string checksum = utils::sha256File(path);
    // A missing file is only logged. The call still succeeds, with an empty text that the caller
    // has to check for.
    if (checksum.empty()) logger::error << "There is no file to take a checksum of at " << path << "\n";
    call.setStringResult(checksum);
}
