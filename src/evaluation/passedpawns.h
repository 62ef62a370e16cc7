// Passed pawns: rank bonus, the race against a lone king, king distances,
// the path to the promotion square, company, rook pawns and scaling by the
// defender's material. Not cached: the terms depend on pieces and kings.
#pragma once

#include "tarvendil.h"

struct Position;
struct EvaluationState;

// Scores the passed pawns of both colours into state->value (white minus
// black) and raises maxThreat of the defending colour. Needs the complete
// attacks[] of both colours (queen attacks included).
void evaluatePassedPawns(const Position* position, EvaluationState* state);

// The colour's king escorts its passer on the square to promotion: it stands
// beside or ahead of the pawn deep in the enemy half and near enough that
// the enemy king cannot step in first.
bool isKingSupportedPasser(const Position* position, int square, int colour);

// Endgame bonus of a pawn that outruns a lone king, by its rank index d
// counted from its own side (0 below d = 3).
int getRunningPawnBonus(int rankIndex);
