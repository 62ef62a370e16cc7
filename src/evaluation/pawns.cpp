// Pawn structure: spans, passed, candidate, weak, doubled and connected pawns,
// holes and pawn reach, their packed score, and the per-thread pawn cache.
#include "evaluation/pawns.h"

#include "core/bitboard.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"

PawnHashEntry pawnHashTables[MAX_SEARCH_THREADS][PAWN_HASH_ENTRIES];

#define S(op, eg) ((op) + (eg)*65536)

const PackedScore weakPawnPenalty[4][8] = {
    {S(8, 11), S(11, 12), S(13, 12), S(13, 12), S(13, 12), S(13, 12), S(11, 12), S(8, 11)},
    {S(12, 16), S(16, 18), S(19, 18), S(19, 18), S(19, 18), S(19, 18), S(16, 18), S(12, 16)},
    {S(10, 12), S(14, 14), S(16, 14), S(16, 14), S(16, 14), S(16, 14), S(14, 14), S(10, 12)},
    {S(15, 18), S(21, 21), S(24, 21), S(24, 21), S(24, 21), S(24, 21), S(21, 21), S(15, 18)}};

const PackedScore candidateBonus[8] = {S(0, 0),   S(2, 5),   S(2, 5), S(5, 11),
                                       S(13, 26), S(32, 64), S(0, 0), S(0, 0)};

const PackedScore connectedBonus[8] = {S(4, 0), S(5, 0), S(5, 0), S(6, 0),
                                       S(6, 0), S(5, 0), S(5, 0), S(4, 0)};

const PackedScore doubledPenalty[8] = {S(5, 17), S(8, 19), S(9, 19), S(9, 19),
                                       S(9, 19), S(9, 19), S(8, 19), S(5, 17)};

// Extra penalty of a weak pawn that stands where it is stopped for good.
static const PackedScore stoppedWeakPenalty = S(2, 3);
static const PackedScore blockedPawnPenalty = S(3, 10);

#undef S

// Every square of b and all squares above (fillUp) or below (fillDown) on its file.
static inline Bitboard fillUp(Bitboard b)
{
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    return b;
}

static inline Bitboard fillDown(Bitboard b)
{
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b;
}

void analysePawnStructure(const Position* position, EvaluationState* state)
{
    const Bitboard whitePawns = position->piecesOfCode[WHITE_PAWN];
    const Bitboard blackPawns = position->piecesOfCode[BLACK_PAWN];
    const Bitboard pawns = whitePawns | blackPawns;
    const Bitboard own[2] = {whitePawns, blackPawns};

    // 1. Spans: the pawns with their files forward, and the squares behind them.
    state->frontSpan[WHITE] = fillUp(whitePawns);
    state->rearSpan[WHITE] = fillDown(whitePawns >> 8);
    state->frontSpan[BLACK] = fillDown(blackPawns);
    state->rearSpan[BLACK] = fillUp(blackPawns << 8);

    // 2. Squares attacked now.
    state->pawnAttacks[WHITE] = shiftWhitePawnCaptures(whitePawns);
    state->pawnAttacks[BLACK] = shiftBlackPawnCaptures(blackPawns);

    // 3. Doubled: an own pawn stands in front on the file.
    state->doubledPawns[WHITE] = whitePawns & state->rearSpan[WHITE];
    state->doubledPawns[BLACK] = blackPawns & state->rearSpan[BLACK];

    // 4. Every square a pawn of the colour could ever attack.
    const Bitboard attackSpan[2] = {shiftWhitePawnCaptures(state->frontSpan[WHITE]),
                                    shiftBlackPawnCaptures(state->frontSpan[BLACK])};

    for (int c = WHITE; c <= BLACK; c++) {
        const int o = getOpponent(c);
        const Bitboard mine = own[c];
        const Bitboard theirs = own[o];
        const Bitboard beside = shiftWestAndEast(mine);

        // 5. Passed: no enemy pawn ahead or able to attack the path, front pawn of a file.
        state->passedPawns[c] = mine & ~(state->rearSpan[c] | state->frontSpan[o] | attackSpan[o]);

        // 6. Candidates: free file, not passed, a neighbour beside or behind.
        state->candidatePawns[c] = mine & ~state->passedPawns[c] & ~state->rearSpan[c] &
                                   ~state->frontSpan[o] & (beside | attackSpan[c]);

        // 7. Blocked deep in enemy territory, out of enemy pawn reach and defended.
        const Bitboard deepRanks =
            c == WHITE ? rankMask[4] | rankMask[5] : rankMask[3] | rankMask[2];
        const Bitboard blockedByPawn = c == WHITE ? theirs >> 8 : theirs << 8;
        state->supportedBlockedPawns[c] = mine & deepRanks & blockedByPawn & ~attackSpan[o] &
                                          ~shiftWestAndEast(theirs) & state->pawnAttacks[c];

        // 8. Whether the colour has any pawn that may become a passer.
        state->hasPassedCandidates[c] = (state->passedPawns[c] | state->candidatePawns[c] |
                                         state->supportedBlockedPawns[c]) != 0;

        // 9. Weak: no neighbour beside or behind, and none reachable by a safe step.
        const Bitboard safe = ~pawns & ~state->pawnAttacks[o];
        Bitboard helped;
        if (c == WHITE) {
            const Bitboard step = (mine << 8) & safe;
            const Bitboard doubleStep = ((step & rankMask[2]) << 8) & safe;
            helped = ((step & beside) >> 8) | ((doubleStep & beside) >> 16);
        } else {
            const Bitboard step = (mine >> 8) & safe;
            const Bitboard doubleStep = ((step & rankMask[5]) >> 8) & safe;
            helped = ((step & beside) << 8) | ((doubleStep & beside) << 16);
        }
        state->weakPawns[c] = mine & ~beside & ~attackSpan[c] & ~helped;

        // 10. Holes in the colour's camp that its pawns can never cover.
        state->weakSquares[c] =
            state->frontSpan[c] & ~state->rearSpan[o] & ~attackSpan[c] & ~pawns & weakSquareZone[c];

        // 11. Squares where the pawns are stopped for good: attacked by two
        // defended enemy pawns, out of own pawn reach, with the squares behind.
        const Bitboard defended = theirs & state->pawnAttacks[o];
        if (c == WHITE) {
            const Bitboard held = ((defended & notFileA) >> 9) & ((defended & notFileH) >> 7);
            state->stoppedRegion[c] = fillDown(held & ~attackSpan[c]);
        } else {
            const Bitboard held = ((defended & notFileA) << 7) & ((defended & notFileH) << 9);
            state->stoppedRegion[c] = fillUp(held & ~attackSpan[c]);
        }

        // 12. Squares attacked now or after one safe single or double step.
        const Bitboard unsafe = state->pawnAttacks[o] & ~state->pawnAttacks[c];
        if (c == WHITE) {
            const Bitboard step = (mine << 8) & ~pawns;
            const Bitboard doubleStep =
                ((step & rankMask[2] & ~state->pawnAttacks[o]) << 8) & ~pawns;
            state->pawnAttackReach[c] =
                shiftWhitePawnCaptures(mine | ((step | doubleStep) & ~unsafe));
        } else {
            const Bitboard step = (mine >> 8) & ~pawns;
            const Bitboard doubleStep =
                ((step & rankMask[5] & ~state->pawnAttacks[o]) >> 8) & ~pawns;
            state->pawnAttackReach[c] =
                shiftBlackPawnCaptures(mine | ((step | doubleStep) & ~unsafe));
        }

        // 13. Pawn weights by square colour, twice for a pawn blocked by an enemy pawn.
        state->pawnWeightOnLight[c] = 0;
        state->pawnWeightOnDark[c] = 0;
        Bitboard rest = mine;
        int square;
        while ((square = popHighestSquare(&rest)) >= 0) {
            int weight = pawnSquareWeight[square];
            if (testSquare(blockedByPawn, square))
                weight *= 2;
            if (testSquare(lightSquares, square))
                state->pawnWeightOnLight[c] += weight;
            else
                state->pawnWeightOnDark[c] += weight;
        }

        // 14. Connected: beside or defended by an own pawn.
        state->connectedPawns[c] = mine & (beside | state->pawnAttacks[c]);
    }
}

void scorePawnStructure(const Position* position, EvaluationState* state)
{
    const Bitboard own[2] = {position->piecesOfCode[WHITE_PAWN],
                             position->piecesOfCode[BLACK_PAWN]};
    PackedScore score[2] = {0, 0};

    for (int c = WHITE; c <= BLACK; c++) {
        const int o = getOpponent(c);
        int square;

        // 1. Weak pawns: backward or isolated, on an open or closed file.
        Bitboard rest = state->weakPawns[c];
        while ((square = popHighestSquare(&rest)) >= 0) {
            const int isolated = (own[c] & adjacentFiles[square]) == 0;
            const int open = !testSquare(state->frontSpan[o] | state->doubledPawns[c], square);
            score[c] -= weakPawnPenalty[2 * isolated + open][fileOf(square)];
            if (testSquare(state->stoppedRegion[c], square))
                score[c] -= stoppedWeakPenalty;
        }

        // 2. Candidates with enough support against the sentries and attackers.
        rest = state->candidatePawns[c];
        while ((square = popHighestSquare(&rest)) >= 0) {
            const int supporters = countSquares(own[c] & supportRegion[c][square]);
            const int sentries = countSquares(own[o] & adjacentAhead[c][square]);
            // Pawns of c defend the square from where a pawn of o would attack.
            const int defenders = countSquares(own[c] & pieceAttacks[WHITE_PAWN + o][square]);
            const int attackers = countSquares(own[o] & pieceAttacks[WHITE_PAWN + c][square]);
            if (supporters >= sentries && defenders >= attackers) {
                const int relativeRank = c == WHITE ? rankOf(square) : 7 - rankOf(square);
                score[c] += candidateBonus[relativeRank];
            }
        }

        // 3. Connected pawns.
        rest = state->connectedPawns[c];
        while ((square = popHighestSquare(&rest)) >= 0)
            score[c] += connectedBonus[fileOf(square)];

        // 4. Doubled pawns.
        rest = state->doubledPawns[c];
        while ((square = popHighestSquare(&rest)) >= 0)
            score[c] -= doubledPenalty[fileOf(square)];
    }

    state->value += score[WHITE] - score[BLACK];
}

void countBlockedPawns(const Position* position, EvaluationState* state)
{
    const Bitboard occupied = position->occupied;
    const int white = countSquares(position->piecesOfCode[WHITE_PAWN] & (occupied >> 8));
    const int black = countSquares(position->piecesOfCode[BLACK_PAWN] & (occupied << 8));
    state->value -= (white - black) * blockedPawnPenalty;
}

void evaluatePawnStage(const Position* position, EvaluationState* state,
                       PawnHashEntry* pawnHashTable)
{
    PawnHashEntry* entry = &pawnHashTable[position->pawnKey & PAWN_HASH_MASK];
    // A key of 0 marks an empty slot (and a board without pawns, which is cheap).
    if (entry->key == position->pawnKey && entry->key != 0) {
        loadPawnHashEntry(entry, state);
        return;
    }
    state->value = 0;
    analysePawnStructure(position, state);
    scorePawnStructure(position, state);
    storePawnHashEntry(entry, position->pawnKey, state);
}

void clearPawnHash(PawnHashEntry* table)
{
    for (int i = 0; i < PAWN_HASH_ENTRIES; i++)
        table[i].key = 0;
}

void loadPawnHashEntry(const PawnHashEntry* entry, EvaluationState* state)
{
    for (int c = WHITE; c <= BLACK; c++) {
        state->pawnAttacks[c] = entry->pawnAttacks[c];
        state->passedPawns[c] = entry->passedPawns[c];
        state->weakSquares[c] = entry->weakSquares[c];
        state->pawnAttackReach[c] = entry->pawnAttackReach[c];
        state->hasPassedCandidates[c] = entry->hasPassedCandidates[c];
        state->pawnWeightOnLight[c] = entry->pawnWeightOnLight[c];
        state->pawnWeightOnDark[c] = entry->pawnWeightOnDark[c];
    }
    state->value = entry->pawnStructureValue;
}

void storePawnHashEntry(PawnHashEntry* entry, uint64_t key, const EvaluationState* state)
{
    entry->key = key;
    for (int c = WHITE; c <= BLACK; c++) {
        entry->pawnAttacks[c] = state->pawnAttacks[c];
        entry->passedPawns[c] = state->passedPawns[c];
        entry->weakSquares[c] = state->weakSquares[c];
        entry->pawnAttackReach[c] = state->pawnAttackReach[c];
        entry->hasPassedCandidates[c] = state->hasPassedCandidates[c];
        entry->pawnWeightOnLight[c] = state->pawnWeightOnLight[c];
        entry->pawnWeightOnDark[c] = state->pawnWeightOnDark[c];
    }
    entry->pawnStructureValue = state->value;
}
