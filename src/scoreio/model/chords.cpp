/*
 * Builds the text by which addChordDef recognises a stored chord, such as "C|1,3,2|2,2" for two
 * strings.
 */
#include "scoreio/model/chords.h"

namespace scoreio {

std::string Chord::hash() const {
    std::string text = name;
    for (const ChordFret& fret : frets) {
        text += '|' + std::to_string(fret.str) + ',' + std::to_string(fret.fret);
        if (fret.finger >= 0) text += ',' + std::to_string(fret.finger);
    }
    return text;
}

} // namespace scoreio
