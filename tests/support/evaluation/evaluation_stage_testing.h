// Helpers for the tests of the piece, king-safety and passed-pawn terms:
// a state prepared up to each of those stages, in the driver's order, with
// the stage's own contributions to value kept apart from the pawn terms.
#pragma once

#include "core/position.h"
#include "evaluation/evaluation.h"

struct EvalHashEntry;

// Pawn sets, mobility areas, unprotected pieces, king areas, kingAttackable
// and attacks := pawn attacks; every counter and value 0.
void prepareStateForPieces(const Position* position, EvaluationState* state,
                           EvalHashEntry* evalHashTable);

// The pieces' attacks without queens added to attacks[], as the driver does
// after the piece terms.
void addPieceAttacks(EvaluationState* state);

// The queen attacks added to attacks[], as the driver does after king safety.
void addQueenAttacks(EvaluationState* state);

// prepareStateForPieces, evaluatePieces and addPieceAttacks.
void runPieceStage(const Position* position, EvaluationState* state, EvalHashEntry* evalHashTable);

// runPieceStage, both kings' safety (results in kingSafety[]), the queen
// attacks, value cleared, so the state is ready for the passed pawns.
void runStagesBeforePassedPawns(const Position* position, EvaluationState* state,
                                EvalHashEntry* evalHashTable, int kingSafety[2]);
