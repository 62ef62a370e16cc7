// Bitboard: square sets, their primitives, the square and distance tables
// and the attack tables (empty-board attacks, magic slider lookups, lines
// between and beyond two squares, castling targets).
#pragma once

#include <cstdint>

#include "tarvendil.h"

struct Position;

// The squares of one 16-bit chunk of a bitboard, highest square first.
struct SquareListRecord {
    int32_t count;
    uint8_t squares[16];
};

// Slider attacks of one square for every occupancy of its mask.
struct RookMagicRecord {
    Bitboard mask;
    uint64_t magic;
    Bitboard attacks[4096];
};

struct BishopMagicRecord {
    Bitboard mask;
    uint64_t magic;
    Bitboard attacks[512];
};

constexpr int ROOK_MAGIC_SHIFT = 52;
constexpr int BISHOP_MAGIC_SHIFT = 55;

// ---------------------------------------------------------------------------
// Square tables
// ---------------------------------------------------------------------------

inline constexpr Bitboard fileMask[8] = {
    0x0101010101010101ULL, 0x0202020202020202ULL, 0x0404040404040404ULL, 0x0808080808080808ULL,
    0x1010101010101010ULL, 0x2020202020202020ULL, 0x4040404040404040ULL, 0x8080808080808080ULL};

inline constexpr Bitboard rankMask[8] = {
    0x00000000000000ffULL, 0x000000000000ff00ULL, 0x0000000000ff0000ULL, 0x00000000ff000000ULL,
    0x000000ff00000000ULL, 0x0000ff0000000000ULL, 0x00ff000000000000ULL, 0xff00000000000000ULL};

extern uint8_t bitboardsInitialised;

extern Bitboard squareMask[64];
extern Bitboard squareClearMask[64];
extern int8_t highestBitOf16[65536];
extern int8_t lowestBitOf16[65536];
extern uint8_t bitCountOf16[65536];
extern SquareListRecord squareListOf16[4][65536];

extern Bitboard fileRangeMask[8][8];
extern Bitboard squaresWestOf[64];
extern Bitboard squaresEastOf[64];
extern Bitboard squaresBelow[64];
extern Bitboard squaresAbove[64];

// Filled by initialiseProgram before any module initialiser runs.
extern int32_t fileDistance[64][64];
extern int32_t rankDistance[64][64];
extern int32_t kingDistance[64][64];
extern int32_t taxicabDistance[64][64];

extern Bitboard darkSquares;
extern Bitboard lightSquares;
extern Bitboard notFileA;
extern Bitboard notFileH;
extern Bitboard borderSquares;
extern Bitboard seventhRank;

// ---------------------------------------------------------------------------
// Attack tables
// ---------------------------------------------------------------------------

// Rows by piece code: non-pawn pieces use their white code (code & 14),
// pawns their own code 12 or 13.
extern Bitboard pieceAttacks[15][64];
extern Bitboard betweenMask[64][64];
extern Bitboard beyondMask[64][64];
extern RookMagicRecord rookMagics[64];
extern BishopMagicRecord bishopMagics[64];
extern const uint64_t rookMagicNumbers[64];
extern const uint64_t bishopMagicNumbers[64];
extern Bitboard castlingTargets[2][16][256];

// Pawn-front masks (colour-indexed, white row first) read by the passed-pawn
// test and the evaluation.
extern Bitboard adjacentAhead[2][64]; // files f-1, f+1, strictly forward
extern Bitboard frontFile[2][64];     // file f, strictly forward

// The castling-right bits of each colour: white 1 and 2, black 4 and 8.
inline constexpr int32_t castlingRightsOfColour[2] = {3, 12};

// Square distances (file, rank, king, taxicab); the start-up runs it before
// the module initialisers.
void fillSquareTables();

void initialiseBitboards();

// ---------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------

inline int countSquares(Bitboard b)
{
    return bitCountOf16[b & 0xffff] + bitCountOf16[(b >> 16) & 0xffff] +
           bitCountOf16[(b >> 32) & 0xffff] + bitCountOf16[b >> 48];
}

// Takes the highest square out of b; -1 (b unchanged) when b is empty.
inline int popHighestSquare(Bitboard* b)
{
    Bitboard v = *b;
    int square;
    if (v >> 32) {
        if (v >> 48)
            square = highestBitOf16[v >> 48] + 48;
        else
            square = highestBitOf16[v >> 32] + 32;
    } else {
        if (v >> 16)
            square = highestBitOf16[v >> 16] + 16;
        else if (v)
            square = highestBitOf16[v];
        else
            return -1;
    }
    *b = v & squareClearMask[square];
    return square;
}

// Takes the lowest square out of b; -1 (b unchanged) when b is empty.
inline int popLowestSquare(Bitboard* b)
{
    Bitboard v = *b;
    int square;
    if (v & 0xffffffffULL) {
        if (v & 0xffff)
            square = lowestBitOf16[v & 0xffff];
        else
            square = lowestBitOf16[(v >> 16) & 0xffff] + 16;
    } else {
        if ((v >> 32) & 0xffff)
            square = lowestBitOf16[(v >> 32) & 0xffff] + 32;
        else if (v)
            square = lowestBitOf16[v >> 48] + 48;
        else
            return -1;
    }
    *b = v & squareClearMask[square];
    return square;
}

inline bool testSquare(Bitboard b, int square) { return (b & squareMask[square]) != 0; }

// Writes the squares of b to out (room for 64) chunk by chunk from the
// bottom, each chunk highest square first; returns their number.
int getSquareList(Bitboard b, uint8_t* out);

inline Bitboard getFileMask(int i) { return fileMask[i]; }
inline Bitboard getRankMask(int i) { return rankMask[i]; }
inline int packFromTo(int from, int to) { return from | (to << 6); }

inline Bitboard shiftWest(Bitboard b) { return (b & notFileA) >> 1; }
inline Bitboard shiftEast(Bitboard b) { return (b & notFileH) << 1; }
inline Bitboard shiftWestAndEast(Bitboard b) { return shiftWest(b) | shiftEast(b); }

inline Bitboard shiftWhitePawnCaptures(Bitboard b)
{
    return ((b & notFileA) << 7) | ((b & notFileH) << 9);
}

inline Bitboard shiftBlackPawnCaptures(Bitboard b)
{
    return ((b & notFileA) >> 9) | ((b & notFileH) >> 7);
}

// Replaces b by the squares one king step away from any square of b.
void spreadToNeighbours(Bitboard* b);

// b together with the squares between square and each square of b.
Bitboard addSquaresBetween(int square, Bitboard b);

Bitboard getPiecesExceptPawns(const Position* p, int colour);
Bitboard getPiecesExceptPawnsAndKing(const Position* p, int colour);

// ---------------------------------------------------------------------------
// Attack lookups
// ---------------------------------------------------------------------------

inline Bitboard getKingAttacks(int square) { return pieceAttacks[KING][square]; }
inline Bitboard getKnightAttacks(int square) { return pieceAttacks[KNIGHT][square]; }

inline Bitboard getRookAttacks(int square, Bitboard occupancy)
{
    const RookMagicRecord* r = &rookMagics[square];
    return r->attacks[(unsigned)(((occupancy & r->mask) * r->magic) >> ROOK_MAGIC_SHIFT)];
}

inline Bitboard getBishopAttacks(int square, Bitboard occupancy)
{
    const BishopMagicRecord* r = &bishopMagics[square];
    return r->attacks[(unsigned)(((occupancy & r->mask) * r->magic) >> BISHOP_MAGIC_SHIFT)];
}

inline Bitboard getQueenAttacks(int square, Bitboard occupancy)
{
    return getRookAttacks(square, occupancy) | getBishopAttacks(square, occupancy);
}

inline Bitboard squaresBetween(int a, int b) { return betweenMask[a][b]; }
inline Bitboard squaresBeyond(int a, int b) { return beyondMask[a][b]; }

// What a rook (bishop) on a attacks on the far side of a as seen from b.
Bitboard getRookAttacksBeyond(const Position* p, int a, int b);
Bitboard getBishopAttacksBeyond(const Position* p, int a, int b);

// Occupied squares a pawn of that code (12 or 13) attacks from the square.
inline Bitboard getPawnCaptureTargets(int code, int square, Bitboard occupancy)
{
    return occupancy & pieceAttacks[code][square];
}

// Move targets of a piece of the code on the square, own pieces included.
Bitboard getPieceMoveTargets(int square, int code, Bitboard occupancy);

// As getPieceMoveTargets, but a pawn gives only its capture targets.
Bitboard getPieceAttacks(int square, int code, Bitboard occupancy);

// The square ahead if empty and, from the second rank with both squares
// ahead empty, also the square two ahead.
Bitboard getPawnPushTargets(int colour, int square, Bitboard occupancy);

// The square from which a pawn of the colour reaches the square by a push.
Bitboard getPawnPushOrigin(int colour, int square, Bitboard occupancy);

// Castling targets of the king of the colour allowed by the rights and the
// emptiness of its back rank (king, rook and attacks are not looked at).
inline Bitboard getCastlingTargets(int colour, uint8_t rights, Bitboard occupancy)
{
    unsigned backRank = colour == WHITE ? (unsigned)(occupancy & 255) : (unsigned)(occupancy >> 56);
    return castlingTargets[colour][rights & 15][backRank];
}
