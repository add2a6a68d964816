#pragma once

// The playing techniques of GPIF beats and notes, appended to a beat as modifiers, effects and links.
// `index` is the place of the note among the beat's notes.

#include "scoreio/formats/gpif/element.h"
#include "scoreio/model/beat.h"

namespace scoreio::gpif {

void readBeatModifiers(const Element& beat, Beat& target);
void readBeatEffects(const Element& beat, Beat& target);

void readNoteModifiers(const Element& note, int index, Beat& target);
void readNoteEffects(const Element& note, int index, Beat& target);
void readLinks(const Element& note, int index, Beat& target);

} // namespace scoreio::gpif
