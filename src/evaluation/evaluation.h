// Evaluation driver: the scratch record of one evaluation, the full static
// evaluation, the material-only value and the phase blend with scaling.
#pragma once

#include <cstdint>

#include "tarvendil.h"

struct Position;
struct PawnHashEntry;
struct EvalHashEntry;

// Scratch record of one evaluation; every pair is indexed (white, black).
// All scores are accumulated white-relative in value.
struct EvaluationState {
    Bitboard frontSpan[2];       // the pawns and every square in front of them
    Bitboard rearSpan[2];        // squares behind the pawns on their files
    Bitboard pawnAttackReach[2]; // attacked now or after one safe advance (cached)
    Bitboard pawnAttacks[2];     // squares the pawns attack (cached)
    Bitboard doubledPawns[2];    // pawns with an own pawn in front on the file
    Bitboard passedPawns[2];     // (cached)
    Bitboard candidatePawns[2];
    Bitboard supportedBlockedPawns[2]; // blocked deep, untouchable and pawn-defended
    uint8_t hasPassedCandidates[2];    // passed, candidate or supported blocked pawn (cached)
    Bitboard weakPawns[2];             // backward or isolated pawns
    Bitboard stoppedRegion[2];         // squares where the pawns are stopped for good
    Bitboard mobilityArea[2];          // not attacked by enemy pawns, no own piece
    Bitboard unprotectedPieces[2];     // own men not defended by an own pawn
    Bitboard weakSquares[2];           // holes in the colour's camp (cached)
    Bitboard kingArea[2];              // king neighbours widened one rank forward
    Bitboard attacks[2];               // every square the colour attacks
    Bitboard discoveredAttackers[2];   // sliders with an own piece before the enemy king
    Bitboard knightAttacks[2];
    Bitboard bishopAttacks[2];
    Bitboard rookAttacks[2];
    Bitboard queenAttacks[2];
    Bitboard connectedPawns[2];   // pawns beside or defended by an own pawn
    int32_t kingAttackers[2];     // by attacker: weight + 65536 x attacking pieces
    int32_t kingAttackSquares[2]; // by attacker: enemy king neighbours attacked
    int32_t threatCount[2];       // threats made by the colour
    int32_t advancedPieces[2];    // pieces standing in the enemy half
    int32_t pawnWeightOnLight[2]; // (cached)
    int32_t pawnWeightOnDark[2];  // (cached)
    uint8_t kingAttackable[2];    // the colour's king gets an attack evaluation
    EvalHashEntry* evalHashTable; // king-shelter cache of the calling thread
    PackedScore value;            // all non-material terms
    int32_t maxThreat[2];         // by threatened colour: largest king or passer threat
};

// The evaluation's settings that may change between searches.
struct EvaluationSettings {
    int32_t bishopPairOpening; // bonus for bishops on both square colours
    int32_t bishopPairEndgame;
};

inline constexpr EvaluationSettings defaultEvaluationSettings = {52, 67};

// The settings of every later evaluation on the calling thread; each search
// thread sets those of its search at its start, any other thread evaluates
// with the defaults.
void setThreadEvaluationSettings(const EvaluationSettings* settings);

// Tempo for the side to move, white-relative: (20, 10) or -(20, 10).
extern const PackedScore tempoBonus[2];

// Half-board weight by the number of men in the enemy half (0..16; larger
// counts of a set-up position read the last entry).
extern const int32_t spaceWeight[17];

// Full static evaluation in centipawns for the side to move. Leaves in the
// state the largest threat against each colour (maxThreat). Its steps are
// available one by one for a caller that needs them inline: maxThreat := 0
// and evalHashTable set, evaluatePawnStage (pawns.h), the king-and-pawn
// bitbase draw (bitbase.h), evaluatePositionalTerms, finishEvaluation.
int evaluatePosition(const Position* position, EvaluationState* state, PawnHashEntry* pawnHashTable,
                     EvalHashEntry* evalHashTable);

// Material terms, scaling and blend only, for the side to move.
int evaluateMaterial(const Position* position);

// The positional stage on a state whose pawn fields, value and
// evalHashTable are set; raises maxThreat, which the caller has reset.
void evaluatePositionalTerms(const Position* position, EvaluationState* state);

// The colour's king stands on its back rank and every neighbour on the next
// rank is attacked by the opponent or holds an own pawn that cannot move.
bool isKingShutIn(const Position* position, const EvaluationState* state, int colour);

// White-relative half-board term (opening half only): men in the enemy half
// plus advanced pieces, weighted by the number of men there.
PackedScore getHalfBoardValue(const Position* position, const EvaluationState* state);

// White-relative bishop-pair, pawn-count and redundancy terms.
PackedScore getMaterialAdjustment(const Position* position);

// Scales and blends a white-relative total by phase; white-relative result.
int blendScore(PackedScore packed, const Position* position);

// The blend itself for a given scale factor (0..16) and phase (0..256).
int blendWithScale(PackedScore packed, int scale, int phase);

// Non-pawn pieces of the colour counting the king, rooks twice and queens
// four times, minus one.
int getPhaseWeight(const Position* position, int colour);

// Game phase 0 (full material) .. 256 (no pieces) from both phase weights.
int computePhase(const Position* position);

// Material, scaling and blend on state->value; result for the side to move.
int finishEvaluation(const Position* position, const EvaluationState* state);
