// King safety: pawn shelter with castling alternatives, the per-thread
// shelter cache, and the attack index turned into a penalty by
// kingSafetyCurve.
#include "evaluation/kingsafety.h"

#include <algorithm>

#include "core/bitboard.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"

EvalHashEntry evalHashTables[MAX_SEARCH_THREADS][EVAL_HASH_ENTRIES];

// Rows: king's file, inner adjacent file, outer adjacent file.
enum ShelterFile { kingFile = 0, innerFile = 1, outerFile = 2 };

const int32_t ownShelterPawnValue[3][8] = {{55, 0, 15, 40, 50, 55, 55, 55},
                                           {30, 0, 10, 20, 25, 30, 30, 30},
                                           {30, 0, 5, 15, 20, 25, 25, 25}};

const int32_t enemyShelterPawnValue[3][8] = {
    {10, 0, 50, 20, 10, 0, 0, 0}, {10, 0, 50, 20, 10, 0, 0, 0}, {5, 0, 35, 15, 5, 0, 0, 0}};

const int32_t diagonalShelterPawnValue[4][8] = {{10, 0, 2, 4, 6, 8, 10, 10},
                                                {8, 0, 2, 4, 6, 7, 8, 8},
                                                {6, 0, 2, 3, 4, 5, 6, 6},
                                                {4, 0, 1, 2, 3, 4, 4, 4}};

namespace {

// The pawn of a set nearest to the king's side of the board along a file or
// the forward diagonal (lowest square for white); -1 when the set is empty.
inline int nearestPawn(int colour, Bitboard set)
{
    return colour == WHITE ? popLowestSquare(&set) : popHighestSquare(&set);
}

// Rank counted from the colour's own side; 0 stands for "no pawn".
inline int shelterRank(int colour, int square)
{
    return square < 0 ? 0 : rankOf(square ^ (colour * 56));
}

// Own and enemy pawn of one file in the shelter region.
int scoreShelterFile(const Position* position, int colour, Bitboard region, int file, int row)
{
    const Bitboard onFile = region & fileMask[file];
    const int own = nearestPawn(colour, position->piecesOfCode[PAWN + colour] & onFile);
    const int enemy = nearestPawn(colour, position->piecesOfCode[PAWN + 1 - colour] & onFile);
    int enemyValue = enemyShelterPawnValue[row][shelterRank(colour, enemy)];
    // An enemy pawn that is stuck against the own pawn storms at half weight.
    if (own >= 0 && enemy >= 0 && enemy == own + (colour == WHITE ? 8 : -8))
        enemyValue /= 2;
    return ownShelterPawnValue[row][shelterRank(colour, own)] + enemyValue;
}

} // namespace

int computeShelterValue(const Position* position, int square, int colour)
{
    const int file = fileOf(square);
    // Only the king's rank and the ranks in front of it count.
    const Bitboard region =
        rankMask[rankOf(square)] | (colour == WHITE ? squaresAbove[square] : squaresBelow[square]);
    const bool westernKing = file <= 3;

    // The own pawn on the forward diagonal towards the centre.
    const Bitboard towardsCentre = westernKing ? squaresEastOf[square] : squaresWestOf[square];
    const Bitboard diagonal = pieceAttacks[BISHOP][square] & towardsCentre & region &
                              position->piecesOfCode[PAWN + colour];
    const int edgeDistance = std::min(file, 7 - file);
    int value =
        diagonalShelterPawnValue[edgeDistance][shelterRank(colour, nearestPawn(colour, diagonal))];

    value += scoreShelterFile(position, colour, region, file, kingFile);

    // The adjacent files that exist: inner towards the centre, outer towards the edge.
    if (file > 0)
        value += scoreShelterFile(position, colour, region, file - 1,
                                  westernKing ? outerFile : innerFile);
    if (file < 7)
        value += scoreShelterFile(position, colour, region, file + 1,
                                  westernKing ? innerFile : outerFile);

    // Never 0: the cache and the callers treat the value as present.
    return value == 0 ? 10 : value;
}

uint64_t computeShelterKey(const Position* position, int colour)
{
    const int rightsIndex = colour == WHITE ? 16 + (position->castlingRights & 3)
                                            : 32 + (position->castlingRights & 12);
    return position->pawnKey ^ zobristKeys[colour][position->kingSquare[colour]] ^
           zobristKeys[2][rightsIndex];
}

int getKingShelterValue(const Position* position, int colour, EvalHashEntry* evalHashTable)
{
    // Cache lookup; key 0 never hits.
    const uint64_t key = computeShelterKey(position, colour);
    EvalHashEntry* entry = evalHashTable ? &evalHashTable[key & EVAL_HASH_MASK] : nullptr;
    if (entry && entry->key == key && key != 0)
        return entry->value;

    // Shelter here, and the best of the squares the king may still castle to.
    const int here = computeShelterValue(position, position->kingSquare[colour], colour);
    int best = here;
    if (position->castlingRights &
        (colour == WHITE ? CASTLE_WHITE_KINGSIDE : CASTLE_BLACK_KINGSIDE))
        best = std::min(best, computeShelterValue(position, colour == WHITE ? G1 : G8, colour));
    if (position->castlingRights &
        (colour == WHITE ? CASTLE_WHITE_QUEENSIDE : CASTLE_BLACK_QUEENSIDE))
        best = std::min(best, computeShelterValue(position, colour == WHITE ? B1 : B8, colour));

    // Average them and store, always replacing.
    const int value = (here + best) / 2;
    if (entry) {
        entry->key = key;
        entry->value = value;
    }
    return value;
}

int evaluateKingSafety(const Position* position, EvaluationState* state, int colour)
{
    const int them = getOpponent(colour);
    const int king = position->kingSquare[colour];

    // 1. Shelter and the exposure of the king square.
    const int shelter = getKingShelterValue(position, colour, state->evalHashTable);
    const int exposure = kingSquareExposure[colour == WHITE ? king : king ^ 56];

    // 2. Attacking pieces plus storming pawns; a pawn right in front of the
    // king does not count (a king on its last rank has no such square).
    Bitboard stormers = position->piecesOfCode[PAWN + them] & kingZonePawnSources[king][them];
    const int front = colour == WHITE ? king + 8 : king - 8;
    if (front >= 0 && front < 64)
        stormers &= squareClearMask[front];
    const int attackers = getEndgameValue(state->kingAttackers[them]) + countSquares(stormers);

    // 3. The attack index, only for an attackable king under a real attack.
    int index = 0;
    if (state->kingAttackable[colour] && attackers > 1 && state->kingAttackSquares[them] > 0) {
        const int weight = getOpeningValue(state->kingAttackers[them]);
        const bool attackerToMove = position->activeColor == them;
        const Bitboard neighbours = getKingAttacks(king);
        const Bitboard enemyKingReach = getKingAttacks(position->kingSquare[them]);
        const Bitboard defended = state->attacks[colour] | state->queenAttacks[colour];
        // Neighbour squares the attacker hits and the defender does not cover.
        const Bitboard undefended =
            neighbours & (state->queenAttacks[them] | state->attacks[them] | enemyKingReach) &
            ~defended;

        index = exposure + shelter / 13 + std::min(attackers * weight / 2, 25) +
                3 * countSquares(undefended) + 3 * state->kingAttackSquares[them];
        index += countSquares(state->discoveredAttackers[them]) * (attackerToMove ? 4 : 2);
        // Undefended squares where the queen would be supported.
        const Bitboard queenContacts =
            undefended & state->queenAttacks[them] & (state->attacks[them] | enemyKingReach);
        index += countSquares(queenContacts) * (attackerToMove ? 6 : 3);

        // Safe checks: undefended squares not taken by the attacker's own men.
        const Bitboard safe = ~defended & ~position->piecesOfColor[them];
        const Bitboard rookChecks = getRookAttacks(king, position->occupied) & safe;
        const Bitboard bishopChecks = getBishopAttacks(king, position->occupied) & safe;
        index += 2 * countSquares(rookChecks & state->queenAttacks[them]) +
                 countSquares(rookChecks & state->rookAttacks[them]);
        index += 2 * countSquares(bishopChecks & state->queenAttacks[them]) +
                 countSquares(bishopChecks & state->bishopAttacks[them]);
        index += countSquares(getKnightAttacks(king) & safe & state->knightAttacks[them]);

        index = std::min(index, 99);
    }

    // 4. Two thirds of the shelter plus the curve.
    return 2 * shelter / 3 + kingSafetyCurve[index];
}

void clearEvalHash(EvalHashEntry* table)
{
    for (int i = 0; i < EVAL_HASH_ENTRIES; i++)
        table[i].key = 0;
}
