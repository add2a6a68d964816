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
    if (!workspace::getScore()) call.setError(WorkspaceIsEmpty);
    return workspace::getScore() != nullptr;
}

void answerRecord(NodeWorker& call, const auto* record, const char* errorWithout = WorkspaceIsEmpty) {
    if (record) {
        call.setStringResult(record->str());
    } else {
        call.setError(errorWithout);
    }
}

void logPath(const char* label, const std::string& path) {
    logger::verbose << label << path << "'"
                    << "\n";
}

} // namespace

void wsReadInfo(NodeWorker& call) {
    scoreio::Score score;
    scoreio::readScoreInfo(call.getStringParam(0), score, &call);
    answerRecord(call, &score);
}

void wsOpenScore(NodeWorker& call) {
    const std::string importPath = call.getStringParam(0);
    const std::string workspacePath = call.getStringParam(1);
    logPath("Opening score at '", importPath);
    logPath("Settings from '", workspacePath);
    workspace::openScore(importPath, workspacePath, &call);
    wsGetScore(call);
}

void wsClose(NodeWorker&) {
    workspace::cleanUp();
}

void wsGetScore(NodeWorker& call) {
    answerRecord(call, workspace::getScore());
}

void wsSaveScore(NodeWorker& call) {
    workspace::saveScore(call.getStringParam(0), &call);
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
    answerRecord(call, workspace::getLayoutForTrack(call.getIntParam(0)));
}

void wsSetLayoutForTrack(NodeWorker& call) {
    if (!requireScore(call)) return;
    workspace::setLayoutForTrack(call.getRecordParam<scoreio::TrackLayout>(0), call.getIntParam(1));
}

void wsGetMixedTracks(NodeWorker& call) {
    if (!requireScore(call)) return;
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

void wsGetTrackEvents(NodeWorker& call) {
    call.setStringResult(workspace::getTrackEvents(call.getIntParam(0)));
}

void wsGetChecksum(NodeWorker& call) {
    call.setStringResult(utils::sha256File(call.getStringParam(0)));
}
