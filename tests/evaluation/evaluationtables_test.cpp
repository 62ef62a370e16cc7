/*
 * Compares the evaluation tables and bitboard masks with entries worked out by hand, and checks
 * the symmetry between white's and black's parts of them. Scores come packed, so the tests either
 * split them into an opening and an endgame half or compare the packed values whole. One test
 * works on whole positions instead: it parses the lines of a data file, flips the colours and
 * expects the balance to change sign. No test assigns to a table, so none depends on another
 * having run first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "board_testing.h"
#include "core/bitboard.h"
#include "core/fen.h"
#include "core/position.h"
#include "evaluation/evaluationtables.h"
#include "evaluation_testing.h"

namespace {

struct Pair {
    int opening;
    int endgame;
};

Pair pairOf(PackedScore v) { return {getOpeningValue(v), getEndgameValue(v)}; }

} // namespace

TEST(EvaluationTables, PieceSquareValuesWithDefaultOptions)
{
    struct Case {
        int code;
        int square;
        int opening;
        int endgame;
    };
    // The sums give the two halves of a packed entry: the white knight on e5 has 338 + 5 * 4 = 358
    // and 362, the white king on e8 has 8 * -7 = -56 and 12 * -2 = -24.
    static const Case cases[] = {
        {WHITE_PAWN, E4, 88 + 5 + 20, 112},
        {WHITE_PAWN, D3, 88 + 5 + 10, 112},
        {WHITE_PAWN, A2, 88 - 15, 112},
        {WHITE_KNIGHT, A8, 338 - 35 - 100, 352 - 40},
        {WHITE_KNIGHT, H8, 338 - 35 - 100, 352 - 40},
        {WHITE_KNIGHT, E5, 338 + 5 * (1 + 1 + 2), 352 + 10},
        {WHITE_KING, G1, 40, -48},
        {WHITE_KING, E8, 8 * (0 - 7), 12 * (1 - 3)},
        {WHITE_BISHOP, A1, 352 + 2 * (-6) - 10 + 4, 336 + 3 * (-6)},
        {WHITE_BISHOP, C1, 352 + 2 * (-3) - 10, 336 + 3 * (-3)},
        {WHITE_BISHOP, D4, 352 + 2 * 2 + 4, 336 + 3 * 2},
        {WHITE_ROOK, D1, 499 + 3, 540},
        {WHITE_ROOK, A8, 499 - 6, 540},
        {WHITE_QUEEN, D1, 998 + 0 - 1 - 5, 1024 + 4 * (1 - 3)},
        {WHITE_QUEEN, A4, 998 - 2, 1024 + 4 * (-3 + 1)},
        // Black rows read the mirrored square.
        {BLACK_KNIGHT, A1, 338 - 35 - 100, 352 - 40},
        {BLACK_PAWN, E5, 88 + 5 + 20, 112},
        {BLACK_KING, G8, 40, -48},
    };
    for (const Case& c : cases) {
        const Pair p = pairOf(pieceSquareTable[c.code][c.square]);
        EXPECT_EQ(p.opening, c.opening) << c.code << " on " << c.square;
        EXPECT_EQ(p.endgame, c.endgame) << c.code << " on " << c.square;
    }
    // Codes 0 to 3 must read 0 in both halves, so adding one of their entries leaves a score as it
    // was.
    for (int c = 0; c < 4; c++)
        for (int s = 0; s < 64; s++)
            EXPECT_EQ(pieceSquareTable[c][s], 0);
}

TEST(EvaluationTables, BlackRowsMirrorWhiteRows)
{
    // White codes are two apart with black's code one above, and s ^ 56 flips the rank but keeps
    // the file: e4 is 28, 28 ^ 56 = 36 is e5. The rows are equal, not negated, so the table itself
    // carries no sign for black.
    for (int c = WHITE_KING; c <= WHITE_QUEEN; c += 2)
        for (int s = 0; s < 64; s++)
            ASSERT_EQ(pieceSquareTable[c + 1][s ^ 56], pieceSquareTable[c][s]) << c << " " << s;
}

TEST(EvaluationTables, ColourMirroredPositionsHaveOppositeBalance)
{
    std::ifstream in(TARVENDIL_SOURCE_DIR "/tests/data/perft.epd");
    std::string line;
    int positions = 0;
    while (std::getline(in, line)) {
        // Without a " ;" separator find gives npos and substr keeps the whole line.
        const std::string fen = line.substr(0, line.find(" ;"));
        Position p;
        clearPosition(&p);
        ASSERT_EQ(parseFen(fen.c_str(), &p), 0) << fen;
        derivePositionData(&p);
        Position m;
        // No derive call follows for m, so the flip itself has to deliver a valid balance and
        // phase.
        flipPositionColours(&p, &m);
        EXPECT_EQ(m.balance, -p.balance) << fen;
        EXPECT_EQ(m.phase, p.phase) << fen;
        // The two low bits and the two bits above them trade places: rights 7 (0111) must become
        // 12 | 1 = 13 (1101).
        EXPECT_EQ(m.castlingRights, (((p.castlingRights & 3) << 2) | (p.castlingRights >> 2)))
            << fen;
        positions++;
    }
    // A data file that fails to open would skip the loop without any failure; this count turns
    // that into one.
    EXPECT_GE(positions, 50);
}

TEST(EvaluationTables, KingSafetyCurve)
{
    // These entries equal 4 * i * i / 25 in integer division: 19 gives 1444 / 25 = 57. Entry 40 is
    // 255, one below that rule. From there the curve climbs in a straight line, 255 + 20 * 12 =
    // 495 at entry 60, and stays flat at 500 from 61 on.
    static const int first[21] = {0,  0,  0,  1,  2,  4,  5,  7,  10, 12, 16,
                                  19, 23, 27, 31, 36, 40, 46, 51, 57, 64};
    for (int i = 0; i <= 20; i++)
        EXPECT_EQ(kingSafetyCurve[i], first[i]) << i;
    EXPECT_EQ(kingSafetyCurve[40], 255);
    for (int i = 41; i <= 60; i++)
        EXPECT_EQ(kingSafetyCurve[i], kingSafetyCurve[i - 1] + 12) << i;
    EXPECT_EQ(kingSafetyCurve[60], 495);
    for (int i = 61; i < 100; i++)
        EXPECT_EQ(kingSafetyCurve[i], 500) << i;
}

TEST(EvaluationTables, CornerTables)
{
    for (int s : {A1, H1, A8, H8})
        EXPECT_EQ(cornerTable[s], 9) << s;
    for (int s : {D4, E4, D5, E5})
        EXPECT_EQ(cornerTable[s], 0) << s;
    // The dark table peaks at 24 on a1 and h8, the light table on a8 and h1; each has only 3 on
    // the other pair, so swapping the two tables fails here.
    EXPECT_EQ(cornerTableDark[A1], 24);
    EXPECT_EQ(cornerTableDark[H8], 24);
    EXPECT_EQ(cornerTableDark[A8], 3);
    EXPECT_EQ(cornerTableDark[H1], 3);
    EXPECT_EQ(cornerTableLight[A8], 24);
    EXPECT_EQ(cornerTableLight[H1], 24);
    EXPECT_EQ(cornerTableLight[A1], 3);
    EXPECT_EQ(cornerTableDark[B1], 3 - 3 + 21);
}

TEST(EvaluationTables, SquareTablesReadFromA1)
{
    EXPECT_EQ(pawnSquareWeight[D4], 5);
    EXPECT_EQ(pawnSquareWeight[A2], 1);
    EXPECT_EQ(pawnSquareWeight[C2], 2);
    EXPECT_EQ(pawnSquareWeight[E8], 0);
    EXPECT_EQ(kingSquareExposure[A1], 2);
    EXPECT_EQ(kingSquareExposure[B1], 0);
    EXPECT_EQ(kingSquareExposure[E1], 5);
    EXPECT_EQ(kingSquareExposure[D2], 8);
    EXPECT_EQ(kingSquareExposure[B3], 10);
    EXPECT_EQ(kingSquareExposure[E4], 15);
    EXPECT_EQ(kingSquareExposure[G8], 15);
}

TEST(EvaluationTables, PawnMasks)
{
    // The masks differ in what they include. frontRegion holds the pawn's own rank as well as
    // those ahead, on three files; supportRegion holds the own rank and those behind, on the
    // neighbour files only; adjacentAhead and frontFile start one rank ahead and are therefore
    // empty on the last rank. Edge files must not wrap round to the other side of the board.
    EXPECT_EQ(frontRegion[WHITE][E4],
              setOf({D4, E4, F4, D5, E5, F5, D6, E6, F6, D7, E7, F7, D8, E8, F8}));
    EXPECT_EQ(frontRegion[BLACK][A2], setOf({A2, B2, A1, B1}));
    EXPECT_EQ(supportRegion[WHITE][B3], setOf({A1, A2, A3, C1, C2, C3}));
    EXPECT_EQ(supportRegion[BLACK][H6], setOf({G6, G7, G8}));
    EXPECT_EQ(adjacentAhead[WHITE][E6], setOf({D7, D8, F7, F8}));
    EXPECT_EQ(adjacentAhead[BLACK][E6], setOf({D5, D4, D3, D2, D1, F5, F4, F3, F2, F1}));
    EXPECT_EQ(adjacentAhead[WHITE][C8], 0u);
    EXPECT_EQ(frontFile[WHITE][C6], setOf({C7, C8}));
    EXPECT_EQ(frontFile[BLACK][C6], setOf({C5, C4, C3, C2, C1}));
    EXPECT_EQ(frontFile[BLACK][C1], 0u);
    EXPECT_EQ(adjacentFiles[A5], fileMask[1]);
    EXPECT_EQ(adjacentFiles[E5], fileMask[3] | fileMask[5]);
    EXPECT_EQ(kingRankNeighbours[E4], setOf({D4, F4}));
    EXPECT_EQ(kingRankNeighbours[H1], setOf({G1}));
    // A pawn on a7 (white) promotes in one step: its square is a7, a8, b7, b8.
    EXPECT_EQ(pawnSquare[WHITE][A7], setOf({A7, A8, B7, B8}));
    EXPECT_EQ(pawnSquare[BLACK][H2], setOf({H2, H1, G2, G1}));
    // From e5 the pawn needs three steps to e8, so on its own rank the square reaches three files
    // to either side, b5 to h5.
    EXPECT_EQ(pawnSquare[WHITE][E5] & rankMask[4], setOf({B5, C5, D5, E5, F5, G5, H5}));
    // The set runs from the king's neighbour towards the centre and ends at the c- or f-file, so
    // it is empty for a king already on files c to f.
    EXPECT_EQ(innerCornerSquares[A1], setOf({B1, C1}));
    EXPECT_EQ(innerCornerSquares[B7], setOf({C7}));
    EXPECT_EQ(innerCornerSquares[C2], 0u);
    EXPECT_EQ(innerCornerSquares[D2], 0u);
    EXPECT_EQ(innerCornerSquares[H8], setOf({F8, G8}));
    EXPECT_EQ(innerCornerSquares[F3], 0u);
}

TEST(EvaluationTables, ConstantMasksAndZones)
{
    EXPECT_EQ(centreFiles, fileMask[3] | fileMask[4]);
    EXPECT_EQ(whiteHalf, 0x00000000ffffffffULL);
    EXPECT_EQ(blackHalf, 0xffffffff00000000ULL);
    EXPECT_EQ(outerFiles, fileMask[0] | fileMask[1] | fileMask[6] | fileMask[7]);
    EXPECT_EQ(castledCornerSquares[WHITE], setOf({A1, B1, C1, F1, G1, H1, A2, B2, G2, H2}));
    EXPECT_EQ(castledCornerSquares[BLACK], setOf({A8, B8, C8, F8, G8, H8, A7, B7, G7, H7}));
    EXPECT_EQ(weakSquareZone[WHITE], setOf({C3, D3, E3, F3, C4, D4, E4, F4}));
    EXPECT_EQ(weakSquareZone[BLACK], setOf({C5, D5, E5, F5, C6, D6, E6, F6}));
    // Clearing 24 low bits leaves ranks 4 to 8, clearing 40 leaves ranks 6 to 8; only the b- and
    // g-files get the narrower zone.
    EXPECT_EQ(
        troitzkyZone[WHITE],
        (fileMask[0] & ~0xffffffULL) | (fileMask[1] & ~0xffffffffffULL) |
            ((fileMask[2] | fileMask[3] | fileMask[4] | fileMask[5] | fileMask[7]) & ~0xffffffULL) |
            (fileMask[6] & ~0xffffffffffULL));
    EXPECT_EQ(troitzkyZone[BLACK], mirrorBitboard(troitzkyZone[WHITE]));
    EXPECT_EQ(mirrorBitboard(setOf({A1, H2, C5})), setOf({A8, H7, C4}));
}

// The first index is the king's square, the second the colour of the pawns. Attacks on the king's
// own square don't count: with the king on e4, d3 and f3 are missing from the white set because
// from there a pawn hits only e4 and an outside square, c4 or g4. The sets are pure geometry and
// so include first-rank squares where no pawn can stand.
TEST(EvaluationTables, KingZonePawnSources)
{
    // White king on g1, neighbours f1 h1 f2 g2 h2: black pawns hit them from
    // e2 g2 (onto f1, h1) and e3 f3 g3 h3 (onto f2, g2, h2).
    EXPECT_EQ(kingZonePawnSources[G1][BLACK], setOf({E2, G2, E3, F3, G3, H3}));
    // A white pawn on g1 or lower ranks cannot reach g1's neighbours from below.
    EXPECT_EQ(kingZonePawnSources[G1][WHITE], setOf({E1, F1, G1, H1}));
    // King on e4: the ring d3-f5 is hit by white pawns from ranks 2 to 4.
    EXPECT_EQ(kingZonePawnSources[E4][WHITE],
              setOf({C2, D2, E2, F2, G2, C3, E3, G3, C4, D4, E4, F4, G4}));
    // Colour mirror: a black pawn's sources for a king on e5.
    EXPECT_EQ(kingZonePawnSources[E5][BLACK], mirrorBitboard(kingZonePawnSources[E4][WHITE]));
}

TEST(EvaluationTables, LineTargetAndAttackValues)
{
    const Pair bishopThroughBlackRook = pairOf(lineTargetValue[WHITE_BISHOP][BLACK_ROOK]);
    EXPECT_EQ(bishopThroughBlackRook.opening, 15);
    EXPECT_EQ(bishopThroughBlackRook.endgame, 25);
    EXPECT_EQ(lineTargetValue[BLACK_BISHOP][WHITE_ROOK], lineTargetValue[WHITE_BISHOP][BLACK_ROOK]);
    const Pair pawnOnQueen = pairOf(attackValue[WHITE_PAWN][BLACK_QUEEN]);
    EXPECT_EQ(pawnOnQueen.opening, -8);
    EXPECT_EQ(pawnOnQueen.endgame, -10);
    EXPECT_EQ(attackValue[WHITE_ROOK][BLACK_QUEEN], packScore(8, 10));
    EXPECT_EQ(attackValue[WHITE_QUEEN][BLACK_PAWN], packScore(1, 1));
    EXPECT_EQ(attackValue[WHITE_KNIGHT][BLACK_KNIGHT], 0);
    EXPECT_EQ(lineTargetValue[WHITE_KNIGHT][BLACK_QUEEN], 0);
    // Even rows are white's. Flipping the lowest bit of the column swaps the target's colour, so
    // black bishop against white rook must equal white bishop against black rook. The rows below
    // WHITE_KING skip this comparison but still have to pass the zero check.
    for (int row = 0; row < 16; row += 2)
        for (int column = 0; column < 16; column++) {
            if (row >= WHITE_KING) {
                EXPECT_EQ(lineTargetValue[row + 1][column], lineTargetValue[row][column ^ 1]);
                EXPECT_EQ(attackValue[row + 1][column], attackValue[row][column ^ 1]);
            }
            // A piece never scores for attacking or lining up with its own kind
            // in the same colour in these rows: columns of its own colour are
            // zero in the attack table.
            EXPECT_EQ(attackValue[row][column & ~1], 0) << row << " " << column;
        }
}
