// Building blocks of the index recipes: the men of a table read from its
// name at compile time, the symmetry normalisation, and the digits from
// which every index is composed.
//
// A family of tables is one function template over TableMen, for example
//
//     template <TableMen M> uint64_t recipeKXkYWhite(const int32_t* first,
//             const int32_t* second, int32_t ep, int32_t invert)
//     {
//         TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
//         return indexKingsAndOnePiece<kingPairs462, false, M.whiteKinds[0]>(p.K, p.w[0], p.k) * 61
//                + pieceDigit(p.b[0], p.K, p.k, p.w[0]);
//     }
//
// and a member is the instance for tableMenOf("krkn"). The 3- to 5-man
// families are in index5.cpp; further families (6 men) are written the same
// way in their own file and listed as described in indexfunction.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tbindex/indexframe.h"
#include "tbindex/indexfunction.h"
#include "tbindex/placement.h"

// The men of a table besides the kings, in the order of the letters of its
// name (queen, rook, bishop, knight, pawn): their slots in the square arrays
// of the index-function contract and their enumeration kinds as men of the
// side to move (movingPawn for pawns).
struct TableMen {
    int32_t whiteCount = 0;
    int32_t blackCount = 0;
    int32_t whiteSlots[3] = {};
    int32_t blackSlots[3] = {};
    int32_t whiteKinds[3] = {};
    int32_t blackKinds[3] = {};
    bool hasPawns = false;
};

// First slot of a piece letter's group: pawns 0, knights 3, bishops 6,
// rooks 9, queens 12.
constexpr int32_t firstSlotOfLetter(char letter)
{
    return letter == 'p' ? 0 : letter == 'n' ? 3 : letter == 'b' ? 6 : letter == 'r' ? 9 : 12;
}

constexpr int32_t kindOfLetter(char letter)
{
    return letter == 'p'   ? movingPawn
           : letter == 'n' ? movingKnight
           : letter == 'b' ? movingBishop
           : letter == 'r' ? movingRook
                           : movingQueen;
}

// Reads a table name such as "kbbnk": the j-th letter of one kind takes the
// j-th slot of that kind (w1 = bishop slot 6, w2 = slot 7, w3 = knight slot 3).
template <size_t N>
constexpr TableMen tableMenOf(const char (&name)[N])
{
    TableMen men;
    int side = -1;
    int used[2][5] = {};
    for (size_t i = 0; i + 1 < N; i++) {
        char letter = name[i];
        if (letter == 'k') {
            side++;
            continue;
        }
        int group = firstSlotOfLetter(letter) / 3;
        int slot = firstSlotOfLetter(letter) + used[side][group]++;
        if (side == 0) {
            men.whiteSlots[men.whiteCount] = slot;
            men.whiteKinds[men.whiteCount++] = kindOfLetter(letter);
        } else {
            men.blackSlots[men.blackCount] = slot;
            men.blackKinds[men.blackCount++] = kindOfLetter(letter);
        }
        if (letter == 'p')
            men.hasPawns = true;
    }
    return men;
}

// A placement after normalisation.
struct TablePlacement {
    int32_t K;    // king of the side to move
    int32_t k;    // the other king
    int32_t w[3]; // white's men in name order (w1, w2, w3)
    int32_t b[3]; // black's men in name order (b1, b2, b3)
    int32_t ep;   // en-passant square, or noEnPassantSquare
};

// Reads the table's men from the two square arrays (the first holds the
// table's white) and normalises them for the side to move.
// Tables without pawns: the moving king is brought into the a1-d4 quadrant,
// then the board is reflected in the a1-h8 diagonal unless the moving king
// is in the a1-d1-d4 triangle off the diagonal or the other king is on or
// below it; invert plays no part. Tables with pawns: the files are mirrored
// to bring the moving king to files a-d, and the ranks too when invert is
// set, so that the table's white moves up the board.
template <TableMen M, int SideToMove>
inline TablePlacement normalisePlacement(const int32_t* first, const int32_t* second, int32_t ep,
                                         int32_t invert)
{
    TablePlacement p;
    p.K = SideToMove == WHITE ? first[15] : second[15];
    p.k = SideToMove == WHITE ? second[15] : first[15];
    for (int i = 0; i < 3; i++) {
        p.w[i] = i < M.whiteCount ? first[M.whiteSlots[i]] : 0;
        p.b[i] = i < M.blackCount ? second[M.blackSlots[i]] : 0;
    }
    p.ep = ep;
    if constexpr (M.hasPawns) {
        int32_t mask = fileMirrorMask[p.K] ^ invertMask[invert != 0];
        p.K ^= mask;
        p.k ^= mask;
        for (int i = 0; i < 3; i++) {
            p.w[i] ^= mask;
            p.b[i] ^= mask;
        }
        if (p.ep != noEnPassantSquare)
            p.ep ^= mask;
    } else {
        int32_t mask = quadrantMask[p.K];
        p.K ^= mask;
        p.k ^= mask;
        for (int i = 0; i < 3; i++) {
            p.w[i] ^= mask;
            p.b[i] ^= mask;
        }
        if (!(inTriangle[p.K] && (offDiagonal[p.K] || onOrBelowDiagonal[p.k]))) {
            p.K = transposedSquare[p.K];
            p.k = transposedSquare[p.k];
            for (int i = 0; i < 3; i++) {
                p.w[i] = transposedSquare[p.w[i]];
                p.b[i] = transposedSquare[p.b[i]];
            }
        }
    }
    return p;
}

// Number of the given squares below x.
template <typename... Squares>
inline uint32_t countBelow(int32_t x, Squares... squares)
{
    (void)x; // unused when the set is empty
    return (0u + ... + (uint32_t)(squares < x));
}

// Digits are 64-bit so that the recipes compose in 64-bit arithmetic.
// Piece digit p(x; S): the square less the squares of S below it, radix 64 - |S|.
template <typename... Squares>
inline uint64_t pieceDigit(int32_t x, Squares... skipped)
{
    return (uint64_t)(x - (int32_t)countBelow(x, skipped...));
}

// Pawn digit q(x; S): the same on a2-h7, radix 48 - |S|.
template <typename... Squares>
inline uint64_t pawnDigit(int32_t x, Squares... skipped)
{
    return (uint64_t)(x - 8 - (int32_t)countBelow(x, skipped...));
}

// Like men over one set S: p2, p3, q2, q3.
template <typename... Squares>
inline uint64_t piecePairDigit(int32_t x, int32_t y, Squares... skipped)
{
    return combineLikePair(pieceDigit(x, skipped...), pieceDigit(y, skipped...));
}

template <typename... Squares>
inline uint64_t pieceTripleDigit(int32_t x, int32_t y, int32_t z, Squares... skipped)
{
    return combineLikeTriple(pieceDigit(x, skipped...), pieceDigit(y, skipped...),
                             pieceDigit(z, skipped...));
}

template <typename... Squares>
inline uint64_t pawnPairDigit(int32_t x, int32_t y, Squares... skipped)
{
    return combineLikePair(pawnDigit(x, skipped...), pawnDigit(y, skipped...));
}

template <typename... Squares>
inline uint64_t pawnTripleDigit(int32_t x, int32_t y, int32_t z, Squares... skipped)
{
    return combineLikeTriple(pawnDigit(x, skipped...), pawnDigit(y, skipped...),
                             pawnDigit(z, skipped...));
}

// Number of group values of a combination: where a table's en-passant
// region begins (times the radices of its further digits).
template <int Variant, int T1, int T2 = NO_KIND, int T3 = NO_KIND>
inline uint64_t groupTotal()
{
    return enumerationTotal[Variant][combinationIndex(T1, T2, T3)];
}

// A table's pair of index functions, index<Name>WhiteToMove and
// index<Name>BlackToMove: the instances of its families' recipes for the men
// of its name. Expanded once per table by the table lists of index5.cpp and
// index6.cpp; DEFINE_INDEX_FUNCTION makes one of the two.
#define DEFINE_INDEX_FUNCTION(Name, SideToMove, recipe, name)                                      \
    uint64_t index##Name##SideToMove(const int32_t* firstSide, const int32_t* secondSide,          \
                                     int32_t ep, int32_t invert)                                   \
    {                                                                                              \
        return recipe<tableMenOf(name)>(firstSide, secondSide, ep, invert);                        \
    }
#define DEFINE_INDEX_FUNCTIONS(id, Name, name, whiteRecipe, blackRecipe)                           \
    DEFINE_INDEX_FUNCTION(Name, WhiteToMove, whiteRecipe, name)                                    \
    DEFINE_INDEX_FUNCTION(Name, BlackToMove, blackRecipe, name)
