// Index functions of the 3- to 5-man tables: the stated index values, the
// last values of the ranges that only illegal placements reach, and the
// invariances every function must have (board symmetries, the invert flag,
// the order of like men).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "build_budget.h"
#include "table_placements.h"
#include "tbindex/index5.h"
#include "tbindex/indexframe.h"

namespace {

using namespace tbtest;

class IndexFunctions : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { buildEnumerationTables(); }
};

constexpr int SAMPLES_PER_SIDE = perBuild(3000, 1500, 300, 300);

// Squares in slot arrays: white's and black's, unused slots -1.
struct Slots {
    int32_t white[16];
    int32_t black[16];
    Slots(int whiteKing, int blackKing)
    {
        for (int i = 0; i < 16; i++)
            white[i] = black[i] = -1;
        white[15] = whiteKing;
        black[15] = blackKing;
    }
};

TEST_F(IndexFunctions, ListHoldsTheTablesUpToFiveMenInIdOrder)
{
    ASSERT_EQ(indexFunctionsUpToFiveMen.count, 145);
    for (int i = 0; i < indexFunctionsUpToFiveMen.count; i++) {
        const TableIndexFunctions& entry = indexFunctionsUpToFiveMen.entries[i];
        EXPECT_EQ(entry.tableId, i + 1);
        EXPECT_NE(entry.functions[0], nullptr);
        EXPECT_NE(entry.functions[1], nullptr);
        EXPECT_LE(strlen(entry.tableName), 5u);
    }
    EXPECT_STREQ(indexFunctionsUpToFiveMen.entries[0].tableName, "kpk");
    EXPECT_STREQ(indexFunctionsUpToFiveMen.entries[144].tableName, "kqqqk");
}

TEST_F(IndexFunctions, StatedIndexValues)
{
    // knk black to move: black king c3, white king a1, knight e5.
    Slots knk(A1, C3);
    knk.white[3] = E5;
    EXPECT_EQ(indexKnkBlackToMove(knk.white, knk.black, noEnPassantSquare, 0), 347u * 62 + 34);
    // knnk: knights e5 and b1, in either order.
    Slots knnk(A1, C3);
    knnk.white[3] = E5;
    knnk.white[4] = B1;
    EXPECT_EQ(indexKnnkBlackToMove(knnk.white, knnk.black, noEnPassantSquare, 0),
              347u * 1891 + 0 + 34 * 33 / 2);
    std::swap(knnk.white[3], knnk.white[4]);
    EXPECT_EQ(indexKnnkBlackToMove(knnk.white, knnk.black, noEnPassantSquare, 0), 656738u);
    // kbnk: bishop e5, knight b1.
    Slots kbnk(A1, C3);
    kbnk.white[6] = E5;
    kbnk.white[3] = B1;
    EXPECT_EQ(indexKbnkBlackToMove(kbnk.white, kbnk.black, noEnPassantSquare, 0), 1314428u);
    // kpkp white to move after e7-e5 with a white pawn on d5.
    Slots kpkp(A1, H8);
    kpkp.white[0] = D5;
    kpkp.black[0] = E5;
    EXPECT_EQ(indexKpkpWhiteToMove(kpkp.white, kpkp.black, E6, 0), 3839044u);
}

TEST_F(IndexFunctions, RookAndQueenChecksOnTheEighthRankFillTheRangesTail)
{
    // White king d4, black king h8: a rook or queen on a8-f8 gives check.
    for (int s = A8; s <= F8; s++) {
        Slots krk(D4, H8);
        krk.white[9] = s;
        EXPECT_EQ(indexKrkWhiteToMove(krk.white, krk.black, noEnPassantSquare, 0),
                  27030u + (s - A8));
        Slots kqk(D4, H8);
        kqk.white[12] = s;
        EXPECT_EQ(indexKqkWhiteToMove(kqk.white, kqk.black, noEnPassantSquare, 0),
                  25629u + (s - A8));
    }
}

TEST_F(IndexFunctions, EnPassantRegionsFollowTheNormalPositions)
{
    uint64_t oneWhitePawn = enumerationTotal[kingPairs1806][combinationIndex(movingPawn)];
    uint64_t twoWhitePawns =
        enumerationTotal[kingPairs1806][combinationIndex(movingPawn, movingPawn)];
    EXPECT_EQ(oneWhitePawn * 47, 3838208u);
    std::mt19937_64 random(13);
    TableMenList kpkp = menOfTable("kpkp");
    TableMenList kppkp = menOfTable("kppkp");
    for (int i = 0; i < SAMPLES_PER_SIDE; i++) {
        for (int side = 0; side < 2; side++) {
            Placement p = randomLegalPlacement(kpkp, side, random);
            uint64_t index =
                indexOf(side == 0 ? indexKpkpWhiteToMove : indexKpkpBlackToMove, kpkp, p);
            if (p.ep == noEnPassantSquare) {
                EXPECT_LT(index, 3838208u);
            } else {
                EXPECT_GE(index, 3838208u);
                EXPECT_LT(index, 3838208u + 1806 * 14);
            }
            p = randomLegalPlacement(kppkp, side, random);
            index = indexOf(side == 0 ? indexKppkpWhiteToMove : indexKppkpBlackToMove, kppkp, p);
            uint64_t normal = side == 0 ? twoWhitePawns * 46 : oneWhitePawn * 1081;
            if (p.ep == noEnPassantSquare) {
                EXPECT_LT(index, normal);
            } else {
                EXPECT_GE(index, normal);
                EXPECT_LT(index, normal + 1806 * 616);
            }
        }
    }
}

// Calls check(men, side, function, placement) for random legal placements
// of every table up to five men.
template <typename Check>
void forSampledPlacements(uint64_t seed, Check check)
{
    std::mt19937_64 random(seed);
    for (int t = 0; t < indexFunctionsUpToFiveMen.count; t++) {
        const TableIndexFunctions& entry = indexFunctionsUpToFiveMen.entries[t];
        TableMenList men = menOfTable(entry.tableName);
        for (int side = 0; side < 2; side++)
            for (int i = 0; i < SAMPLES_PER_SIDE; i++)
                check(entry, men, side, randomLegalPlacement(men, side, random));
    }
}

// Both kings on one long diagonal: the folded board keeps them on the
// a1-h8 diagonal, where the placement and its transposition may keep two
// indices.
bool kingsShareLongDiagonal(const Placement& p)
{
    auto onA1H8 = [](int s) { return fileOf(s) == rankOf(s); };
    auto onA8H1 = [](int s) { return fileOf(s) + rankOf(s) == 7; };
    return (onA1H8(p.kings[0]) && onA1H8(p.kings[1])) || (onA8H1(p.kings[0]) && onA8H1(p.kings[1]));
}

TEST_F(IndexFunctions, BoardSymmetriesKeepTheIndex)
{
    uint64_t checked = 0;
    forSampledPlacements(101, [&](const TableIndexFunctions& entry, const TableMenList& men,
                                  int side, const Placement& p) {
        TablebaseIndexFunction f = entry.functions[side];
        uint64_t index = indexOf(f, men, p);
        for (int g = 1; g < (men.hasPawns ? 2 : 8); g++) {
            uint64_t image = indexOf(f, men, transformPlacement(men, p, g));
            if (!men.hasPawns && kingsShareLongDiagonal(p)) {
                uint64_t transposed = indexOf(f, men, transformPlacement(men, p, 4));
                EXPECT_TRUE(image == index || image == transposed)
                    << entry.tableName << " side " << side;
            } else {
                EXPECT_EQ(image, index) << entry.tableName << " side " << side << " symmetry " << g;
            }
            checked++;
        }
    });
    EXPECT_GT(checked, 0u);
}

TEST_F(IndexFunctions, BothKingsOnTheDiagonalKeepTwoIndices)
{
    // kqk black to move, kings a1 and c3, the queen off the diagonal: the
    // placement and its mirror image in the diagonal stay apart.
    Slots one(A1, C3), other(A1, C3);
    one.white[12] = G2;
    other.white[12] = B7;
    uint64_t a = indexKqkBlackToMove(one.white, one.black, noEnPassantSquare, 0);
    uint64_t b = indexKqkBlackToMove(other.white, other.black, noEnPassantSquare, 0);
    EXPECT_NE(a, b);
    // With the other king below the diagonal the mirror image is folded.
    Slots below(B1, C3), above(A2, C3);
    below.white[12] = G5;
    above.white[12] = E7;
    EXPECT_EQ(indexKqkBlackToMove(below.white, below.black, noEnPassantSquare, 0),
              indexKqkBlackToMove(above.white, above.black, noEnPassantSquare, 0));
}

TEST_F(IndexFunctions, InvertMirrorsTheRanksOfPawnTablesOnly)
{
    forSampledPlacements(202, [&](const TableIndexFunctions& entry, const TableMenList& men,
                                  int side, const Placement& p) {
        TablebaseIndexFunction f = entry.functions[side];
        uint64_t index = indexOf(f, men, p, 0);
        if (men.hasPawns) {
            // A caller whose board has the table's white moving down passes
            // the turned squares with invert set: the ranks mirrored by hand.
            Placement turned = transformPlacement(men, p, 2);
            EXPECT_EQ(indexOf(f, men, turned, 1), index) << entry.tableName << " side " << side;
        } else {
            uint64_t inverted = indexOf(f, men, p, 1);
            EXPECT_EQ(inverted, index) << entry.tableName << " side " << side;
        }
    });
}

TEST_F(IndexFunctions, LikeMenInAnyOrderGiveOneIndex)
{
    forSampledPlacements(303, [&](const TableIndexFunctions& entry, const TableMenList& men,
                                  int side, const Placement& p) {
        TablebaseIndexFunction f = entry.functions[side];
        uint64_t index = indexOf(f, men, p);
        // Every permutation within each run of like men.
        std::vector<int> order(men.count);
        for (int i = 0; i < men.count; i++)
            order[i] = i;
        for (int start = 0; start < men.count;) {
            int end = start + 1;
            while (end < men.count && followsLikeMan(men, end))
                end++;
            if (end - start > 1) {
                std::sort(order.begin() + start, order.begin() + end);
                do {
                    Placement permuted = p;
                    for (int i = start; i < end; i++)
                        permuted.squares[i] = p.squares[order[i]];
                    EXPECT_EQ(indexOf(f, men, permuted), index)
                        << entry.tableName << " side " << side;
                } while (std::next_permutation(order.begin() + start, order.begin() + end));
            }
            start = end;
        }
    });
}

TEST_F(IndexFunctions, SymmetricTablesIndexBlackToMoveAsTheReversedPosition)
{
    // knkn, kbkb, krkr, kqkq: the black-to-move function reads the
    // white-to-move file with the colours exchanged.
    std::mt19937_64 random(404);
    for (const char* name : {"knkn", "kbkb", "krkr", "kqkq"}) {
        const TableIndexFunctions* entry = nullptr;
        for (int t = 0; t < indexFunctionsUpToFiveMen.count; t++)
            if (strcmp(indexFunctionsUpToFiveMen.entries[t].tableName, name) == 0)
                entry = &indexFunctionsUpToFiveMen.entries[t];
        ASSERT_NE(entry, nullptr);
        TableMenList men = menOfTable(name);
        for (int i = 0; i < SAMPLES_PER_SIDE; i++) {
            Placement p = randomLegalPlacement(men, BLACK, random);
            Placement reversed = p;
            std::swap(reversed.kings[0], reversed.kings[1]);
            std::swap(reversed.squares[0], reversed.squares[1]);
            EXPECT_EQ(indexOf(entry->functions[1], men, p),
                      indexOf(entry->functions[0], men, reversed))
                << name;
        }
    }
}

} // namespace
