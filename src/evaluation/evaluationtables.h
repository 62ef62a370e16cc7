// Evaluation tables and initialiser: square masks, king-safety and corner
// tables, line and attack values. The piece-square table and the pawn-front
// masks are the core's (core/position.h, core/bitboard.h).
#pragma once

#include <cstdint>

#include "core/bitboard.h"
#include "core/position.h"
#include "tarvendil.h"

// ---------------------------------------------------------------------------
// Masks (colour-indexed tables: white row first)
// ---------------------------------------------------------------------------

extern Bitboard frontRegion[2][64];     // files f-1..f+1, rank r and forward
extern Bitboard supportRegion[2][64];   // files f-1, f+1, rank r and behind
extern Bitboard pawnSquare[2][64];      // the square of the pawn for the king race
extern Bitboard kingRankNeighbours[64]; // king neighbours on the same rank
extern Bitboard adjacentFiles[64];      // files f-1 and f+1
extern Bitboard innerCornerSquares[64]; // towards file c or f on the rank

extern Bitboard centreFiles;
extern Bitboard whiteHalf;
extern Bitboard blackHalf;
extern Bitboard outerFiles;
extern Bitboard castledCornerSquares[2];
extern Bitboard weakSquareZone[2];
extern Bitboard troitzkyZone[2];

// [king square][pawn colour]: squares from which a pawn of the colour attacks
// one of the king's neighbour squares.
extern Bitboard kingZonePawnSources[64][2];

// ---------------------------------------------------------------------------
// Integer and packed tables
// ---------------------------------------------------------------------------

extern int32_t pawnSquareWeight[64];   // by square, a1 first
extern int32_t kingSquareExposure[64]; // white king; black reads s ^ 56
extern int32_t cornerTableDark[64];
extern int32_t cornerTableLight[64];
extern int32_t cornerTable[64];
extern int32_t kingSafetyCurve[100];

// [slider code][code of the man between it and the enemy king]
extern PackedScore lineTargetValue[16][16];
// [attacker code][attacked code]
extern PackedScore attackValue[16][16];

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------

int initialiseEvaluation();

// Every square s moved to s ^ 56 (ranks mirrored).
inline Bitboard mirrorBitboard(Bitboard b) { return __builtin_bswap64(b); }

// Row i of the source (rank 8 first in the text) becomes rank 7 - i.
void copyRowsReversed(const int32_t source[8][8], int32_t target[64]);
