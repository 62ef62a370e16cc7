// The recipes of the 3- to 5-man tables, one template per family and side,
// and their 145 members (index5.h).
//
// Notation: after normalisation K is the king of the side to move, k the
// other king, w[0..2] white's men and b[0..2] black's in the order of the
// table name. A recipe is a mixed-radix number, most significant first: a
// group value (the kings and the side to move's men, placement.h) or a bare
// king-pair index, then one digit per further man or like group. A digit
// skips exactly the squares listed with it, so its radix is 64 (48 for a
// pawn) less their number; each multiplier is the product of the radices
// that follow it. Pawnless recipes use the 462 king pairs, pawn recipes the
// 1806 ones; a turned group sees the board upside down (black moving up, or
// white's pawns as the waiting side's). Positions with an en-passant
// capture come after all others, from N on.
#include "tbindex/index5.h"

#include "tbindex/enpassant.h"
#include "tbindex/recipes.h"

namespace {

// There are 3612 ordered placements of two kings that don't touch. Pawns leave only the left-right
// mirror, which halves this to 1806. Without pawns the board has eight symmetries; the 42
// placements with both kings on a given long diagonal are unchanged by its reflection, so the
// count is (3612 + 2 x 42) / 8 = 462.
constexpr int V462 = kingPairs462;
constexpr int V1806 = kingPairs1806;
// P stands for a pawn of the side to move and WP for one of the waiting side. The same white pawn
// is therefore P in a white-to-move group and WP in a black-to-move one.
constexpr int P = movingPawn;
constexpr int WP = waitingPawn;

// Compile-time checks that a member fits its family.
constexpr bool isPawnless(const TableMen& m) { return !m.hasPawns; }
// The table descriptions mark pawns of both colours with movingPawn, so this test serves
// whiteKinds and blackKinds alike, whichever side is to move.
constexpr bool isPawn(int kind) { return kind == movingPawn; }

// The king pair alone, as the base of recipes without a group.
template <int Variant>
inline uint64_t kingPair(const TablePlacement& p)
{
    // The mover's king comes first, so the pair is numbered from the point of view of the side to
    // move, not of a colour.
    return (uint64_t)kingPairOf<Variant>(p.K, p.k);
}

// --- Tables without pawns ---------------------------------------------------

// kXk: one white piece.
template <TableMen M>
uint64_t recipeKXkWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 1 && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    // Group calls take the mover's king, then the men, then the other king. The kinds in the
    // template arguments must follow the same order as the men's squares.
    return indexKingsAndOnePiece<V462, false, M.whiteKinds[0]>(p.K, p.w[0], p.k);
}

// White's piece belongs to the waiting side here, so it stays out of the group and becomes a digit
// over the king pair.
template <TableMen M>
uint64_t recipeKXkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 1 && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    // The two kings leave 64 - 2 = 62 squares. The highest index is 461 x 62 + 61 = 28643, one
    // less than 462 x 62.
    return kingPair<V462>(p) * 62 + pieceDigit(p.w[0], p.K, p.k);
}

// kXkY: a piece each; the symmetric ones index both sides into one file.
template <TableMen M>
uint64_t recipeKXkYWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 1 && M.blackCount == 1);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V462, false, M.whiteKinds[0]>(p.K, p.w[0], p.k);
    // The black piece skips both kings and the white piece, which leaves 61 squares. Group 2 with
    // digit 7 gives 2 x 61 + 7 = 129.
    return group * 61 + pieceDigit(p.b[0], p.K, p.k, p.w[0]);
}

// The roles of w and b are exchanged against the white recipe: black's piece now joins the group.
// When both kinds are equal the two formulas are the same, which is what lets one file serve both
// sides.
template <TableMen M>
uint64_t recipeKXkYBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 1 && M.blackCount == 1);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V462, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    return group * 61 + pieceDigit(p.w[0], p.K, p.k, p.b[0]);
}

// kXYk: two white pieces, alike or not.
template <TableMen M>
uint64_t recipeKXYkWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 2 && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    // Both pieces belong to the side to move, so the group value is already the whole index.
    return indexKingsAndTwoPieces<V462, false, M.whiteKinds[0], M.whiteKinds[1]>(p.K, p.w[0],
                                                                                 p.w[1], p.k);
}

// Exchanging two like pieces doesn't change the position, so they share one unordered digit. Two
// separate digits would give the same position two numbers.
template <TableMen M>
uint64_t recipeKXXkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 2 && M.blackCount == 0 &&
                  M.whiteKinds[0] == M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    // The 62 squares off the kings form 62 x 61 / 2 = 1891 pairs.
    return kingPair<V462>(p) * 1891 + piecePairDigit(p.w[0], p.w[1], p.K, p.k);
}

// Unlike pieces need an ordered digit each, because a rook on a1 and a knight on b1 differ from
// the reverse. This takes twice the range of the like pair.
template <TableMen M>
uint64_t recipeKXYkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 2 && M.blackCount == 0 &&
                  M.whiteKinds[0] != M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    // The first piece has 62 squares and the second, which also skips the first, has 61; 62 x 61 =
    // 3782. The highest value below the king pair is 61 x 61 + 60 = 3781, so it can't run into the
    // next pair.
    return kingPair<V462>(p) * 3782 + pieceDigit(p.w[0], p.K, p.k) * 61 +
           pieceDigit(p.w[1], p.K, p.k, p.w[0]);
}

// kXYkZ: two white pieces against one.
template <TableMen M>
uint64_t recipeKXYkZWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 2 && M.blackCount == 1);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V462, false, M.whiteKinds[0], M.whiteKinds[1]>(
        p.K, p.w[0], p.w[1], p.k);
    // Four men are already placed, so the black piece has 64 - 4 = 60 squares.
    return group * 60 + pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1]);
}

template <TableMen M>
uint64_t recipeKXXkZBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 2 && M.blackCount == 1 &&
                  M.whiteKinds[0] == M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V462, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    // Both kings and the black piece leave 61 squares, which form 61 x 60 / 2 = 1830 pairs.
    return group * 1830 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.b[0]);
}

// The assertions on whiteKinds split the tables between this recipe and the one for like pieces,
// so a member given the wrong recipe fails to compile.
template <TableMen M>
uint64_t recipeKXYkZBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 2 && M.blackCount == 1 &&
                  M.whiteKinds[0] != M.whiteKinds[1]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V462, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    // The first white piece has 61 squares and the second 60, so the group is multiplied by 61 x
    // 60 = 3660. The second digit must list w[0] last placed before it, or two pieces could share
    // a square and the radix would no longer be 60.
    return group * 3660 + pieceDigit(p.w[0], p.K, p.k, p.b[0]) * 60 +
           pieceDigit(p.w[1], p.K, p.k, p.b[0], p.w[0]);
}

// kXYZk: three white pieces; black to move has one recipe per pattern of
// like pieces.
template <TableMen M>
uint64_t recipeKXYZkWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 3 && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    return indexKingsAndThreePieces<V462, false, M.whiteKinds[0], M.whiteKinds[1], M.whiteKinds[2]>(
        p.K, p.w[0], p.w[1], p.w[2], p.k);
}

template <TableMen M>
uint64_t recipeKXXXkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    // Testing the first kind against the last is enough for three alike as long as like pieces are
    // neighbours in the table name.
    static_assert(isPawnless(M) && M.whiteCount == 3 && M.whiteKinds[0] == M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    // Three like pieces on 62 squares form 62 x 61 x 60 / 6 = 37820 sets.
    return kingPair<V462>(p) * 37820 + pieceTripleDigit(p.w[0], p.w[1], p.w[2], p.K, p.k);
}

// The single piece skips only the kings and leads.
template <TableMen M>
uint64_t recipeKXYYkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 3 && M.whiteKinds[0] != M.whiteKinds[1] &&
                  M.whiteKinds[1] == M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    // The pair has 1830 places on the 61 squares left by the kings and the single piece, and 62 x
    // 1830 = 113460. Single digit 5 with pair digit 2 gives 5 x 1830 + 2 = 9152.
    return kingPair<V462>(p) * 113460 + pieceDigit(p.w[0], p.K, p.k) * 1830 +
           piecePairDigit(p.w[1], p.w[2], p.K, p.k, p.w[0]);
}

// The pair skips the single piece, which skips only the kings and comes last.
template <TableMen M>
uint64_t recipeKXXYkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 3 && M.whiteKinds[0] == M.whiteKinds[1] &&
                  M.whiteKinds[1] != M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    // The range is again 113460, but the digits are the other way round: pair digit 2 with single
    // digit 5 gives 2 x 62 + 5 = 129. Using the order of the previous recipe would stay in range
    // and still read a wrong entry.
    return kingPair<V462>(p) * 113460 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.w[2]) * 62 +
           pieceDigit(p.w[2], p.K, p.k);
}

template <TableMen M>
uint64_t recipeKXYZkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(isPawnless(M) && M.whiteCount == 3 && M.whiteKinds[0] != M.whiteKinds[1] &&
                  M.whiteKinds[1] != M.whiteKinds[2]);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    // The radices are 62, 61 and 60, as each piece skips the kings and the pieces before it. The
    // multipliers follow from the right: 60, then 61 x 60 = 3660, then 62 x 3660 = 226920.
    return kingPair<V462>(p) * 226920 + pieceDigit(p.w[0], p.K, p.k) * 3660 +
           pieceDigit(p.w[1], p.K, p.k, p.w[0]) * 60 + pieceDigit(p.w[2], p.K, p.k, p.w[0], p.w[1]);
}

// --- Tables with pawns ------------------------------------------------------
// Pawn digits skip only the pawns listed with them, never a king or piece.

// kpk
template <TableMen M>
uint64_t recipeKpkWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 1 && isPawn(M.whiteKinds[0]) && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    return indexKingsAndOnePiece<V1806, false, P>(p.K, p.w[0], p.k);
}

// The pawn joins the kings although it belongs to the waiting side; the pawnless recipes leave
// such a man to a digit. The turned view and WP tell the group whose pawn it is.
template <TableMen M>
uint64_t recipeKpkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 1 && isPawn(M.whiteKinds[0]) && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    return indexKingsAndOnePiece<V1806, true, WP>(p.K, p.w[0], p.k);
}

// kXpk: a white piece and pawn.
template <TableMen M>
uint64_t recipeKXpkWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[1]) && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    return indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], P>(p.K, p.w[0], p.w[1], p.k);
}

// The group takes the pawn, w[1], and not the piece, w[0], so the order of the table name is not
// the order of the index.
template <TableMen M>
uint64_t recipeKXpkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[1]) && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, true, WP>(p.K, p.w[1], p.k);
    // The piece skips the pawn's square as well as the kings: 64 - 3 = 61.
    return group * 61 + pieceDigit(p.w[0], p.K, p.k, p.w[1]);
}

// kXkp: a white piece against a black pawn.
template <TableMen M>
uint64_t recipeKXkpWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 1 && M.blackCount == 1 && isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, false, M.whiteKinds[0]>(p.K, p.w[0], p.k);
    // The pawn digit lists no squares, so it runs over the 48 squares of ranks 2 to 7. Numbers in
    // which the pawn shares a square with a king or the piece fall within the range but stand for
    // no position.
    return group * 48 + pawnDigit(p.b[0]);
}

// Black's pawn is the mover's here, so it forms the group as P, with the board turned so that it
// advances upward.
template <TableMen M>
uint64_t recipeKXkpBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 1 && M.blackCount == 1 && isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
    return group * 61 + pieceDigit(p.w[0], p.K, p.k, p.b[0]);
}

// kpkp: a pawn each; en passant by the one pawn of the side to move.
template <TableMen M>
uint64_t recipeKpkpWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 1 && M.blackCount == 1 && isPawn(M.whiteKinds[0]) &&
                  isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    // The square tested and passed on is p.ep, which belongs to the normalised men; the raw
    // argument ep may lie on another file or rank than they do.
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndOnePiece<V1806, false, P>(p.K, p.w[0], p.k);
        // The pawns can't share a square, so the second has 48 - 1 = 47 places.
        return group * 47 + pawnDigit(p.b[0], p.w[0]);
    }
    uint64_t normal = groupTotal<V1806, P>() * 47;
    // The capture fixes both pawns, so the bare king pair replaces the group. King pair 10 with
    // configuration 5 lands at normal + 10 x 14 + 5 = normal + 145, and the region holds 1806 x 14
    // = 25284 entries.
    return normal + kingPair<V1806>(p) * 14 + indexEnPassant1v1WhiteToMove(p.w[0], p.b[0], p.ep);
}

template <TableMen M>
uint64_t recipeKpkpBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 1 && M.blackCount == 1 && isPawn(M.whiteKinds[0]) &&
                  isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
        return group * 47 + pawnDigit(p.w[0], p.b[0]);
    }
    // The region's start must equal the full range of the branch above. The turned group has as
    // many values as the upright one, so groupTotal isn't told about the turn.
    uint64_t normal = groupTotal<V1806, P>() * 47;
    return normal + kingPair<V1806>(p) * 14 + indexEnPassant1v1BlackToMove(p.w[0], p.b[0], p.ep);
}

// kppk: two white pawns.
template <TableMen M>
uint64_t recipeKppkWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[0]) && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    return indexKingsAndTwoPieces<V1806, false, P, P>(p.K, p.w[0], p.w[1], p.k);
}

// Both pawns go into the group as waiting pawns, and no digit follows it.
template <TableMen M>
uint64_t recipeKppkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[0]) && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    return indexKingsAndTwoPieces<V1806, true, WP, WP>(p.K, p.w[0], p.w[1], p.k);
}

// kppkp: two pawns against one; en passant with the first capturing pawn.
template <TableMen M>
uint64_t recipeKppkpWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[0]) && M.blackCount == 1 &&
                  isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndTwoPieces<V1806, false, P, P>(p.K, p.w[0], p.w[1], p.k);
        // The black pawn skips both white pawns, so its radix is 48 - 2 = 46.
        return group * 46 + pawnDigit(p.b[0], p.w[0], p.w[1]);
    }
    uint64_t normal = groupTotal<V1806, P, P>() * 46;
    // The range 616 covers the free pawn's 44 places times 14 captures. If both pawns can capture,
    // the lower one counts as capturing, which gives the position a single number.
    return normal + kingPair<V1806>(p) * 616 +
           indexEnPassant2v1WhiteToMove(p.w[0], p.w[1], p.b[0], p.ep);
}

// The lone black pawn leads as part of the group, and the two white pawns share one unordered
// digit after it.
template <TableMen M>
uint64_t recipeKppkpBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[0]) && M.blackCount == 1 &&
                  isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
        // The black pawn leaves 47 squares, which form 47 x 46 / 2 = 1081 pairs.
        return group * 1081 + pawnPairDigit(p.w[0], p.w[1], p.b[0]);
    }
    uint64_t normal = groupTotal<V1806, P>() * 1081;
    // The en-passant function asks for the lower square first, and w[] need not be sorted: a
    // left-right mirror turns c2 and d2 into f2 and e2, which reverses their order.
    int32_t low = p.w[0] < p.w[1] ? p.w[0] : p.w[1], high = p.w[0] < p.w[1] ? p.w[1] : p.w[0];
    return normal + kingPair<V1806>(p) * 616 +
           indexEnPassant2v1BlackToMove(low, high, p.b[0], p.ep);
}

// kppkX: two white pawns against a piece.
template <TableMen M>
uint64_t recipeKppkXWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[0]) && M.blackCount == 1 &&
                  !isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V1806, false, P, P>(p.K, p.w[0], p.w[1], p.k);
    // A piece, unlike a pawn, skips each man already placed; two kings and two pawns leave 60
    // squares.
    return group * 60 + pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1]);
}

template <TableMen M>
uint64_t recipeKppkXBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[0]) && M.blackCount == 1 &&
                  !isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    // The group is not turned although the table has pawns, because the only man in it besides the
    // kings is a piece.
    uint64_t group = indexKingsAndOnePiece<V1806, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    // Neither the kings nor the black piece are skipped, so the two pawns form 48 x 47 / 2 = 1128
    // pairs.
    return group * 1128 + pawnPairDigit(p.w[0], p.w[1]);
}

// kXpkp: a piece and pawn against a pawn; in the en-passant region the
// pawns are fixed by the capture.
template <TableMen M>
uint64_t recipeKXpkpWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[1]) && M.blackCount == 1 &&
                  isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group =
            indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], P>(p.K, p.w[0], p.w[1], p.k);
        // The black pawn skips only the white pawn, w[1], and not the piece, hence 47.
        return group * 47 + pawnDigit(p.b[0], p.w[1]);
    }
    // This must be the same group, kinds included, as in the branch above, times the same 47;
    // otherwise the two regions would overlap or leave a gap.
    uint64_t normal = groupTotal<V1806, M.whiteKinds[0], P>() * 47;
    // The pawns have no digit of their own here, so the group shrinks to the kings and the mover's
    // piece.
    uint64_t piece = indexKingsAndOnePiece<V1806, false, M.whiteKinds[0]>(p.K, p.w[0], p.k);
    return normal + piece * 14 + indexEnPassant1v1WhiteToMove(p.w[1], p.b[0], p.ep);
}

// In the en-passant region the piece also skips e and the pawn's start square.
template <TableMen M>
uint64_t recipeKXpkpBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[1]) && M.blackCount == 1 &&
                  isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    if (p.ep == noEnPassantSquare) {
        uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
        // The piece skips the kings and both pawns, 60 squares, and the white pawn skips the black
        // one, 47 squares; 60 x 47 = 2820. The piece digit depends on w[1], so a decoder would
        // need the pawn's square first.
        return group * 2820 + pieceDigit(p.w[0], p.K, p.k, p.w[1], p.b[0]) * 47 +
               pawnDigit(p.w[1], p.b[0]);
    }
    uint64_t normal = groupTotal<V1806, P>() * 2820;
    // Six squares are ruled out, so the radix is 58. The white pawn has just passed over e from e
    // - 8, so no piece can stand on either square.
    uint64_t piece = pieceDigit(p.w[0], p.K, p.k, p.w[1], p.b[0], p.ep, p.ep - 8);
    // King pair 2, piece digit 3 and configuration 4 give (2 x 58 + 3) x 14 + 4 = 1670 above
    // normal.
    return normal + (kingPair<V1806>(p) * 58 + piece) * 14 +
           indexEnPassant1v1BlackToMove(p.w[1], p.b[0], p.ep);
}

// kXpkY: a piece and pawn against a piece.
template <TableMen M>
uint64_t recipeKXpkYWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[1]) && M.blackCount == 1 &&
                  !isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group =
        indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], P>(p.K, p.w[0], p.w[1], p.k);
    // The black piece skips all four men of the group call, which leaves 60 squares.
    return group * 60 + pieceDigit(p.b[0], p.K, p.k, p.w[0], p.w[1]);
}

template <TableMen M>
uint64_t recipeKXpkYBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && isPawn(M.whiteKinds[1]) && M.blackCount == 1 &&
                  !isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, false, M.blackKinds[0]>(p.K, p.b[0], p.k);
    // The piece skips the kings, the pawn and black's piece, so it has 60 places. The pawn skips
    // nothing and has 48, so the group is multiplied by 60 x 48 = 2880.
    return group * 2880 + pieceDigit(p.w[0], p.K, p.k, p.w[1], p.b[0]) * 48 + pawnDigit(p.w[1]);
}

// kXYkp: two white pieces against a pawn.
template <TableMen M>
uint64_t recipeKXYkpWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && !isPawn(M.whiteKinds[1]) && M.blackCount == 1 &&
                  isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    uint64_t group = indexKingsAndTwoPieces<V1806, false, M.whiteKinds[0], M.whiteKinds[1]>(
        p.K, p.w[0], p.w[1], p.k);
    // With no white pawn on the board the black pawn has nothing to skip and keeps the full 48.
    return group * 48 + pawnDigit(p.b[0]);
}

// The black pawn leads in the group, and the like white pieces share one unordered digit.
template <TableMen M>
uint64_t recipeKXXkpBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && M.whiteKinds[0] == M.whiteKinds[1] &&
                  !isPawn(M.whiteKinds[1]) && M.blackCount == 1 && isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
    // The pawn and the kings leave 61 squares, which form 1830 pairs.
    return group * 1830 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.b[0]);
}

template <TableMen M>
uint64_t recipeKXYkpBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 2 && M.whiteKinds[0] != M.whiteKinds[1] &&
                  !isPawn(M.whiteKinds[1]) && M.blackCount == 1 && isPawn(M.blackKinds[0]));
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, true, P>(p.K, p.b[0], p.k);
    // The first piece skips the pawn and the kings (61), the second also the first piece (60), so
    // the group is multiplied by 3660.
    return group * 3660 + pieceDigit(p.w[0], p.K, p.k, p.b[0]) * 60 +
           pieceDigit(p.w[1], p.K, p.k, p.b[0], p.w[0]);
}

// kpppk: three white pawns.
template <TableMen M>
uint64_t recipeKpppkWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 3 && isPawn(M.whiteKinds[0]) && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    return indexKingsAndThreePieces<V1806, false, P, P, P>(p.K, p.w[0], p.w[1], p.w[2], p.k);
}

// White's three pawns are the waiting side's, yet they form the group in full, so black's king is
// the only man of the mover.
template <TableMen M>
uint64_t recipeKpppkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 3 && isPawn(M.whiteKinds[0]) && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    return indexKingsAndThreePieces<V1806, true, WP, WP, WP>(p.K, p.w[0], p.w[1], p.w[2], p.k);
}

// kXppk: a piece and two pawns.
template <TableMen M>
uint64_t recipeKXppkWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 3 && !isPawn(M.whiteKinds[0]) && isPawn(M.whiteKinds[1]) &&
                  M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    // The kinds are listed as piece, pawn, pawn to match w[0], w[1] and w[2].
    return indexKingsAndThreePieces<V1806, false, M.whiteKinds[0], P, P>(p.K, p.w[0], p.w[1],
                                                                         p.w[2], p.k);
}

template <TableMen M>
uint64_t recipeKXppkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 3 && !isPawn(M.whiteKinds[0]) && isPawn(M.whiteKinds[1]) &&
                  M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    // The pawns w[1] and w[2] lead in the turned group; the piece w[0] follows as a digit that
    // skips them and the kings, with radix 60.
    uint64_t group = indexKingsAndTwoPieces<V1806, true, WP, WP>(p.K, p.w[1], p.w[2], p.k);
    return group * 60 + pieceDigit(p.w[0], p.K, p.k, p.w[1], p.w[2]);
}

// kXYpk: two pieces and a pawn.
template <TableMen M>
uint64_t recipeKXYpkWhite(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 3 && !isPawn(M.whiteKinds[1]) && isPawn(M.whiteKinds[2]) &&
                  M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, WHITE>(first, second, ep, invert);
    // The two pieces may be alike or not, so one recipe serves both patterns here, while black to
    // move needs two.
    return indexKingsAndThreePieces<V1806, false, M.whiteKinds[0], M.whiteKinds[1], P>(
        p.K, p.w[0], p.w[1], p.w[2], p.k);
}

template <TableMen M>
uint64_t recipeKXXpkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 3 && M.whiteKinds[0] == M.whiteKinds[1] &&
                  !isPawn(M.whiteKinds[1]) && isPawn(M.whiteKinds[2]) && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, true, WP>(p.K, p.w[2], p.k);
    // The like pieces skip the kings and the pawn, so they form 61 x 60 / 2 = 1830 pairs.
    return group * 1830 + piecePairDigit(p.w[0], p.w[1], p.K, p.k, p.w[2]);
}

template <TableMen M>
uint64_t recipeKXYpkBlack(const int32_t* first, const int32_t* second, int32_t ep, int32_t invert)
{
    static_assert(M.whiteCount == 3 && M.whiteKinds[0] != M.whiteKinds[1] &&
                  !isPawn(M.whiteKinds[1]) && isPawn(M.whiteKinds[2]) && M.blackCount == 0);
    TablePlacement p = normalisePlacement<M, BLACK>(first, second, ep, invert);
    uint64_t group = indexKingsAndOnePiece<V1806, true, WP>(p.K, p.w[2], p.k);
    // Digits 4 and 7 for the two pieces add 4 x 60 + 7 = 247 to group x 3660. The pawn w[2] is
    // listed in both digits because it was placed first, in the group.
    return group * 3660 + pieceDigit(p.w[0], p.K, p.k, p.w[2]) * 60 +
           pieceDigit(p.w[1], p.K, p.k, p.w[2], p.w[0]);
}

} // namespace

// The members: each named function is its family's recipe for the table's men
// (DEFINE_INDEX_FUNCTIONS in recipes.h).
TABLES_UP_TO_FIVE_MEN(DEFINE_INDEX_FUNCTIONS)

#define LIST_INDEX_FUNCTIONS(id, Name, name, whiteRecipe, blackRecipe)                             \
    {id, name, {index##Name##WhiteToMove, index##Name##BlackToMove}},
static const TableIndexFunctions upToFiveMen[] = {TABLES_UP_TO_FIVE_MEN(LIST_INDEX_FUNCTIONS)};
#undef LIST_INDEX_FUNCTIONS

// The length comes from the array, so a row added to TABLES_UP_TO_FIVE_MEN enters the definitions,
// the list and the count together. Each entry holds the white-to-move function first, which
// matches WHITE = 0 and BLACK = 1.
const TableIndexFunctionList indexFunctionsUpToFiveMen = {
    upToFiveMen, (int32_t)(sizeof upToFiveMen / sizeof upToFiveMen[0])};
