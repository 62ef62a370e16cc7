// The staged move picker: a node's moves one at a time, stage by stage
// (hash move, good captures, killers, quiet moves, losing captures, or
// another plan chosen when the list was initialised).
#pragma once

#include <cstdint>

#include "core/move.h"
#include "core/position.h"
#include "tarvendil.h"

struct Position;

// Victim and attacker key of the capture order by piece code: pawn 1,
// knight 2, bishop 3, rook 4, queen 5, king 6, empty square 0.
extern int captureOrderKey[16];

// Ordering value of a promotion by the new piece's code: the queen sorts
// before every capture, the underpromotions after every quiet move (rook,
// bishop, knight).
extern int promotionOrderValue[16];

// Module initialiser: writes the plans and the two order tables; returns 0.
int initialiseMoveGeneration();

// The next move of the list with its ordering value in bits 16-31, or
// NO_MOVE once the plan is finished (and on every call after that). The
// moves are pseudo-legal; the caller rejects those that leave its king
// attacked, and between two calls the list's position is the same.
Move getNextMove(MoveList* list);

// The to square is empty, there is no promotion, and it is not an
// en-passant capture.
inline bool isQuietMove(Move move, const Position* position)
{
    const int from = getFromSquare(move);
    const int to = getToSquare(move);
    return position->board[to] == 0 && getPromotionPiece(move) == 0 &&
           !(to == position->enPassantSquare && pieceType(position->board[from]) == PAWN);
}

// promotionOrderValue of the new piece + 6 * captureOrderKey of the piece
// on the to square.
int getPromotionOrderValue(const int32_t* board, int to, int promotionPiece);
