#pragma once

// How the playing techniques of a beat shape the event of one note, and the pitch curve
// operations behind bends, slides and ties.

#include <cstdint>
#include <span>
#include <vector>

#include "scoreio/model/beat.h"
#include "scoreio/playback/event.h"

namespace scoreio {

bool isLetRing(const Effect& effect);

// Applies the effects and modifiers of a beat to the new event of its note `note`.
void applyTechniques(Event& event, const Beat& beat, int note, int64_t resolution);

// The event holds its pitch for half its length, then glides to `key`.
void slideTo(Event& event, int key);

// Merges a tied continuation into the first event. Only its length and its curve carry over.
void linkEvents(Event& first, const Event& second);

// Adds an envelope, in ascending position, onto the event's curve. Points of the curve that lie
// between those of the envelope keep their values.
void addPitchAltEnvelope(Event& event, std::span<const EventPitchAlt> envelope);

// Inserts a point with the value that the curve has there, unless it would become the first.
void addPitchAltPosAt(float pos, std::vector<EventPitchAlt>& curve);

} // namespace scoreio
