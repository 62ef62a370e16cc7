// King safety: the pawn shelter of a king square (with the castling
// alternatives the king still has), cached per thread, and the attack index
// built from the attackers the piece terms recorded.
#pragma once

#include <cstdint>

#include "tarvendil.h"

struct Position;
struct EvaluationState;

// One cached shelter value; key 0 marks an empty entry.
struct EvalHashEntry {
    uint64_t key;
    int32_t value;
};

constexpr int EVAL_HASH_ENTRIES = 0x80000;
constexpr uint64_t EVAL_HASH_MASK = 0x7ffff;

// One shelter cache per search thread; a search context points at its own.
extern EvalHashEntry evalHashTables[MAX_SEARCH_THREADS][EVAL_HASH_ENTRIES];

// Shelter tables by the pawn's rank counted from the king's side (1 = second
// rank, 0 = no pawn on the file); rows: king's file, inner adjacent file
// (towards the centre), outer adjacent file.
extern const int32_t ownShelterPawnValue[3][8];
extern const int32_t enemyShelterPawnValue[3][8];
// By the king's distance from the nearer edge file (0 = a/h .. 3 = d/e) and
// the rank of the own pawn on the king's forward diagonal towards the centre.
extern const int32_t diagonalShelterPawnValue[4][8];

// Shelter value (> 0, larger is worse) of a king of the colour on the square
// with the pawns of the position.
int computeShelterValue(const Position* position, int square, int colour);

// Pawn key with the colour's king square and castling rights folded in.
uint64_t computeShelterKey(const Position* position, int colour);

// The shelter of the colour's king averaged with the best square it may
// still castle to, through the cache (which may be null: then uncached).
int getKingShelterValue(const Position* position, int colour, EvalHashEntry* evalHashTable);

// Penalty of the colour's king: two thirds of the shelter value plus the
// king-safety curve at the attack index. Needs the piece terms' attack sets
// and kingAttackers/kingAttackSquares, and attacks[] without queen attacks.
int evaluateKingSafety(const Position* position, EvaluationState* state, int colour);

// Empties every entry of one thread's shelter cache.
void clearEvalHash(EvalHashEntry* table);
