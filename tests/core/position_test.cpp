/*
 * Checks that a position's derived fields (keys, bitboards, counts, phase, king squares) and the
 * module's lookup tables hold the values the rest of the engine relies on. Most tests turn a FEN
 * into a position through one helper and compare fields with constants or with keys rebuilt here
 * from the Zobrist table. Others overwrite the board or stored fields by hand and derive again,
 * which shows that derivation recomputes its results from the board instead of trusting old
 * values. Castling rights and the en-passant square are both input and output of that step: they
 * are read, reduced to what the board supports, and written back.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/bitboard.h"
#include "core/fen.h"
#include "core/position.h"

namespace {

// The order matters: clearing gives the basic fields defined values, parsing fills them from the
// text, and deriving computes the rest from the board. A parse failure is reported with EXPECT
// because the ASSERT macros need a function returning void, so the remaining steps still run.
Position fromFen(const char* fen)
{
    Position p;
    clearPosition(&p);
    EXPECT_EQ(parseFen(fen, &p), 0) << fen;
    derivePositionData(&p);
    return p;
}

// Key of the placement alone, without castling or en-passant parts.
uint64_t placementKey(const Position* p)
{
    uint64_t key = 0;
    // The row is the piece code and the column the square. XOR makes the scan order irrelevant, so
    // this must match a key built up in any other order.
    for (int s = 0; s < 64; s++)
        if (p->board[s] != NO_PIECE)
            key ^= zobristKeys[p->board[s]][s];
    return key;
}

} // namespace

TEST(Position, StartPositionDerivedFields)
{
    const Position p = fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(p.castlingRights, 15);
    // A queen weighs 4, a rook 2, a knight or bishop 1, so each side has 4 + 2*2 + 4*1 = 12. The
    // full 24 corresponds to phase 0.
    EXPECT_EQ(p.materialWeight, 24);
    EXPECT_EQ(p.phase, 0);
    EXPECT_EQ(p.balance, 0); // the piece-square values of both sides cancel
    EXPECT_EQ(p.occupied, 0xffff00000000ffffULL);
    EXPECT_EQ(p.piecesOfColor[WHITE], 0xffffULL);
    EXPECT_EQ(p.piecesOfColor[BLACK], 0xffff000000000000ULL);
    EXPECT_EQ(p.piecesOfCode[WHITE_PAWN], 0xff00ULL);
    EXPECT_EQ(p.piecesOfCode[BLACK_KNIGHT], squareMask[B8] | squareMask[G8]);
    // Codes 0 to 3 belong to no piece, so their bitboards must stay empty.
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(p.piecesOfCode[c], 0u);
    EXPECT_EQ(p.kingSquare[WHITE], E1);
    EXPECT_EQ(p.kingSquare[BLACK], E8);
    for (int colour = 0; colour < 2; colour++) {
        EXPECT_EQ(p.pieceCount[colour], 16);
        EXPECT_EQ(p.pawnCount[colour], 8);
    }
    // 1 queen, 2 rooks, 2 knights, 2 bishops per colour.
    EXPECT_EQ(p.materialSignature, 0x22212221u);
    // The signature keeps one hex digit per type and colour, white in the low four digits and
    // black in the high four, with the queen lowest in each half. The colour is the lowest bit of
    // a piece code, so adding 1 to a white code gives the black one.
    for (int colour = 0; colour < 2; colour++) {
        EXPECT_EQ(getPieceCount(&p, WHITE_QUEEN + colour), 1);
        EXPECT_EQ(getPieceCount(&p, WHITE_ROOK + colour), 2);
        EXPECT_EQ(getPieceCount(&p, WHITE_KNIGHT + colour), 2);
        EXPECT_EQ(getPieceCount(&p, WHITE_BISHOP + colour), 2);
        // Kings and pawns are not counted by the signature.
        EXPECT_EQ(getPieceCount(&p, WHITE_KING + colour), 0);
        EXPECT_EQ(getPieceCount(&p, WHITE_PAWN + colour), 0);
    }
}

// The phase runs from 0 with full material to 256 with none, as 256 * (24 - weight) / 24 rounded
// to nearest. Four rooks weigh 8, giving 170.67 and so 171; weight 4 gives 213.33 and so 213.
TEST(Position, WeightAndPhaseFollowTheMaterial)
{
    struct Case {
        const char* fen;
        int weight;
        int phase;
    };
    static const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 8, 171},
        {"4k2r/8/8/8/8/8/8/4K2R w Kk - 0 1", 4, 213},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 256},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 0, 256},
        {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", 8, 171},
        {"2b1kn2/8/8/8/8/8/8/2B1KN2 w - - 0 1", 4, 213},
        // More than the full set: the phase stays 0.
        {"qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", 56, 0},
    };
    for (const Case& c : cases) {
        const Position p = fromFen(c.fen);
        EXPECT_EQ(p.materialWeight, c.weight) << c.fen;
        EXPECT_EQ(p.phase, c.phase) << c.fen;
        if (c.weight <= 88) {
            EXPECT_EQ(p.phase, phaseByWeight[c.weight]) << c.fen;
        }
    }
}

// The rights are bits: 1 for white's h-side, 2 for white's a-side, 4 and 8 the same for black. A
// right survives only if the text grants it and both king and rook of that colour stand at home.
// Losing the h1 rook clears bit 1 (15 to 14), while a displaced white king clears bits 1 and 2 (15
// to 12).
TEST(Position, CastlingRightsWithoutKingOrRookAtHomeAreDropped)
{
    struct Case {
        const char* fen;
        int rights;
    };
    static const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 14},  // h1 rook missing
        {"r3k2r/8/8/8/8/8/8/4K2R w KQkq - 0 1", 13},  // a1 rook missing
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 12}, // white king off e1
        {"r4k1r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3},  // black king off e8
        {"r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 11},  // h8 rook missing
        {"4k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 7},   // a8 rook missing
        {"r3k2n/8/8/8/8/8/8/R3K2B w KQkq - 0 1", 10}, // wrong pieces in the corners
        {"R3k2r/8/8/8/8/8/8/r3K2R w KQkq - 0 1", 5},  // rooks of the wrong colour
        {"r3K2r/8/8/8/8/8/8/R3k2R w KQkq - 0 1", 0},  // kings swapped
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 9},    // only what the text grants
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromFen(c.fen).castlingRights, c.rights) << c.fen;
}

// The square is kept only if the side to move could face a double step that just ended: rank 6 for
// white, rank 3 for black, an enemy pawn directly beyond it, and both the square itself and the
// pawn's origin empty.
TEST(Position, EnPassantSquareThatNoDoubleStepLeftIsDropped)
{
    struct Case {
        const char* fen;
        int square;
    };
    static const Case cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", D6},   // fits
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", D3},   // fits
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", -1},      // no black pawn on e5
        {"4k3/8/8/4P3/8/8/8/4K3 w - e6 0 1", -1},    // a white pawn on e5
        {"4k3/8/8/8/4p3/8/8/4K3 w - e3 0 1", -1},    // white to move, rank 3
        {"4k3/8/8/4p3/8/8/8/4K3 b - e6 0 1", -1},    // black to move, rank 6
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", -1}, // d6 occupied
        {"4k3/3n4/8/3pP3/8/8/8/4K3 w - d6 0 1", -1}, // d7, where the pawn came from, occupied
        {"4k3/8/8/8/3Pp3/3N4/8/4K3 b - d3 0 1", -1}, // d3 occupied
        {"4k3/8/8/8/3Pp3/8/3N4/4K3 b - d3 0 1", -1}, // d2 occupied
    };
    for (const Case& c : cases) {
        const Position p = fromFen(c.fen);
        EXPECT_EQ(p.enPassantSquare, c.square) << c.fen;
        uint64_t expected = placementKey(&p) ^ zobristKeys[0][0];
        // Rights and en-passant squares share row 0, which no piece uses. Rights take columns 0 to
        // 15, and squares on ranks 3 and 6 take 16 to 23 and 40 to 47, so the two never collide. A
        // dropped square must leave no trace in the key.
        if (c.square >= 0)
            expected ^= zobristKeys[0][c.square];
        // The complement comes last, over the finished key, so it also covers the rights and
        // en-passant parts.
        if (p.activeColor == BLACK)
            expected = ~expected;
        EXPECT_EQ(p.hashValue, expected) << c.fen;
    }
}

TEST(Position, DerivingHandlesAnyStoredRightsAndSquare)
{
    Position p = fromFen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
    static const int squares[] = {-7, 64, 100, 1000, -1000};
    for (int square : squares) {
        // Both fields are set again on each pass because deriving rewrites them. The surplus bits
        // of 0xff must be masked off, leaving 15 as kings and rooks are all at home; the rights
        // select a key column, and 255 would lie outside the 64.
        p.castlingRights = 0xff;
        p.enPassantSquare = square;
        derivePositionData(&p);
        EXPECT_EQ(p.castlingRights, 15);
        EXPECT_EQ(p.enPassantSquare, -1);
    }
}

TEST(Position, BlackToMoveKeyIsTheComplementOfWhiteToMove)
{
    static const char* const placements[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR %c KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R %c Kq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 %c - - 0 1",
    };
    for (const char* placement : placements) {
        char white[128], black[128];
        snprintf(white, sizeof white, placement, 'w');
        snprintf(black, sizeof black, placement, 'b');
        const Position w = fromFen(white);
        const Position b = fromFen(black);
        // Only the full key depends on the side to move; the pawn key is the same for both.
        EXPECT_EQ(b.hashValue, ~w.hashValue) << placement;
        EXPECT_EQ(b.pawnKey, w.pawnKey) << placement;
    }
}

TEST(Position, KeysFollowTheirDefinition)
{
    const Position p =
        fromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    // Column 15 stands for all four rights. With white to move and no en-passant square, nothing
    // else enters the key.
    EXPECT_EQ(p.hashValue, placementKey(&p) ^ zobristKeys[0][15]);
    uint64_t pawns = 0;
    for (int s = 0; s < 64; s++)
        if (pieceType(p.board[s]) == PAWN)
            pawns ^= zobristKeys[p.board[s]][s];
    EXPECT_EQ(p.pawnKey, pawns);

    // No rights still contributes the key of rights 0.
    const Position none = fromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(none.hashValue, placementKey(&none) ^ zobristKeys[0][0]);
    // The pawn key has no constant part, so a board without pawns gives 0, unlike the full key,
    // which still carries the key of rights 0.
    EXPECT_EQ(fromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1").pawnKey, 0u);

    // Counters do not enter the keys; rights do.
    EXPECT_EQ(fromFen("4k3/8/8/8/8/8/8/4K3 w - - 37 90").hashValue, none.hashValue);
    EXPECT_NE(fromFen("4k2r/8/8/8/8/8/8/4K2R w K - 0 1").hashValue,
              fromFen("4k2r/8/8/8/8/8/8/4K2R w - - 0 1").hashValue);
}

TEST(Position, ZobristKeysAreDistinctAndNonZero)
{
    // All 16 rows are checked, including those of codes without a piece, since row 0 serves rights
    // and en passant. A zero key would leave a hash unchanged, and a duplicate would let two
    // different features cancel; 16 * 64 distinct keys make a set of 1024.
    std::set<uint64_t> seen;
    for (int c = 0; c < 16; c++)
        for (int s = 0; s < 64; s++) {
            EXPECT_NE(zobristKeys[c][s], 0u);
            seen.insert(zobristKeys[c][s]);
        }
    EXPECT_EQ(seen.size(), 1024u);
}

TEST(Position, ModuleTables)
{
    const int values[16] = {0,   0,   0,   0,   30000, 30000, 540,  540,
                            352, 352, 352, 352, 112,   112,   1024, 1024};
    const uint32_t units[16] = {1,   1,        1,    1,         0, 0, 16, 1048576,
                                256, 16777216, 4096, 268435456, 0, 0, 1,  65536};
    // Both tables are indexed by piece code. Kings and pawns have unit 0 and so leave the
    // signature untouched, and the black unit is the white one shifted left by 16 bits.
    for (int c = 0; c < 16; c++) {
        EXPECT_EQ(pieceValue[c], values[c]) << c;
        EXPECT_EQ(signatureUnit[c], units[c]) << c;
    }
    static const int phases[24] = {256, 245, 235, 224, 213, 203, 192, 181, 171, 160, 149, 139,
                                   128, 117, 107, 96,  85,  75,  64,  53,  43,  32,  21,  11};
    for (int w = 0; w <= 88; w++)
        EXPECT_EQ(phaseByWeight[w], w < 24 ? phases[w] : 0) << w;

    // A move from or to a home square of king or rook takes those rights.
    const struct {
        int square;
        int mask;
    } masks[] = {{A1, 13}, {E1, 12}, {H1, 14}, {A8, 7}, {E8, 3}, {H8, 11}, {D1, 15}, {E4, 15}};
    // The mask is what remains of the rights after an AND: A1 keeps 13 (all but bit 2), E1 keeps
    // 12, and squares such as D1 and E4 keep all 15.
    for (const auto& m : masks)
        EXPECT_EQ(castlingUpdateMask[m.square], m.mask);
    // The index is the king's destination, and the entry is the corner its rook starts from.
    // Squares that are no castling destination hold 0.
    EXPECT_EQ(castlingRookOrigin[C1], A1);
    EXPECT_EQ(castlingRookOrigin[G1], H1);
    EXPECT_EQ(castlingRookOrigin[C8], A8);
    EXPECT_EQ(castlingRookOrigin[G8], H8);
    EXPECT_EQ(castlingRookOrigin[E1], 0);
}

TEST(Position, MaterialCodesCapTheirCounters)
{
    // The index packs the counts of queens, rooks, n and p into four bits each. The code caps them
    // at 1, 3, 3 and 3 and places them at bits 0, 1, 5 and 7.
    auto code = [](int q, int r, int n, int p) {
        return materialCodeTable[q + 16 * r + 256 * n + 4096 * p];
    };
    EXPECT_EQ(code(0, 0, 0, 0), 0);
    EXPECT_EQ(code(1, 0, 0, 0), 1);
    EXPECT_EQ(code(2, 0, 0, 0), code(1, 0, 0, 0));
    EXPECT_EQ(code(9, 0, 0, 0), 1);
    EXPECT_EQ(code(0, 1, 0, 0), 2);
    EXPECT_EQ(code(0, 4, 0, 0), code(0, 3, 0, 0));
    EXPECT_EQ(code(0, 3, 0, 0), 6);
    EXPECT_EQ(code(0, 0, 1, 0), 32);
    EXPECT_EQ(code(0, 0, 10, 0), 96);
    EXPECT_EQ(code(0, 0, 0, 1), 128);
    EXPECT_EQ(code(0, 0, 0, 8), code(0, 0, 0, 3));
    // Capped to 1, 3, 3 and 3, these counts give 1 + 3*2 + 3*32 + 3*128 = 487.
    EXPECT_EQ(code(9, 10, 10, 8), 487);
    // Bits 3 and 4 stay free for the bishops.
    for (int i = 0; i < MATERIAL_CODE_TABLE_SIZE; i++)
        ASSERT_EQ(materialCodeTable[i] & 24, 0) << i;
    // Entries outside the counted ranges are 0.
    EXPECT_EQ(code(10, 0, 0, 0), 0);
    EXPECT_EQ(code(0, 11, 0, 0), 0);
    EXPECT_EQ(code(0, 0, 0, 9), 0);
}

TEST(Position, ClearPositionResetsTheBasicFields)
{
    Position p = fromFen("4k3/8/8/3pP3/8/8/8/4K3 b - d6 5 30");
    // Set by hand because the FEN grants no rights, so that the reset to 0 below is visible.
    p.castlingRights = 3;
    clearPosition(&p);
    for (int s = 0; s < 64; s++)
        EXPECT_EQ(p.board[s], NO_PIECE);
    EXPECT_EQ(p.activeColor, WHITE);
    EXPECT_EQ(p.castlingRights, 0);
    EXPECT_EQ(p.enPassantSquare, -1);
    EXPECT_EQ(p.halfMoveClock, 0);
    EXPECT_EQ(p.moveNumber, 1);
}

// Deriving writes a king square only when it finds that king, so without one the earlier value
// stays. The piece count, in contrast, starts afresh and drops to 0.
TEST(Position, ColourWithoutKingKeepsItsOldKingSquare)
{
    Position p = fromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    p.board[E1] = NO_PIECE;
    derivePositionData(&p);
    EXPECT_EQ(p.kingSquare[WHITE], E1);
    EXPECT_EQ(p.kingSquare[BLACK], E8);
    EXPECT_EQ(p.pieceCount[WHITE], 0);
}

TEST(Position, AbsurdBoardsDeriveWithoutOverflow)
{
    // 64 queens or 64 pawns: the sums wrap instead of overflowing.
    Position p;
    clearPosition(&p);
    for (int s = 0; s < 64; s++)
        p.board[s] = WHITE_QUEEN;
    derivePositionData(&p);
    EXPECT_EQ(p.pieceCount[WHITE], 64);
    // 64 queens weigh 256, far past the 0 to 88 span checked for the phase table, so the phase
    // must come out as 0 without reading the table at that weight.
    EXPECT_EQ(p.phase, 0);
    for (int s = 0; s < 64; s++)
        p.board[s] = BLACK_PAWN;
    derivePositionData(&p);
    EXPECT_EQ(p.pawnCount[BLACK], 64);
    // Pawns add nothing to the signature, so 0 also shows that nothing remains from the queens
    // derived before.
    EXPECT_EQ(p.materialSignature, 0u);
}
