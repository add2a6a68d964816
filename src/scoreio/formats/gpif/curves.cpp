/*
 * Turns the origin, middle and destination properties of a string bend or of the whammy bar into
 * one modifier with a shape name and a list of pitch points. Both entry points read the same seven
 * properties under their own prefix, append the modifier to the beat, and then fill in the rest
 * through the returned reference.
 */
#include "scoreio/formats/gpif/curves.h"

#include <algorithm>
#include <string>

namespace scoreio::gpif {
namespace {

// Takes part in the comparisons below as a plain number, so an absent offset counts as lying
// before 0.
constexpr int Absent = -1;
// A stored value of 100 becomes 2 in a pitch point, which counts semitones, but 1 in a modifier's
// alter, which counts whole tones.
constexpr int Semitone = 50;
constexpr int WholeTone = 100;

// Offsets run over the length of the note.
constexpr int FullLength = 100;
constexpr int LastHeldOffset = 98;

struct Curve {
    int origin;
    int middle;
    int destination;
    int originOffset;
    int middleOffset1;
    int middleOffset2;
    int destinationOffset;
};

Curve readCurve(const Element& element, const std::string& prefix) {
    const auto number = [&](const char* name) {
        return element.intProperty(prefix + name, "Float").value_or(Absent);
    };
    return {number("OriginValue"),      number("MiddleValue"),   number("DestinationValue"),
            number("OriginOffset"),     number("MiddleOffset1"), number("MiddleOffset2"),
            number("DestinationOffset")};
}

PitchAlt pointAt(int offset, double value) {
    return {static_cast<float>(offset) / FullLength, static_cast<float>(value / Semitone)};
}

// With origin 0, destination 100 and nothing else given, the middle is 50 and the points are 0, 1
// and 2 semitones at 0, 0.5 and 1 of the note.
std::vector<PitchAlt> pointsOf(const Curve& curve, bool hasMiddle) {
    const double middle =
        hasMiddle ? curve.middle : (static_cast<double>(curve.origin) + curve.destination) / 2;

    std::vector<PitchAlt> points{pointAt(0, curve.origin)};
    if (curve.originOffset > 0) points.push_back(pointAt(curve.originOffset, curve.origin));
    if (curve.middleOffset1 > curve.originOffset) points.push_back(pointAt(curve.middleOffset1, middle));
    if (curve.middleOffset2 > std::max(curve.originOffset, curve.middleOffset1))
        points.push_back(pointAt(curve.middleOffset2, middle));
    if (curve.middleOffset1 < 0 && curve.middleOffset2 < 0) points.push_back(pointAt(FullLength / 2, middle));
    if (curve.destinationOffset > 0) points.push_back(pointAt(curve.destinationOffset, curve.destination));
    // The curve has to reach the end of the note. From offset 99 on, the destination point is
    // close enough to serve as the end.
    if (curve.destinationOffset <= LastHeldOffset) points.push_back(pointAt(FullLength, curve.destination));
    return points;
}

// The reference points into target.modifiers, so finish with it before another modifier is
// appended.
Modifier& addCurveModifier(Beat& target, const char* type, const Curve& curve) {
    auto& modifier = target.modifiers.emplace_back();
    modifier.type = type;
    modifier.alter =
        static_cast<float>(std::max({curve.origin, curve.middle, curve.destination})) / WholeTone;
    return modifier;
}

bool peaksInTheMiddle(const Curve& curve) {
    return curve.middle > curve.origin && curve.middle > curve.destination;
}

// The release test comes first and wins over a peak: 50, 100, 0 is "ghostRel", while 0, 100, 50 is
// "bendRel".
const char* bendShape(const Curve& curve) {
    if (curve.origin > curve.destination) return "ghostRel";
    return peaksInTheMiddle(curve) ? "bendRel" : "bend";
}

// The order of the tests matters here too. Values 0, -50, 0 fail the first three and give "dip"; a
// flat 0, 0, 0 fails them all and has no shape name.
const char* whammyShape(const Curve& curve) {
    if (curve.origin >= curve.middle && curve.origin > curve.destination) return "dive";
    if (curve.destination > curve.origin && curve.destination >= curve.middle) return "return";
    if (peaksInTheMiddle(curve)) return "invDip";
    return curve.origin > curve.middle && curve.destination > curve.middle ? "dip" : "";
}

} // namespace

void readBend(const Element& note, int index, Beat& target) {
    const auto curve = readCurve(note, "Bend");
    auto& bend = addCurveModifier(target, "bend", curve);
    bend.index = index;
    // The pitch is held from start to end, so two points are enough and the offsets are ignored.
    if (curve.origin == curve.destination && (curve.middle == Absent || curve.middle == curve.origin)) {
        bend.subType = "ghost";
        bend.pitchAlt = {pointAt(0, curve.origin), pointAt(FullLength, curve.destination)};
    } else {
        bend.subType = bendShape(curve);
        bend.pitchAlt = pointsOf(curve, curve.middle >= 0);
    }
}

void readWhammy(const Element& beat, Beat& target) {
    const auto curve = readCurve(beat, "WhammyBar");
    auto& whammy = addCurveModifier(target, "whammy", curve);
    whammy.subType = whammyShape(curve);
    // Unlike a bent string, the bar also goes below the note, so a negative value is a value.
    whammy.pitchAlt = pointsOf(curve, beat.intProperty("WhammyBarMiddleValue", "Float").has_value());
}

} // namespace scoreio::gpif
