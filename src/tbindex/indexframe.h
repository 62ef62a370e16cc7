// Index frame of the Nalimov tables: the symmetry and king-pair tables, the
// enumeration kinds and the enumeration tables built once at run time.
//
// An index is a symmetry normalisation followed by a mixed-radix number.
// Tables without pawns fold the board so that the king of the side to move
// lies in the a1-d1-d4 triangle (462 king pairs); tables with pawns only
// mirror the files so that it lies on files a-d (1806 king pairs). The two
// kings and up to three men of the side to move form one enumerated group
// value (placement.h): each man of the side to move leaves out the squares
// from which it would attack the other king by contact, knight or pawn
// move, so those positions get no index at all.
#pragma once

#include <array>
#include <cstdint>

#include "tarvendil.h"

// File and rank for the tables below, which are computed at compile time.
constexpr int squareFile(int square) { return square & 7; }
constexpr int squareRank(int square) { return square >> 3; }

// XOR that brings a square to files a-d: 0 on files a-d, 7 on e-h.
inline constexpr std::array<int32_t, 64> fileMirrorMask = [] {
    std::array<int32_t, 64> t{};
    for (int s = 0; s < 64; s++)
        t[s] = squareFile(s) < 4 ? 0 : 7;
    return t;
}();

// XOR that brings a square into the a1-d4 quadrant.
inline constexpr std::array<int32_t, 64> quadrantMask = [] {
    std::array<int32_t, 64> t{};
    for (int s = 0; s < 64; s++)
        t[s] = (squareFile(s) < 4 ? 0 : 7) | (squareRank(s) < 4 ? 0 : 56);
    return t;
}();

// The ten squares of the a1-d1-d4 triangle.
inline constexpr std::array<uint8_t, 64> inTriangle = [] {
    std::array<uint8_t, 64> t{};
    for (int s = 0; s < 64; s++)
        t[s] = squareFile(s) < 4 && squareRank(s) <= squareFile(s);
    return t;
}();

// 0 on the a1-h8 diagonal, 1 elsewhere.
inline constexpr std::array<uint8_t, 64> offDiagonal = [] {
    std::array<uint8_t, 64> t{};
    for (int s = 0; s < 64; s++)
        t[s] = squareFile(s) != squareRank(s);
    return t;
}();

// 1 on the a1-h8 diagonal and below it (file >= rank).
inline constexpr std::array<uint8_t, 64> onOrBelowDiagonal = [] {
    std::array<uint8_t, 64> t{};
    for (int s = 0; s < 64; s++)
        t[s] = squareFile(s) >= squareRank(s);
    return t;
}();

// The square reflected in the a1-h8 diagonal.
inline constexpr std::array<int32_t, 64> transposedSquare = [] {
    std::array<int32_t, 64> t{};
    for (int s = 0; s < 64; s++)
        t[s] = squareFile(s) * 8 + squareRank(s);
    return t;
}();

// XOR applied to every square of a pawn table when the colours were
// exchanged, so that the table's white still moves up the board.
inline constexpr int32_t invertMask[2] = {0, 56};

// Entry of a king pair that no legal position has.
constexpr int16_t illegalKingPair = 4000;

constexpr bool kingsTouch(int a, int b)
{
    int df = squareFile(a) - squareFile(b), dr = squareRank(a) - squareRank(b);
    return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

typedef std::array<std::array<int16_t, 64>, 64> KingPairTable;

// [movingKing][waitingKing] of a table without pawns: the moving king in the
// triangle, on the diagonal only with the other king on or below it; legal
// pairs numbered 0..461 in ascending order of moving, then waiting king.
inline constexpr KingPairTable kingPairIndex462 = [] {
    KingPairTable t{};
    int next = 0;
    for (int K = 0; K < 64; K++)
        for (int k = 0; k < 64; k++) {
            bool legal =
                inTriangle[K] && !kingsTouch(K, k) && (offDiagonal[K] || onOrBelowDiagonal[k]);
            t[K][k] = legal ? next++ : illegalKingPair;
        }
    return t;
}();

// [movingKing][waitingKing] of a table with pawns: the moving king on files
// a-d; legal pairs numbered 0..1805 in the same order.
inline constexpr KingPairTable kingPairIndex1806 = [] {
    KingPairTable t{};
    int next = 0;
    for (int K = 0; K < 64; K++)
        for (int k = 0; k < 64; k++)
            t[K][k] = squareFile(K) < 4 && !kingsTouch(K, k) ? next++ : illegalKingPair;
    return t;
}();

// The two king-pair variants: tables without pawns and tables with pawns.
enum KingPairVariant { kingPairs462 = 0, kingPairs1806 = 1 };
constexpr int kingPairCount[2] = {462, 1806};
inline constexpr const KingPairTable* kingPairTables[2] = {&kingPairIndex462, &kingPairIndex1806};

// Piece kinds of the enumeration; the squares a man of the kind may take
// depend on the waiting king (the king of the side not to move), whose own
// square is always left out.
enum EnumerationKind {
    waitingPawn = 0,  // a2-h7, a pawn of the side not to move
    movingPawn = 1,   // a2-h7 but the two squares from which it attacks the waiting king
    movingKnight = 2, // not a knight's move away from the waiting king
    movingBishop = 3, // not a diagonal neighbour of the waiting king
    movingRook = 4,   // not an orthogonal neighbour of the waiting king
    movingQueen = 5   // not a neighbour of the waiting king
};
constexpr int ENUMERATION_KIND_COUNT = 6;
constexpr int NO_KIND = 6; // fills the unused kind slots of a combination

// squareOrdinal[kind][waitingKing * 64 + square]: the rank of the square
// among the kind's allowed squares (ascending from 0), 255 when excluded.
extern uint8_t* squareOrdinal[ENUMERATION_KIND_COUNT];
// legalSquareCount[kind][waitingKing]: the number of allowed squares.
extern uint8_t legalSquareCount[ENUMERATION_KIND_COUNT][64];

// A combination of one to three kinds, t1 >= t2 >= t3, unused kinds NO_KIND.
constexpr int combinationIndex(int t1, int t2 = NO_KIND, int t3 = NO_KIND)
{
    return (t1 * 7 + t2) * 7 + t3;
}
constexpr int COMBINATION_SLOTS = 7 * 7 * 7;

// kingPairBase[variant][combination][kingPair]: the first group value of the
// king pair's block; null for combinations the tables never use.
extern uint64_t* kingPairBase[2][COMBINATION_SLOTS];
// enumerationTotal[variant][combination]: the number of group values.
extern uint64_t enumerationTotal[2][COMBINATION_SLOTS];

// Builds the ordinals and the bases of the 58 + 34 combinations once per
// process; every index function needs them. Ends the program when memory
// runs out (allocateCounted).
void buildEnumerationTables();
bool enumerationTablesBuilt();

void buildSquareOrdinals(int kind, uint8_t* ordinals, uint8_t counts[64]);
void buildOnePieceBases(uint64_t* bases, const KingPairTable& kingPairTable, const uint8_t* counts,
                        const uint8_t* ordinals, uint64_t* total);
void buildTwoPieceBases(uint64_t* bases, const KingPairTable& kingPairTable, const uint8_t* counts1,
                        const uint8_t* ordinals1, const uint8_t* counts2, const uint8_t* ordinals2,
                        uint64_t* total);
void buildThreePieceBases(uint64_t* bases, const KingPairTable& kingPairTable,
                          const uint8_t* counts1, const uint8_t* ordinals1, const uint8_t* counts2,
                          const uint8_t* ordinals2, const uint8_t* counts3,
                          const uint8_t* ordinals3, uint64_t* total);
