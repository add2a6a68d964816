#pragma once

// Master bars: time signature, key, tempo and section marks, shared by all tracks.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "utils/jsonobject.h"

namespace scoreio {

struct Key : JSONObject<Key> {
    int acc = 0;      // Sharps count up and flats down; 0 means that no key is given.
    std::string mode; // Empty for major, "m" for minor.

    Key() = default;
    Key(int acc, std::string mode) : acc(acc), mode(std::move(mode)) {}

    bool inited() const { return acc != 0; }
    bool operator==(const Key& other) const { return acc == other.acc && mode == other.mode; }

    static void setFields(auto& fields) {
        fields.required("acc", &Key::acc);
        fields.required("mode", &Key::mode);
    }
};

struct Bar : JSONObject<Bar> {
    int64_t posTicks = 0;
    int64_t durTicks = 0;
    std::string timeSig; // Such as "6/8"; empty keeps the signature of the bar before.
    std::string section;
    std::string letter;
    Key key;
    float bpm = 0;       // Quarter notes per minute from this bar on; 0 keeps the tempo.
    int tripletFeel = 0; // The note value that swings (8 or 16), or 0.

    // Importers keep their working values here; none of them is stored.
    bool repeatStart = false;
    int repeatCount = 0; // How often play goes back from the end of this bar.
    int altCount = 0;    // How many passes play the alternate ending that starts here.
    int sectionIndex = 0;
    int sectionPos = 0;
    std::vector<int> altEndings;

    // A damaged file may hold a negative tempo, which would make time run backward.
    bool setsTempo() const { return bpm > 0; }

    static void setFields(auto& fields) {
        fields.required("posTicks", &Bar::posTicks);
        fields.required("durTicks", &Bar::durTicks);
        fields.optional("timeSig", &Bar::timeSig);
        fields.optional("section", &Bar::section);
        fields.optional("letter", &Bar::letter);
        fields.optional("key", &Bar::key);
        fields.optional("bpm", &Bar::bpm);
        fields.optional("tripletFeel", &Bar::tripletFeel);
    }
};

} // namespace scoreio
