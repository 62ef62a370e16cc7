// Helpers for the move-generator and picker tests: a whole plan run through
// getNextMove, move names, and oracles built by making each move
// (pseudo-legal set, checking moves) or by the perft generator (legal set).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board_testing.h"
#include "core/move.h"
#include "tarvendil.h"

struct Position;
struct BoardContext;

// Every move getNextMove returns until NO_MOVE, value bits included.
std::vector<Move> drainMoveList(MoveList* list);

// "e2e4", "e7e8q": the move's from, to and promotion letter.
std::string moveName(Move move);
// The names of the moves, space-separated.
std::string moveNames(const std::vector<Move>& moves);

// Bits 0-15 of the moves, sorted: for comparing sets.
std::vector<Move> sortedMoveBits(const std::vector<Move>& moves);
// True when two of the moves have equal bits 0-15.
bool hasRepeatedMove(const std::vector<Move>& moves);

// Bits 0-15 of the legal moves from generateLegalMoves, sorted.
std::vector<Move> legalMoveSet(const Position* position);

// Every move word of the side to move that isMovePseudoLegal accepts.
std::vector<Move> pseudoLegalMoves(const Position* position);

// The pseudo-legal moves that leave the opponent's king attacked once made;
// without captures when includeCaptures is false. Pawn captures and
// promotions are left out: the checking generator gives pawns pushes only.
std::vector<Move> checkingMovesByMaking(BoardContext* context, bool includeCaptures);

// The moves of the plan that the initialiser set up, legal ones only
// (made and tested like the search does).
std::vector<Move> legalMovesOfList(BoardContext* context, MoveList* list);
