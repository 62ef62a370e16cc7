// Attacks, checks, pins and legality tests of a position, and a few small
// counting and naming helpers. All are pure reads of the position and the
// fixed tables, except isMoveLegal, which makes the move on a private copy.
#pragma once

#include <cstdint>

#include "core/position.h"
#include "tarvendil.h"

struct Position;

// The pieces of the colour that attack the square when the board holds the
// given occupancy (only the sliders' lines depend on it).
Bitboard getAttackers(const Position* p, int square, int colour, Bitboard occupancy);

// 1 when the king of the side to move is not attacked, 0 when in check.
inline int isNotInCheck(const Position* p)
{
    const int c = p->activeColor;
    return getAttackers(p, p->kingSquare[c], 1 - c, p->occupied) == 0;
}
// 1 when the king of the side not to move is not attacked.
int isPositionLegal(const Position* p);

// The move, made by the side to move, checks the opponent's king. An
// en-passant capture that uncovers a rank through both pawns' squares at once
// is not recognised.
bool doesMoveGiveCheck(Move move, const Position* p);

// The opponent's pieces pinned against their king by the colour's sliders.
Bitboard getPiecesPinnedBy(const Position* p, int colour);
// Attack count of the colour's unpinned knights, bishops, rooks and queens on
// squares free of its own pieces, stopping once the sum reaches the limit.
int countUnpinnedMobility(const Position* p, int colour, int limit);

// 1 when the move word can be played in the position apart from king safety
// (castling: rights and empty squares only).
int isMovePseudoLegal(const Position* p, Move move);
// 1 when the move is pseudo-legal and leaves the mover's king unattacked,
// castling from or across an attacked square excluded.
int isMoveLegal(const Position* p, Move move);

// 0 unless a pawn stands on pawnSquare; else 1 when no enemy pawn stands
// ahead of square on its file or the adjacent files, seen from that pawn.
int isPawnPassedOn(int pawnSquare, int square, const Position* p);
// 1 when no pawn of the other colour stands ahead of the square on its own or
// the adjacent files, seen from the colour.
int isPassedPawn(const Position* p, int square, int colour);

// The king counts.
inline int getNonPawnCount(const Position* p, int colour)
{
    return p->pieceCount[colour] - p->pawnCount[colour];
}
bool hasMoreThanKing(const Position* p, int colour);
bool hasPiecesOfCode(const Position* p, int code);
Bitboard getRooksAndQueens(const Position* p, int colour);
bool hasQueen(const Position* p, int colour);
// The white-relative value favours the side not to move.
bool isValueAgainstSideToMove(const Position* p, int value);

// Writes "a1".."h8" and a NUL (3 bytes).
void writeSquareName(int square, char* buffer);
// The same file on the mirrored rank when flag is not 0.
inline int mirrorSquareIf(int square, int flag) { return flag ? square ^ 56 : square; }
