// Helpers for the move-generator and picker tests: contexts from FEN, a
// whole plan run through getNextMove, move names, and oracles built by
// making each move (pseudo-legal set, checking moves).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/move.h"
#include "tarvendil.h"

struct Position;
struct SearchContext;

// A zeroed context set from the FEN text (the test fails when it is rejected).
std::unique_ptr<SearchContext> makePickerContext(const char* fen);

// Every move getNextMove returns until NO_MOVE, value bits included.
std::vector<Move> drainMoveList(MoveList* list);

// "e2e4", "e7e8q": the move's from, to and promotion letter.
std::string moveName(Move move);
// The names of the moves, space-separated.
std::string moveNames(const std::vector<Move>& moves);
// The move named in the position ("e1g1", "e7e8n"); NO_MOVE when malformed.
Move parseMoveName(const char* name);

// Bits 0-15 of the moves, sorted: for comparing sets.
std::vector<Move> sortedMoveBits(const std::vector<Move>& moves);
// True when two of the moves have equal bits 0-15.
bool hasRepeatedMove(const std::vector<Move>& moves);

// Every move word of the side to move that isMovePseudoLegal accepts.
std::vector<Move> pseudoLegalMoves(const Position* position);

// The pseudo-legal moves that leave the opponent's king attacked once made;
// without captures when includeCaptures is false. Pawn captures and
// promotions are left out: the checking generator gives pawns pushes only.
std::vector<Move> checkingMovesByMaking(SearchContext* context, bool includeCaptures);

// The moves of the plan that the initialiser set up, legal ones only
// (made and tested like the search does).
std::vector<Move> legalMovesOfList(SearchContext* context, MoveList* list);
