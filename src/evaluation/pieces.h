// Piece terms: mobility, outposts, holes, attacks on enemy men, rook files,
// seventh-rank pieces, lines to the enemy king and trapped pieces of every
// knight, bishop, rook and queen, and the attack sets the later stages use.
#pragma once

#include "tarvendil.h"

struct Position;
struct EvaluationState;

// Scores every knight, bishop, rook and queen into state->value (white
// minus black) and records the per-kind attack sets, the king-attack
// weights and squares, the discovered attackers, the threat counts and the
// pieces in the enemy half. Needs the pawn fields, mobility areas,
// unprotected pieces, king areas and kingAttackable of the state.
void evaluatePieces(const Position* position, EvaluationState* state);

// One piece on the square; white pieces add to state->value, black ones
// subtract. The rook and the black bishop have no names of their own.
void evaluateWhiteKnight(const Position* position, EvaluationState* state, int square);
void evaluateBlackKnight(const Position* position, EvaluationState* state, int square);
void evaluateWhiteBishop(const Position* position, EvaluationState* state, int square);
void evaluateWhiteQueen(const Position* position, EvaluationState* state, int square);
void evaluateBlackQueen(const Position* position, EvaluationState* state, int square);

// Fixed patterns of bishops shut in by enemy pawns or by their own pawns.
void evaluateTrappedWhiteBishops(const Position* position, EvaluationState* state);
void evaluateTrappedBlackBishops(const Position* position, EvaluationState* state);

// The square lies outside pawnAttackReach of the other colour: no pawn of
// that colour attacks it now or after one safe advance.
bool isOutOfPawnReach(const EvaluationState* state, int colour, int square);
