// Move generators: each fills the current stage of a move list with its
// moves in descending ordering value (signed 16 bits, one scale for every
// stage) and restarts the list at its first entry.
//
// The scale: hash move among evasions 32000; queen promotion 4000 + 6 x
// victim key; capture 6 x victim key - mover key; en-passant capture -1 (in
// check: the pawn value); killers 4..1; quiet moves, checks, pushes and
// safe evasions history - 24000; underpromotions -27996 (rook), -27997
// (bishop), -27998 (knight) + 6 x victim key; losing evasions 28000 lower.
//
// Squares are taken highest first, except the targets of one target set in
// the quiet stage: 16-square groups from the bottom up, each group highest
// first. Moves of equal value stay in generation order.
#pragma once

#include "core/move.h"
#include "tarvendil.h"

struct Position;

constexpr int QUIET_MOVE_BASE = -24000; // history value + this = quiet ordering value
constexpr int LOSING_EVASION_PENALTY = 28000;
constexpr int HASH_EVASION_VALUE = 32000;

// Promotions, captures and en-passant captures; records the target sets of
// the pieces and the king (castling targets included) for later stages.
void generateCaptures(MoveList* list);
// The same moves in the same order, without target sets or castling.
void generateQuiescenceCaptures(MoveList* list);
// The captures from one square to each target, by linear insertion.
void addCapturesFromSquare(MoveList* list, const Position* position, int from, Bitboard targets);
// Queen promotions into the stage, rook, bishop and knight promotions into
// the deferred area, for each target square.
void addPromotions(MoveList* list, int from, Bitboard targets);
// Non-captures from the recorded target sets and the pawn pushes, leaving
// out the hash move and the killers already tried.
void generateQuietMoves(MoveList* list);
// Moves that give check (captures among them only with includeCaptures);
// pawns only by pushes, promotions never.
void generateCheckingMoves(MoveList* list, bool includeCaptures);
// Moves out of check: king steps, captures of a single checker, en passant
// of a checking pawn, interpositions against a slider; sorted.
void generateEvasions(MoveList* list);
// Pushes of pawns from the sixth rank (counted from the side to move).
void generatePawnPushesToSeventh(MoveList* list);

// The colour's pieces that can move to the square, assumed empty: king,
// sliders, knights, and pawns by single or double push (no pawn captures).
Bitboard getPiecesReachingSquare(const Position* position, int square, int colour);

// Appends a move to the deferred area (underpromotions and losing
// captures); a full area drops it.
inline void appendDeferredMove(MoveList* list, Move move)
{
    if (list->badCaptureCount < MOVE_LIST_SIZE - DEFERRED_MOVE_START) {
        list->moves[DEFERRED_MOVE_START + list->badCaptureCount] = move;
        list->badCaptureCount++;
    }
}
