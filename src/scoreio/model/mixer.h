#pragma once

// The mixer settings, shared by the workspace and the audio engine.

#include <vector>

#include "utils/jsonobject.h"

namespace scoreio {

struct MixerItem : JSONObject<MixerItem> {
    float volume = 1;
    float pan = 0; // From -1 (left) to 1 (right).
    bool mute = false;
    int pitch = 0; // Semitones.
    int cents = 0;

    static void setFields(auto& fields) {
        fields.required("volume", &MixerItem::volume);
        fields.required("pan", &MixerItem::pan);
        fields.required("mute", &MixerItem::mute);
        fields.optional("pitch", &MixerItem::pitch);
        fields.optional("cents", &MixerItem::cents);
    }
};

struct Mixer : JSONObject<Mixer> {
    std::vector<MixerItem> tracks; // In the order of the score's tracks.
    MixerItem synth;
    MixerItem auxiliary; // The recording.
    MixerItem metronome;

    bool inited() const { return !tracks.empty(); }

    static void setFields(auto& fields) {
        fields.required("tracks", &Mixer::tracks);
        fields.required("synth", &Mixer::synth);
        fields.required("auxiliary", &Mixer::auxiliary);
        fields.required("metronome", &Mixer::metronome);
    }
};

} // namespace scoreio
