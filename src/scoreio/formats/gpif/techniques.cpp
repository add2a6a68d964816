#include "scoreio/formats/gpif/techniques.h"

#include "scoreio/formats/gpif/curves.h"
#include "scoreio/formats/names.h"
#include "scoreio/formats/xml.h"

namespace scoreio::gpif {
namespace {

enum AccentFlag : uint8_t { HeavyAccent = 0x04, NormalAccent = 0x08 };

enum SlideFlag : uint8_t {
    ShiftSlide = 0x01,
    LegatoSlide = 0x02,
    SlideOutDown = 0x04,
    SlideOutUp = 0x08,
    SlideInFromBelow = 0x10,
    SlideInFromAbove = 0x20,
};

constexpr Named<const char*> Fades[] = {{"FadeIn", "in"}, {"FadeOut", "out"}, {"VolumeSwell", "inOut"}};
constexpr Named<const char*> WahStates[] = {{"Open", "open"}, {"Closed", "close"}};
constexpr Named<const char*> TremoloSpeeds[] = {{"1/2", "8th"}, {"1/4", "16th"}};
constexpr Named<const char*> Mordents[] = {{"UpperMordent", "upper"}, {"LowerMordent", "lower"}};

const char* strokeDirection(const pugi::xml_node& direction) {
    return textOf(direction) == "Up" ? "up" : "dn";
}

const char* accentType(int flags) {
    if (flags & NormalAccent) return "accent";
    return flags & HeavyAccent ? "marcato" : "staccato";
}

// A slide that names no flags has them all.
int slideFlags(const Element& note) {
    return note.property("Slide") ? note.intProperty("Slide", "Flags").value_or(~0) : 0;
}

} // namespace

void readBeatModifiers(const Element& beat, Beat& target) {
    if (const auto fade = lookUp(Fades, textOf(beat.child("Fadding")))) target.addModifier("volume", *fade);
    if (const auto wah = lookUp(WahStates, textOf(beat.child("Wah")))) target.addModifier("wah", *wah);
    if (beat.property("Slapped")) target.addModifier("slap", "");
    if (beat.property("Popped")) target.addModifier("pop", "");
    if (beat.property("PickStroke"))
        target.addModifier("pick", strokeDirection(beat.property("PickStroke", "Direction")));
    if (const auto tremolo = beat.child("Tremolo"))
        target.addModifier("tremolo", lookUp(TremoloSpeeds, textOf(tremolo)).value_or("32nd"));
    if (beat.property("Brush"))
        target.addModifier("brush", strokeDirection(beat.property("Brush", "Direction")));
    if (const auto arpeggio = beat.child("Arpeggio"))
        target.addModifier("arpeggio", strokeDirection(arpeggio));
    if (beat.property("WhammyBar")) readWhammy(beat, target);
}

void readBeatEffects(const Element& beat, Beat& target) {
    if (beat.property("VibratoWTremBar")) target.addEffect("vibrato", "tremolo");
}

void readNoteModifiers(const Element& note, int index, Beat& target) {
    if (note.property("Bended")) readBend(note, index, target);
    if (const auto accent = note.child("Accent"))
        target.addModifierToNote(index, accentType(intOf(accent)), "");
    if (const auto mordent = lookUp(Mordents, textOf(note.child("Ornament"))))
        target.addModifierToNote(index, "mordent", *mordent);

    const int slide = slideFlags(note);
    if (slide & (SlideOutDown | SlideOutUp))
        target.addModifierToNote(index, "slide", slide & SlideOutDown ? "outDn" : "outUp");
    if (slide & (SlideInFromBelow | SlideInFromAbove))
        target.addModifierToNote(index, "slide", slide & SlideInFromAbove ? "inDn" : "inUp");

    if (note.property("Tapped")) target.addModifierToNote(index, "tap", "");
    if (const auto harmonic = textOf(note.property("HarmonicType", "HType")); !harmonic.empty())
        target.addEffectToNote(index, "harmonics", harmonic == "Natural" ? "natural" : "artificial");
}

void readNoteEffects(const Element& note, int index, Beat& target) {
    if (note.child("Vibrato")) target.addEffectToNote(index, "vibrato", "");
    if (note.child("LetRing")) target.addEffectToNote(index, "letRing", "");
    if (note.property("PalmMuted")) target.addEffectToNote(index, "palmMute", "");
}

void readLinks(const Element& note, int index, Beat& target) {
    if (isTrue(note.child("Tie").attribute("destination"))) target.addLinkToNote(index, "tie");
    if (note.property("HopoOrigin")) target.addLinkToNote(index, "hopo");
    if (slideFlags(note) & (ShiftSlide | LegatoSlide)) target.addLinkToNote(index, "slide");
}

} // namespace scoreio::gpif
