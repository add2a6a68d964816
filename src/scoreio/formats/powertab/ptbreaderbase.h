#pragma once

// The archive conventions of Power Tab files: the file head, counted texts and arrays of objects.
// It knows nothing of music. A file that ends early throws std::out_of_range.

#include <string>

#include "scoreio/formats/readerbase.h"

namespace scoreio {

class PTBReaderBase : public ReaderBase {
public:
    // Loads the file and forms the version text, such as "ptab-4", without judging it.
    void read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) override;

    // Does nothing for a score without tracks.
    void postProcessScore() override;

    // A text ends at its first zero byte. One that is not UTF-8 is read as Windows-1252.
    std::string readStringByte();
    std::string readString(int length);

    // Reads the header of an array and returns its count, or -1 for a class schema that is not known.
    int readHeaderItems();

    // Calls readObject() for each object of an array and returns the count of its header.
    int readArray(auto readObject) {
        const int count = readHeaderItems();
        for (int index = 0; index < count; ++index) {
            if (index > 0) data->skip(ClassTagSize);
            readObject();
        }
        return count;
    }

    static std::string getGuitarInId(int section, int staff, int position);

protected:
    // The signature in force carries over from the guitar score into the bass score.
    int timeSigNum = 4;
    int timeSigDen = 4;

private:
    static constexpr int ClassTagSize = 2;
};

} // namespace scoreio
