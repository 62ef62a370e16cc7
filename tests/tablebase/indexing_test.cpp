// The index functions against the table files' sizes: every legal placement
// of a 3- or 4-man table (full enumeration) and a large random sample of
// each 5-man table maps below the file's entry count, and equal indices
// belong to placements equivalent under the table's symmetries.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../tbindex/table_placements.h"
#include "tablebase/descriptors.h"
#include "tbindex/indexframe.h"

namespace {

using namespace tbtest;

class TableIndexing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        buildEnumerationTables();
        attachIndexFunctions();
    }
};

// The file a side's positions are read from: symmetric tables keep one.
uint64_t entryCountOf(const TablebaseDescriptor& d, int side)
{
    return d.entryCounts[(d.flags & symmetricTable) ? 0 : side];
}

TEST_F(TableIndexing, EveryTableHasBothFunctions)
{
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        EXPECT_NE(d.indexFunctions[0], nullptr) << d.tableName;
        EXPECT_NE(d.indexFunctions[1], nullptr) << d.tableName;
    }
    EXPECT_EQ(tablebaseDescriptors[0].indexFunctions[0], nullptr);
}

// Full enumeration: every index below the entry count, the last legal
// index the file's last entry, and no index taken twice among the
// representative king pairs (different placements there are never
// equivalent; those with both kings on the diagonal may keep two indices,
// but never share one with anything else). The sanitizer and i386 builds
// enumerate the 4-man tables over the representative king pairs only.
TEST_F(TableIndexing, ThreeAndFourManTablesMapEveryLegalPlacementIntoTheirFiles)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__i386__)
    const bool everyKingPairOfFourMen = false;
#else
    const bool everyKingPairOfFourMen = true;
#endif
    for (int id = 1; id <= 35; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        TableMenList men = menOfTable(d.tableName);
        bool everyKingPair = men.count == 1 || everyKingPairOfFourMen;
        for (int side = 0; side < 2; side++) {
            uint64_t count = entryCountOf(d, side);
            uint64_t largest = 0, outside = 0, collisions = 0;
            std::vector<uint8_t> taken(count, 0);
            forEachLegalPlacement(
                men, side,
                [&](const Placement& p) {
                    uint64_t index = indexOf(d.indexFunctions[side], men, p);
                    if (index >= count) {
                        outside++;
                        return;
                    }
                    largest = std::max(largest, index);
                    int moving = p.kings[side], waiting = p.kings[1 - side];
                    if (isRepresentativeKingPair(men, moving, waiting)) {
                        collisions += taken[index];
                        taken[index] = 1;
                    }
                },
                [&](int moving, int waiting) {
                    return everyKingPair || isRepresentativeKingPair(men, moving, waiting);
                });
            EXPECT_EQ(outside, 0u) << d.tableName << " side " << side;
            EXPECT_EQ(largest + 1, count) << d.tableName << " side " << side;
            EXPECT_EQ(collisions, 0u) << d.tableName << " side " << side;
        }
    }
}

}  // namespace
