// Pawnless endings and the king-and-pawn bitbase: the term that drives a
// lone king to the edge, and a table of every ending with kings and at most
// one pawn per side telling whether the side to move wins, loses or draws.
#pragma once

#include <cstdint>

#include "tarvendil.h"

struct Position;

// Two bits per placement, seen with the side to move as white:
// [other pawn slot 49][mover's pawn slot 49][other king 64][mover's king on
// files a-d 32]; pawn slot = square - 8, square 56 (slot 48) for no pawn.
constexpr int KING_PAWN_BITBASE_WORDS = 153664; // 1,229,312 bytes
constexpr int KING_PAWN_NO_PAWN = 56;

// Entry values: 0 draw (also for placements that cannot occur), 1 the side to
// move wins, 2 the side to move loses; 3 does not occur and reads like 2.
constexpr int KING_PAWN_DRAW = 0;
constexpr int KING_PAWN_WIN = 1;
constexpr int KING_PAWN_LOSS = 2;

// Solved at build time (bitbasebuilder.h) and compiled into the program,
// so start-up does no analysis.
extern const uint64_t kingPawnBitbase[KING_PAWN_BITBASE_WORDS];

// Kings and at most one pawn per side, nothing else, no en-passant square.
bool isKingPawnEnding(const Position* position);

// +800 when the side to move wins, -800 when it loses, 0 for a draw.
int probeKingPawnBitbase(const Position* position);

// Bit position of the position's entry after colour and file folding.
uint32_t getKingPawnBitbaseIndex(const Position* position);

// Bit position of a folded placement: wk (files a-d) and wp belong to the
// side to move, bk and bp to the other side; 56 marks a missing pawn.
uint32_t computeKingPawnBitbaseIndex(int wk, int bk, int wp, int bp);

// file + 4 x rank of a king on files a-d.
inline int getFoldedKingIndex(int square) { return (square & 7) + 4 * (square >> 3); }

// The two-bit entry at a bit position.
inline int readKingPawnEntry(uint32_t bitPosition)
{
    return (int)((kingPawnBitbase[bitPosition >> 6] >> (bitPosition & 63)) & 3);
}

// No pawn on the board, the colour has at most one piece besides its king
// and fewer phase weight than its opponent.
bool isPawnlessWeakerSide(const Position* position, int colour);

// Penalty for the weak king's distance from the edge or the right corner
// and its nearness to the strong king.
int getWeakKingPenalty(const Position* position, int weakColour);
