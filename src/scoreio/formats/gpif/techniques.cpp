/*
 * Translates the techniques of one GPIF beat or note into named modifiers, effects and links on a
 * Beat. Names go through small lookup tables, while accents and slides arrive as bit flags. Slides
 * are split between two functions that both rely on slideFlags: readNoteModifiers takes those into
 * and out of a note, and readLinks those that connect notes.
 */
#include "scoreio/formats/gpif/techniques.h"

#include "scoreio/formats/gpif/curves.h"
#include "scoreio/formats/names.h"
#include "scoreio/formats/xml.h"

namespace scoreio::gpif {
namespace {

enum AccentFlag : uint8_t { HeavyAccent = 0x04, NormalAccent = 0x08 };

// The bits combine: 0x14 is a slide in from below together with a slide out downwards.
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

// Anything but "Up" counts as down, an empty text included.
const char* strokeDirection(const std::string& direction) {
    return direction == "Up" ? "up" : "dn";
}

// The normal accent wins when both bits are set, so 0x0C gives "accent" and 0x04 "marcato". A
// value with neither bit, 0 included, gives "staccato".
const char* accentType(int flags) {
    if (flags & NormalAccent) return "accent";
    return flags & HeavyAccent ? "marcato" : "staccato";
}

// A note may carry several Tie elements, hence the loop. One that only starts a tie does not
// count, because the link belongs to the note where the tie ends.
bool endsTie(const Element& note) {
    for (auto tie = note.child("Tie"); tie; tie = tie.next_sibling("Tie"))
        if (isTrue(tie.attribute("destination"))) return true;
    return false;
}

// A slide that names no flags has them all.
int slideFlags(const Element& note) {
    return note.hasProperty("Slide") ? note.intProperty("Slide", "Flags").value_or(~0) : 0;
}

} // namespace

void readBeatModifiers(const Element& beat, Beat& target) {
    if (const auto fade = lookUp(Fades, beat.text("Fadding"))) target.addModifier("volume", *fade);
    if (const auto wah = lookUp(WahStates, beat.text("Wah"))) target.addModifier("wah", *wah);
    if (beat.hasProperty("Slapped")) target.addModifier("slap", "");
    if (beat.hasProperty("Popped")) target.addModifier("pop", "");
    if (beat.hasProperty("PickStroke"))
        target.addModifier("pick", strokeDirection(beat.textProperty("PickStroke", "Direction")));
    // A tremolo is never dropped: a speed outside the table becomes "32nd".
    if (beat.has("Tremolo"))
        target.addModifier("tremolo", lookUp(TremoloSpeeds, beat.text("Tremolo")).value_or("32nd"));
    if (beat.hasProperty("Brush"))
        target.addModifier("brush", strokeDirection(beat.textProperty("Brush", "Direction")));
    if (beat.has("Arpeggio")) target.addModifier("arpeggio", strokeDirection(beat.text("Arpeggio")));
    if (beat.hasProperty("WhammyBar")) readWhammy(beat, target);
}

void readBeatEffects(const Element& beat, Beat& target) {
    if (beat.hasProperty("VibratoWTremBar")) target.addEffect("vibrato", "tremolo");
}

void readNoteModifiers(const Element& note, int index, Beat& target) {
    if (note.hasProperty("Bended")) readBend(note, index, target);
    if (note.has("Accent")) target.addModifierToNote(index, accentType(intOf(note.child("Accent"))), "");
    if (const auto mordent = lookUp(Mordents, note.text("Ornament")))
        target.addModifierToNote(index, "mordent", *mordent);

    // Each pair of directions yields at most one modifier. With all bits set, as for a slide
    // without flags, the note gets "outDn" and "inDn", and readLinks adds its "slide" link too.
    const int slide = slideFlags(note);
    if (slide & (SlideOutDown | SlideOutUp))
        target.addModifierToNote(index, "slide", slide & SlideOutDown ? "outDn" : "outUp");
    // The names tell the movement, not the origin: coming from above is "inDn".
    if (slide & (SlideInFromBelow | SlideInFromAbove))
        target.addModifierToNote(index, "slide", slide & SlideInFromAbove ? "inDn" : "inUp");

    if (note.hasProperty("Tapped")) target.addModifierToNote(index, "tap", "");
    // Each type other than "Natural" is merged into "artificial".
    if (const auto harmonic = note.textProperty("HarmonicType", "HType"); !harmonic.empty())
        target.addEffectToNote(index, "harmonics", harmonic == "Natural" ? "natural" : "artificial");
}

void readNoteEffects(const Element& note, int index, Beat& target) {
    if (note.has("Vibrato")) target.addEffectToNote(index, "vibrato", "");
    if (note.has("LetRing")) target.addEffectToNote(index, "letRing", "");
    if (note.hasProperty("PalmMuted")) target.addEffectToNote(index, "palmMute", "");
}

// The tie link sits on the note that ends the tie, but the hopo link on the note it starts from.
// Shift and legato slides give the same link, so the difference between them is not kept.
void readLinks(const Element& note, int index, Beat& target) {
    if (endsTie(note)) target.addLinkToNote(index, "tie");
    if (note.hasProperty("HopoOrigin")) target.addLinkToNote(index, "hopo");
    if (slideFlags(note) & (ShiftSlide | LegatoSlide)) target.addLinkToNote(index, "slide");
}

} // namespace scoreio::gpif
