// The recipes of the 6-man tables, one template per family and side, and
// their 295 members (index6.h).
//
// Notation as in index5.cpp: after normalisation K is the king of the side
// to move, k the other king, w[0..2] white's men and b[0..1] black's in the
// order of the table name. A recipe is a mixed-radix number, most
// significant first: a group value (the kings and up to three men of the
// side to move, placement.h) or a bare king-pair index, then one digit per
// further man or like group. A piece digit skips exactly the squares listed
// with it (radix 64 less their number), a pawn digit only the pawns listed
// (radix 48 less their number); each multiplier is the product of the
// radices that follow it. Group values fit in 32 bits, the indices do not,
// so every composition is carried out in 64 bits.
//
// In the two-against-two tables with pawns whose recipe ends in two single
// pieces, the piece named second is the more significant digit and the one
// named first skips it; everywhere else single men follow the name order.
// Positions with an en-passant capture come after all others, from N on;
// only tables with pawns on both sides have them.
#include "tbindex/index6.h"

#include <utility>

#include "tbindex/enpassant.h"
#include "tbindex/recipes.h"

namespace {

constexpr int V462 = kingPairs462;
constexpr int V1806 = kingPairs1806;
constexpr int P = movingPawn;

constexpr bool isPawn(int kind) { return kind == movingPawn; }

// Compile-time checks that a member fits its recipe: the number of men of
// each side, and from which of a side's men on they are pawns.
template <TableMen M>
constexpr bool hasShape(int whiteCount, int blackCount)
{
    return M.whiteCount == whiteCount && M.blackCount == blackCount;
}
template <TableMen M>
constexpr bool whitePawnsFrom(int first)
{
    for (int i = 0; i < M.whiteCount; i++)
        if (isPawn(M.whiteKinds[i]) != (i >= first))
            return false;
    return true;
}
template <TableMen M>
constexpr bool blackPawnsFrom(int first)
{
    for (int i = 0; i < M.blackCount; i++)
        if (isPawn(M.blackKinds[i]) != (i >= first))
            return false;
    return true;
}

template <int Variant>
inline uint64_t kingPair(const TablePlacement& p)
{
    return (uint64_t)kingPairOf<Variant>(p.K, p.k);
}

// The three white pawns in ascending order.
inline void sortThree(int32_t s[3])
{
    if (s[0] > s[1])
        std::swap(s[0], s[1]);
    if (s[1] > s[2])
        std::swap(s[1], s[2]);
    if (s[0] > s[1])
        std::swap(s[0], s[1]);
}

#define RECIPE(Name)                                                                               \
    template <TableMen M>                                                                          \
    uint64_t Name(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)

// --- Tables without pawns, two against two ----------------------------------

// kXYkZZ white to move: the black pieces alike.
RECIPE(recipeKXYkZZWhite)
{
    static_assert(!M.hasPawns && hasShape<M>(2, 2) && M.blackKinds[0] == M.blackKinds[1]);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V462, false, M.whiteKinds[0], M.whiteKinds[1]>(
        p.K, p.w[0], p.w[1], p.k);
    return group * 1770 + piecePairDigit(p.b[0], p.b[1], p.K, p.k, p.w[0], p.w[1]);
}

// kXYkZV white to move, Z and V different.
RECIPE(recipeKXYkZVWhite)
{
    static_assert(!M.hasPawns && hasShape<M>(2, 2) && M.blackKinds[0] != M.blackKinds[1]);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V462, false, M.whiteKinds[0], M.whiteKinds[1]>(
        p.K, p.w[0], p.w[1], p.k);
    return group * 3540 + pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1]) * 59 +
           pieceDigit(p.b[1], p.K, p.k, p.w[0], p.w[1], p.b[0]);
}

// kXXkZV black to move: the white pieces alike.
RECIPE(recipeKXXkZVBlack)
{
    static_assert(!M.hasPawns && hasShape<M>(2, 2) && M.whiteKinds[0] == M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V462, false, M.blackKinds[0], M.blackKinds[1]>(
        p.K, p.b[0], p.b[1], p.k);
    return group * 1770 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.b[0], p.b[1]);
}

// kXYkZV black to move, X and Y different.
RECIPE(recipeKXYkZVBlack)
{
    static_assert(!M.hasPawns && hasShape<M>(2, 2) && M.whiteKinds[0] != M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V462, false, M.blackKinds[0], M.blackKinds[1]>(
        p.K, p.b[0], p.b[1], p.k);
    return group * 3540 + pieceDigit(p.w[0], p.K, p.k, p.b[0], p.b[1]) * 59 +
           pieceDigit(p.w[1], p.K, p.k, p.b[0], p.b[1], p.w[0]);
}

// --- Tables without pawns, three against one --------------------------------

RECIPE(recipeKXYZkVWhite)
{
    static_assert(!M.hasPawns && hasShape<M>(3, 1));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group =
        indexKingsAndThreePieces<V462, false, M.whiteKinds[0], M.whiteKinds[1], M.whiteKinds[2]>(
            p.K, p.w[0], p.w[1], p.w[2], p.k);
    return group * 59 + pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1], p.w[2]);
}

// Black to move: the black piece with the kings, then the white pieces by
// their pattern of like pieces.
RECIPE(recipeKXXXkVBlack)
{
    static_assert(!M.hasPawns && hasShape<M>(3, 1) && M.whiteKinds[0] == M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V462, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    return group * 35990 + pieceTripleDigit(p.w[0], p.w[1], p.w[2], p.K, p.k, p.b[0]);
}

// The single piece leads and skips only the kings and the black piece.
RECIPE(recipeKXYYkVBlack)
{
    static_assert(!M.hasPawns && hasShape<M>(3, 1) && M.whiteKinds[0] != M.whiteKinds[1] &&
                  M.whiteKinds[1] == M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V462, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    return group * 107970 + pieceDigit(p.w[0], p.K, p.k, p.b[0]) * 1770 +
           piecePairDigit(p.w[1], p.w[2], p.K, p.k, p.b[0], p.w[0]);
}

// The pair skips the single piece, which comes last and skips only the
// kings and the black piece.
RECIPE(recipeKXXYkVBlack)
{
    static_assert(!M.hasPawns && hasShape<M>(3, 1) && M.whiteKinds[0] == M.whiteKinds[1] &&
                  M.whiteKinds[1] != M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V462, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    return group * 107970 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.b[0], p.w[2]) * 61 +
           pieceDigit(p.w[2], p.K, p.k, p.b[0]);
}

RECIPE(recipeKXYZkVBlack)
{
    static_assert(!M.hasPawns && hasShape<M>(3, 1) && M.whiteKinds[0] != M.whiteKinds[1] &&
                  M.whiteKinds[1] != M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V462, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    return group * 215940 + pieceDigit(p.w[0], p.K, p.k, p.b[0]) * 3540 +
           pieceDigit(p.w[1], p.K, p.k, p.b[0], p.w[0]) * 59 +
           pieceDigit(p.w[2], p.K, p.k, p.b[0], p.w[0], p.w[1]);
}

// --- Tables with pawns, two against two -------------------------------------

// kppkpp white to move; en passant by the first white pawn that can capture.
RECIPE(recipeKppkppWhite)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(0) && blackPawnsFrom<M>(0));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndTwoPieces<V1806, false, P, P>(p.K, p.w[0], p.w[1], p.k);
        return group * 1035 + pawnPairDigit(p.b[0], p.b[1], p.w[0], p.w[1]);
    }
    uint64_t normal = groupTotal<V1806, P, P>() * 1035;
    return normal + kingPair<V1806>(p) * 26488 +
           indexEnPassant2v2WhiteToMove(p.w[0], p.w[1], p.b[0], p.b[1], p.ep);
}

// kXpkpp: a piece and pawn against two pawns.
RECIPE(recipeKXpkppWhite)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(0));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group =
            indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], P>(p.K, p.w[0], p.w[1], p.k);
        return group * 1081 + pawnPairDigit(p.b[0], p.b[1], p.w[1]);
    }
    uint64_t normal = groupTotal<V1806, M.whiteKinds[0], P>() * 1081;
    uint64_t piece = indexKingsAndOnePiece<V1806, false, M.whiteKinds[0]>(p.K, p.w[0], p.k);
    return normal + piece * 616 + indexEnPassant1v2WhiteToMove(p.w[1], p.b[0], p.b[1], p.ep);
}

// In the en-passant region the white piece also skips e and the square
// from which the white pawn started its double step.
RECIPE(recipeKXpkppBlack)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(0));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndTwoPieces<V1806, true, P, P>(p.K, p.b[0], p.b[1], p.k);
        return group * 2714 + pawnDigit(p.w[1], p.b[0], p.b[1]) * 59 +
               pieceDigit(p.w[0], p.K, p.k, p.w[1], p.b[0], p.b[1]);
    }
    uint64_t normal = groupTotal<V1806, P, P>() * 2714;
    uint64_t piece = pieceDigit(p.w[0], p.K, p.k, p.w[1], p.b[0], p.b[1], p.ep, p.ep - 8);
    return normal + (kingPair<V1806>(p) * 57 + piece) * 616 +
           indexEnPassant1v2BlackToMove(p.w[1], p.b[0], p.b[1], p.ep);
}

// kXpkYp: a piece and pawn each. In the en-passant region the piece of the
// side not to move also skips e and the captured pawn's start square.
RECIPE(recipeKXpkYpWhite)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(1));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group =
            indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], P>(p.K, p.w[0], p.w[1], p.k);
        return group * 2773 + pawnDigit(p.b[1], p.w[1]) * 59 +
               pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1], p.b[1]);
    }
    uint64_t normal = groupTotal<V1806, M.whiteKinds[0], P>() * 2773;
    uint64_t group = indexKingsAndOnePiece<V1806, false, M.whiteKinds[0]>(p.K, p.w[0], p.k);
    uint64_t piece = pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1], p.b[1], p.ep, p.ep + 8);
    return normal + (group * 57 + piece) * 14 + indexEnPassant1v1WhiteToMove(p.w[1], p.b[1], p.ep);
}

RECIPE(recipeKXpkYpBlack)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(1) &&
                  M.whiteKinds[0] != M.blackKinds[0]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group =
            indexKingsAndTwoPieces<V1806, true, M.blackKinds[0], P>(p.K, p.b[0], p.b[1], p.k);
        return group * 2773 + pawnDigit(p.w[1], p.b[1]) * 59 +
               pieceDigit(p.w[0], p.K, p.k, p.w[1], p.b[0], p.b[1]);
    }
    uint64_t normal = groupTotal<V1806, M.blackKinds[0], P>() * 2773;
    uint64_t group = indexKingsAndOnePiece<V1806, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    uint64_t piece = pieceDigit(p.w[0], p.K, p.k, p.w[1], p.b[0], p.b[1], p.ep, p.ep - 8);
    return normal + (group * 57 + piece) * 14 + indexEnPassant1v1BlackToMove(p.w[1], p.b[1], p.ep);
}

// kXYkpp: two white pieces against two pawns.
RECIPE(recipeKXYkppWhite)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(0));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], M.whiteKinds[1]>(
        p.K, p.w[0], p.w[1], p.k);
    return group * 1128 + pawnPairDigit(p.b[0], p.b[1]);
}

RECIPE(recipeKXXkppBlack)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(0) &&
                  M.whiteKinds[0] == M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V1806, true, P, P>(p.K, p.b[0], p.b[1], p.k);
    return group * 1770 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.b[0], p.b[1]);
}

RECIPE(recipeKXYkppBlack)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(0) &&
                  M.whiteKinds[0] != M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V1806, true, P, P>(p.K, p.b[0], p.b[1], p.k);
    return group * 3540 + pieceDigit(p.w[1], p.K, p.k, p.b[0], p.b[1]) * 59 +
           pieceDigit(p.w[0], p.K, p.k, p.w[1], p.b[0], p.b[1]);
}

// kXYkZp: two white pieces against a piece and pawn.
RECIPE(recipeKXYkZpWhite)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(1));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], M.whiteKinds[1]>(
        p.K, p.w[0], p.w[1], p.k);
    return group * 2832 + pawnDigit(p.b[1]) * 59 +
           pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1], p.b[1]);
}

RECIPE(recipeKXXkZpBlack)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(1) &&
                  M.whiteKinds[0] == M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group =
        indexKingsAndTwoPieces<V1806, true, M.blackKinds[0], P>(p.K, p.b[0], p.b[1], p.k);
    return group * 1770 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.b[0], p.b[1]);
}

RECIPE(recipeKXYkZpBlack)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(1) &&
                  M.whiteKinds[0] != M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group =
        indexKingsAndTwoPieces<V1806, true, M.blackKinds[0], P>(p.K, p.b[0], p.b[1], p.k);
    return group * 3540 + pieceDigit(p.w[1], p.K, p.k, p.b[0], p.b[1]) * 59 +
           pieceDigit(p.w[0], p.K, p.k, p.w[1], p.b[0], p.b[1]);
}

// kXpkYZ: a piece and pawn against two pieces.
RECIPE(recipeKXpkYYWhite)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(2) &&
                  M.blackKinds[0] == M.blackKinds[1]);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group =
        indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], P>(p.K, p.w[0], p.w[1], p.k);
    return group * 1770 + piecePairDigit(p.b[0], p.b[1], p.K, p.k, p.w[0], p.w[1]);
}

RECIPE(recipeKXpkYZWhite)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(2) &&
                  M.blackKinds[0] != M.blackKinds[1]);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group =
        indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], P>(p.K, p.w[0], p.w[1], p.k);
    return group * 3540 + pieceDigit(p.b[1], p.K, p.k, p.w[0], p.w[1]) * 59 +
           pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1], p.b[1]);
}

// Black to move, like black pieces or not.
RECIPE(recipeKXpkYZBlack)
{
    static_assert(hasShape<M>(2, 2) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(2));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V1806, false, M.blackKinds[0], M.blackKinds[1]>(
        p.K, p.b[0], p.b[1], p.k);
    return group * 2832 + pawnDigit(p.w[1]) * 59 +
           pieceDigit(p.w[0], p.K, p.k, p.w[1], p.b[0], p.b[1]);
}

// --- Tables with pawns, three against one -----------------------------------

// kpppkp: en passant by the first white pawn that can capture, or by the
// black pawn against one of three.
RECIPE(recipeKpppkpWhite)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(0) && blackPawnsFrom<M>(0));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group =
            indexKingsAndThreePieces<V1806, false, P, P, P>(p.K, p.w[0], p.w[1], p.w[2], p.k);
        return group * 45 + pawnDigit(p.b[0], p.w[0], p.w[1], p.w[2]);
    }
    uint64_t normal = groupTotal<V1806, P, P, P>() * 45;
    return normal + kingPair<V1806>(p) * 13244 +
           indexEnPassant3v1WhiteToMove(p.w[0], p.w[1], p.w[2], p.b[0], p.ep);
}

RECIPE(recipeKpppkpBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(0) && blackPawnsFrom<M>(0));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
        return group * 16215 + pawnTripleDigit(p.w[0], p.w[1], p.w[2], p.b[0]);
    }
    uint64_t normal = groupTotal<V1806, P>() * 16215;
    int32_t pawns[3] = {p.w[0], p.w[1], p.w[2]};
    sortThree(pawns);
    return normal + kingPair<V1806>(p) * 13244 +
           indexEnPassant3v1BlackToMove(pawns[0], pawns[1], pawns[2], p.b[0], p.ep);
}

// kXppkp: a piece and two pawns against a pawn.
RECIPE(recipeKXppkpWhite)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(0));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndThreePieces<V1806, false, M.whiteKinds[0], P, P>(
            p.K, p.w[0], p.w[1], p.w[2], p.k);
        return group * 46 + pawnDigit(p.b[0], p.w[1], p.w[2]);
    }
    uint64_t normal = groupTotal<V1806, M.whiteKinds[0], P, P>() * 46;
    uint64_t piece = indexKingsAndOnePiece<V1806, false, M.whiteKinds[0]>(p.K, p.w[0], p.k);
    return normal + piece * 616 + indexEnPassant2v1WhiteToMove(p.w[1], p.w[2], p.b[0], p.ep);
}

RECIPE(recipeKXppkpBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(0));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
        return group * 63779 + pieceDigit(p.w[0], p.K, p.k, p.b[0], p.w[1], p.w[2]) * 1081 +
               pawnPairDigit(p.w[1], p.w[2], p.b[0]);
    }
    uint64_t normal = groupTotal<V1806, P>() * 63779;
    uint64_t piece = pieceDigit(p.w[0], p.K, p.k, p.b[0], p.w[1], p.w[2], p.ep, p.ep - 8);
    int32_t low = p.w[1] < p.w[2] ? p.w[1] : p.w[2], high = p.w[1] < p.w[2] ? p.w[2] : p.w[1];
    return normal + (kingPair<V1806>(p) * 57 + piece) * 616 +
           indexEnPassant2v1BlackToMove(low, high, p.b[0], p.ep);
}

// kXYpkp: two pieces and a pawn against a pawn.
RECIPE(recipeKXYpkpWhite)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(0));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group =
            indexKingsAndThreePieces<V1806, false, M.whiteKinds[0], M.whiteKinds[1], P>(
                p.K, p.w[0], p.w[1], p.w[2], p.k);
        return group * 47 + pawnDigit(p.b[0], p.w[2]);
    }
    uint64_t normal = groupTotal<V1806, M.whiteKinds[0], M.whiteKinds[1], P>() * 47;
    uint64_t pieces = indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], M.whiteKinds[1]>(
        p.K, p.w[0], p.w[1], p.k);
    return normal + pieces * 14 + indexEnPassant1v1WhiteToMove(p.w[2], p.b[0], p.ep);
}

RECIPE(recipeKXXpkpBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(0) &&
                  M.whiteKinds[0] == M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
        return group * 83190 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.w[2], p.b[0]) * 47 +
               pawnDigit(p.w[2], p.b[0]);
    }
    uint64_t normal = groupTotal<V1806, P>() * 83190;
    uint64_t pieces = piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.w[2], p.b[0], p.ep, p.ep - 8);
    return normal + (kingPair<V1806>(p) * 1653 + pieces) * 14 +
           indexEnPassant1v1BlackToMove(p.w[2], p.b[0], p.ep);
}

RECIPE(recipeKXYpkpBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(0) &&
                  M.whiteKinds[0] != M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
        return group * 166380 + pieceDigit(p.w[0], p.K, p.k, p.w[2], p.b[0]) * 2773 +
               pieceDigit(p.w[1], p.K, p.k, p.w[2], p.w[0], p.b[0]) * 47 +
               pawnDigit(p.w[2], p.b[0]);
    }
    uint64_t normal = groupTotal<V1806, P>() * 166380;
    uint64_t piece1 = pieceDigit(p.w[0], p.K, p.k, p.w[2], p.b[0], p.ep, p.ep - 8);
    uint64_t piece2 = pieceDigit(p.w[1], p.K, p.k, p.w[2], p.w[0], p.b[0], p.ep, p.ep - 8);
    return normal + ((kingPair<V1806>(p) * 58 + piece1) * 57 + piece2) * 14 +
           indexEnPassant1v1BlackToMove(p.w[2], p.b[0], p.ep);
}

// kXYZkp: three white pieces against a pawn.
RECIPE(recipeKXYZkpWhite)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(3) && blackPawnsFrom<M>(0));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group =
        indexKingsAndThreePieces<V1806, false, M.whiteKinds[0], M.whiteKinds[1], M.whiteKinds[2]>(
            p.K, p.w[0], p.w[1], p.w[2], p.k);
    return group * 48 + pawnDigit(p.b[0]);
}

// Black to move: the pawn with the kings (turned), then the white pieces by
// their pattern of like pieces.
RECIPE(recipeKXXXkpBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(3) && blackPawnsFrom<M>(0) &&
                  M.whiteKinds[0] == M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
    return group * 35990 + pieceTripleDigit(p.w[0], p.w[1], p.w[2], p.K, p.k, p.b[0]);
}

RECIPE(recipeKXYYkpBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(3) && blackPawnsFrom<M>(0) &&
                  M.whiteKinds[0] != M.whiteKinds[1] && M.whiteKinds[1] == M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
    return group * 107970 + pieceDigit(p.w[0], p.K, p.k, p.b[0]) * 1770 +
           piecePairDigit(p.w[1], p.w[2], p.K, p.k, p.b[0], p.w[0]);
}

// Unlike the pawnless kXXYkV, the pair skips only the kings and the pawn
// and leads, and the single piece skips the pair.
RECIPE(recipeKXXYkpBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(3) && blackPawnsFrom<M>(0) &&
                  M.whiteKinds[0] == M.whiteKinds[1] && M.whiteKinds[1] != M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
    return group * 107970 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.b[0]) * 59 +
           pieceDigit(p.w[2], p.K, p.k, p.b[0], p.w[0], p.w[1]);
}

RECIPE(recipeKXYZkpBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(3) && blackPawnsFrom<M>(0) &&
                  M.whiteKinds[0] != M.whiteKinds[1] && M.whiteKinds[1] != M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
    return group * 215940 + pieceDigit(p.w[0], p.K, p.k, p.b[0]) * 3540 +
           pieceDigit(p.w[1], p.K, p.k, p.b[0], p.w[0]) * 59 +
           pieceDigit(p.w[2], p.K, p.k, p.b[0], p.w[0], p.w[1]);
}

// kpppkX: three pawns against a piece.
RECIPE(recipeKpppkXWhite)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(0) && blackPawnsFrom<M>(1));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group =
        indexKingsAndThreePieces<V1806, false, P, P, P>(p.K, p.w[0], p.w[1], p.w[2], p.k);
    return group * 59 + pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1], p.w[2]);
}

RECIPE(recipeKpppkXBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(0) && blackPawnsFrom<M>(1));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    return group * 17296 + pawnTripleDigit(p.w[0], p.w[1], p.w[2]);
}

// kXppkY: a piece and two pawns against a piece.
RECIPE(recipeKXppkYWhite)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(1));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndThreePieces<V1806, false, M.whiteKinds[0], P, P>(
        p.K, p.w[0], p.w[1], p.w[2], p.k);
    return group * 59 + pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1], p.w[2]);
}

RECIPE(recipeKXppkYBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(1) && blackPawnsFrom<M>(1));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    return group * 66552 + pieceDigit(p.w[0], p.K, p.k, p.b[0], p.w[1], p.w[2]) * 1128 +
           pawnPairDigit(p.w[1], p.w[2]);
}

// kXYpkZ: two pieces and a pawn against a piece.
RECIPE(recipeKXYpkZWhite)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(1));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndThreePieces<V1806, false, M.whiteKinds[0], M.whiteKinds[1], P>(
        p.K, p.w[0], p.w[1], p.w[2], p.k);
    return group * 59 + pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1], p.w[2]);
}

RECIPE(recipeKXXpkYBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(1) &&
                  M.whiteKinds[0] == M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    return group * 84960 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.b[0], p.w[2]) * 48 +
           pawnDigit(p.w[2]);
}

RECIPE(recipeKXYpkZBlack)
{
    static_assert(hasShape<M>(3, 1) && whitePawnsFrom<M>(2) && blackPawnsFrom<M>(1) &&
                  M.whiteKinds[0] != M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    return group * 169920 + pieceDigit(p.w[0], p.K, p.k, p.w[2], p.b[0]) * 2832 +
           pieceDigit(p.w[1], p.K, p.k, p.w[2], p.w[0], p.b[0]) * 48 + pawnDigit(p.w[2]);
}

#undef RECIPE

} // namespace

// The members: each named function is its family's recipe for the table's
// men (DEFINE_INDEX_FUNCTIONS in recipes.h); a twin's black-to-move function
// indexes the colour-reversed, upside-down position in the table's one
// (white-to-move) file.
#define DEFINE_TWIN_INDEX_FUNCTIONS(id, Name, name, whiteRecipe)                                   \
    DEFINE_INDEX_FUNCTION(Name, WhiteToMove, whiteRecipe, name)                                    \
    uint64_t index##Name##BlackToMove(const int32_t* firstSide, const int32_t* secondSide,         \
                                      int32_t ep, int32_t invert)                                  \
    {                                                                                              \
        return index##Name##WhiteToMove(secondSide, firstSide, ep, invert == 0 ? 1 : 0);           \
    }
TABLES_SIX_MEN(DEFINE_INDEX_FUNCTIONS, DEFINE_TWIN_INDEX_FUNCTIONS)
#undef DEFINE_TWIN_INDEX_FUNCTIONS

#define LIST_INDEX_FUNCTIONS(id, Name, name, ...)                                                  \
    {id, name, {index##Name##WhiteToMove, index##Name##BlackToMove}},
static const TableIndexFunctions sixMen[] = {
    TABLES_SIX_MEN(LIST_INDEX_FUNCTIONS, LIST_INDEX_FUNCTIONS)};
#undef LIST_INDEX_FUNCTIONS

const TableIndexFunctionList indexFunctionsSixMen = {sixMen,
                                                     (int32_t)(sizeof sixMen / sizeof sixMen[0])};
