/*
 * Puts a counted string straight after different array headers and reads it back, which works only
 * if readHeaderItems() stops exactly where the first object begins.
 */
#include "scoreio/formats/powertab/ptbreaderbase.h"

#include <gtest/gtest.h>

#include "support/tempdir.h"

namespace scoreio {
namespace {

using namespace std::string_literals;

TEST(PTBReaderBase, AnArrayHeaderEndsWhereItsFirstObjectBegins) {
    // The s suffix keeps the zero bytes, at which a plain character pointer would end the text.
    const std::pair<std::string, int> cases[] = {
        {"\0\0"s, 0},
        {"\3\0\1\x80"s, 3},
        {"\2\0\xff\xff\1\0\4\0Name"s, 2},
        {"\2\0\xff\xff\2\0"s, -1},
    };
    const fixtures::TempDir folder;
    for (const auto& [header, count] : cases) {
        PTBReaderBase reader;
        Score score;
        reader.read(folder.write("song", "ptab\4\0"s + header + "\4Next"), score, ScoreReadMode::Full,
                    nullptr);
        EXPECT_EQ(reader.readHeaderItems(), count);
        EXPECT_EQ(reader.readStringByte(), "Next");
    }
}

} // namespace
} // namespace scoreio
