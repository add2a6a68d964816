/*
 * Compares PositionIndex with a plain backward scan over the same random records. Records are
 * added with their list index, sort() is called once, and then both lookups are asked about places
 * and positions inside and outside the recorded range.
 */
#include "scoreio/formats/powertab/positionindex.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace scoreio {
namespace {

struct Record {
    PositionIndex::Place place;
    int position = 0;
};

// What the index stands for: a scan of the whole list from its end.
int scanBack(const std::vector<Record>& records, PositionIndex::Place place, auto matches) {
    // The record latest in the list wins, not the one nearest in position: with positions 5 and
    // then 2 at one place, a lookup at or before 6 gives the second record.
    for (int index = static_cast<int>(records.size()) - 1; index >= 0; --index)
        if (records[index].place == place && matches(records[index].position)) return index;
    return PositionIndex::None;
}

TEST(PositionIndex, AnswersAsAScanOfTheListFromItsEnd) {
    std::mt19937 random(7);
    // 300 records over 72 combinations of place and position make duplicates certain.
    for (const int count : {0, 1, 5, 300}) {
        std::vector<Record> records;
        PositionIndex index;
        for (int record = 0; record < count; ++record) {
            records.push_back({{int(random() % 3), int(random() % 2)}, int(random() % 12)});
            index.add(records.back().place, records.back().position, record);
        }
        index.sort();
        // Section 3 and positions -1, 12 and 13 are never recorded.
        for (int section = 0; section < 4; ++section) {
            for (int staff = 0; staff < 2; ++staff) {
                for (int position = -1; position < 14; ++position) {
                    const PositionIndex::Place place{section, staff};
                    EXPECT_EQ(index.lastAtOrBefore(place, position),
                              scanBack(records, place, [&](int at) { return at <= position; }));
                    EXPECT_EQ(index.lastAt(place, position),
                              scanBack(records, place, [&](int at) { return at == position; }));
                }
            }
        }
    }
}

} // namespace
} // namespace scoreio
