// Bitboard primitives and square tables, checked against plain loops over
// the bits and squares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "board_testing.h"
#include "core/bitboard.h"
#include "core/position.h"

namespace {

// Only the bitboard fields of the record: nothing else is read here.
void placePiece(Position* p, int square, int code)
{
    // Bits are only ever added here, so the record must start zeroed and each square be used once.
    // A second piece on the same square would leave the first one's bit in its own set.
    p->board[square] = code;
    p->piecesOfCode[code] |= bit(square);
    // The low bit of a piece code is its colour, so the code alone selects both sets.
    p->piecesOfColor[code & 1] |= bit(square);
    p->occupied |= bit(square);
}

// Serves as the reference order for the tables and pop functions: it walks from h8 (63) down to a1
// (0), so the value 11, binary 1011, gives 3, 1, 0. An empty board gives an empty list.
std::vector<int> squaresDescending(Bitboard b)
{
    std::vector<int> squares;
    for (int s = 63; s >= 0; s--)
        if (b & bit(s))
            squares.push_back(s);
    return squares;
}

// Bitboards with few, many and middling numbers of squares.
std::vector<Bitboard> sampleBitboards()
{
    // The fixed samples are the empty and the full board, the two end squares alone and together,
    // and each 16-bit chunk filled by itself, since the tables work chunk by chunk.
    std::vector<Bitboard> samples = {0,
                                     ~0ULL,
                                     1,
                                     1ULL << 63,
                                     0x8000000000000001ULL,
                                     0x0000ffff00000000ULL,
                                     0x00000000ffff0000ULL,
                                     0xffff000000000000ULL,
                                     0x000000000000ffffULL};
    // The fixed seed gives the same samples in every run, so a failure can be repeated.
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 3000; i++) {
        Bitboard b = random();
        // Each AND halves the expected number of squares: a plain random word has about 32, two
        // words ANDed about 16, and four words ANDed about 4.
        if (i % 3 == 1)
            b &= random();
        if (i % 3 == 2)
            b &= random() & random() & random();
        samples.push_back(b);
    }
    return samples;
}

} // namespace

TEST(BitboardTables, SixteenBitScanAndCountTablesMatchBitLoop)
{
    // Zero has no set bit, so both scans answer -1. The loop below starts at 1 and leaves this
    // entry to these checks.
    EXPECT_EQ(highestBitOf16[0], -1);
    EXPECT_EQ(lowestBitOf16[0], -1);
    EXPECT_EQ(bitCountOf16[0], 0);
    for (int v = 1; v < 65536; v++) {
        int highest = -1, lowest = -1, count = 0;
        for (int b = 0; b < 16; b++) {
            if (v & (1 << b)) {
                // Bits are visited upwards, so the first hit stays as the lowest while the highest
                // is overwritten by each later hit. For v = 10, binary 1010, this ends with lowest
                // 1, highest 3 and count 2.
                if (lowest < 0)
                    lowest = b;
                highest = b;
                count++;
            }
        }
        ASSERT_EQ(highestBitOf16[v], highest) << v;
        ASSERT_EQ(lowestBitOf16[v], lowest) << v;
        ASSERT_EQ(bitCountOf16[v], count) << v;
    }
}

TEST(BitboardTables, SquareListOfChunksHoldsSquaresHighestFirst)
{
    for (int chunk = 0; chunk < 4; chunk++) {
        for (int v = 0; v < 65536; v++) {
            // Chunk n covers squares 16n to 16n + 15. The cast must come before the shift, because
            // a shift by up to 48 does not fit in an int.
            std::vector<int> expected = squaresDescending((Bitboard)v << (16 * chunk));
            const SquareListRecord* record = &squareListOf16[chunk][v];
            // The count is asserted first, so the loop after it compares only entries that belong
            // to the list.
            ASSERT_EQ(record->count, (int)expected.size()) << chunk << " " << v;
            for (size_t i = 0; i < expected.size(); i++)
                ASSERT_EQ(record->squares[i], expected[i]) << chunk << " " << v;
        }
    }
    // The two records the tables are usually explained with.
    EXPECT_EQ(squareListOf16[0][11].count, 3);
    // 11 is binary 1011, so in chunk 0 the squares are 3, 1 and 0.
    EXPECT_EQ(squareListOf16[0][11].squares[0], 3);
    EXPECT_EQ(squareListOf16[0][11].squares[1], 1);
    EXPECT_EQ(squareListOf16[0][11].squares[2], 0);
    // 0x8001 has bits 15 and 0 set. Chunk 3 adds 48 to each, which gives 63 and 48.
    EXPECT_EQ(squareListOf16[3][0x8001].count, 2);
    EXPECT_EQ(squareListOf16[3][0x8001].squares[0], 63);
    EXPECT_EQ(squareListOf16[3][0x8001].squares[1], 48);
}

TEST(BitboardPrimitives, CountSquaresAndTestSquareMatchBitLoop)
{
    for (Bitboard b : sampleBitboards()) {
        int count = 0;
        for (int s = 0; s < 64; s++) {
            // The comparison is with a truth value, so the raw masked bit, such as 8 for d1, would
            // not pass as an answer.
            ASSERT_EQ(testSquare(b, s), ((b >> s) & 1) != 0);
            count += (int)((b >> s) & 1);
        }
        ASSERT_EQ(countSquares(b), count) << std::hex << b;
    }
    EXPECT_EQ(countSquares(~0ULL), 64);
    EXPECT_EQ(countSquares(0), 0);
}

TEST(BitboardPrimitives, PopHighestAndLowestSquareOnEdgeCases)
{
    // Several pairs straddle a boundary inside the word: h2 and a3 are squares 15 and 16, on
    // either side of a chunk border, and h4 and a5 are 31 and 32, on either side of the 32-bit
    // halves.
    struct Case {
        Bitboard b;
        int highest, lowest;
    } cases[] = {
        {0, -1, -1},
        {bit(A1), A1, A1},
        {bit(H8), H8, H8},
        {~0ULL, H8, A1},
        {setOf({A3, H2}), A3, H2},
        {setOf({E5, D4}), E5, D4},
        {setOf({H4, A5}), A5, H4},
    };
    for (const Case& c : cases) {
        Bitboard b = c.b;
        EXPECT_EQ(popHighestSquare(&b), c.highest) << std::hex << c.b;
        // A pop clears just the square it returns. On an empty set it returns -1 and must leave
        // the set as it was; the test for a negative square also keeps bit() from being called
        // with -1.
        EXPECT_EQ(b, c.highest < 0 ? c.b : (c.b & ~bit(c.highest)));
        // The first pop took a square out, so the second one needs a fresh copy.
        b = c.b;
        EXPECT_EQ(popLowestSquare(&b), c.lowest) << std::hex << c.b;
        EXPECT_EQ(b, c.lowest < 0 ? c.b : (c.b & ~bit(c.lowest)));
    }
}

TEST(BitboardPrimitives, PoppingTakesEverySquareOnceInOrder)
{
    for (Bitboard original : sampleBitboards()) {
        std::vector<int> descending = squaresDescending(original);
        Bitboard b = original;
        for (int expected : descending)
            ASSERT_EQ(popHighestSquare(&b), expected) << std::hex << original;
        // After as many pops as there were squares the set must be empty, and one more pop must
        // report that with -1.
        ASSERT_EQ(b, 0u);
        ASSERT_EQ(popHighestSquare(&b), -1);

        b = original;
        // Popping from the low end must give the same squares in the opposite order, so the one
        // reference list is read backwards.
        for (auto it = descending.rbegin(); it != descending.rend(); ++it)
            ASSERT_EQ(popLowestSquare(&b), *it) << std::hex << original;
        ASSERT_EQ(b, 0u);
        ASSERT_EQ(popLowestSquare(&b), -1);
    }
}

TEST(BitboardPrimitives, SquareListGoesChunkByChunkHighestFirstWithinChunk)
{
    // A full board, which is among the samples, needs all 64 entries.
    uint8_t out[64];
    // The order is not descending over the whole board. Chunk 0 comes first with h2 (15) before a1
    // (0), then chunk 1 with a3 (16), and last chunk 3 with h8 (63).
    ASSERT_EQ(getSquareList(setOf({A1, H2, A3, H8}), out), 4);
    EXPECT_EQ(out[0], H2);
    EXPECT_EQ(out[1], A1);
    EXPECT_EQ(out[2], A3);
    EXPECT_EQ(out[3], H8);

    EXPECT_EQ(getSquareList(0, out), 0);

    for (Bitboard b : sampleBitboards()) {
        std::vector<int> expected;
        for (int chunk = 0; chunk < 4; chunk++)
            for (int s = 16 * chunk + 15; s >= 16 * chunk; s--)
                if (b & bit(s))
                    expected.push_back(s);
        uint8_t list[64];
        int count = getSquareList(b, list);
        ASSERT_EQ(count, (int)expected.size());
        for (int i = 0; i < count; i++)
            ASSERT_EQ(list[i], expected[i]) << std::hex << b;
    }
}

TEST(BitboardTables, SquareMasksAndRegionsMatchTheirDefinitions)
{
    Bitboard dark = 0, border = 0;
    for (int s = 0; s < 64; s++) {
        // The low three bits of a square are its file and the rest its rank: e4 is 28, so file 4
        // and rank 3, both counted from 0.
        int file = s & 7, rank = s >> 3;
        EXPECT_EQ(squareMask[s], bit(s));
        EXPECT_EQ(squareClearMask[s], ~bit(s));
        // a1 has file 0 and rank 0, and it is dark, so an even sum means a dark square.
        if ((file + rank) % 2 == 0)
            dark |= bit(s);
        if (file == 0 || file == 7 || rank == 0 || rank == 7)
            border |= bit(s);
        // These four sets span the whole board, not just the line through the square: for e4, west
        // is all of files a to d and below is all of ranks 1 to 3.
        Bitboard west = 0, east = 0, below = 0, above = 0;
        for (int t = 0; t < 64; t++) {
            if ((t & 7) < file)
                west |= bit(t);
            if ((t & 7) > file)
                east |= bit(t);
            if ((t >> 3) < rank)
                below |= bit(t);
            if ((t >> 3) > rank)
                above |= bit(t);
        }
        EXPECT_EQ(squaresWestOf[s], west) << s;
        EXPECT_EQ(squaresEastOf[s], east) << s;
        EXPECT_EQ(squaresBelow[s], below) << s;
        EXPECT_EQ(squaresAbove[s], above) << s;
        EXPECT_TRUE(testSquare(getFileMask(file), s));
        EXPECT_TRUE(testSquare(getRankMask(rank), s));
    }
    EXPECT_TRUE(testSquare(darkSquares, A1));
    EXPECT_EQ(darkSquares, dark);
    EXPECT_EQ(lightSquares, ~dark);
    EXPECT_EQ(borderSquares, border);
    // The inner 6 by 6 block has 36 squares, which leaves 64 - 36 = 28 on the border.
    EXPECT_EQ(countSquares(borderSquares), 28);
    EXPECT_EQ(notFileA, ~fileMask[0]);
    EXPECT_EQ(notFileH, ~fileMask[7]);
    EXPECT_EQ(seventhRank, 0x00ff000000000000ULL);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(countSquares(fileMask[i]), 8);
        // Each rank is one byte of the word, with rank 1 in the lowest. Index 6 therefore covers
        // bits 48 to 55, the value expected of seventhRank.
        EXPECT_EQ(rankMask[i], 0xffULL << (8 * i));
    }

    // Rank-1 squares have nothing below, a-file squares nothing to the west.
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(squaresBelow[i], 0u);
        EXPECT_EQ(squaresAbove[56 + i], 0u);
        EXPECT_EQ(squaresWestOf[8 * i], 0u);
        EXPECT_EQ(squaresEastOf[8 * i + 7], 0u);
    }
}

TEST(BitboardTables, FileRangeMaskCoversFilesInEitherOrder)
{
    for (int i = 0; i < 8; i++) {
        for (int j = 0; j < 8; j++) {
            Bitboard expected = 0;
            // Taking the smaller and larger index makes the expected mask the same for [i][j] and
            // [j][i]. With i equal to j it is that single file.
            for (int f = std::min(i, j); f <= std::max(i, j); f++)
                expected |= fileMask[f];
            EXPECT_EQ(fileRangeMask[i][j], expected) << i << " " << j;
        }
    }
    Bitboard cToF = fileMask[2] | fileMask[3] | fileMask[4] | fileMask[5];
    EXPECT_EQ(fileRangeMask[5][2], cToF);
    EXPECT_EQ(fileRangeMask[2][5], cToF);
    // From the a-file to the h-file the range is the entire board.
    EXPECT_EQ(fileRangeMask[0][7], ~0ULL);
}

TEST(BitboardPrimitives, ShiftsAgreeWithPerSquareSteps)
{
    for (Bitboard b : sampleBitboards()) {
        Bitboard west = 0, east = 0, whiteCaptures = 0, blackCaptures = 0, neighbours = 0;
        for (int s = 0; s < 64; s++) {
            if (!(b & bit(s)))
                continue;
            int file = s & 7;
            // The file tests stop a step from wrapping round the edge: a2 is square 8, and 8 - 1
            // would be h1.
            if (file > 0)
                west |= bit(s - 1);
            if (file < 7)
                east |= bit(s + 1);
            // The pawn and king references come from the pieceAttacks table, so this part checks
            // that the shifts and that table agree with each other.
            whiteCaptures |= pieceAttacks[WHITE_PAWN][s];
            blackCaptures |= pieceAttacks[BLACK_PAWN][s];
            neighbours |= pieceAttacks[KING][s];
        }
        ASSERT_EQ(shiftWest(b), west) << std::hex << b;
        ASSERT_EQ(shiftEast(b), east) << std::hex << b;
        ASSERT_EQ(shiftWestAndEast(b), west | east);
        ASSERT_EQ(shiftWhitePawnCaptures(b), whiteCaptures) << std::hex << b;
        ASSERT_EQ(shiftBlackPawnCaptures(b), blackCaptures) << std::hex << b;
        Bitboard spread = b;
        // The set is changed in place, and its own squares are not kept as such: a lone e4 becomes
        // its eight neighbours without e4. A member survives only if it is next to another member.
        spreadToNeighbours(&spread);
        ASSERT_EQ(spread, neighbours) << std::hex << b;
    }
}

TEST(BitboardPrimitives, AddSquaresBetweenJoinsEachSquareToTheCentre)
{
    // The result holds the squares of b and those strictly between each of them and the centre.
    // The centre itself appears only if b already contained it, as the two rows with a1 and d4
    // show.
    struct Case {
        int square;
        Bitboard b, expected;
    } cases[] = {
        {D4, 0, 0},
        {D4, bit(D8), setOf({D5, D6, D7, D8})},
        {D4, setOf({A1, H8, B7}), setOf({A1, B2, C3, H8, E5, F6, G7, B7})}, // b7: no line
        {D4, setOf({A1, D4}), setOf({A1, B2, C3, D4})},
        {D4, setOf({C5, E4}), setOf({C5, E4})}, // neighbours
        {A1, setOf({A8, H1}), (fileMask[0] | rankMask[0]) & ~bit(A1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addSquaresBetween(c.square, c.b), c.expected)
            << c.square << " " << std::hex << c.b;
}

TEST(BitboardPrimitives, PackFromToFillsTheLowTwelveMoveBits)
{
    // The origin takes bits 0 to 5 and the target bits 6 to 11. With a1 as 0 and b4 as 25 this
    // gives 25 * 64 = 1600.
    EXPECT_EQ(packFromTo(A1, B4), 1600);
    // No chess piece can go from a1 to b4, so this value is free to mean "no move" without hiding
    // a real one.
    EXPECT_EQ((Move)packFromTo(A1, B4), NO_MOVE);
    EXPECT_EQ(packFromTo(E2, E4), E2 | (E4 << 6));
    // Both squares are 63, so all twelve bits are set: 63 + 63 * 64 = 4095.
    EXPECT_EQ(packFromTo(H8, H8), 4095);
}

TEST(BitboardPrimitives, PawnPushOriginLooksBackOneOrTwoRanks)
{
    // The origin is one rank back, or two when the target is on the side's double-step rank and
    // the square between is empty. No pawn is looked for: on an empty board e4 still gives e2, so
    // the caller must know that a push took place.
    struct Case {
        int colour, square;
        Bitboard occupancy, expected;
    } cases[] = {
        {WHITE, E4, 0, bit(E2)},
        {WHITE, E4, bit(E3), bit(E3)},
        {WHITE, E5, 0, bit(E4)},
        {WHITE, E5, bit(E4), bit(E4)},
        {WHITE, E3, 0, bit(E2)},
        {WHITE, A8, 0, bit(A7)},
        {BLACK, D5, 0, bit(D7)},
        {BLACK, D5, bit(D6), bit(D6)},
        {BLACK, D4, 0, bit(D5)},
        {BLACK, H1, 0, bit(H2)},
        // No square lies behind the first rank: nothing, never a read off the board.
        {WHITE, C1, 0, 0},
        {BLACK, C8, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getPawnPushOrigin(c.colour, c.square, c.occupancy), c.expected)
            << c.colour << " " << c.square;
}

TEST(BitboardPrimitives, PieceTargetsByCode)
{
    Bitboard occupancy = setOf({D5, F5, E3, C6, A2, B3});
    // For pawns the attacks column holds only captures onto occupied squares, unlike the plain
    // pawn entries of pieceAttacks; for the other codes both columns are equal. The last row fixes
    // that NO_PIECE is treated like a queen.
    struct Case {
        int square, code;
        Bitboard moveTargets, attacks;
    } cases[] = {
        // Pawns: captures only onto occupied squares, pushes onto empty ones.
        {E4, WHITE_PAWN, setOf({D5, F5, E5}), setOf({D5, F5})},
        {E2, WHITE_PAWN, 0, 0}, // e3 blocks both pushes
        {D2, WHITE_PAWN, setOf({D3, D4, E3}), setOf({E3})},
        {B2, WHITE_PAWN, 0, 0},
        {A7, WHITE_PAWN, setOf({A8}), 0},
        {D7, BLACK_PAWN, setOf({C6, D6}), setOf({C6})}, // d5 blocks the double step only
        {C4, BLACK_PAWN, setOf({B3, C3}), setOf({B3})},
        {A2, BLACK_PAWN, setOf({A1}), 0},
        {H8, WHITE_PAWN, 0, 0}, // nothing beyond the board
        {H1, BLACK_PAWN, 0, 0},
        // Pieces: colour does not matter, own pieces are not removed.
        {B1, WHITE_KNIGHT, pieceAttacks[KNIGHT][B1], pieceAttacks[KNIGHT][B1]},
        {B1, BLACK_KNIGHT, pieceAttacks[KNIGHT][B1], pieceAttacks[KNIGHT][B1]},
        {E1, BLACK_KING, pieceAttacks[KING][E1], pieceAttacks[KING][E1]},
        {D4, WHITE_ROOK, getRookAttacks(D4, occupancy), getRookAttacks(D4, occupancy)},
        {D4, BLACK_BISHOP, getBishopAttacks(D4, occupancy), getBishopAttacks(D4, occupancy)},
        {D4, BLACK_QUEEN, getQueenAttacks(D4, occupancy), getQueenAttacks(D4, occupancy)},
        {D4, NO_PIECE, getQueenAttacks(D4, occupancy), getQueenAttacks(D4, occupancy)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getPieceMoveTargets(c.square, c.code, occupancy), c.moveTargets)
            << c.square << " " << c.code;
        EXPECT_EQ(getPieceAttacks(c.square, c.code, occupancy), c.attacks)
            << c.square << " " << c.code;
    }
}

TEST(BitboardTables, SecondInitialisationLeavesTablesAlone)
{
    // The flag must already be set here, otherwise the call below would rightly fill the tables.
    EXPECT_EQ(bitboardsInitialised, 1);
    Bitboard saved = fileRangeMask[3][3];
    // The d-file entry is never zero when properly filled, so zero works as a marker: had the
    // second call filled the table again, the marker would be gone.
    fileRangeMask[3][3] = 0;
    initialiseBitboards();
    EXPECT_EQ(fileRangeMask[3][3], 0u);
    // The table is global, so the true value must go back before other tests read it.
    fileRangeMask[3][3] = saved;
}

TEST(BitboardPrimitives, PiecesExceptPawnsKeepKingAndDropOtherColour)
{
    // The braces zero the whole record, as placePiece needs.
    Position p{};
    struct Placement {
        int square, code;
    } placements[] = {{E1, WHITE_KING},   {D1, WHITE_QUEEN}, {A1, WHITE_ROOK},   {C1, WHITE_BISHOP},
                      {G1, WHITE_KNIGHT}, {E2, WHITE_PAWN},  {F2, WHITE_PAWN},   {E8, BLACK_KING},
                      {D8, BLACK_QUEEN},  {H8, BLACK_ROOK},  {F8, BLACK_BISHOP}, {B8, BLACK_KNIGHT},
                      {D7, BLACK_PAWN}};
    for (const Placement& placement : placements)
        placePiece(&p, placement.square, placement.code);
    EXPECT_EQ(getPiecesExceptPawns(&p, WHITE), setOf({E1, D1, A1, C1, G1}));
    EXPECT_EQ(getPiecesExceptPawns(&p, BLACK), setOf({E8, D8, H8, F8, B8}));
    EXPECT_EQ(getPiecesExceptPawnsAndKing(&p, WHITE), setOf({D1, A1, C1, G1}));
    EXPECT_EQ(getPiecesExceptPawnsAndKing(&p, BLACK), setOf({D8, H8, F8, B8}));

    // With only king and pawns the first function still returns the king, while the second returns
    // an empty set.
    Position kingsAndPawns{};
    placePiece(&kingsAndPawns, E1, WHITE_KING);
    placePiece(&kingsAndPawns, A2, WHITE_PAWN);
    placePiece(&kingsAndPawns, E8, BLACK_KING);
    EXPECT_EQ(getPiecesExceptPawns(&kingsAndPawns, WHITE), bit(E1));
    EXPECT_EQ(getPiecesExceptPawnsAndKing(&kingsAndPawns, WHITE), 0u);
    EXPECT_EQ(getPiecesExceptPawnsAndKing(&kingsAndPawns, BLACK), 0u);
}
