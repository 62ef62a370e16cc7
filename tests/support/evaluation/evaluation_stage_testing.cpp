/*
 * Brings an EvaluationState to the point where one evaluation term can be tested alone. The stages
 * build on each other: pawn analysis fills the pawn sets, the piece terms fill the piece attacks,
 * king safety runs next, and the queen attacks join attacks[] only after it. Each longer helper
 * calls the shorter one first and clears value where a new stage should start from 0.
 */
#include "evaluation_stage_testing.h"

#include <cstring>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "evaluation/pieces.h"

void prepareStateForPieces(const Position* position, EvaluationState* state,
                           EvalHashEntry* evalHashTable)
{
    std::memset(state, 0, sizeof(*state));
    // Must follow the memset, which clears this pointer too, and precede the pawn analysis, which
    // receives the state.
    state->evalHashTable = evalHashTable;
    analysePawnStructure(position, state);
    for (int c = WHITE; c <= BLACK; c++) {
        const int o = 1 - c;
        // The sets below read pawnAttacks of both colours, so the pawn analysis has to come first.
        state->mobilityArea[c] = ~(state->pawnAttacks[o] | position->piecesOfColor[c]);
        state->unprotectedPieces[c] = position->piecesOfColor[c] & ~state->pawnAttacks[c];
        state->attacks[c] = state->pawnAttacks[c];
        // The condition is about the other side: it needs a queen and a getNonPawnCount of at
        // least 3.
        state->kingAttackable[c] =
            getNonPawnCount(position, o) >= 3 && position->piecesOfCode[QUEEN + o] != 0;
    }
    const Bitboard white = getKingAttacks(position->kingSquare[WHITE]);
    const Bitboard black = getKingAttacks(position->kingSquare[BLACK]);
    // The area reaches one rank further towards the opponent, up for White and down for Black. A
    // white king on g1 gives f1, h1, f2, g2, h2 and, from the shift, f3, g3, h3.
    state->kingArea[WHITE] = white | white << 8;
    state->kingArea[BLACK] = black | black >> 8;
    state->value = 0;
}

void addPieceAttacks(EvaluationState* state)
{
    for (int c = WHITE; c <= BLACK; c++)
        state->attacks[c] |=
            state->knightAttacks[c] | state->bishopAttacks[c] | state->rookAttacks[c];
}

void addQueenAttacks(EvaluationState* state)
{
    for (int c = WHITE; c <= BLACK; c++)
        state->attacks[c] |= state->queenAttacks[c];
}

void runPieceStage(const Position* position, EvaluationState* state, EvalHashEntry* evalHashTable)
{
    prepareStateForPieces(position, state, evalHashTable);
    evaluatePieces(position, state);
    addPieceAttacks(state);
}

void runStagesBeforePassedPawns(const Position* position, EvaluationState* state,
                                EvalHashEntry* evalHashTable, int kingSafety[2])
{
    runPieceStage(position, state, evalHashTable);
    kingSafety[WHITE] = evaluateKingSafety(position, state, WHITE);
    kingSafety[BLACK] = evaluateKingSafety(position, state, BLACK);
    addQueenAttacks(state);
    // Drops what the earlier stages added; the king safety results live on in kingSafety[].
    state->value = 0;
}
