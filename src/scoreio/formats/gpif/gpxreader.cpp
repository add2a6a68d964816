/*
 * Unpacks the XML score document from its container, parses it and fills the score from it.
 * Control runs from read through readDocument to readXML, and ends in postProcessScore. The id
 * maps must be filled before the staff bars are read, because the elements there refer to one
 * another by id.
 */
#include "scoreio/formats/gpif/gpxreader.h"

#include "scoreio/errors.h"
#include "scoreio/formats/gpif/gpxdecoder.h"
#include "scoreio/formats/xml.h"

namespace scoreio {

void GPXReader::read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) {
    ReaderBase::read(path, target, readMode, worker);
    auto content = GPXDecoder::decode(*data);
    // A container without a score document is as much an error here as a damaged one.
    if (!content) throw ScoreIOErr::Decode;
    auto text = content->readUTFBytes(content->getLength());
    // A large document need not be held three times while its tree is built.
    content.reset();
    // The container's bytes are gone from here on, so nothing after this may use data.
    data.reset();
    readDocument(text, worker);
}

void GPXReader::postProcessScore() {
    postProcessBeats();
    ReaderBase::postProcessScore();
}

void GPXReader::readDocument(std::string& text, utils::Worker* worker) {
    pugi::xml_document document;
    parseXML(document, text, MaxGuitarProDocumentSize, MaxGuitarProNodes);
    // The text size serves as the end offset when the id maps measure the last element of the
    // document.
    readXML(document, text.size(), worker);
    postProcessScore();
}

void GPXReader::readXML(const pugi::xml_document& document, size_t documentSize, utils::Worker* worker) {
    root = document.child("GPIF");
    readInfo();
    fillXMLMaps(documentSize);
    readResolution();
    for (int index = 0; const auto& track : elementsOf(root.child("Tracks"))) readTrack(track, index++);
    // In the other modes the score gets its texts, resolution and tracks but no bars, and
    // readDocument still post-processes it.
    if (mode != ScoreReadMode::Full) return;

    const auto masterBars = elementsOf(root.child("MasterBars"));
    for (int index = 0; const auto& masterBar : masterBars) readMasterBar(masterBar, index++);
    for (const auto& automation : root.child("MasterTrack").child("Automations")) readAutomation(automation);
    readStaffBars(masterBars, worker);
}

void GPXReader::readInfo() {
    const auto texts = root.child("Score");
    auto& info = score->info;
    info.title = textOf(texts.child("Title"));
    info.artist = textOf(texts.child("Artist"));
    info.album = textOf(texts.child("Album"));
    info.transcribedBy = textOf(texts.child("Tabber"));
    info.copyright = textOf(texts.child("Copyright"));
}

void GPXReader::fillXMLMaps(size_t documentSize) {
    barNodes = {root.child("Bars"), documentSize};
    voiceNodes = {root.child("Voices"), documentSize};
    beatNodes = {root.child("Beats"), documentSize};
    rhythmNodes = {root.child("Rhythms"), documentSize};
    noteNodes = {root.child("Notes"), documentSize};
}

} // namespace scoreio
