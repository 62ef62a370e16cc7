// Probe: the exact value of a position of at most six men from the
// registered tables, as an engine score for the side to move.
#pragma once

#include <cstdint>

#include "tarvendil.h"

struct Position;

// What probeTablebase returns without a value; no engine score is this large.
constexpr int TB_NO_RESULT = 32768;

// A score relative to the side to move (0 a draw, mate scores 30000 minus
// the plies), or TB_NO_RESULT when no registered table can tell: no table
// for the material, a file that cannot be read, or a placement the index
// functions do not cover (kings in contact, the side not to move in check,
// more than three men of a kind, a pawn on its first or last rank).
// Takes tablebaseLock; the position is only read.
int probeTablebase(const Position* position);

// d > 0: mate in d moves, 30001 - 2d; d <= 0: mated in -d moves, -2d - 30000.
int convertTablebaseScore(int d);
// The squares of the bitboard, highest first; their number into count.
void listSquares(Bitboard b, int* count, int32_t* squares);
