// Placement functions: the group value G that enumerates the two kings
// together with one, two or three men in one sweep (a block per king pair,
// inside it each man's rank among the squares its kind allows).
//
// Each member is an instance of a template over the king-pair variant, the
// turned mark (all squares XOR 56 first: the board upside down, used when
// black moves with pawns or white's pawns are the waiting side) and the
// kinds t1 >= t2 >= t3, which belong to x1, x2, x3 in that order. The
// arguments are normalised squares: (K, k) a legal pair of the variant,
// every man on an allowed square of its kind other than K, men on distinct
// squares. buildEnumerationTables must have run. Every value is below 2^32
// (the largest total, of a rook, bishop and knight with pawns, is
// 354930000); the arithmetic is 64-bit like the rest of the index.
#pragma once

#include <cstdint>

#include "tbindex/indexframe.h"

// Ordinal of a man of the kind on x, one less above the moving king when
// the king stands on a square the kind allows (it takes none of them).
inline uint64_t manRank(int kind, int K, int k, int x)
{
    const uint8_t* ordinal = squareOrdinal[kind] + k * 64;
    return ordinal[x] - (K < x && ordinal[K] != 255 ? 1 : 0);
}

// Number of values of manRank for the kind and king pair.
inline uint64_t manRange(int kind, int K, int k)
{
    return legalSquareCount[kind][k] - (squareOrdinal[kind][k * 64 + K] != 255 ? 1 : 0);
}

// Binomial coefficients of the combinatorial number system.
constexpr uint64_t choose2(uint64_t n) { return n < 2 ? 0 : n * (n - 1) / 2; }
constexpr uint64_t choose3(uint64_t n) { return n < 3 ? 0 : n * (n - 1) * (n - 2) / 6; }

// Like men share one digit: the lowest value plus C(next, 2) (plus C(highest, 3)).
inline uint64_t combineLikePair(uint64_t a, uint64_t b)
{
    return a < b ? a + choose2(b) : b + choose2(a);
}

inline uint64_t combineLikeTriple(uint64_t a, uint64_t b, uint64_t c)
{
    if (a > b) {
        uint64_t t = a;
        a = b;
        b = t;
    }
    if (b > c) {
        uint64_t t = b;
        b = c;
        c = t;
    }
    if (a > b) {
        uint64_t t = a;
        a = b;
        b = t;
    }
    return a + choose2(b) + choose3(c);
}

// Index of the pair (K, k) in the variant's king-pair table.
template <int Variant>
inline int kingPairOf(int K, int k)
{
    return (*kingPairTables[Variant])[K][k];
}

// The block's first value: kingPairBase of the combination at the king pair.
template <int Variant, int T1, int T2 = NO_KIND, int T3 = NO_KIND>
inline uint64_t groupBase(int K, int k)
{
    return kingPairBase[Variant][combinationIndex(T1, T2, T3)][kingPairOf<Variant>(K, k)];
}

template <int Variant, bool Turned, int T1>
inline uint64_t indexKingsAndOnePiece(int K, int x1, int k)
{
    // Turn the board when the member asks for it.
    if (Turned) {
        K ^= 56;
        x1 ^= 56;
        k ^= 56;
    }
    // The king pair's block, then the man's rank within it.
    return groupBase<Variant, T1>(K, k) + manRank(T1, K, k, x1);
}

template <int Variant, bool Turned, int T1, int T2>
inline uint64_t indexKingsAndTwoPieces(int K, int x1, int x2, int k)
{
    static_assert(T1 >= T2, "kinds in descending order");
    // Turn the board when the member asks for it.
    if (Turned) {
        K ^= 56;
        x1 ^= 56;
        x2 ^= 56;
        k ^= 56;
    }
    // The king pair's block.
    uint64_t base = groupBase<Variant, T1, T2>(K, k);
    // Like men as one combinatorial digit; otherwise the lower kind is
    // the less significant digit.
    if constexpr (T1 == T2)
        return base + combineLikePair(manRank(T1, K, k, x1), manRank(T1, K, k, x2));
    else
        return base + manRank(T2, K, k, x2) + manRange(T2, K, k) * manRank(T1, K, k, x1);
}

template <int Variant, bool Turned, int T1, int T2, int T3>
inline uint64_t indexKingsAndThreePieces(int K, int x1, int x2, int x3, int k)
{
    static_assert(T1 >= T2 && T2 >= T3, "kinds in descending order");
    // Turn the board when the member asks for it.
    if (Turned) {
        K ^= 56;
        x1 ^= 56;
        x2 ^= 56;
        x3 ^= 56;
        k ^= 56;
    }
    // The king pair's block.
    uint64_t base = groupBase<Variant, T1, T2, T3>(K, k);
    // A like pair is the more significant part and the single man the
    // less significant one; three different kinds run lowest kind first.
    if constexpr (T1 == T2 && T2 == T3) {
        return base + combineLikeTriple(manRank(T1, K, k, x1), manRank(T1, K, k, x2),
                                        manRank(T1, K, k, x3));
    } else if constexpr (T2 == T3) {
        uint64_t pair = combineLikePair(manRank(T2, K, k, x2), manRank(T2, K, k, x3));
        return base + manRank(T1, K, k, x1) + manRange(T1, K, k) * pair;
    } else if constexpr (T1 == T2) {
        uint64_t pair = combineLikePair(manRank(T1, K, k, x1), manRank(T1, K, k, x2));
        return base + manRank(T3, K, k, x3) + manRange(T3, K, k) * pair;
    } else {
        return base + manRank(T3, K, k, x3) +
               manRange(T3, K, k) *
                   (manRank(T2, K, k, x2) + manRange(T2, K, k) * manRank(T1, K, k, x1));
    }
}
