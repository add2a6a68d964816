// unzipandparse <file>: prints the seconds that it takes to unzip the document of a Guitar Pro 7 file and to
// parse it, which is the part of an import that belongs to the libraries.

#include <iostream>

#include <pugixml.hpp>

#include "bench/support/bench.h"
#include "scoreio/formats/gpif/gpreader.h"

int main(int argc, char** argv) try {
    if (argc != 2) return 1;
    const auto unzipAndParse = [path = argv[1]] {
        const auto text = scoreio::GPReader::readArchive(path);
        pugi::xml_document document;
        bench::keep(document.load_string(text.c_str()));
    };
    std::cout << bench::seconds(unzipAndParse, 30) << '\n';
} catch (scoreio::ScoreIOErr) {
    return 1;
}
