// Tablebase descriptors and the material tree: the table of 440 tables with
// its stated totals, the name rules, and material lookups with colour swaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "build_budget.h"
#include "tablebase/descriptors.h"

namespace {

// Men besides the kings, from the name.
int countMen(const char* name) { return (int)strlen(name) - 2; }

// The second 'k' splits a name, so the search starts at 1 to step over white's king. For "kqrkn"
// it is found at 3, which leaves "qr" here and "n" in blackHalf.
std::string whiteHalf(const std::string& name) { return name.substr(1, name.find('k', 1) - 1); }
std::string blackHalf(const std::string& name) { return name.substr(name.find('k', 1) + 1); }

// Smaller is stronger: q gives 0 and p gives 4, the reverse of the order in PieceCountKey. A
// letter outside the list turns npos into -1, which the name test rejects.
int letterRank(char c) { return (int)std::string("qrbnp").find(c); }

PieceCountKey keyOf(const char* name)
{
    PieceCountKey key;
    parseTableName(&key, name);
    return key;
}

// Counts 0-4 belong to white and 5-9 to black, each running pawn, knight, bishop, rook, queen.
// Exchanging the halves turns kqrkn {0,0,0,1,1, 0,1,0,0,0} into {0,1,0,0,0, 0,0,0,1,1}.
PieceCountKey swappedKey(const PieceCountKey& key)
{
    PieceCountKey swapped;
    for (int i = 0; i < 5; i++) {
        swapped.counts[i] = key.counts[i + 5];
        swapped.counts[i + 5] = key.counts[i];
    }
    return swapped;
}

// Calls visit for every key whose ten counts add up to at most four.
template <typename Visit>
void forEachTreeKey(Visit visit)
{
    // One key is reused for the whole walk, so a visitor that wants to keep it must copy it.
    PieceCountKey key;
    // A lambda cannot name itself, so it receives itself as self. left is the number of men still
    // to be placed; passing on left - count keeps the sum within four, which gives 1001 keys in
    // all.
    auto walk = [&](auto&& self, int level, int left) -> void {
        if (level == 10) {
            visit(key);
            return;
        }
        for (int count = 0; count <= left; count++) {
            key.counts[level] = count;
            self(self, level + 1, left - count);
        }
    };
    walk(walk, 0, 4);
}

// The tree is global and outlives each test, so tests that register tables start from here. An
// ASSERT inside the lambda leaves only that one visit; the walk itself goes on.
void clearMaterialTree()
{
    // The leaves must exist before zero, meaning no table, can be stored in them. A repeated build
    // alone would not do, since it keeps earlier entries.
    buildMaterialTree();
    forEachTreeKey([](const PieceCountKey& key) { ASSERT_TRUE(setMaterialTreeEntry(0, &key)); });
}

const TablebaseDescriptor* findByName(const char* name)
{
    for (const TablebaseDescriptor& d : tablebaseDescriptors)
        if (strcmp(d.tableName, name) == 0)
            return &d;
    return nullptr;
}

TEST(TablebaseDescriptors, RecordsCarryTheirIdsAndThePlaceholderIsEmpty)
{
    // The other tests use an id directly as an array index, which holds only while each record
    // sits at its own id.
    for (int id = 0; id < TABLEBASE_DESCRIPTOR_COUNT; id++)
        EXPECT_EQ(tablebaseDescriptors[id].tableId, id);
    const TablebaseDescriptor& empty = tablebaseDescriptors[0];
    EXPECT_STREQ(empty.tableName, "kk");
    EXPECT_EQ(empty.flags, (uint32_t)symmetricTable);
    EXPECT_EQ(empty.entryCounts[0], 0u);
    EXPECT_EQ(empty.entryCounts[1], 0u);
    EXPECT_EQ(empty.indexFunctions[0], nullptr);
    EXPECT_EQ(empty.indexFunctions[1], nullptr);
}

TEST(TablebaseDescriptors, IdRangesHoldThreeToSixMen)
{
    int tablesOfMen[7] = {};
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++) {
        int men = countMen(tablebaseDescriptors[id].tableName) + 2;
        // The ids run in blocks by number of men: 1-5, 6-35, 36-145 and 146-440, which gives the
        // 5, 30, 110 and 295 tables counted below.
        int expected = id <= 5 ? 3 : id <= 35 ? 4 : id <= 145 ? 5 : 6;
        EXPECT_EQ(men, expected) << tablebaseDescriptors[id].tableName;
        tablesOfMen[men]++;
    }
    EXPECT_EQ(tablesOfMen[3], 5);
    EXPECT_EQ(tablesOfMen[4], 30);
    EXPECT_EQ(tablesOfMen[5], 110);
    EXPECT_EQ(tablesOfMen[6], 295);
}

TEST(TablebaseDescriptors, NamesAreUniqueAndListEachSideStrongestFirst)
{
    std::set<std::string> names;
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++) {
        std::string name = tablebaseDescriptors[id].tableName;
        EXPECT_TRUE(names.insert(name).second) << name;
        ASSERT_EQ(name[0], 'k');
        for (const std::string& half : {whiteHalf(name), blackHalf(name)}) {
            ASSERT_LE(half.size(), 3u) << name;
            for (size_t i = 0; i < half.size(); i++) {
                ASSERT_GE(letterRank(half[i]), 0) << name;
                // Equal neighbours are allowed, as in "bbn" with ranks 2, 2, 3; "nb" with 3, 2
                // would fail.
                if (i > 0) {
                    EXPECT_LE(letterRank(half[i - 1]), letterRank(half[i])) << name;
                }
            }
        }
        // The stronger side plays white: at least as many men as black.
        EXPECT_GE(whiteHalf(name).size(), blackHalf(name).size()) << name;
    }
    EXPECT_EQ(names.size(), 440u);
}

TEST(TablebaseDescriptors, OnlyTablesWithEqualSidesAreSymmetricAndKpkpIsNot)
{
    int symmetric = 0;
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        std::string name = d.tableName;
        // kpkp has the same men and the same entry count on both sides, yet its record does not
        // carry the flag, so it is taken out by name.
        bool equalSides = whiteHalf(name) == blackHalf(name) && name != "kpkp";
        EXPECT_EQ((d.flags & symmetricTable) != 0, equalSides) << name;
        // Any bit besides the three known flags fails here.
        EXPECT_EQ(d.flags & ~(uint32_t)(symmetricTable | wideEntries | splitFile), 0u) << name;
        if (d.flags & symmetricTable) {
            symmetric++;
            EXPECT_EQ(d.entryCounts[0], d.entryCounts[1]) << name;
        }
    }
    // knkn kbkb krkr kqkq, ten pawnless six-man tables and five with pawns.
    EXPECT_EQ(symmetric, 19);
}

TEST(TablebaseDescriptors, QuotedEntryCountsAndFlags)
{
    // The ids include both ends of several blocks, such as 1 and 5, 36 and 145, 146 and 440.
    // wideEntries and splitFile vary independently: kppkpp has only the first of the two, kqnpkb
    // only the second.
    struct Case {
        const char* name;
        int id;
        uint64_t white, black;
        uint32_t flags;
    } cases[] = {
        {"kpk", 1, 81664, 84012, 0},
        {"krk", 4, 27030, 28644, 0},
        {"kqk", 5, 25629, 28644, 0},
        {"kpkp", 6, 3863492, 3863492, 0},
        {"knkn", 8, 1603202, 1603202, symmetricTable},
        {"kppkp", 36, 84219361, 89391280, 0},
        {"krpkp", 66, 226121876, 231758952, 0},
        {"kqpkp", 86, 214481388, 231758952, 0},
        {"kqqqk", 145, 12479974, 17472840, 0},
        {"knnknn", 146, 1301488080, 1301488080, symmetricTable},
        {"kbnkbn", 180, 5489194800ull, 5489194800ull, symmetricTable},
        {"krnkbn", 186, 5446215660ull, 5489194800ull, wideEntries | splitFile},
        {"kppkpp", 201, 1917741812, 1917741812, symmetricTable | wideEntries},
        {"kqpkqp", 245, 12651597608ull, 12651597608ull, symmetricTable | wideEntries | splitFile},
        {"kqnpkb", 407, 15239383701ull, 18096480000ull, splitFile},
        {"kqqpkq", 440, 7297961576ull, 8514011520ull, splitFile},
    };
    for (const Case& c : cases) {
        const TablebaseDescriptor* d = findByName(c.name);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->tableId, c.id) << c.name;
        EXPECT_EQ(d->entryCounts[0], c.white) << c.name;
        EXPECT_EQ(d->entryCounts[1], c.black) << c.name;
        EXPECT_EQ(d->flags, c.flags) << c.name;
    }
    // The maximum is kqnpkb's second count, which does not fit in 32 bits.
    uint64_t largest = 0;
    for (const TablebaseDescriptor& d : tablebaseDescriptors)
        largest = std::max({largest, d.entryCounts[0], d.entryCounts[1]});
    EXPECT_EQ(largest, 18096480000ull);
}

TEST(MaterialTree, TableNamesParseIntoPieceCounts)
{
    PieceCountKey key = keyOf("kqrkn");
    const int32_t expected[10] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 0};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(key.counts[i], expected[i]) << i;
    key = keyOf("kbbnkp");
    const int32_t bishops[10] = {0, 1, 2, 0, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(key.counts[i], bishops[i]) << i;
    // The array starts uninitialised, so the totals below hold only if countPieceLetters clears it
    // first. The returned pointer shows where counting stopped, here at the end of the string.
    int32_t counts[5];
    const char* stop = countPieceLetters(counts, "qqp");
    EXPECT_EQ(*stop, '\0');
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[4], 2);
}

TEST(MaterialTree, KeysOutsideTheTreeYieldNoTable)
{
    buildMaterialTree();
    PieceCountKey key = {};
    key.counts[0] = 5;
    EXPECT_EQ(findTableId(&key), 0);
    EXPECT_FALSE(setMaterialTreeEntry(7, &key));
    key.counts[0] = -1;
    EXPECT_EQ(findTableId(&key), 0);
    // No single count is too large here, but together they make five men, one more than the tree
    // holds.
    PieceCountKey many = {{1, 1, 1, 1, 0, 1, 0, 0, 0, 0}};
    EXPECT_EQ(findTableId(&many), 0);
    EXPECT_FALSE(setMaterialTreeEntry(7, &many));
    PieceCountKey blackFive = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 5}};
    EXPECT_EQ(findTableId(&blackFive), 0);
    EXPECT_EQ(materialTreeMaxPawns, 4);
}

TEST(MaterialTree, RegisteringOneTableFindsItWithBothColours)
{
    clearMaterialTree();
    // One registration fills two leaves: 4 for the rook on white's side and -4 for the same men
    // with colours exchanged.
    ASSERT_TRUE(registerTableMaterial(&tablebaseDescriptors[4])); // krk
    PieceCountKey rook = {{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(findTableId(&rook), 4);
    PieceCountKey blackRook = swappedKey(rook);
    EXPECT_EQ(findTableId(&blackRook), -4);
    PieceCountKey queen = keyOf("kqk");
    EXPECT_EQ(findTableId(&queen), 0);
}

TEST(MaterialTree, EveryTableIsFoundAndSwappedTablesCarryTheMinusSign)
{
    clearMaterialTree();
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++)
        ASSERT_TRUE(registerTableMaterial(&tablebaseDescriptors[id]))
            << tablebaseDescriptors[id].tableName;
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++) {
        const TablebaseDescriptor& d = tablebaseDescriptors[id];
        PieceCountKey key = keyOf(d.tableName);
        PieceCountKey swapped = swappedKey(key);
        // The key of kpkp is its own swap, and its record is not symmetric, so registration writes
        // both 6 and -6 to the same leaf. The negative one is what remains.
        if (strcmp(d.tableName, "kpkp") == 0) {
            EXPECT_EQ(findTableId(&key), -6);
        } else if (d.flags & symmetricTable) {
            EXPECT_EQ(findTableId(&key), id) << d.tableName;
        } else {
            EXPECT_EQ(findTableId(&key), id) << d.tableName;
            EXPECT_EQ(findTableId(&swapped), -id) << d.tableName;
        }
    }
    // Every leaf holds a table or nothing, and the filled leaves are exactly
    // the tables and their colour swaps.
    int filled = 0;
    // Walking the whole tree also catches entries stored under keys that no table owns, which the
    // lookups by name above would miss.
    forEachTreeKey([&](const PieceCountKey& key) {
        int id = findTableId(&key);
        EXPECT_LE(id < 0 ? -id : id, TABLEBASE_TABLE_COUNT);
        filled += id != 0;
    });
    // With 19 symmetric tables and 421 others this comes to 19 + 842 = 861, so 860 leaves are
    // filled.
    int expected = 0;
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++)
        expected += (tablebaseDescriptors[id].flags & symmetricTable) ? 1 : 2;
    EXPECT_EQ(filled, expected - 1); // kpkp's two stores share one leaf
    clearMaterialTree();
}

TEST(MaterialTree, ARepeatedBuildKeepsTheEntries)
{
    clearMaterialTree();
    ASSERT_TRUE(registerTableMaterial(&tablebaseDescriptors[24])); // kbpk
    // kbpk has one white pawn, and its branch hangs from root 1. The pointer is taken before the
    // second build to show that the node is not replaced.
    MaterialTreeNode* root = materialTreeRoots[1];
    buildMaterialTree();
    EXPECT_EQ(materialTreeRoots[1], root);
    PieceCountKey key = keyOf("kbpk");
    EXPECT_EQ(findTableId(&key), 24);
    clearMaterialTree();
}

TEST(AllocateCountedDeathTest, FailedAllocationEndsTheProgramWithStatusOne)
{
    if (addressSanitizerBuild || threadSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's allocator ends the program itself";
    // No platform can hand out the whole address space.
    volatile size_t everything = SIZE_MAX;
    // The call runs in a child process, so its exit does not end the test program. The empty
    // pattern accepts any error text.
    EXPECT_EXIT(allocateCounted(everything), ::testing::ExitedWithCode(1), "");
}

} // namespace
