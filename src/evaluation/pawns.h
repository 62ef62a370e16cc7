// Pawn structure: the pawn sets of the evaluation, their score and the
// per-thread pawn cache keyed by the pawn key.
#pragma once

#include <cstdint>

#include "tarvendil.h"

struct Position;
struct EvaluationState;

// What later stages need of one pawn structure; all scores white-relative.
struct PawnHashEntry {
    uint64_t key; // pawnKey of the structure, 0 = empty
    Bitboard pawnAttacks[2];
    Bitboard passedPawns[2];
    Bitboard weakSquares[2];
    Bitboard pawnAttackReach[2];
    uint8_t hasPassedCandidates[2];
    PackedScore pawnStructureValue;
    int32_t pawnWeightOnLight[2];
    int32_t pawnWeightOnDark[2];
};

constexpr int PAWN_HASH_ENTRIES = 65536;
constexpr uint64_t PAWN_HASH_MASK = 0xffff;

// One cache per search thread; a search context points at its own.
extern PawnHashEntry pawnHashTables[MAX_SEARCH_THREADS][PAWN_HASH_ENTRIES];

// Penalty of a weak pawn by kind and file: rows backward on a closed file,
// backward on an open file, isolated on a closed file, isolated on an open file.
extern const PackedScore weakPawnPenalty[4][8];
extern const PackedScore candidateBonus[8]; // by relative rank
extern const PackedScore connectedBonus[8]; // by file
extern const PackedScore doubledPenalty[8]; // by file

// Fills the pawn sets and pawn weights of the state from the pawns alone.
void analysePawnStructure(const Position* position, EvaluationState* state);

// Adds the weak, candidate, connected and doubled pawn terms to state->value.
void scorePawnStructure(const Position* position, EvaluationState* state);

// Pawns whose square in front holds any man, white minus black, x (3, 10).
void countBlockedPawns(const Position* position, EvaluationState* state);

// Pawn stage through the cache: on a hit copies the cached fields into the
// state, otherwise analyses and scores the pawns and stores the entry. Sets
// state->value to the white-relative pawn-structure score.
void evaluatePawnStage(const Position* position, EvaluationState* state,
                       PawnHashEntry* pawnHashTable);

// Empties every entry of one thread's cache.
void clearPawnHash(PawnHashEntry* table);

// Copies the cached fields between the state and an entry.
void loadPawnHashEntry(const PawnHashEntry* entry, EvaluationState* state);
void storePawnHashEntry(PawnHashEntry* entry, uint64_t key, const EvaluationState* state);
