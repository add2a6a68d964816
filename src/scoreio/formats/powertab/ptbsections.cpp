// PTBReader: a section with its bar lines and staves.

#include "scoreio/formats/powertab/ptbreader.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "utils/textutils.h"

namespace scoreio {
namespace {

// The data byte of a bar line.
constexpr int LineKindMask = 0xE0;
constexpr int RepeatStartLine = 0x60;
constexpr int RepeatEndLine = 0x80;
constexpr int PlayCountMask = 0x1F;

constexpr int VoicesPerStaff = 2;
constexpr int SectionEnd = std::numeric_limits<int>::max();

void closeBar(Bar& bar, uint8_t line) {
    if ((line & LineKindMask) == RepeatEndLine) bar.repeatCount = (line & PlayCountMask) - 1;
}

} // namespace

void PTBReader::readSection(int section) {
    sectionBeats.clear();
    multiBarRests.clear();
    data->skip(16); // Its frame on the page.
    const uint8_t endLine = data->readUByte();
    data->skip(4); // Spacings.

    const size_t firstBar = bars.size();
    readBarLine(section, readPosition());
    readArray([&] { readDirection(); });
    readArray([&] { readChordText(); });
    readArray([&] { readRhythmSlash(); });
    int staff = 0;
    readArray([&] { readStaff(staff++, section); });

    // A repeat that ends after a multi-bar rest takes in all of its bars, so a bar line closes the last one.
    readArray([&] {
        const int position = readPosition();
        processMultiBarRests(position);
        const size_t closedBar = bars.size() - 1;
        const uint8_t line = readBarLine(section, position);
        closeBar(bars[closedBar], line);
    });
    processMultiBarRests(SectionEnd);
    closeBar(bars.back(), endLine);

    barIndex.clear();
    for (size_t index = firstBar; index < bars.size(); ++index)
        barIndex.add({section, 0}, bars[index].sectionPos, static_cast<int>(index));
    barIndex.sort();
    for (auto& beat : sectionBeats) {
        const int bar = barIndexAt(section, beat.sectionPos);
        const int guitar = beat.trackIndex;
        const int voice = beat.voiceId;
        if (bar >= 0) addBeat(std::move(beat), guitar, bar, 0, voice);
    }
}

uint8_t PTBReader::readBarLine(int section, int position) {
    Bar bar;
    bar.sectionIndex = section;
    bar.sectionPos = position;
    bar.altCount = repeatAltAt(section, position);
    const uint8_t line = data->readUByte();
    bar.repeatStart = (line & LineKindMask) == RepeatStartLine;
    readKeySignature();
    readTimeSignature(bar);
    readRehearsalSign(bar);
    addBar(std::move(bar));
    return line;
}

void PTBReader::readKeySignature() {
    data->skip(1);
}

void PTBReader::readTimeSignature(Bar& bar) {
    // The top byte holds the numerator less one above three bits for the denominator's exponent. Where it is
    // negative, the part that makes no sense keeps its value.
    constexpr int ExponentRange = 8;
    data->skip(3);
    const int packed = data->readByte();
    data->skip(1);
    if (const int numerator = packed / ExponentRange + 1; numerator >= 1) timeSigNum = numerator;
    if (const int exponent = packed % ExponentRange; exponent >= 0) timeSigDen = 1 << exponent;
    bar.timeSig = utils::toTimeSig(timeSigNum, timeSigDen);
}

void PTBReader::readRehearsalSign(Bar& bar) {
    data->skip(1); // Its letter.
    bar.section = readStringByte();
}

void PTBReader::readDirection() {
    readPosition();
    for (int symbols = data->readByte(); symbols > 0; --symbols) data->readShort();
}

void PTBReader::readChordText() {
    data->skip(7);
}

void PTBReader::readRhythmSlash() {
    data->skip(6);
}

void PTBReader::readStaff(int staff, int section) {
    data->skip(5); // Clef, string count and spacings.
    for (int voice = 0; voice < VoicesPerStaff; ++voice) readArray([&] { readBeat(staff, voice, section); });
}

void PTBReader::processMultiBarRests(int end) {
    auto copy = bars.back();
    // A section name is shown only where it changes, so the copies need not carry one of any length. Nor do
    // they open the repeat again that the first of them opens.
    copy.section.clear();
    copy.repeatStart = false;
    for (const auto& [position, length] : multiBarRests) {
        if (position < copy.sectionPos || position >= end) continue;
        for (int added = 1; added < length; ++added) addBar(copy);
    }
}

int PTBReader::barIndexAt(int section, int position) const {
    return barIndex.lastAtOrBefore({section, 0}, position);
}

} // namespace scoreio
