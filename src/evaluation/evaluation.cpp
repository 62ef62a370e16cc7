// Evaluation driver: pawn stage through the cache, positional stage, material
// terms, endgame scaling and the blend of the opening and endgame halves.
#include "evaluation/evaluation.h"

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/position.h"
#include "evaluation/bitbase.h"
#include "evaluation/evaluationtables.h"
#include "evaluation/kingsafety.h"
#include "evaluation/material.h"
#include "evaluation/passedpawns.h"
#include "evaluation/pawns.h"
#include "evaluation/pieces.h"

#define S(op, eg) ((op) + (eg)*65536)

const PackedScore tempoBonus[2] = {S(20, 10), -S(20, 10)};

// Weight of the half-board term by the number of men in the enemy half; a
// full sixteen keeps the plateau value of seven and more.
const int32_t spaceWeight[17] = {0, 2, 5, 8, 11, 14, 17, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};

static const PackedScore backRankKingPenalty = S(10, 15);
static const PackedScore multipleThreatBonus = S(15, 25);
static const PackedScore knightPawnBonus = S(2, 14);
static const PackedScore rookPawnPenalty = S(11, 3);
static const PackedScore rookPairPenalty = S(10, 42);
static const PackedScore majorPairPenalty = S(5, 14);

#undef S

// Each thread's own copy, so a search never sees settings change under it.
static thread_local EvaluationSettings threadSettings = defaultEvaluationSettings;

void setThreadEvaluationSettings(const EvaluationSettings* settings) { threadSettings = *settings; }

static inline PackedScore getBishopPairBonus()
{
    return packScore(threadSettings.bishopPairOpening, threadSettings.bishopPairEndgame);
}

bool isKingShutIn(const Position* position, const EvaluationState* state, int colour)
{
    const int king = position->kingSquare[colour];
    if (rankOf(king) != (colour == WHITE ? 0 : 7))
        return false;
    const int opponent = getOpponent(colour);
    const Bitboard ownPawns = position->piecesOfCode[WHITE_PAWN + colour];
    // Own pawns that cannot move: an own pawn or any enemy man directly in front.
    const Bitboard stoppers = ownPawns | position->piecesOfColor[opponent];
    const Bitboard stuckPawns = ownPawns & (colour == WHITE ? stoppers >> 8 : stoppers << 8);
    const Bitboard neighbours = getKingAttacks(king) & rankMask[colour == WHITE ? 1 : 6];
    return (neighbours & ~(state->attacks[opponent] | stuckPawns)) == 0;
}

// A set-up position may hold more than sixteen men of a colour; the weight
// index stops at the last entry.
static inline int getSpaceWeight(int men) { return spaceWeight[men < 16 ? men : 16]; }

PackedScore getHalfBoardValue(const Position* position, const EvaluationState* state)
{
    const int white = countSquares(position->piecesOfColor[WHITE] & blackHalf);
    const int black = countSquares(position->piecesOfColor[BLACK] & whiteHalf);
    return (white + state->advancedPieces[WHITE]) * getSpaceWeight(white) -
           (black + state->advancedPieces[BLACK]) * getSpaceWeight(black);
}

void evaluatePositionalTerms(const Position* position, EvaluationState* state)
{
    // a. Mobility areas and the pieces no own pawn defends.
    for (int c = WHITE; c <= BLACK; c++) {
        const Bitboard pieces = position->piecesOfColor[c];
        state->mobilityArea[c] = ~(state->pawnAttacks[getOpponent(c)] | pieces);
        state->unprotectedPieces[c] = pieces & ~state->pawnAttacks[c];
    }

    // b. Counters and attack sets that the piece terms fill.
    for (int c = WHITE; c <= BLACK; c++) {
        state->threatCount[c] = 0;
        state->advancedPieces[c] = 0;
        state->knightAttacks[c] = 0;
        state->bishopAttacks[c] = 0;
        state->rookAttacks[c] = 0;
        state->queenAttacks[c] = 0;
        state->discoveredAttackers[c] = 0;
        state->kingAttackers[c] = 0;
        state->kingAttackSquares[c] = 0;
        state->attacks[c] = state->pawnAttacks[c];
    }

    // c. King areas: the neighbours widened one rank towards the enemy.
    const Bitboard whiteNeighbours = getKingAttacks(position->kingSquare[WHITE]);
    const Bitboard blackNeighbours = getKingAttacks(position->kingSquare[BLACK]);
    state->kingArea[WHITE] = whiteNeighbours | whiteNeighbours << 8;
    state->kingArea[BLACK] = blackNeighbours | blackNeighbours >> 8;

    // d. A king is worth attacking while the opponent keeps a queen and two more pieces.
    for (int c = WHITE; c <= BLACK; c++) {
        const int o = getOpponent(c);
        state->kingAttackable[c] =
            getNonPawnCount(position, o) >= 3 && position->piecesOfCode[WHITE_QUEEN + o] != 0;
    }

    // e. Knights, bishops, rooks and queens.
    evaluatePieces(position, state);

    // f. Minor-piece and rook attacks join the attack sets.
    for (int c = WHITE; c <= BLACK; c++)
        state->attacks[c] |=
            state->knightAttacks[c] | state->bishopAttacks[c] | state->rookAttacks[c];

    // g. King safety, white king first; both feed the largest threat per colour.
    const int whiteDanger = evaluateKingSafety(position, state, WHITE);
    state->value -= whiteDanger;
    if (whiteDanger > state->maxThreat[WHITE])
        state->maxThreat[WHITE] = whiteDanger;
    const int blackDanger = evaluateKingSafety(position, state, BLACK);
    state->value += blackDanger;
    if (blackDanger > state->maxThreat[BLACK])
        state->maxThreat[BLACK] = blackDanger;

    // h. Queen attacks complete the attack sets.
    for (int c = WHITE; c <= BLACK; c++)
        state->attacks[c] |= state->queenAttacks[c];

    // i. Pawns blocked by any man.
    countBlockedPawns(position, state);

    // j. Passed pawns, with the full attack sets of both sides.
    if (state->passedPawns[WHITE] | state->passedPawns[BLACK])
        evaluatePassedPawns(position, state);

    // k. Drive a lone or nearly lone king of a pawnless ending to the edge.
    if (isPawnlessWeakerSide(position, WHITE))
        state->value -= 65537 * getWeakKingPenalty(position, WHITE);
    else if (isPawnlessWeakerSide(position, BLACK))
        state->value += 65537 * getWeakKingPenalty(position, BLACK);

    // l. Men in the enemy half; a plain integer, so opening half only.
    state->value += getHalfBoardValue(position, state);

    // m. Kings shut in on their back rank.
    if (isKingShutIn(position, state, WHITE))
        state->value -= backRankKingPenalty;
    if (isKingShutIn(position, state, BLACK))
        state->value += backRankKingPenalty;

    // n. Several threats at once.
    if (state->threatCount[WHITE] > 1)
        state->value += multipleThreatBonus;
    if (state->threatCount[BLACK] > 1)
        state->value -= multipleThreatBonus;
}

PackedScore getMaterialAdjustment(const Position* position)
{
    PackedScore value = 0;

    // Bishops on both square colours.
    const Bitboard whiteBishops = position->piecesOfCode[WHITE_BISHOP];
    const Bitboard blackBishops = position->piecesOfCode[BLACK_BISHOP];
    if ((whiteBishops & lightSquares) && (whiteBishops & darkSquares))
        value += getBishopPairBonus();
    if ((blackBishops & lightSquares) && (blackBishops & darkSquares))
        value -= getBishopPairBonus();

    // Knights gain and rooks lose with many own pawns.
    const int whitePawns = position->pawnCount[WHITE] - 5;
    const int blackPawns = position->pawnCount[BLACK] - 5;
    const int whiteRooks = getPieceCount(position, WHITE_ROOK);
    const int blackRooks = getPieceCount(position, BLACK_ROOK);
    value += (whitePawns * getPieceCount(position, WHITE_KNIGHT) -
              blackPawns * getPieceCount(position, BLACK_KNIGHT)) *
             knightPawnBonus;
    value -= (whitePawns * whiteRooks - blackPawns * blackRooks) * rookPawnPenalty;

    // Redundant major pieces.
    if (whiteRooks >= 2)
        value -= rookPairPenalty;
    else if (whiteRooks + getPieceCount(position, WHITE_QUEEN) >= 2)
        value -= majorPairPenalty;
    if (blackRooks >= 2)
        value += rookPairPenalty;
    else if (blackRooks + getPieceCount(position, BLACK_QUEEN) >= 2)
        value += majorPairPenalty;

    return value;
}

int blendWithScale(PackedScore packed, int scale, int phase)
{
    const int opening = getOpeningValue(packed);
    const int endgame = getEndgameValue(packed);
    // Integer division truncates toward zero, so a colour-flipped total gives
    // exactly the negated result.
    return (endgame * phase * scale + opening * (256 - phase) * ((3 * scale + 16) / 4)) / 4096;
}

int blendScore(PackedScore packed, const Position* position)
{
    // The side ahead is told by the endgame half, by the opening half when it is 0.
    const int endgame = getEndgameValue(packed);
    const int scale = getScaleFactor(position, endgame != 0 ? endgame : getOpeningValue(packed));
    return blendWithScale(packed, scale, position->phase);
}

int getPhaseWeight(const Position* position, int colour)
{
    return getNonPawnCount(position, colour) + getPieceCount(position, WHITE_ROOK + colour) +
           3 * getPieceCount(position, WHITE_QUEEN + colour) - 1;
}

int computePhase(const Position* position)
{
    int rest = 24 - getPhaseWeight(position, WHITE) - getPhaseWeight(position, BLACK);
    if (rest < 0)
        rest = 0;
    return (rest * 256 + 12) / 24;
}

// Material, tempo and the given positional value, scaled, blended and turned
// to the side to move.
static int blendForSideToMove(const Position* position, PackedScore positional)
{
    const PackedScore total = position->balance + tempoBonus[position->activeColor] +
                              getMaterialAdjustment(position) + positional;
    // Scale by the endgame material and blend by phase.
    const int result = blendScore(total, position);
    return position->activeColor == WHITE ? result : -result;
}

int finishEvaluation(const Position* position, const EvaluationState* state)
{
    return blendForSideToMove(position, state->value);
}

int evaluatePosition(const Position* position, EvaluationState* state, PawnHashEntry* pawnHashTable,
                     EvalHashEntry* evalHashTable)
{
    // The thread's shelter cache; no threat seen yet. The kings' shelter
    // entries are read only after the pawn and piece terms: they are asked
    // for now, so that they are in the cache by then.
    state->evalHashTable = evalHashTable;
    state->maxThreat[WHITE] = 0;
    state->maxThreat[BLACK] = 0;
    if (evalHashTable) {
        __builtin_prefetch(&evalHashTable[computeShelterKey(position, WHITE) & EVAL_HASH_MASK]);
        __builtin_prefetch(&evalHashTable[computeShelterKey(position, BLACK) & EVAL_HASH_MASK]);
    }

    // Pawn structure, from the cache when the pawn key is known.
    evaluatePawnStage(position, state, pawnHashTable);

    // A king-and-pawn ending the bitbase knows as drawn is exactly 0.
    if (isKingPawnEnding(position) && probeKingPawnBitbase(position) == 0)
        return 0;

    // Pieces, king safety, passed pawns and the remaining positional terms.
    evaluatePositionalTerms(position, state);

    // Material, scaling, blend, side to move.
    return finishEvaluation(position, state);
}

int evaluateMaterial(const Position* position) { return blendForSideToMove(position, 0); }
