// The life of a score: versions, resolution, the two forms of the bar list and the user's data.

#include "scoreio/model/score.h"

#include <algorithm>
#include <ranges>
#include <utility>

#include "scoreio/limits.h"
#include "scoreio/model/ticks.h"
#include "utils/log.h"

namespace scoreio {
namespace {

// Before this version the layouts of all tracks were stored in one list beside the tracks.
constexpr double FirstVersionWithTrackLayouts = 1.0;

double storedVersionOf(const nlohmann::json& json) {
    return json.value("version", nlohmann::json()).get<double>();
}

} // namespace

Score::Score() {
    version = CurrentVersion;
    resolution = DefaultResolution;
    mixer.metronome.mute = true;
}

Score::Score(const nlohmann::json& json) {
    parse(json);
}

void Score::parse(const nlohmann::json& json) {
    // An older score is upgraded in a copy of its own.
    if (storedVersionOf(json) < FirstVersionWithTrackLayouts) return parse(nlohmann::json(json));
    ScoreRecord::parse(json);
    markRead(storedVersionOf(json));
}

void Score::parse(nlohmann::json&& json) {
    const double storedVersion = storedVersionOf(json);
    if (storedVersion < FirstVersionWithTrackLayouts) beforeParseV02(json);
    ScoreRecord::parse(std::move(json));
    markRead(storedVersion);
}

void Score::markRead(double storedVersion) {
    prevVersion = storedVersion;
    version = CurrentVersion;
    expanded = false;
}

void Score::beforeParseV02(nlohmann::json& json) {
    logger::info << "Updating score from version 0.2 to " << CurrentVersion << "\n";
    // A mistyped value reads as a missing one here too, as it does in every field.
    const auto layout = json.find("layout");
    if (layout == json.end() || !layout->is_object()) return;
    const auto layouts = layout->find("tracks");
    if (layouts == layout->end() || !layouts->is_array()) return;

    nlohmann::json& tracks = json["tracks"];
    if (!tracks.is_array()) tracks = nlohmann::json::array();
    for (size_t i = 0; i < layouts->size(); ++i) {
        if (i == tracks.size()) tracks.emplace_back();
        if (!tracks[i].is_object()) tracks[i] = nlohmann::json::object();
        tracks[i]["layout"] = (*layouts)[i];
    }
}

void Score::setResolution(int64_t newResolution) {
    const int64_t oldResolution = std::exchange(resolution, newResolution);
    // Ticks of an unknown length cannot be converted.
    if (oldResolution == newResolution || oldResolution <= 0) return;
    updateTicks(static_cast<double>(newResolution) / static_cast<double>(oldResolution));
}

int64_t Score::getTotalTicks() {
    if (!expanded) expand();
    return totalTicks;
}

void Score::expand() {
    // A score without bars has no length, whatever its file states.
    totalTicks = 0;
    if (bars.empty()) return;

    // Every bar gets a copy of the texts that it inherits, however long a file has made them.
    Budget texts(MaxBarTextBytes);
    const Bar* previous = &bars.front();
    int64_t length = TimeSig::parse(previous->timeSig).barTicks(resolution);
    for (Bar& bar : bars) {
        if (bar.timeSig.empty()) bar.timeSig = previous->timeSig;
        if (bar.timeSig != previous->timeSig) length = TimeSig::parse(bar.timeSig).barTicks(resolution);
        if (!bar.key.inited()) bar.key = previous->key;
        texts.spend(bar.timeSig.size() + bar.key.mode.size());
        bar.posTicks = totalTicks;
        bar.durTicks = length;
        totalTicks = limitTicks(totalTicks + length);
        previous = &bar;
    }
    expanded = true;
}

void Score::shrink() {
    if (bars.empty()) return;

    const std::string* timeSig = &bars.front().timeSig;
    const Key* key = &bars.front().key;
    for (Bar& bar : bars | std::views::drop(1)) {
        if (bar.timeSig == *timeSig) {
            bar.timeSig.clear();
        } else {
            timeSig = &bar.timeSig;
        }
        if (!bar.key.inited()) continue;
        if (bar.key == *key) {
            bar.key = {};
        } else {
            key = &bar.key;
        }
    }
    totalTicks = 0;
    expanded = false;
}

void Score::cleanup() {
    float tempo = 0;
    for (Bar& bar : bars) {
        if (bar.bpm == tempo) {
            bar.bpm = 0;
        } else if (bar.bpm != 0) {
            tempo = bar.bpm;
        }
    }
}

void Score::updateWithScore(const Score& stored) {
    settings = stored.settings;
    sync = stored.sync;

    const size_t shared = std::min(tracks.size(), stored.tracks.size());
    for (size_t i = 0; i < shared; ++i) {
        if (!tracks[i].compatibleWith(stored.tracks[i])) return;
    }
    for (size_t i = 0; i < shared; ++i) tracks[i].layout = stored.tracks[i].layout;
    mixedTracks = stored.mixedTracks;

    mixer.synth = stored.mixer.synth;
    mixer.auxiliary = stored.mixer.auxiliary;
    mixer.metronome = stored.mixer.metronome;
    const size_t items = std::min({shared, mixer.tracks.size(), stored.mixer.tracks.size()});
    std::copy_n(stored.mixer.tracks.begin(), items, mixer.tracks.begin());
}

int Score::getSyncIndex(const std::string& checksum) const {
    if (checksum.empty()) return -1;
    const auto found = std::ranges::find(sync, checksum, &SyncData::checksum);
    return found == sync.end() ? -1 : static_cast<int>(found - sync.begin());
}

SyncData& Score::setSync(SyncData data) {
    const int index = getSyncIndex(data.checksum);
    if (index < 0) return sync.emplace_back(std::move(data));
    return sync[index] = std::move(data);
}

void Score::clearSync(const SyncData& data) {
    const int index = getSyncIndex(data.checksum);
    if (index >= 0) sync.erase(sync.begin() + index);
}

} // namespace scoreio
