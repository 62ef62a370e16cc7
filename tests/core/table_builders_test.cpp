// The start-up builders of the scan, count, square-list and magic tables
// give bit for bit the tables of the slower builders they replaced, which
// are kept here as the reference: scans and counts bit by bit, square lists
// bit by bit with cleared slots, and the magic tables through 46-byte line
// occupancies with every subset chosen by a 12-bit counter.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/bitboard.h"

namespace {

// ---------------------------------------------------------------------------
// The replaced builders
// ---------------------------------------------------------------------------

constexpr int LINE_OCCUPANCY_BYTES = 46;
// The values index lineStep and the first dimension of LineAttackRecord::attacks, so their order
// must match lineStep.
enum LineKind { RANK_LINE = 0, FILE_LINE = 1, A1H8_LINE = 2, H1A8_LINE = 3 };

// One direction per line as {file, rank}; the opposite one comes from multiplying by sign -1.
const int lineStep[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
// Straight steps are 0-3 and diagonal steps 4-7; callers of emptyBoardRays pick rook or bishop
// rays by these ranges.
const int kingSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

bool isOnBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Byte of the square's line in a line occupancy: ranks 1-8 in bytes 0-7,
// files a-h in 8-15, a1-h8 diagonals in 16-30, h1-a8 diagonals in 31-45.
int lineByte(int square, int line)
{
    int file = square & 7, rank = square >> 3;
    switch (line) {
    case RANK_LINE:
        return rank;
    case FILE_LINE:
        return 8 + file;
    case A1H8_LINE:
        // file - rank is constant along such a diagonal and runs from -7 (a8) to 7 (h1), so 23
        // moves it to 16-30.
        return file - rank + 23;
    default:
        return file + rank + 31;
    }
}

// Bit of the square within its line's byte. The direction differs between lines, which is harmless
// because the attack tables and the occupancies both take their bits from here.
int lineBit(int square, int line)
{
    int file = square & 7, rank = square >> 3;
    switch (line) {
    case RANK_LINE:
        return 7 - file;
    case FILE_LINE:
        return 7 - rank;
    case A1H8_LINE:
        return 7 - rank;
    default:
        return rank;
    }
}

// Attacks from one square, indexed by line and then by that line's occupancy byte.
struct LineAttackRecord {
    Bitboard attacks[4][256];
};

void buildLineAttacks(LineAttackRecord* lineAttacks)
{
    for (int square = 0; square < 64; square++) {
        for (int line = 0; line < 4; line++) {
            // All 256 bytes are filled, even on short diagonals; bits that match no square of the
            // line are never tested and change nothing.
            for (int value = 0; value < 256; value++) {
                Bitboard attacks = 0;
                for (int sign = -1; sign <= 1; sign += 2) {
                    int file = (square & 7) + sign * lineStep[line][0];
                    int rank = (square >> 3) + sign * lineStep[line][1];
                    while (isOnBoard(file, rank)) {
                        int target = rank * 8 + file;
                        // The target is added before the blocker test, so the first occupied
                        // square counts as attacked. From a1 along the rank with c1 occupied (bit
                        // 5, value 32) the result is b1 and c1.
                        attacks |= 1ULL << target;
                        if (value & (1 << lineBit(target, line)))
                            break;
                        file += sign * lineStep[line][0];
                        rank += sign * lineStep[line][1];
                    }
                }
                lineAttacks[square].attacks[line][value] = attacks;
            }
        }
    }
}

void setLineOccupancy(uint8_t* occupancy, Bitboard squares)
{
    // The caller reuses one buffer for each subset, so bits of the previous one must go first.
    memset(occupancy, 0, LINE_OCCUPANCY_BYTES);
    for (int square = 0; square < 64; square++)
        if (squares & (1ULL << square))
            for (int line = 0; line < 4; line++)
                occupancy[lineByte(square, line)] |= (uint8_t)(1 << lineBit(square, line));
}

// Bit k of the counter selects the k-th lowest square of the mask. Mask 0x16 (squares 1, 2, 4)
// with counter 5 gives squares 1 and 4, 0x12. Counter bits beyond the mask's squares are ignored.
Bitboard maskSubset(Bitboard mask, int counter)
{
    Bitboard subset = 0;
    for (int k = 0; mask != 0; k++) {
        int square = __builtin_ctzll(mask);
        mask &= mask - 1;
        if (counter & (1 << k))
            subset |= 1ULL << square;
    }
    return subset;
}

// Joins the rays of steps first to last, both included; the starting square itself is not part of
// the result.
Bitboard emptyBoardRays(int square, int first, int last)
{
    Bitboard targets = 0;
    for (int d = first; d <= last; d++) {
        int file = (square & 7) + kingSteps[d][0], rank = (square >> 3) + kingSteps[d][1];
        for (; isOnBoard(file, rank); file += kingSteps[d][0], rank += kingSteps[d][1])
            targets |= 1ULL << (rank * 8 + file);
    }
    return targets;
}

void buildReferenceMagics(RookMagicRecord* rooks, BishopMagicRecord* bishops)
{
    // 64 records of 4 * 256 bitboards take 512 KB, hence the heap.
    std::unique_ptr<LineAttackRecord[]> lines(new LineAttackRecord[64]);
    buildLineAttacks(lines.get());
    const Bitboard border = 0xff818181818181ffULL;
    uint8_t occupancy[LINE_OCCUPANCY_BYTES];
    for (int square = 0; square < 64; square++) {
        RookMagicRecord* rook = &rooks[square];
        BishopMagicRecord* bishop = &bishops[square];
        // The last square of each ray has nothing behind it, so its occupancy cannot change the
        // attacks. Removing the whole border instead would empty the mask of a rook on a1, which
        // must keep b1-g1 and a2-a7.
        Bitboard rookEdges = 0;
        for (int d = 0; d < 4; d++) {
            int file = (square & 7) + kingSteps[d][0], rank = (square >> 3) + kingSteps[d][1];
            // Stays -1 when the first step already leaves the board, as to the left from the
            // a-file.
            int last = -1;
            for (; isOnBoard(file, rank); file += kingSteps[d][0], rank += kingSteps[d][1])
                last = rank * 8 + file;
            if (last >= 0)
                rookEdges |= 1ULL << last;
        }
        rook->mask = emptyBoardRays(square, 0, 3) & ~rookEdges;
        rook->magic = rookMagicNumbers[square];
        bishop->mask = emptyBoardRays(square, 4, 7) & ~border;
        bishop->magic = bishopMagicNumbers[square];
        // Slots that no subset maps to are not written below, yet the final memcmp covers them, so
        // they must be zero.
        memset(rook->attacks, 0, sizeof(rook->attacks));
        memset(bishop->attacks, 0, sizeof(bishop->attacks));
        const LineAttackRecord* record = &lines[square];
        // 12 bits cover the largest rook mask, 12 squares in a corner. Smaller masks, and all
        // bishop masks, meet the same subsets repeatedly and rewrite the same attacks.
        for (int counter = 0; counter < 4096; counter++) {
            Bitboard subset = maskSubset(rook->mask, counter);
            setLineOccupancy(occupancy, subset);
            // The subset spans both lines, but each lookup reads only the byte of its own line.
            // Edge squares missing from the mask still appear in the attacks, since the line walk
            // runs to the board's edge.
            rook->attacks[(unsigned)((subset * rook->magic) >> ROOK_MAGIC_SHIFT)] =
                record->attacks[RANK_LINE][occupancy[lineByte(square, RANK_LINE)]] |
                record->attacks[FILE_LINE][occupancy[lineByte(square, FILE_LINE)]];
            subset = maskSubset(bishop->mask, counter);
            setLineOccupancy(occupancy, subset);
            bishop->attacks[(unsigned)((subset * bishop->magic) >> BISHOP_MAGIC_SHIFT)] =
                record->attacks[A1H8_LINE][occupancy[lineByte(square, A1H8_LINE)]] |
                record->attacks[H1A8_LINE][occupancy[lineByte(square, H1A8_LINE)]];
        }
    }
}

// ---------------------------------------------------------------------------
// Comparisons
// ---------------------------------------------------------------------------

TEST(TableBuilders, ScanAndCountTablesMatchBitByBitBuilder)
{
    // Zero has no set bit for the searches below to stop at, so it is checked apart and the loop
    // starts at 1.
    EXPECT_EQ(highestBitOf16[0], -1);
    EXPECT_EQ(lowestBitOf16[0], -1);
    EXPECT_EQ(bitCountOf16[0], 0);
    int mismatches = 0;
    for (int value = 1; value < 65536; value++) {
        int highest = 15, lowest = 0, count = 0;
        while (!(value & (1 << highest)))
            highest--;
        while (!(value & (1 << lowest)))
            lowest++;
        for (int bit = 0; bit < 16; bit++)
            count += (value >> bit) & 1;
        mismatches += highestBitOf16[value] != highest || lowestBitOf16[value] != lowest ||
                      bitCountOf16[value] != count;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TableBuilders, SquareListsMatchBitByBitBuilder)
{
    int mismatches = 0;
    for (int chunk = 0; chunk < 4; chunk++) {
        for (int value = 0; value < 65536; value++) {
            SquareListRecord expected;
            memset(&expected, 0, sizeof expected);
            // Squares are listed from the highest bit down, and the order is compared too: chunk 1
            // with value 5 gives 18, 16 and count 2.
            for (int bit = 15; bit >= 0; bit--)
                if (value & (1 << bit))
                    expected.squares[expected.count++] = (uint8_t)(16 * chunk + bit);
            mismatches += memcmp(&expected, &squareListOf16[chunk][value], sizeof expected) != 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TableBuilders, MagicTablesMatchLineOccupancyBuilder)
{
    std::unique_ptr<RookMagicRecord[]> rooks(new RookMagicRecord[64]);
    std::unique_ptr<BishopMagicRecord[]> bishops(new BishopMagicRecord[64]);
    buildReferenceMagics(rooks.get(), bishops.get());
    for (int square = 0; square < 64; square++) {
        // Covers mask, magic and every attack slot, so equal attacks stored in different slots
        // would still fail.
        EXPECT_EQ(memcmp(&rooks[square], &rookMagics[square], sizeof(RookMagicRecord)), 0)
            << "rook record of square " << square;
        EXPECT_EQ(memcmp(&bishops[square], &bishopMagics[square], sizeof(BishopMagicRecord)), 0)
            << "bishop record of square " << square;
    }
}

TEST(TableBuilders, EmptyBoardSliderRowsMatchRayWalk)
{
    for (int square = 0; square < 64; square++) {
        // Row 6 must hold the straight rays and row 10 the diagonal ones; from a1 that is 14 and 7
        // squares.
        EXPECT_EQ(pieceAttacks[6][square], emptyBoardRays(square, 0, 3)) << square;
        EXPECT_EQ(pieceAttacks[10][square], emptyBoardRays(square, 4, 7)) << square;
    }
}

} // namespace
