// Index frame: the symmetry and king-pair tables, the enumeration tables and
// the placement functions, checked against their stated values and by
// enumerating every group placement of a combination.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "build_budget.h"
#include "tbindex/indexframe.h"
#include "tbindex/placement.h"

namespace {

// Checks the index frame from two directions: fixed values worked out for single squares, king
// pairs and totals, and enumeration of group placements whose results must fill a range without
// gaps or repeats. The enumeration rests on rules written out a second time in allowedSquare, so
// the tables are not tested against themselves. allCombinations and legalKingPairs read from the
// built tables what there is to visit, forEachGroupPlacement generates the men's squares, and
// placementTables turns run-time kinds into calls of template instances. The tables must be built
// before any of these helpers runs.
class IndexFrame : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite. The tests and helpers index the tables without
    // asking whether they exist.
    static void SetUpTestSuite() { buildEnumerationTables(); }
};

// Placement functions with run-time kinds: tables of every instance with
// t1 >= t2 >= t3, indexed [variant][turned][t1][t2][t3].
typedef uint64_t (*OnePiece)(int, int, int);
// The men stand between the two kings in the argument list: K, x1, x2, k.
typedef uint64_t (*TwoPieces)(int, int, int, int);
typedef uint64_t (*ThreePieces)(int, int, int, int, int);

// Entries start as null and are filled only for kinds in descending order, so a caller must sort
// the kinds before it looks up a function to call.
struct PlacementTables {
    OnePiece one[2][2][6] = {};
    TwoPieces two[2][2][6][6] = {};
    ThreePieces three[2][2][6][6][6] = {};
};

template <int V, bool T, int T1, int T2, int T3>
constexpr void addThree(PlacementTables& t)
{
    // The test is made at compile time, so a placement function with kinds out of order is not
    // even instantiated.
    if constexpr (T1 >= T2 && T2 >= T3)
        t.three[V][T][T1][T2][T3] = &indexKingsAndThreePieces<V, T, T1, T2, T3>;
}

template <int V, bool T, int T1, int T2>
constexpr void addTwo(PlacementTables& t)
{
    if constexpr (T1 >= T2) {
        t.two[V][T][T1][T2] = &indexKingsAndTwoPieces<V, T, T1, T2>;
        // The fold over the comma operator expands to six calls, with T3 from 0 to 5. The kinds
        // are template arguments and cannot come from an ordinary loop.
        [&]<int... T3>(std::integer_sequence<int, T3...>) { (addThree<V, T, T1, T2, T3>(t), ...); }
        (std::make_integer_sequence<int, 6>());
    }
}

template <int V, bool T, int T1>
constexpr void addOne(PlacementTables& t)
{
    t.one[V][T][T1] = &indexKingsAndOnePiece<V, T, T1>;
    [&]<int... T2>(std::integer_sequence<int, T2...>) { (addTwo<V, T, T1, T2>(t), ...); }
    (std::make_integer_sequence<int, 6>());
}

template <int V, bool T>
void addVariant(PlacementTables& t)
{
    [&]<int... T1>(std::integer_sequence<int, T1...>) { (addOne<V, T, T1>(t), ...); }
    (std::make_integer_sequence<int, 6>());
}

const PlacementTables& placementTables()
{
    // Filled on the first call and shared afterwards; the function pointers do not depend on
    // buildEnumerationTables.
    static PlacementTables tables = [] {
        PlacementTables t;
        addVariant<kingPairs462, false>(t);
        addVariant<kingPairs462, true>(t);
        addVariant<kingPairs1806, false>(t);
        addVariant<kingPairs1806, true>(t);
        return t;
    }();
    return tables;
}

// The squares a man of a kind may take, written out from the rules of the
// kinds without the ordinal tables.
bool allowedSquare(int kind, int x, int K, int k)
{
    // Passing -1 for K switches that king off, because no square equals -1.
    if (x == K || x == k)
        return false;
    if ((kind == waitingPawn || kind == movingPawn) && (x < 8 || x > 55))
        return false;
    // The differences run from the man to k, so dr is 1 when the man stands one rank below k. With
    // k on e5, a pawn on d4 gives df 1 and dr 1 and is refused; on d6 dr is -1 and it is allowed.
    int df = fileOf(k) - fileOf(x), dr = rankOf(k) - rankOf(x);
    int adf = std::abs(df), adr = std::abs(dr);
    switch (kind) {
    case movingPawn:
        return !(dr == 1 && adf == 1);
    // The product is 2 only for distances of 1 and 2, which is a knight's move in either
    // orientation.
    case movingKnight:
        return !(adf * adr == 2);
    case movingBishop:
        return !(adf == 1 && adr == 1);
    // Only contact checks are refused for the sliding pieces. A check from further away can be
    // blocked by another man, which this function does not know about, so such squares must stay
    // in the range.
    case movingRook:
        return adf + adr != 1;
    case movingQueen:
        return std::max(adf, adr) != 1;
    // A waiting pawn ends here after the rank test: it may stand diagonally below k.
    default:
        return true;
    }
}

// One to three kinds in descending order; slots from count on hold NO_KIND.
struct Combination {
    int variant;
    int kinds[3];
    int count;
};

// Every combination the tables hold.
std::vector<Combination> allCombinations()
{
    std::vector<Combination> list;
    for (int v = 0; v < 2; v++)
        for (int t1 = 0; t1 < 6; t1++)
            for (int t2 = 0; t2 <= 6; t2++)
                for (int t3 = 0; t3 <= 6; t3++) {
                    // A null base pointer marks a combination for which no table is kept. The
                    // loops try kinds in any order and rely on this test to drop the unused ones.
                    if (kingPairBase[v][combinationIndex(t1, t2, t3)] == nullptr)
                        continue;
                    Combination c = {v, {t1, t2, t3}, t2 == NO_KIND ? 1 : t3 == NO_KIND ? 2 : 3};
                    list.push_back(c);
                }
    return list;
}

// Calls visit(values) for every group placement of the combination with the
// king pair (K, k): like men as sets of distinct squares, men of different
// kinds independently (they may share a square in the enumeration).
template <typename Visit>
void forEachGroupPlacement(const Combination& c, int K, int k, Visit visit)
{
    const PlacementTables& t = placementTables();
    // The squares open to a man depend only on his kind and the kings, so each list is made once
    // per king pair.
    std::vector<int> squares[3];
    for (int i = 0; i < c.count; i++)
        for (int x = 0; x < 64; x++)
            if (allowedSquare(c.kinds[i], x, K, k))
                squares[i].push_back(x);
    // Comparing neighbours is enough because the kinds are sorted, which puts like men side by
    // side.
    auto sameAsPrevious = [&](int i) { return i > 0 && c.kinds[i] == c.kinds[i - 1]; };
    if (c.count == 1) {
        for (int x1 : squares[0])
            visit(t.one[c.variant][0][c.kinds[0]](K, x1, k));
        return;
    }
    for (int x1 : squares[0])
        for (int x2 : squares[1]) {
            // Strictly ascending squares count a set of like men once: knights on b1 and e5 are
            // visited as (b1, e5), not again as (e5, b1), and never both on b1.
            if (sameAsPrevious(1) && x2 <= x1)
                continue;
            if (c.count == 2) {
                visit(t.two[c.variant][0][c.kinds[0]][c.kinds[1]](K, x1, x2, k));
                continue;
            }
            for (int x3 : squares[2]) {
                if (sameAsPrevious(2) && x3 <= x2)
                    continue;
                visit(t.three[c.variant][0][c.kinds[0]][c.kinds[1]][c.kinds[2]](K, x1, x2, x3, k));
            }
        }
}

std::vector<std::pair<int, int>> legalKingPairs(int variant)
{
    std::vector<std::pair<int, int>> pairs;
    // The list is in order of squares, K first. A position in it is not promised to be the pair's
    // number, which has to be looked up in the table.
    for (int K = 0; K < 64; K++)
        for (int k = 0; k < 64; k++)
            if ((*kingPairTables[variant])[K][k] != illegalKingPair)
                pairs.emplace_back(K, k);
    return pairs;
}

TEST_F(IndexFrame, SymmetryMasksFoldTheBoard)
{
    for (int s = 0; s < 64; s++) {
        EXPECT_LT(fileOf(s ^ fileMirrorMask[s]), 4);
        EXPECT_LT(fileOf(s ^ quadrantMask[s]), 4);
        EXPECT_LT(rankOf(s ^ quadrantMask[s]), 4);
        EXPECT_EQ(transposedSquare[transposedSquare[s]], s);
        // The value is zero exactly on the a1-h8 diagonal.
        EXPECT_EQ(offDiagonal[s] == 0, fileOf(s) == rankOf(s));
    }
    int triangle[] = {A1, B1, C1, D1, B2, C2, D2, C3, D3, D4};
    int inside = 0;
    for (int s = 0; s < 64; s++)
        inside += inTriangle[s];
    // The sum of ten and the ten listed squares belong together: the list alone would not notice
    // an extra square inside the triangle.
    EXPECT_EQ(inside, 10);
    for (int s : triangle)
        EXPECT_EQ(inTriangle[s], 1) << s;
    EXPECT_EQ(transposedSquare[B1], A2);
    EXPECT_EQ(onOrBelowDiagonal[H1], 1);
    EXPECT_EQ(onOrBelowDiagonal[A8], 0);
}

TEST_F(IndexFrame, KingPairTablesNumberTheLegalPairs)
{
    // From a1, the squares a1 and b1 are taken or touched, so c1 is the first possible square for
    // k.
    EXPECT_EQ(kingPairIndex462[A1][C1], 0);
    EXPECT_EQ(kingPairIndex462[A1][A3], illegalKingPair);
    EXPECT_EQ(kingPairIndex462[D4][H8], 461);
    EXPECT_EQ(kingPairIndex1806[A1][C1], 0);
    EXPECT_EQ(kingPairIndex1806[D8][H8], 1805);
    EXPECT_EQ(legalKingPairs(kingPairs462).size(), 462u);
    EXPECT_EQ(legalKingPairs(kingPairs1806).size(), 1806u);
    // The blocks join up: each first value is the previous first plus its count. Off the diagonal
    // the count is the squares not touched, 64 - 6 = 58 for b1 and 64 - 9 = 55 for c2. On the
    // diagonal k must also lie on or below it: of those 36 squares b2 and its neighbours take 6,
    // leaving 30.
    struct {
        int king, first, count;
    } perKing[] = {{A1, 0, 33},   {B1, 33, 58},  {C1, 91, 58},  {D1, 149, 58}, {B2, 207, 30},
                   {C2, 237, 55}, {D2, 292, 55}, {C3, 347, 30}, {D3, 377, 55}, {D4, 432, 30}};
    for (const auto& p : perKing) {
        int first = 4000, count = 0;
        for (int k = 0; k < 64; k++)
            if (kingPairIndex462[p.king][k] != illegalKingPair) {
                first = std::min<int>(first, kingPairIndex462[p.king][k]);
                count++;
            }
        EXPECT_EQ(first, p.first) << p.king;
        EXPECT_EQ(count, p.count) << p.king;
    }
    // The converse does not hold. There are 3612 ordered pairs of kings that do not touch but only
    // 1806 numbers, since the file mirror folds two pairs into one.
    for (int K = 0; K < 64; K++)
        for (int k = 0; k < 64; k++)
            if (kingsTouch(K, k)) {
                EXPECT_EQ(kingPairIndex1806[K][k], illegalKingPair);
            }
}

TEST_F(IndexFrame, OrdinalsFollowTheKindsRules)
{
    // Of 64 squares, k takes one and the checking squares go too: two for a knight (b3, c2), one
    // for a bishop, two for a rook, three for a queen.
    EXPECT_EQ(legalSquareCount[movingKnight][A1], 61);
    EXPECT_EQ(legalSquareCount[movingBishop][A1], 62);
    EXPECT_EQ(legalSquareCount[movingRook][A1], 61);
    EXPECT_EQ(legalSquareCount[movingQueen][A1], 60);
    EXPECT_EQ(legalSquareCount[movingPawn][A1], 48);
    EXPECT_EQ(legalSquareCount[waitingPawn][A1], 48);
    for (int kind = 0; kind < ENUMERATION_KIND_COUNT; kind++)
        for (int k = 0; k < 64; k++) {
            // An ordinal is the number of allowed squares below s, so the allowed squares are
            // numbered without gaps and the final count is the range.
            int next = 0;
            for (int s = 0; s < 64; s++) {
                // The rules without the moving king, who is not placed here.
                bool allowed = allowedSquare(kind, s, -1, k);
                EXPECT_EQ(squareOrdinal[kind][k * 64 + s], allowed ? next : 255)
                    << kind << " " << k << " " << s;
                next += allowed;
            }
            EXPECT_EQ(legalSquareCount[kind][k], next);
        }
    // A pawn of the side to move never stands diagonally below the king.
    EXPECT_EQ(squareOrdinal[movingPawn][E5 * 64 + D4], 255);
    EXPECT_EQ(squareOrdinal[movingPawn][E5 * 64 + F4], 255);
    EXPECT_NE(squareOrdinal[waitingPawn][E5 * 64 + D4], 255);
}

TEST_F(IndexFrame, EnumerationTotalsOfTheSinglePieceCombinations)
{
    EXPECT_EQ(enumerationTotal[kingPairs1806][combinationIndex(movingPawn)], 81664u);
    // Of 1806 * 48 = 86688 pawn squares, K stands on one in 1338 pairs and k in another 1338,
    // which leaves 84012.
    EXPECT_EQ(enumerationTotal[kingPairs1806][combinationIndex(waitingPawn)], 84012u);
    EXPECT_EQ(enumerationTotal[kingPairs462][combinationIndex(movingKnight)], 26282u);
    EXPECT_EQ(enumerationTotal[kingPairs462][combinationIndex(movingBishop)], 27243u);
    EXPECT_EQ(enumerationTotal[kingPairs462][combinationIndex(movingRook)], 27036u);
    EXPECT_EQ(enumerationTotal[kingPairs462][combinationIndex(movingQueen)], 25635u);
    EXPECT_EQ(
        enumerationTotal[kingPairs1806][combinationIndex(movingRook, movingBishop, movingKnight)],
        354930000u);
}

TEST_F(IndexFrame, TablesHoldExactlyTheUsedCombinations)
{
    int used[2] = {};
    for (const Combination& c : allCombinations())
        used[c.variant]++;
    EXPECT_EQ(used[kingPairs1806], 58);
    EXPECT_EQ(used[kingPairs462], 34);
    for (const Combination& c : allCombinations())
        for (int i = 0; i < c.count; i++) {
            EXPECT_TRUE(i == 0 || c.kinds[i] <= c.kinds[i - 1]);
            if (c.variant == kingPairs462) {
                // Pawns allow only the file mirror, so combinations with a pawn kind need the 1806
                // pairs and must not appear here.
                EXPECT_GE(c.kinds[i], movingKnight);
            }
        }
    EXPECT_EQ(kingPairBase[kingPairs1806][combinationIndex(movingQueen, waitingPawn)], nullptr);
}

TEST_F(IndexFrame, ASecondBuildChangesNothing)
{
    // The addresses are kept, not the contents: a second build that allocated afresh would leave
    // earlier pointers stale even if the new values were equal.
    uint8_t* ordinals = squareOrdinal[movingQueen];
    uint64_t* bases =
        kingPairBase[kingPairs462][combinationIndex(movingQueen, movingQueen, movingQueen)];
    uint64_t total =
        enumerationTotal[kingPairs462][combinationIndex(movingQueen, movingQueen, movingQueen)];
    buildEnumerationTables();
    EXPECT_EQ(squareOrdinal[movingQueen], ordinals);
    EXPECT_EQ(kingPairBase[kingPairs462][combinationIndex(movingQueen, movingQueen, movingQueen)],
              bases);
    EXPECT_EQ(
        enumerationTotal[kingPairs462][combinationIndex(movingQueen, movingQueen, movingQueen)],
        total);
    EXPECT_TRUE(enumerationTablesBuilt());
}

// The group values of a combination are exactly 0 .. total - 1, each once:
// every placement of one or two men with every king pair.
TEST_F(IndexFrame, OneAndTwoManGroupsEnumerateTheirRangeOnce)
{
    // Every king pair, or every seventh with each block still complete.
    const int stride = perBuild(1, 1, 7, 7);
    for (const Combination& c : allCombinations()) {
        if (c.count == 3)
            continue;
        uint64_t total =
            enumerationTotal[c.variant][combinationIndex(c.kinds[0], c.kinds[1], c.kinds[2])];
        // One byte for each group value of the combination, shared by all its king pairs, so a
        // value repeated under another pair is noticed as well.
        std::vector<uint8_t> seen(total, 0);
        uint64_t visited = 0;
        bool outside = false, twice = false;
        std::vector<std::pair<int, int>> pairs = legalKingPairs(c.variant);
        for (size_t i = 0; i < pairs.size(); i += stride)
            forEachGroupPlacement(c, pairs[i].first, pairs[i].second, [&](uint64_t v) {
                // Tested before seen is touched, since a value past the total would write outside
                // the vector.
                if (v >= total) {
                    outside = true;
                    return;
                }
                twice |= seen[v] != 0;
                seen[v] = 1;
                visited++;
            });
        EXPECT_FALSE(outside) << c.variant << " " << c.kinds[0] << c.kinds[1];
        EXPECT_FALSE(twice) << c.variant << " " << c.kinds[0] << c.kinds[1];
        // With a larger stride part of the range stays unvisited, so only the first two checks
        // apply. With stride 1, total values that are all in range and all different must cover 0
        // to total - 1.
        if (stride == 1) {
            EXPECT_EQ(visited, total) << c.variant << " " << c.kinds[0] << c.kinds[1];
        }
    }
}

// Three-man groups: for a spread of king pairs, the placements of the pair
// fill exactly the block from the pair's base to the next pair's base.
TEST_F(IndexFrame, ThreeManGroupsFillTheirKingPairBlocks)
{
    const int samples = perBuild(6, 4, 2, 2);
    for (const Combination& c : allCombinations()) {
        if (c.count != 3)
            continue;
        int combination = combinationIndex(c.kinds[0], c.kinds[1], c.kinds[2]);
        std::vector<std::pair<int, int>> pairs = legalKingPairs(c.variant);
        for (int sample = 0; sample < samples; sample++) {
            // The kinds shift the starting pair, and each sample moves on by 397 modulo the list
            // size. As 397 shares no factor with 462 or 1806, the samples of one combination are
            // different pairs.
            size_t pick =
                (sample * 397 + c.kinds[0] * 31 + c.kinds[1] * 7 + c.kinds[2]) % pairs.size();
            auto [K, k] = pairs[pick];
            int pair = (*kingPairTables[c.variant])[K][k];
            uint64_t first = kingPairBase[c.variant][combination][pair];
            // The last pair, such as 461 of 462, has no following base; its block ends at the
            // total.
            uint64_t end = pair + 1 < kingPairCount[c.variant]
                               ? kingPairBase[c.variant][combination][pair + 1]
                               : enumerationTotal[c.variant][combination];
            // Sized for one block and indexed from its base, because a whole three-man range can
            // hold hundreds of millions of values.
            std::vector<uint8_t> seen(end - first, 0);
            bool bad = false;
            uint64_t visited = 0;
            forEachGroupPlacement(c, K, k, [&](uint64_t v) {
                // The order matters: the two range tests guard the lookup, and v - first would
                // wrap around for a value below the block.
                if (v < first || v >= end || seen[v - first]) {
                    bad = true;
                    return;
                }
                seen[v - first] = 1;
                visited++;
            });
            EXPECT_FALSE(bad) << c.variant << " " << c.kinds[0] << c.kinds[1] << c.kinds[2]
                              << " pair " << pair;
            EXPECT_EQ(visited, end - first)
                << c.variant << " " << c.kinds[0] << c.kinds[1] << c.kinds[2];
        }
    }
}

TEST_F(IndexFrame, PlacementEdgeCases)
{
    const PlacementTables& t = placementTables();
    // The last value of a rook with the kings on d4 and h8.
    EXPECT_EQ(t.one[kingPairs462][0][movingRook](D4, F8, H8), 27035u);
    // Like men in either order.
    EXPECT_EQ(t.two[kingPairs462][0][movingKnight][movingKnight](A1, E5, B1, C3),
              t.two[kingPairs462][0][movingKnight][movingKnight](A1, B1, E5, C3));
    EXPECT_EQ(t.three[kingPairs1806][0][movingPawn][movingPawn][movingPawn](A1, E5, B4, C6, H8),
              t.three[kingPairs1806][0][movingPawn][movingPawn][movingPawn](A1, C6, E5, B4, H8));
    // A turned member equals the plain one on the turned board.
    for (int kind : {waitingPawn, movingPawn, movingKnight, movingQueen})
        EXPECT_EQ(t.one[kingPairs1806][1][kind](B3, D5, G6),
                  t.one[kingPairs1806][0][kind](B3 ^ 56, D5 ^ 56, G6 ^ 56));
    EXPECT_EQ(t.two[kingPairs1806][1][movingRook][movingPawn](C2, H1, E4, F7),
              t.two[kingPairs1806][0][movingRook][movingPawn](C2 ^ 56, H1 ^ 56, E4 ^ 56, F7 ^ 56));
    // A knight a knight's move from k keeps the king out of its squares: the
    // knight above the king is not reduced, and neither is the range.
    EXPECT_EQ(manRank(movingKnight, B1, C3, H8), squareOrdinal[movingKnight][C3 * 64 + H8]);
    // b1 is already missing from the knight squares of c3, so taking one off for the king would
    // count it twice.
    EXPECT_EQ(manRange(movingKnight, B1, C3), legalSquareCount[movingKnight][C3]);
    // A king on rank 1 takes no pawn square.
    EXPECT_EQ(manRank(movingPawn, C1, H8, E4), squareOrdinal[movingPawn][H8 * 64 + E4]);
    // c1 lies outside the 48 pawn squares, so K costs nothing and only the checking square is
    // taken off.
    EXPECT_EQ(manRange(movingPawn, C1, H8), 48u - 1u); // g7 is excluded
}

} // namespace
