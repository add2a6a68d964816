#pragma once

// A beat, one rhythmic event of one voice, and the operations with which importers build it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scoreio/model/chords.h"
#include "scoreio/model/note.h"
#include "utils/boxed.h"
#include "utils/jsonobject.h"

namespace scoreio {

// `total` notes in the time of `space`: a triplet is 3 and 2.
struct Tuplet : JSONObject<Tuplet> {
    int total = 0;
    int space = 0;

    Tuplet() = default;
    Tuplet(int total, int space) : total(total), space(space) {}

    bool inited() const { return total != 0; }

    static void setFields(auto& fields) {
        fields.required("total", &Tuplet::total);
        fields.required("space", &Tuplet::space);
    }
};

struct Beat : JSONObject<Beat> {
    std::string type; // "chord", "rest" or "grace".
    int staveId = 0;
    int voiceId = 0;
    int64_t posTicks = 0; // From the start of the pattern.
    int64_t durTicks = 0; // Dots and tuplet included.
    int dots = 0;
    Tuplet tuplet;
    std::vector<Note> notes;
    std::string dynamics; // "ppp" to "fff", in force until the next mark.
    int stroke = 0;
    std::vector<Modifier> modifiers;
    std::vector<Effect> effects;
    std::vector<Link> links;
    std::string words;

    // Importers keep their working values here; none of them is stored.
    double noteValue = 0; // 1 is a whole note, 4 a quarter note.
    std::vector<Note> graceNotes;
    int barIndex = 0;
    int trackIndex = 0;
    int sectionPos = 0;
    int multiBarRest = 0;
    float bpm = 0;
    // Few beats have a diagram, and it is large. Without a name the beat shows none.
    utils::Boxed<Chord> chord;

    // Returns the index by which techniques name the note.
    int addNote(Note note);

    // These only append: a technique that is added twice is stored twice.
    void addModifier(std::string_view name, std::string_view subType = {});
    void addModifierToNote(int index, std::string_view name, std::string_view subType = {});
    void addEffect(std::string_view name, std::string_view subType = {});
    void addEffectToNote(int index, std::string_view name, std::string_view subType = {});
    void addLinkToNote(int index, std::string_view name);

    // The standard curve of a shape, `amount` semitones deep.
    static Modifier createBend(std::string_view shape, double amount, int index);
    static Modifier createWhammy(std::string_view shape, double amount);
    void addBendToNote(int index, std::string_view shape, double amount);
    void addWhammy(std::string_view shape, double amount);

    // A curve that the file spells out.
    void addBendToNote(int index, std::string_view shape, double amount, std::vector<PitchAlt> points);
    void addWhammy(std::string_view shape, double amount, std::vector<PitchAlt> points);

    // Its modifiers, effects and links, and the points of their curves.
    size_t techniqueCount() const {
        size_t count = modifiers.size() + effects.size() + links.size();
        for (const Modifier& modifier : modifiers) count += modifier.pitchAlt.size();
        return count;
    }

    // Names the lane (track, stave and voice) of the beat, not its content.
    std::string hash() const;

    void updateTicks(double factor) {
        scaleTicks(posTicks, factor);
        scaleTicks(durTicks, factor);
    }

    static void setFields(auto& fields) {
        fields.required("type", &Beat::type);
        fields.required("staveId", &Beat::staveId);
        fields.required("voiceId", &Beat::voiceId);
        fields.required("posTicks", &Beat::posTicks);
        fields.required("durTicks", &Beat::durTicks);
        fields.optional("dots", &Beat::dots);
        fields.optional("tuplet", &Beat::tuplet);
        fields.optional("notes", &Beat::notes);
        fields.optional("dynamics", &Beat::dynamics);
        fields.optional("stroke", &Beat::stroke);
        fields.optional("modifiers", &Beat::modifiers);
        fields.optional("effects", &Beat::effects);
        fields.optional("links", &Beat::links);
        fields.optional("words", &Beat::words);
    }
};

} // namespace scoreio
