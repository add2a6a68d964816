/*
 * Decodes the pieces of data that the binary formats share. Each read takes bytes from the current
 * place in `data` and moves past them, so the calls must follow the order of the fields in the
 * file. The forms of text differ in where their sizes come from, and all end in one function that
 * cuts, skips and repairs. Unknown codes for names fall back to a default.
 */
#include "scoreio/formats/guitarpro/gtpreaderbase.h"

#include <algorithm>
#include <cmath>

#include "utils/numbers.h"
#include "utils/textutils.h"

namespace scoreio {
namespace {

constexpr int VersionFieldSize = 30;
constexpr int64_t MaxTextLength = 63999;
constexpr double CurveStepsPerNote = 60;
constexpr double CurveStepsPerSemitone = 50;

} // namespace

void GTPReaderBase::read(const std::string& path, Score& target, ScoreReadMode readMode,
                         utils::Worker* worker) {
    ReaderBase::read(path, target, readMode, worker);
    // The length byte and the fixed field take 31 bytes however short the version text is, so what
    // follows starts at a known place.
    versionString = readStringByte(VersionFieldSize);
}

void GTPReaderBase::postProcessScore() {
    postProcessBeats();
    ReaderBase::postProcessScore();
}

std::string GTPReaderBase::readString(int64_t size, int64_t length) {
    const int64_t field = size > 0 ? size : length;
    const int64_t kept = std::min({field, length, MaxTextLength});
    const std::string text = data->readUTFBytes(kept);
    // Passing over the unused part keeps the next read in step: a length of 12 in a field of 30
    // reads 12 bytes and skips 18.
    data->skip(field - kept);
    return utils::repairUTF8(text);
}

std::string GTPReaderBase::readString(int size) {
    return readString(size, size);
}

std::string GTPReaderBase::readStringByte(int size) {
    return readString(size, data->readUByte());
}

std::string GTPReaderBase::readStringInteger() {
    return readString(data->readInt());
}

std::string GTPReaderBase::readStringByteSizeOfInteger() {
    // One is taken off for the length byte. A stored size of 1 leaves 0, and then the length byte
    // alone sets the field.
    return readStringByte(sum(data->readInt(), -1));
}

std::string GTPReaderBase::readStringByteSizeOfByte() {
    return readStringByte(data->readUByte() - 1);
}

void GTPReaderBase::readColor() {
    data->skip(4);
}

std::vector<PitchAlt> GTPReaderBase::readPitchAlt() {
    std::vector<PitchAlt> points;
    for (int left = data->readInt(); left > 0; --left) {
        PitchAlt& point = points.emplace_back();
        point.pos = static_cast<float>(data->readInt() / CurveStepsPerNote);
        point.val = static_cast<float>(data->readInt() / CurveStepsPerSemitone);
        data->skip(1); // Vibrato.
    }
    // A curve that stops early is held to the end: a last point at 30 / 60 = 0.5 gets a copy at 1.
    if (!points.empty() && points.back().pos < 1) points.emplace_back(1.0F, points.back().val);
    return points;
}

double GTPReaderBase::readNoteValue() {
    // A quarter note is 0, and each step up halves the length.
    return std::ldexp(4.0, data->readByte());
}

std::string_view GTPReaderBase::readDynamics() {
    return dynamics[std::clamp<int>(data->readByte(), 1, dynamics.size()) - 1];
}

std::vector<ChordFret> GTPReaderBase::readChordFrets(int slots, int strings, int openFret) {
    std::vector<ChordFret> frets;
    for (int string = strings - 1; string >= strings - slots; --string) {
        const int written = data->readInt();
        const int fret = written == 0 ? openFret : written;
        // A slot without a string is read all the same, to stay in step: with 7 slots and 6
        // strings, the last one lands on -1 and is dropped.
        if (string >= 0 && fret >= 0) frets.emplace_back(string, fret);
    }
    std::ranges::reverse(frets);
    return frets;
}

std::string_view GTPReaderBase::getBendSubType(int code) {
    switch (code) {
    case 2:
    case 3: return "bendRel";
    case 4: return "ghost";
    case 5: return "ghostRel";
    default: return "bend";
    }
}

std::string_view GTPReaderBase::getTremoloSubType(int code) {
    switch (code) {
    case 7: return "dive";
    case 8: return "relUp";
    case 9: return "invDip";
    case 10: return "return";
    case 11: return "relDn";
    default: return "dip";
    }
}

std::string_view GTPReaderBase::getPickSubType(int code) {
    return code == 1 ? "up" : "dn";
}

int GTPReaderBase::getTupletSpace(int count) {
    // The comparison is strict, so 8 notes take the space of 4, and 9 that of 8.
    for (const int space : {16, 8, 4}) {
        if (count > space) return space;
    }
    return 2;
}

void GTPReaderBase::addSlapTechnique(Beat& beat, int code) {
    if (code == 1) beat.addModifier("tap");
    if (code == 2) beat.addModifier("slap");
    if (code == 3) beat.addModifier("pop");
}

void GTPReaderBase::addDip(Beat& beat, int amount) {
    beat.addWhammy("dip", amount * 0.01 * -2);
}

int GTPReaderBase::sum(int a, int b, int c) {
    // Doubles hold the sum of three ints exactly, where int arithmetic could overflow.
    return utils::truncateTo<int>(static_cast<double>(a) + b + c);
}

} // namespace scoreio
