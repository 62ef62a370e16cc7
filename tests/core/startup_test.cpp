/*
 * Reads the distance, castling and history tables with no set-up call of its own, so they must be
 * filled before the tests run, and compares them with values worked out by hand.
 */
#include <gtest/gtest.h>

#include "core/bitboard.h"
#include "core/move.h"

TEST(Startup, SquareDistanceTables)
{
    struct Case {
        int a, b, file, rank, king, taxicab;
    } cases[] = {
        {A1, A1, 0, 0, 0, 0}, {A1, H8, 7, 7, 7, 14}, {H1, A8, 7, 7, 7, 14}, {B1, C3, 1, 2, 2, 3},
        {D4, E5, 1, 1, 1, 2}, {A2, G3, 6, 1, 6, 7},  {E1, E8, 0, 7, 7, 7},  {H4, A4, 7, 0, 7, 7},
    };
    for (const Case& c : cases) {
        // The second turn swaps the squares, so [a][b] and [b][a] must agree: B1 and C3 give king
        // max(1, 2) = 2 and taxicab 1 + 2 = 3 both ways.
        for (int turn = 0; turn < 2; turn++) {
            int a = turn ? c.b : c.a;
            int b = turn ? c.a : c.b;
            EXPECT_EQ(fileDistance[a][b], c.file) << a << " " << b;
            EXPECT_EQ(rankDistance[a][b], c.rank) << a << " " << b;
            EXPECT_EQ(kingDistance[a][b], c.king) << a << " " << b;
            EXPECT_EQ(taxicabDistance[a][b], c.taxicab) << a << " " << b;
        }
    }
    // King distance is the number of king moves: one step reaches exactly
    // the squares at distance 1.
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++)
            EXPECT_EQ(kingDistance[a][b] == 1, (getKingAttacks(a) >> b & 1) != 0) << a << " " << b;
}

TEST(Startup, CastlingRightsOfEachColour)
{
    // The two masks may not overlap: 3 is bits 0-1 and 12 is bits 2-3.
    EXPECT_EQ(castlingRightsOfColour[WHITE], 3);
    EXPECT_EQ(castlingRightsOfColour[BLACK], 12);
}

TEST(Startup, HistoryPieceOffsets)
{
    // Codes 4 to 15 each own a different multiple of 4096, from 0 to 11 times; codes 0 to 3 share
    // offset 0 with code 4.
    const int expected[16] = {0,     0,     0,     0,     0,     24576, 8192, 32768,
                              16384, 40960, 12288, 36864, 20480, 45056, 4096, 28672};
    for (int code = 0; code < 16; code++)
        EXPECT_EQ(historyPieceOffset[code], expected[code]) << code;
}
