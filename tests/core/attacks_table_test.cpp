// Attack tables: empty-board attacks, magic slider lookups, lines between
// and beyond two squares, castling targets. References are walked square by
// square on a file/rank grid, independent of the tables under test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "board_testing.h"
#include "core/bitboard.h"
#include "core/position.h"

namespace {

// Checks the core's precomputed attack data against slow references built from plain file and rank
// arithmetic. walkRays supplies slider attacks for a given occupancy, and lineStep supplies the
// direction from which the between and beyond masks are walked. The geometry tests sweep the 64
// squares or their pairs, while the castling and far-side tests use hand-written cases. Squares
// are numbered rank * 8 + file from a1 = 0, so square & 7 is the file and square >> 3 the rank.
// The tests share no mutable state and can run in any order.
const int rookDirections[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int bishopDirections[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

bool inside(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Each ray up to and including its first occupied square.
Bitboard walkRays(int square, Bitboard occupancy, const int directions[4][2])
{
    Bitboard attacks = 0;
    for (int d = 0; d < 4; d++) {
        // The walk starts one step away, so the slider's own square never enters the result, even
        // when the occupancy contains it.
        int file = (square & 7) + directions[d][0], rank = (square >> 3) + directions[d][1];
        for (; inside(file, rank); file += directions[d][0], rank += directions[d][1]) {
            // Added before the occupancy test, so a blocker of either colour counts as attacked;
            // callers must mask out own pieces themselves.
            attacks |= bit(rank * 8 + file);
            if (occupancy & bit(rank * 8 + file))
                break;
        }
    }
    return attacks;
}

// Unit step from a towards b on a common line, or false.
bool lineStep(int a, int b, int* stepFile, int* stepRank)
{
    // Equal squares must be refused explicitly: both differences are 0 and would pass as a line,
    // and a step of (0, 0) would keep the beyond walk on one square forever. For a1 to b3 the
    // differences are 1 and 2, so there is no line and the outputs stay unwritten.
    int df = (b & 7) - (a & 7), dr = (b >> 3) - (a >> 3);
    if (a == b || !(df == 0 || dr == 0 || std::abs(df) == std::abs(dr)))
        return false;
    *stepFile = (df > 0) - (df < 0);
    *stepRank = (dr > 0) - (dr < 0);
    return true;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__i386__)
// Slower builds take a tenth of the samples: 64 * 300 = 19,200 occupancies instead of 192,000.
constexpr int RANDOM_OCCUPANCIES = 300;
#else
constexpr int RANDOM_OCCUPANCIES = 3000;
#endif

} // namespace

TEST(AttackTables, EmptyBoardRowsMatchPieceGeometry)
{
    for (int s = 0; s < 64; s++) {
        Bitboard king = 0, knight = 0, rook = 0, bishop = 0, whitePawn = 0, blackPawn = 0;
        for (int t = 0; t < 64; t++) {
            // The file distance loses its sign but the rank distance keeps it, because pawns
            // attack to both sides yet in one direction only.
            int df = std::abs((t & 7) - (s & 7)), dr = (t >> 3) - (s >> 3);
            int adr = std::abs(dr);
            if (t == s)
                continue;
            if (std::max(df, adr) == 1)
                king |= bit(t);
            if ((df == 1 && adr == 2) || (df == 2 && adr == 1))
                knight |= bit(t);
            if (df == 0 || dr == 0)
                rook |= bit(t);
            if (df == adr)
                bishop |= bit(t);
            if (df == 1 && dr == 1)
                whitePawn |= bit(t);
            if (df == 1 && dr == -1)
                blackPawn |= bit(t);
        }
        EXPECT_EQ(pieceAttacks[KING][s], king) << s;
        EXPECT_EQ(pieceAttacks[KNIGHT][s], knight) << s;
        EXPECT_EQ(pieceAttacks[ROOK][s], rook) << s;
        EXPECT_EQ(pieceAttacks[BISHOP][s], bishop) << s;
        EXPECT_EQ(pieceAttacks[QUEEN][s], rook | bishop) << s;
        EXPECT_EQ(pieceAttacks[WHITE_PAWN][s], whitePawn) << s;
        EXPECT_EQ(pieceAttacks[BLACK_PAWN][s], blackPawn) << s;
        EXPECT_EQ(getKingAttacks(s), king);
        EXPECT_EQ(getKnightAttacks(s), knight);
        // Rows of the table that belong to none of the pieces above must stay zero.
        for (int row : {0, 1, 2, 3, 5, 7, 9, 11})
            EXPECT_EQ(pieceAttacks[row][s], 0u) << row << " " << s;
    }
    EXPECT_EQ(pieceAttacks[WHITE_PAWN][A8], 0u);
    EXPECT_EQ(pieceAttacks[BLACK_PAWN][H1], 0u);
}

TEST(AttackTables, MagicMasksLeaveOutTheSquaresThatNeverBlock)
{
    for (int s = 0; s < 64; s++) {
        // The rays without their last square.
        Bitboard rookMask = 0;
        // A square joins the mask only if the next step is still on the board. From a1 this gives
        // a2-a7 and b1-g1, 12 squares; from d4 it gives 10.
        for (int d = 0; d < 4; d++) {
            int file = (s & 7) + rookDirections[d][0], rank = (s >> 3) + rookDirections[d][1];
            for (; inside(file + rookDirections[d][0], rank + rookDirections[d][1]);
                 file += rookDirections[d][0], rank += rookDirections[d][1])
                rookMask |= bit(rank * 8 + file);
        }
        EXPECT_EQ(rookMagics[s].mask, rookMask) << s;
        // Stripping the whole border works for bishops, whose rays meet it only at their end. A
        // rook on a1 slides along the border, so the same shortcut would empty its mask.
        EXPECT_EQ(bishopMagics[s].mask, pieceAttacks[BISHOP][s] & ~borderSquares) << s;
        EXPECT_GE(countSquares(rookMagics[s].mask), 10);
        EXPECT_LE(countSquares(rookMagics[s].mask), 12);
        EXPECT_GE(countSquares(bishopMagics[s].mask), 5);
        EXPECT_LE(countSquares(bishopMagics[s].mask), 9);
        EXPECT_EQ(rookMagics[s].magic, rookMagicNumbers[s]);
        EXPECT_EQ(bishopMagics[s].magic, bishopMagicNumbers[s]);
    }
}

// Every subset of every mask must find its own attack set: two subsets with
// different attacks never share an entry under the fixed shifts.
TEST(AttackTables, MagicsSeparateEverySubsetOfEachMask)
{
    for (int s = 0; s < 64; s++) {
        Bitboard mask = rookMagics[s].mask, subset = 0;
        // Subtracting the mask and masking again steps through its subsets in increasing order:
        // for mask 101 they are 000, 001, 100, 101, then 000 again. The empty set is both first
        // and the end signal, hence do-while. A 12-square mask gives 4096 rounds.
        do {
            ASSERT_EQ(getRookAttacks(s, subset), walkRays(s, subset, rookDirections))
                << "rook " << s << " " << std::hex << subset;
            subset = (subset - mask) & mask;
        } while (subset);

        mask = bishopMagics[s].mask;
        subset = 0;
        do {
            ASSERT_EQ(getBishopAttacks(s, subset), walkRays(s, subset, bishopDirections))
                << "bishop " << s << " " << std::hex << subset;
            subset = (subset - mask) & mask;
        } while (subset);
    }
}

TEST(AttackTables, MagicLookupsMatchRayWalkForRandomOccupancies)
{
    // A fixed seed repeats the same occupancies on each run, so a failure can be reproduced.
    std::mt19937_64 random(77031);
    for (int s = 0; s < 64; s++) {
        for (int i = 0; i < RANDOM_OCCUPANCIES; i++) {
            Bitboard occupancy = random();
            // ANDing further words thins the board: about 32 occupied squares for even i, 16 when
            // i % 4 is 1, and 8 when it is 3. Unlike the subset test, these boards also fill
            // squares outside the masks, which the lookup must ignore.
            if (i % 2)
                occupancy &= random();
            if (i % 4 == 3)
                occupancy &= random();
            Bitboard rook = walkRays(s, occupancy, rookDirections);
            Bitboard bishop = walkRays(s, occupancy, bishopDirections);
            ASSERT_EQ(getRookAttacks(s, occupancy), rook) << s << " " << std::hex << occupancy;
            ASSERT_EQ(getBishopAttacks(s, occupancy), bishop) << s << " " << std::hex << occupancy;
            ASSERT_EQ(getQueenAttacks(s, occupancy), rook | bishop);
        }
    }
}

TEST(AttackTables, SliderEdgeCases)
{
    EXPECT_EQ(getRookAttacks(A1, setOf({A1, A4, D1})), setOf({A2, A3, A4, B1, C1, D1}));
    EXPECT_EQ(countSquares(getBishopAttacks(D4, 0)), 13);
    EXPECT_EQ(getBishopAttacks(D4, 0), pieceAttacks[BISHOP][D4]);
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(countSquares(getRookAttacks(s, 0)), 14) << s;
        // On a full board each ray stops at its first square, so nothing outside the king's
        // neighbourhood may remain.
        EXPECT_EQ(getRookAttacks(s, ~0ULL) & ~pieceAttacks[KING][s], 0u) << s;
        EXPECT_EQ(getQueenAttacks(s, 0), pieceAttacks[QUEEN][s]);
    }
    // Blockers on the edge squares outside the masks still end the ray there.
    EXPECT_EQ(getRookAttacks(D4, setOf({D8, H4, D1, A4})), pieceAttacks[ROOK][D4]);
    EXPECT_EQ(getBishopAttacks(C1, setOf({D2})), setOf({B2, A3, D2}));
}

TEST(AttackTables, BetweenAndBeyondMasksFollowCommonLines)
{
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            Bitboard between = 0, beyond = 0;
            int sf, sr;
            if (lineStep(a, b, &sf, &sr)) {
                int file = (a & 7) + sf, rank = (a >> 3) + sr;
                // Needs no board check, since a step along a common line is bound to reach b; for
                // neighbours it ends at once and the mask is empty.
                for (; rank * 8 + file != b; file += sf, rank += sr)
                    between |= bit(rank * 8 + file);
                // Beyond: from b through a on to the edge.
                file = (a & 7) - sf;
                // The argument order matters here, unlike for the between mask: beyond[e4][e1] is
                // e5-e8, the side of a that faces away from b.
                rank = (a >> 3) - sr;
                for (; inside(file, rank); file -= sf, rank -= sr)
                    beyond |= bit(rank * 8 + file);
            }
            ASSERT_EQ(betweenMask[a][b], between) << a << " " << b;
            ASSERT_EQ(squaresBetween(a, b), between);
            ASSERT_EQ(beyondMask[a][b], beyond) << a << " " << b;
            ASSERT_EQ(squaresBeyond(a, b), beyond);
        }
    }

    // Expected sets written out by hand, so an error in lineStep cannot hide one in the tables.
    struct Case {
        Bitboard actual, expected;
    } cases[] = {
        {betweenMask[A1][H8], setOf({B2, C3, D4, E5, F6, G7})},
        {betweenMask[H8][A1], setOf({B2, C3, D4, E5, F6, G7})},
        {betweenMask[A1][B3], 0},
        {betweenMask[E1][E2], 0},
        {betweenMask[E4][E4], 0},
        {beyondMask[E4][E1], setOf({E5, E6, E7, E8})},
        {beyondMask[D4][A1], setOf({E5, F6, G7, H8})},
        {beyondMask[H8][A1], 0},
        {beyondMask[D4][D4], 0},
        {beyondMask[D4][E6], 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(AttackTables, CastlingTargetsNeedRightAndEmptySquares)
{
    // The rights bits follow from the cases: 1 gives g1, 2 gives c1, 4 gives g8 and 8 gives c8.
    // The queenside also needs the b-file square empty, although the king never crosses it.
    // Attacked squares play no part here.
    struct Case {
        int colour;
        uint8_t rights;
        Bitboard occupancy, expected;
    } cases[] = {
        {WHITE, 15, setOf({A1, E1, H1}), setOf({C1, G1})},
        {WHITE, 15, setOf({A1, B1, E1, H1}), setOf({G1})},
        {WHITE, 2, setOf({A1, E1, H1}), setOf({C1})},
        {WHITE, 1, setOf({A1, E1, H1}), setOf({G1})},
        {WHITE, 15, setOf({A1, E1, F1, H1}), setOf({C1})},
        {WHITE, 15, setOf({A1, D1, E1, G1, H1}), 0},
        {WHITE, 12, setOf({A1, E1, H1}), 0}, // black rights only
        {WHITE, 15, 0, setOf({C1, G1})},     // king and rook are not looked at
        {WHITE, 15, setOf({A8, B8, C8, D8, F8, G8}) | rankMask[1], setOf({C1, G1})},
        {BLACK, 3, setOf({A8, E8, H8}), 0},
        {BLACK, 15, setOf({A8, E8, H8}), setOf({C8, G8})},
        {BLACK, 4, setOf({A8, E8, H8}), setOf({G8})},
        {BLACK, 8, setOf({A8, B8, E8, H8}), 0},
        {BLACK, 15, setOf({A8, C8, E8, G8, H8}), 0},
        {BLACK, 15, setOf({B1, C1, D1, F1, G1}), setOf({C8, G8})}, // white's rank is not looked at
    };
    // The rights are cast to int because a uint8_t would be printed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(getCastlingTargets(c.colour, c.rights, c.occupancy), c.expected)
            << c.colour << " " << (int)c.rights << " " << std::hex << c.occupancy;
}

TEST(AttackTables, AttacksBeyondSeeOnlyTheFarSideOfTheSlider)
{
    // Only occupied is read: a slider on a, seen from b.
    Position p{};
    // The rest of the position is zero, so a lookup that relied on piece placement would find an
    // empty board and miss the expected squares.
    p.occupied = setOf({E1, E4, E6, A4, H4, D4, A1, G7, B2});
    // Square b only sets the direction: from e4, a4 and d4 give the same f4-h4, though d4 is
    // occupied and stands between e4 and a4. A blocker on the far side is included, and the ray
    // ends there.
    struct Case {
        bool rook;
        int a, b;
        Bitboard expected;
    } cases[] = {
        {true, E4, E1, setOf({E5, E6})},
        {true, E4, E6, setOf({E3, E2, E1})},
        {true, E4, A4, setOf({F4, G4, H4})},
        {true, E4, D4, setOf({F4, G4, H4})},
        {true, E4, F5, 0}, // diagonal: no rook line
        {true, E4, E4, 0},
        {false, D4, A1, setOf({E5, F6, G7})},
        {false, D4, G7, setOf({C3, B2})}, // c3 empty, b2 blocks
        {false, D4, E4, 0},               // rank: no bishop line
        {false, H8, A1, 0},               // nothing beyond the corner
    };
    for (const Case& c : cases) {
        Bitboard actual =
            c.rook ? getRookAttacksBeyond(&p, c.a, c.b) : getBishopAttacksBeyond(&p, c.a, c.b);
        EXPECT_EQ(actual, c.expected) << c.rook << " " << c.a << " " << c.b;
    }
}
