// The index functions against the table files' sizes: every legal placement
// of a 3- or 4-man table (full enumeration) and a large random sample of
// each 5-man table maps below the file's entry count, and equal indices
// belong to placements equivalent under the table's symmetries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "../tbindex/table_placements.h"
#include "build_budget.h"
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

TEST_F(TableIndexing, EveryListedTableHasBothFunctionsAndTheOthersNone)
{
    // Ids 1-145 always; the 6-man tables once their list names them.
    bool listed[TABLEBASE_DESCRIPTOR_COUNT] = {};
    for (int id = 1; id <= 145; id++)
        listed[id] = true;
    for (int i = 0; i < indexFunctionsSixMen.count; i++)
        listed[indexFunctionsSixMen.entries[i].tableId] = true;
    for (int id = 0; id <= TABLEBASE_TABLE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        EXPECT_EQ(d.indexFunctions[0] != nullptr, listed[id]) << d.tableName;
        EXPECT_EQ(d.indexFunctions[1] != nullptr, listed[id]) << d.tableName;
    }
    EXPECT_EQ(attachIndexFunctions(), 145 + indexFunctionsSixMen.count);
}

// Full enumeration: every index below the entry count, the last legal
// index the file's last entry, and no index taken twice among the
// representative king pairs (different placements there are never
// equivalent; those with both kings on the diagonal may keep two indices,
// but never share one with anything else). The sanitizer builds enumerate
// the 4-man tables over the representative king pairs only.
TEST_F(TableIndexing, ThreeAndFourManTablesMapEveryLegalPlacementIntoTheirFiles)
{
    const bool everyKingPairOfFourMen = perBuild(true, true, false, false);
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

// A large random sample of each 5-man table: every index below the entry
// count, and sampled placements sharing an index are equivalent.
TEST_F(TableIndexing, FiveManTablesMapSampledPlacementsIntoTheirFiles)
{
    const int samples = perBuild(40000, 20000, 4000, 4000);
    std::mt19937_64 random(145);
    for (int id = 36; id <= 145; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        TableMenList men = menOfTable(d.tableName);
        for (int side = 0; side < 2; side++) {
            uint64_t count = entryCountOf(d, side);
            uint64_t outside = 0, collisions = 0;
            std::unordered_map<uint64_t, uint64_t> owner;
            for (int i = 0; i < samples; i++) {
                Placement p = randomLegalPlacement(men, side, random);
                uint64_t index = indexOf(d.indexFunctions[side], men, p);
                if (index >= count) {
                    outside++;
                    continue;
                }
                uint64_t key = classKey(men, p);
                auto [slot, inserted] = owner.emplace(index, key);
                if (!inserted && slot->second != key)
                    collisions++;
            }
            EXPECT_EQ(outside, 0u) << d.tableName << " side " << side;
            EXPECT_EQ(collisions, 0u) << d.tableName << " side " << side;
        }
    }
}

// Whole slices of each 5-man table: every legal placement of the men with
// one king pair (representative, not both kings on the long diagonal) maps
// below the entry count and to an index of its own.
TEST_F(TableIndexing, FiveManTablesAreInjectiveOnWholeKingPairSlices)
{
    const int slices = perBuild(2, 1, 1, 1);
    std::mt19937_64 random(5);
    std::vector<uint64_t> indices;
    for (int id = 36; id <= 145; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        TableMenList men = menOfTable(d.tableName);
        for (int side = 0; side < 2; side++) {
            uint64_t count = entryCountOf(d, side);
            for (int slice = 0; slice < slices; slice++) {
                int moving, waiting;
                randomRepresentativeKingPair(men, random, &moving, &waiting);
                indices.clear();
                uint64_t outside = 0;
                forEachLegalPlacement(
                    men, side,
                    [&](const Placement& p) {
                        uint64_t index = indexOf(d.indexFunctions[side], men, p);
                        outside += index >= count;
                        indices.push_back(index);
                    },
                    [&](int m, int w) { return m == moving && w == waiting; });
                std::sort(indices.begin(), indices.end());
                size_t distinct = std::unique(indices.begin(), indices.end()) - indices.begin();
                EXPECT_EQ(outside, 0u) << d.tableName << " side " << side;
                EXPECT_EQ(distinct, indices.size())
                    << d.tableName << " side " << side << " kings " << moving << " " << waiting;
            }
        }
    }
}

// Ranges that reach past the files: the en-passant region of kppkp white
// to move ends one value, those of krpkp and kqpkp 28 values beyond the
// file, and the rook and queen checks of krk and kqk six values beyond it.
TEST_F(TableIndexing, RangesBeyondTheFilesBelongToIllegalPlacements)
{
    auto total = [](int t1, int t2 = NO_KIND) {
        return enumerationTotal[kingPairs1806][combinationIndex(t1, t2)];
    };
    EXPECT_EQ(total(movingPawn, movingPawn) * 46 + 1806 * 616,
              tablebaseDescriptors[36].entryCounts[0] + 1);
    EXPECT_EQ(total(movingRook, movingPawn) * 47 + total(movingRook) * 14,
              tablebaseDescriptors[66].entryCounts[0] + 28);
    EXPECT_EQ(total(movingQueen, movingPawn) * 47 + total(movingQueen) * 14,
              tablebaseDescriptors[86].entryCounts[0] + 28);
    EXPECT_EQ(enumerationTotal[kingPairs462][combinationIndex(movingRook)],
              tablebaseDescriptors[4].entryCounts[0] + 6);
    EXPECT_EQ(enumerationTotal[kingPairs462][combinationIndex(movingQueen)],
              tablebaseDescriptors[5].entryCounts[0] + 6);
    // knk: black to move uses every knight square but the kings', white to
    // move leaves out the knight's checks.
    EXPECT_EQ(tablebaseDescriptors[2].entryCounts[1], 462u * 62);
    EXPECT_EQ(tablebaseDescriptors[2].entryCounts[0],
              enumerationTotal[kingPairs462][combinationIndex(movingKnight)]);
}

} // namespace
