#pragma once

// What the readers of all binary Guitar Pro files share: the version header, the forms of text and curve, and
// the names that the score model has for the formats' codes.

#include <array>

#include "scoreio/formats/readerbase.h"

namespace scoreio {

class GTPReaderBase : public ReaderBase {
public:
    static constexpr std::array<std::string_view, 8> dynamics{"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};

    // Loads the file and reads its version text.
    void read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) override;
    void postProcessScore() override;

protected:
    // The only swing that files before version 5 know.
    static constexpr int SwungEighths = 8;

    // A text of `length` bytes in a field of `size` bytes. Without a size, the field is as long as the text.
    std::string readString(int64_t size, int64_t length);
    std::string readString(int size);
    std::string readStringByte(int size);
    std::string readStringInteger();
    // These start with the size of all that follows, which includes a byte with the length of the text.
    std::string readStringByteSizeOfInteger();
    std::string readStringByteSizeOfByte();

    void readColor();
    std::vector<PitchAlt> readPitchAlt();
    double readNoteValue();
    std::string_view readDynamics();
    // One fret for each of `slots` strings, from the highest down. A fret of 0 is stored as `openFret`.
    std::vector<ChordFret> readChordFrets(int slots, int strings, int openFret = 0);

    static std::string_view getBendSubType(int code);
    static std::string_view getTremoloSubType(int code);
    static std::string_view getPickSubType(int code);
    static int getTupletSpace(int count);
    // Adds the beat modifier for a tap, a slap or a pop, which have the codes 1 to 3.
    static void addSlapTechnique(Beat& beat, int code);
    // The whammy bar of the older versions: a dip whose amount is given in hundredths.
    static void addDip(Beat& beat, int amount);

    // The sum of numbers from a file, which cannot overflow.
    static int sum(int a, int b, int c = 0);

    // The signature in force; a bar header may leave out either number.
    int timeSigNum = 0;
    int timeSigDen = 0;
    std::vector<int> stringCounts;
};

} // namespace scoreio
