#include "scoreio/formats/musicxml/mxmlreader.h"

#include <utility>

#include "scoreio/formats/xml.h"

namespace scoreio {

void MXMLReader::read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) {
    ReaderBase::read(path, target, readMode, worker);
    auto text = data->readUTFBytes(data->getLength());
    // A large document need not be held twice while its tree is built.
    data.reset();
    pugi::xml_document document;
    parseXML(document, text);
    readXML(document);
    postProcessScore();
}

void MXMLReader::readXML(const pugi::xml_document& document) {
    root = document.child("score-partwise");
    readInfo();
    readResolution();
    for (const auto& measure : root.child("part").children("measure")) readMasterBar(measure);
    for (const auto& entry : root.child("part-list").children("score-part")) readTrack(entry);
}

void MXMLReader::readInfo() {
    auto& info = score->info;
    info.title = readStringProperty(root, "work/work-title", info.title);
    info.artist = readStringProperty(root, "identification/creator[@type='composer']", info.artist);
    info.copyright = readStringProperty(root, "identification/rights", info.copyright);
}

void MXMLReader::readResolution() {
    for (const auto& divisions : root.select_nodes("part/measure/attributes/divisions"))
        updateResolution(intOf(divisions.node()), 0, 0);
}

void MXMLReader::readMasterBar(const pugi::xml_node& measure) {
    Bar bar;
    if (const auto time = measure.first_element_by_path("attributes/time"))
        bar.timeSig =
            readStringProperty(time, "beats", "4") + "/" + readStringProperty(time, "beat-type", "4");
    if (const auto signature = measure.first_element_by_path("attributes/key")) {
        const bool isMajor = readStringProperty(signature, "mode", "major") == "major";
        bar.key = {intOf(signature.child("fifths")), isMajor ? "" : "m"};
    }
    addBar(std::move(bar));
}

void MXMLReader::readTrack(const pugi::xml_node& entry) {
    addTrack(textOf(entry.child("part-name")), "standard", {Stave(0, {}, {Clef("treble", 0)})}, 0);
}

} // namespace scoreio
