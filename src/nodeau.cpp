#include "nodeau.h"

#include "audio/analyzer/tiles.h"
#include "utils/textutils.h"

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
    call.setNumberResult(audio::initAnalyzer(call.getStringParam(0), settings));
}

void auProcessNextTile(NodeWorker& call) {
    call.setNumberResult(audio::processNextTile(call.getStringParam(0), call.getStringParam(1)));
}

void auCloseAnalyzer(NodeWorker& /*call*/) {
    audio::closeAnalyzer();
}

void auSetSpectrogramColors(NodeWorker& call) {
    audio::setSpectrogramColors(utils::split(call.getStringParam(0), ','));
}

void auSetFluxColor(NodeWorker& call) {
    audio::setFluxColor(call.getStringParam(0));
}
