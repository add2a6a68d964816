/*
 * Builds a beat's techniques: modifiers with their pitch curves, effects and links, each appended
 * to its own list. A technique refers to its note by the index from addNote(), or carries
 * AllNotes. Bends and whammy moves take either a standard curve picked by the shape's name or the
 * points that the caller passes, and both ways end in makeModifier().
 */
#include "scoreio/model/beat.h"

#include <algorithm>
#include <utility>

namespace scoreio {
namespace {

using Curve = std::vector<PitchAlt>;

// The slashes keep ids apart: 1, 12, 3 gives "1/12/3" and 11, 2, 3 gives "11/2/3".
std::string joinIds(int first, int second, int third) {
    return std::to_string(first) + '/' + std::to_string(second) + '/' + std::to_string(third);
}

// A "ghost" bend is already up when the note starts; the "Rel" shapes release it again.
Curve bendCurve(std::string_view shape, float top) {
    if (shape == "bendRel") return {{0, 0}, {0.25f, top}, {0.5f, top}, {0.75f, 0}, {1, 0}};
    if (shape == "ghost") return {{0, top}, {1, top}};
    if (shape == "ghostRel") return {{0, top}, {0.5f, top}, {0.75f, 0}, {1, 0}};
    // Any other shape rises over the first quarter and holds: a top of 2 gives 0 at 0, 2 at 0.25
    // and 2 at 1.
    return {{0, 0}, {0.25f, top}, {1, top}};
}

Curve whammyCurve(std::string_view shape, float depth) {
    if (shape == "dive") return {{0, 0}, {1, -depth}};
    if (shape == "diveHold") return {{0, 0}, {0.5f, -depth}, {1, -depth}};
    if (shape == "relUp") return {{0, -depth}, {0.5f, -depth}, {1, 0}};
    if (shape == "return") return {{0, 0}, {1, depth}};
    if (shape == "returnHold") return {{0, 0}, {0.5f, depth}, {1, depth}};
    if (shape == "invDip") return {{0, 0}, {0.5f, depth}, {1, 0}};
    // Any other shape is a dip: down by depth at the middle and back at 1. A positive depth lowers
    // the pitch here, and raises it only in the return shapes and invDip.
    return {{0, 0}, {0.5f, -depth}, {1, 0}};
}

Modifier makeModifier(int index, std::string_view type, std::string_view subType, double alter = 0,
                      Curve curve = {}) {
    Modifier modifier;
    modifier.type = type;
    modifier.subType = subType;
    modifier.alter = static_cast<float>(alter);
    modifier.pitchAlt = std::move(curve);
    modifier.index = index;
    return modifier;
}

// The height of a bend whose file gives none.
float heightOf(const Curve& curve) {
    // Starting from 0 ignores points below it; an empty curve, or one that never rises, counts as
    // 1.
    float height = 0;
    for (const PitchAlt& point : curve) height = std::max(height, point.val);
    return height > 0 ? height : 1;
}

} // namespace

std::string Note::getStringId(int staveId, int voiceId) const {
    return joinIds(staveId, voiceId, getStringOrKey());
}

std::string Beat::hash() const {
    return joinIds(trackIndex, staveId, voiceId);
}

int Beat::addNote(Note note) {
    // Appending keeps earlier indexes right; removing or reordering notes would turn techniques to
    // other notes.
    notes.push_back(std::move(note));
    return static_cast<int>(notes.size()) - 1;
}

void Beat::addModifier(std::string_view name, std::string_view subType) {
    addModifierToNote(AllNotes, name, subType);
}

void Beat::addModifierToNote(int index, std::string_view name, std::string_view subType) {
    modifiers.push_back(makeModifier(index, name, subType));
}

void Beat::addEffect(std::string_view name, std::string_view subType) {
    addEffectToNote(AllNotes, name, subType);
}

void Beat::addEffectToNote(int index, std::string_view name, std::string_view subType) {
    Effect& effect = effects.emplace_back();
    effect.type = name;
    effect.subType = subType;
    effect.index = index;
}

void Beat::addLinkToNote(int index, std::string_view name) {
    Link& link = links.emplace_back();
    link.type = name;
    link.index = index;
}

Modifier Beat::createBend(std::string_view shape, double amount, int index) {
    // alter gets half the semitones and the curve all of them: an amount of 2 gives alter 1 and a
    // peak of 2.
    return makeModifier(index, "bend", shape, amount / 2, bendCurve(shape, static_cast<float>(amount)));
}

Modifier Beat::createWhammy(std::string_view shape, double amount) {
    return makeModifier(AllNotes, "whammy", shape, amount / 2,
                        whammyCurve(shape, static_cast<float>(amount)));
}

void Beat::addBendToNote(int index, std::string_view shape, double amount) {
    modifiers.push_back(createBend(shape, amount, index));
}

void Beat::addWhammy(std::string_view shape, double amount) {
    modifiers.push_back(createWhammy(shape, amount));
}

void Beat::addBendToNote(int index, std::string_view shape, double amount, std::vector<PitchAlt> points) {
    // Tested as a float, the form in which alter is stored, so an amount that rounds to 0 there
    // counts as missing. The height must be taken before points is moved from.
    const double alter = static_cast<float>(amount) > 0 ? amount : heightOf(points);
    modifiers.push_back(makeModifier(index, "bend", shape, alter, std::move(points)));
}

void Beat::addWhammy(std::string_view shape, double amount, std::vector<PitchAlt> points) {
    // The amount is stored as given, with no halving and no fallback to the curve's height.
    modifiers.push_back(makeModifier(AllNotes, "whammy", shape, amount, std::move(points)));
}

} // namespace scoreio
