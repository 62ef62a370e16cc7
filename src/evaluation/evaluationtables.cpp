/*
 * Computes the lookup tables that the evaluation terms read, so that a term costs an index instead
 * of a loop over squares. The masks, distances and attack sets of the core headers are the input
 * and must hold their values before initialiseEvaluation runs. Results go into plain globals
 * without a lock, so that call has to finish before another thread evaluates. Hand-written data is
 * entered from one side only: square tables are typed rank 8 first and turned over, and pair
 * tables are typed for white and copied to black.
 */
#include "evaluation/evaluationtables.h"

#include <algorithm>

#include "core/bitboard.h"
#include "core/position.h"
#include "evaluation/bitbase.h"
#include "evaluation/material.h"

Bitboard frontRegion[2][64];
Bitboard supportRegion[2][64];
Bitboard pawnSquare[2][64];
Bitboard kingRankNeighbours[64];
Bitboard adjacentFiles[64];
Bitboard innerCornerSquares[64];

Bitboard centreFiles;
Bitboard whiteHalf;
Bitboard blackHalf;
Bitboard outerFiles;
Bitboard castledCornerSquares[2];
Bitboard weakSquareZone[2];
Bitboard troitzkyZone[2];

// Indexed by king square first and pawn colour second, the reverse of the other tables here that
// have a colour index.
Bitboard kingZonePawnSources[64][2];

int32_t pawnSquareWeight[64];
int32_t kingSquareExposure[64];
int32_t cornerTableDark[64];
int32_t cornerTableLight[64];
int32_t cornerTable[64];
// Valid indexes are 0 to 99; a reader has to clamp anything larger.
int32_t kingSafetyCurve[100];

PackedScore lineTargetValue[16][16];
PackedScore attackValue[16][16];

// Square tables as they read on a diagram: rank 8 first.
static const int32_t pawnSquareWeightText[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 2, 2, 2, 2, 1, 1}, {1, 2, 3, 3, 3, 3, 2, 1},
    {1, 2, 3, 5, 5, 3, 2, 1}, {1, 2, 3, 5, 5, 3, 2, 1}, {1, 2, 3, 3, 3, 3, 2, 1},
    {1, 1, 2, 2, 2, 2, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0},
};

static const int32_t kingSquareExposureText[8][8] = {
    {15, 15, 15, 15, 15, 15, 15, 15}, {15, 15, 15, 15, 15, 15, 15, 15},
    {15, 15, 15, 15, 15, 15, 15, 15}, {15, 15, 15, 15, 15, 15, 15, 15},
    {15, 15, 15, 15, 15, 15, 15, 15}, {7, 10, 12, 12, 12, 12, 10, 7},
    {2, 2, 4, 8, 8, 4, 2, 2},         {2, 0, 2, 5, 5, 2, 0, 2},
};

// One white row entry of the line and attack tables.
struct PairEntry {
    int row;
    int column;
    int opening;
    int endgame;
};

static const PairEntry lineTargetEntries[] = {
    {WHITE_ROOK, WHITE_KING, 3, 5},      {WHITE_ROOK, WHITE_KNIGHT, 3, 5},
    {WHITE_ROOK, BLACK_KNIGHT, 2, 5},    {WHITE_ROOK, WHITE_BISHOP, 3, 5},
    {WHITE_ROOK, BLACK_BISHOP, 2, 5},    {WHITE_ROOK, BLACK_PAWN, 2, 5},
    {WHITE_ROOK, BLACK_QUEEN, 10, 20},   {WHITE_BISHOP, WHITE_KING, 3, 5},
    {WHITE_BISHOP, WHITE_ROOK, 3, 5},    {WHITE_BISHOP, BLACK_ROOK, 15, 25},
    {WHITE_BISHOP, WHITE_KNIGHT, 3, 5},  {WHITE_BISHOP, BLACK_KNIGHT, 2, 5},
    {WHITE_BISHOP, WHITE_PAWN, 3, 5},    {WHITE_BISHOP, BLACK_PAWN, 2, 5},
    {WHITE_BISHOP, BLACK_QUEEN, 10, 20}, {WHITE_QUEEN, WHITE_KING, 2, 4},
    {WHITE_QUEEN, WHITE_ROOK, 2, 4},     {WHITE_QUEEN, BLACK_ROOK, 2, 5},
    {WHITE_QUEEN, WHITE_KNIGHT, 2, 4},   {WHITE_QUEEN, BLACK_KNIGHT, 2, 5},
    {WHITE_QUEEN, WHITE_BISHOP, 2, 4},   {WHITE_QUEEN, BLACK_BISHOP, 2, 5},
    {WHITE_QUEEN, WHITE_PAWN, 1, 2},
};

// Unlike the line table this one has no white columns, so a man of the attacker's own colour reads
// 0. Enemy pairs left out, such as rook against rook, read 0 as well.
static const PairEntry attackEntries[] = {
    {WHITE_ROOK, BLACK_KNIGHT, 4, 5},   {WHITE_ROOK, BLACK_BISHOP, 4, 5},
    {WHITE_ROOK, BLACK_PAWN, 2, 3},     {WHITE_ROOK, BLACK_QUEEN, 8, 10},
    {WHITE_KNIGHT, BLACK_ROOK, 8, 10},  {WHITE_KNIGHT, BLACK_BISHOP, 4, 5},
    {WHITE_KNIGHT, BLACK_PAWN, 3, 4},   {WHITE_KNIGHT, BLACK_QUEEN, 8, 10},
    {WHITE_BISHOP, BLACK_ROOK, 8, 10},  {WHITE_BISHOP, BLACK_KNIGHT, 5, 5},
    {WHITE_BISHOP, BLACK_PAWN, 3, 4},   {WHITE_BISHOP, BLACK_QUEEN, 8, 10},
    {WHITE_PAWN, BLACK_ROOK, -8, -10},  {WHITE_PAWN, BLACK_KNIGHT, -5, -7},
    {WHITE_PAWN, BLACK_BISHOP, -5, -7}, {WHITE_PAWN, BLACK_QUEEN, -8, -10},
    {WHITE_QUEEN, BLACK_ROOK, 2, 2},    {WHITE_QUEEN, BLACK_KNIGHT, 2, 2},
    {WHITE_QUEEN, BLACK_BISHOP, 2, 2},  {WHITE_QUEEN, BLACK_PAWN, 1, 1},
};

// Squares of the files from first to last (clipped to the board) and of the
// ranks from low to high.
static Bitboard boxMask(int firstFile, int lastFile, int lowRank, int highRank)
{
    // Squares off the board are skipped and a reversed range gives an empty set. Callers rely on
    // both: the file left of the a-file is -1, and a box from file 3 to file 2 holds nothing.
    Bitboard b = 0;
    for (int f = firstFile; f <= lastFile; f++)
        for (int r = lowRank; r <= highRank; r++)
            if (f >= 0 && f < 8 && r >= 0 && r < 8)
                b |= squareMask[r * 8 + f];
    return b;
}

static Bitboard squareSet(const int* squares, int n)
{
    Bitboard b = 0;
    for (int i = 0; i < n; i++)
        b |= squareMask[squares[i]];
    return b;
}

void copyRowsReversed(const int32_t source[8][8], int32_t target[64])
{
    // Text row 0 is rank 8 and lands on indexes 56 to 63. Row 5, file 0 of the king table, a 7,
    // lands on (7 - 5) * 8 + 0 = 16, which is A3.
    for (int row = 0; row < 8; row++)
        for (int file = 0; file < 8; file++)
            target[(7 - row) * 8 + file] = source[row][file];
}

static void buildConstantMasks()
{
    centreFiles = fileMask[3] | fileMask[4];
    whiteHalf = rankMask[0] | rankMask[1] | rankMask[2] | rankMask[3];
    blackHalf = rankMask[4] | rankMask[5] | rankMask[6] | rankMask[7];
    outerFiles = fileMask[0] | fileMask[1] | fileMask[6] | fileMask[7];
    static const int corner[] = {A1, B1, C1, F1, G1, H1, A2, B2, G2, H2};
    castledCornerSquares[WHITE] = squareSet(corner, 10);
    castledCornerSquares[BLACK] = mirrorBitboard(castledCornerSquares[WHITE]);
}

static void buildSquareMasks()
{
    for (int s = 0; s < 64; s++) {
        const int f = fileOf(s);
        const int r = rankOf(s);
        // The square's own rank and file belong to the region. For white on E4 it is files d to f,
        // ranks 4 to 8, 15 squares.
        frontRegion[WHITE][s] = boxMask(f - 1, f + 1, r, 7);
        frontRegion[BLACK][s] = boxMask(f - 1, f + 1, 0, r);
        const Bitboard sideFiles = boxMask(f - 1, f - 1, 0, 7) | boxMask(f + 1, f + 1, 0, 7);
        adjacentFiles[s] = sideFiles;
        // The own rank counts, so a pawn directly beside is included, but the square's own file is
        // not.
        supportRegion[WHITE][s] = sideFiles & boxMask(0, 7, 0, r);
        supportRegion[BLACK][s] = sideFiles & boxMask(0, 7, r, 7);
        kingRankNeighbours[s] = pieceAttacks[KING][s] & rankMask[r];

        // The pawn's square: the king must stand inside it to catch the pawn.
        pawnSquare[WHITE][s] = pawnSquare[BLACK][s] = 0;
        // For a white pawn on A5, r is 4 and the distance limit 3, which gives the 16 squares A5
        // to D8. Neither the side to move nor a pawn's double step enters here.
        for (int x = 0; x < 64; x++) {
            if (rankOf(x) >= r && kingDistance[s][x] <= 7 - r)
                pawnSquare[WHITE][s] |= squareMask[x];
            if (rankOf(x) <= r && kingDistance[s][x] <= r)
                pawnSquare[BLACK][s] |= squareMask[x];
        }

        // Squares of the same rank between this one and the c-file or f-file, that file included:
        // A1 gives B1 and C1, H1 gives F1 and G1. On the c-file and f-file the box is reversed and
        // therefore empty.
        if (f <= 2)
            innerCornerSquares[s] = boxMask(f + 1, 2, r, r);
        else if (f >= 5)
            innerCornerSquares[s] = boxMask(5, f - 1, r, r);
        else
            innerCornerSquares[s] = 0;
    }
}

static void buildCornerTables()
{
    static const int centre[4] = {D4, E4, D5, E5};
    for (int s = 0; s < 64; s++) {
        // Larger than any king distance, so the first centre square always replaces it.
        int toCentre = 64;
        for (int i = 0; i < 4; i++)
            toCentre = std::min(toCentre, kingDistance[s][centre[i]]);
        const int toDark = std::min(taxicabDistance[s][A1], taxicabDistance[s][H8]);
        const int toLight = std::min(taxicabDistance[s][A8], taxicabDistance[s][H1]);
        // The nearer of two opposite corners is at most 7 steps away, so the 21 keeps the value
        // from going below 0. A1 gives 3 - 0 + 21 = 24, A8 gives 3 - 21 + 21 = 3 and E4 gives 0 -
        // 21 + 21 = 0.
        cornerTableDark[s] = toCentre - 3 * toDark + 21;
        cornerTableLight[s] = toCentre - 3 * toLight + 21;
        // With all four corners counted the nearest is at most 6 steps away, hence the smaller
        // offset: D4 gives 0 - 6 + 6 = 0 and A1 gives 3 - 0 + 6 = 9.
        cornerTable[s] = toCentre - std::min(toDark, toLight) + 6;
    }
}

static void buildKingZonePawnSources()
{
    for (int k = 0; k < 64; k++)
        for (int colour = 0; colour < 2; colour++) {
            Bitboard sources = 0;
            // Inverts the pawn attacks: a square is kept when a pawn there hits at least one
            // neighbour of the king. The king's own square is no neighbour, so a black pawn on F2
            // that checks a king on G1 is not a source, while one on G3 is.
            for (int x = 0; x < 64; x++)
                if (pieceAttacks[WHITE_PAWN + colour][x] & pieceAttacks[KING][k])
                    sources |= squareMask[x];
            kingZonePawnSources[k][colour] = sources;
        }
}

// Square law, rising by at most 12 a step, capped at 500.
static void buildKingSafetyCurve()
{
    kingSafetyCurve[0] = 0;
    // Must run upward, since each entry is limited by the one before. The division truncates, so
    // entries 1 and 2 are 0 and entry 3 is 1. The square law holds up to 39 (243); at 40 it would
    // give 256, but the step limit gives 255. From there it climbs by 12 to 495 at 60 and stays at
    // 500 from 61.
    for (int i = 1; i < 100; i++)
        kingSafetyCurve[i] = std::min(std::min(i * i * 16 / 100, kingSafetyCurve[i - 1] + 12), 500);
}

static void buildWeakSquareZones()
{
    // C3 to F4 for white and C5 to F6 for black, eight squares each.
    weakSquareZone[WHITE] = boxMask(2, 5, 2, 3);
    weakSquareZone[BLACK] = boxMask(2, 5, 4, 5);
}

// White rows from the entries, then each black row with the colours of the
// columns exchanged.
static void buildPairTable(PackedScore table[16][16], const PairEntry* entries, int n)
{
    for (int row = 0; row < 16; row++)
        for (int column = 0; column < 16; column++)
            table[row][column] = 0;
    for (int i = 0; i < n; i++)
        table[entries[i].row][entries[i].column] =
            packScore(entries[i].opening, entries[i].endgame);
    // Relies on piece codes in which white is even and black is the next odd number, so that ^ 1
    // swaps the colour. The white rook's 10, 20 against a black queen becomes the black rook's
    // value against a white queen, with the sign unchanged. A row outside this range would get no
    // black copy.
    for (int row = WHITE_KING; row <= WHITE_QUEEN; row += 2)
        for (int column = 0; column < 16; column++)
            table[row + 1][column] = table[row][column ^ 1];
}

static void buildTroitzkyZones()
{
    static const int stops[8] = {A3, B5, C3, D3, E3, F3, G5, H3};
    troitzkyZone[WHITE] = 0;
    for (int i = 0; i < 8; i++)
        troitzkyZone[WHITE] |= frontFile[WHITE][stops[i]];
    // Mirrored after the loop has finished, so an edit to the stops reaches both colours.
    troitzkyZone[BLACK] = mirrorBitboard(troitzkyZone[WHITE]);
}

// The builders shown here do not read each other's tables, and each clears or overwrites its own,
// so running them again gives the same contents. The result is always 0.
int initialiseEvaluation()
{
    buildConstantMasks();
    buildSquareMasks();
    buildCornerTables();
    buildKingZonePawnSources();
    buildKingSafetyCurve();
    buildWeakSquareZones();
    buildPairTable(lineTargetValue, lineTargetEntries,
                   (int)(sizeof lineTargetEntries / sizeof lineTargetEntries[0]));
    buildPairTable(attackValue, attackEntries,
                   (int)(sizeof attackEntries / sizeof attackEntries[0]));
    buildTroitzkyZones();
    fillMaterialTable();
    copyRowsReversed(pawnSquareWeightText, pawnSquareWeight);
    copyRowsReversed(kingSquareExposureText, kingSquareExposure);
    return 0;
}
