// King safety: shelter values worked by hand, castling alternatives, the
// shelter cache (cold, warm, cleared, and that it really is read), a worked
// attack index, and the two kings' values mirroring each other.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bitboard.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"
#include "evaluation/kingsafety.h"
#include "evaluation_stage_testing.h"
#include "evaluation_testing.h"

namespace {

// A lower value means a better shelter: three unmoved pawns give 25, a bare king on g1 gives 148.
// The square is a field of its own because the shelter can be measured where no king stands; the
// g2 case has its king on g1.
struct ShelterCase {
    const char* fen;
    int square;
    int colour;
    int value;
    const char* note;
};

TEST(KingShelter, HandComputedSheltersMatch)
{
    // Missing enemy pawns cost 10, 10 and 5 on the king's, inner and outer file. That is why the
    // bare g8 king facing pawns on f2 g2 h2 gets 123, while the g1 king on a board without pawns
    // gets 148. Halving truncates: 35 / 2 = 17.
    const ShelterCase cases[] = {
        {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", G1, WHITE, 25,
         "f2 g2 h2: own 0 + enemy none 10 (g) + 10 (f, inner) + 5 (h, outer), diagonal f2 0"},
        {"6k1/8/8/8/8/8/8/6K1 w - - 0 1", G1, WHITE, 8 + 65 + 40 + 35, "no pawns"},
        {"6k1/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", G1, WHITE, 40, "g3: own file 15"},
        {"6k1/8/8/8/8/6p1/5PPP/6K1 w - - 0 1", G1, WHITE, 40, "g3 enemy stuck on g2: 50 halved"},
        {"6k1/8/8/8/8/7p/5PP1/6K1 w - - 0 1", G1, WHITE, 0 + 10 + 0 + 10 + 30 + 35,
         "h3 enemy, no own h-pawn: outer 30 + 35"},
        {"6k1/8/5ppp/8/8/8/5PPP/6K1 w - - 0 1", G1, WHITE, 10, "every entry 0 is returned as 10"},
        {"1k6/8/8/8/8/8/PPP5/1K6 w - - 0 1", B1, WHITE, 25, "queen side mirror of g1"},
        {"k7/8/8/8/8/8/PP6/K7 w - - 0 1", A1, WHITE, 20, "a-file king has no western file"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", E1, WHITE, 4 + 65 + 40 + 35,
         "e-file: inner d, outer f, diagonal distance 3"},
        {"4k3/8/8/8/8/8/5P1P/6K1 w - - 0 1", G1, WHITE, 0 + 65 + 10 + 5,
         "no g-pawn; diagonal f2 still 0"},
        {"6k1/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", G2, WHITE, 8 + 25 + 10 + 5,
         "king g2: f2 and h2 on its rank count, g3 at 15, diagonal f3 empty"},
        {"6k1/8/8/8/8/6K1/5PPP/8 w - - 0 1", G3, WHITE, 8 + 65 + 40 + 35, "pawns behind the king"},
        {"6k1/5ppp/8/8/8/8/8/6K1 w - - 0 1", G8, BLACK, 25, "black f7 g7 h7"},
        {"6k1/5ppp/7P/8/8/8/8/6K1 w - - 0 1", G8, BLACK, 10 + 10 + 17,
         "white h6 stuck on h7: 35 halved"},
        {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", G8, BLACK, 8 + 55 + 30 + 30,
         "black bare, white pawns far"},
    };
    for (const ShelterCase& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EXPECT_EQ(computeShelterValue(&position, c.square, c.colour), c.value) << c.note;

        // The colour-flipped board gives the other king the same shelter.
        Position flipped;
        flipPositionColours(&position, &flipped);
        // The colour swap 1 - c.colour relies on WHITE and BLACK being 0 and 1; ^ 56 moves the
        // square to the same file on the mirrored rank.
        EXPECT_EQ(computeShelterValue(&flipped, c.square ^ 56, 1 - c.colour), c.value)
            << c.note << " (flipped)";
    }
}

TEST(KingShelter, ShelterIsNeverZero)
{
    // Steps of 7 visit a1, the whole diagonal from h1 to a8, and h8, so every file and every rank
    // is covered with ten squares. A sum of 0 is returned as 10, which keeps the result positive.
    for (const Position& position : termTestPositions())
        for (int square = 0; square < 64; square += 7)
            for (int colour = WHITE; colour <= BLACK; colour++)
                ASSERT_GT(computeShelterValue(&position, square, colour), 0);
}

struct CastlingCase {
    const char* fen;
    int value;
    const char* note;
};

TEST(KingShelter, CastlingRightsOfferTheBetterShelterAveragedWithTheKingsOwn)
{
    // On e1 without d- and e-pawns: 55 + 10 (e) + 40 (d) + 5 (f2) + 4 = 114;
    // g1 and b1 behind three pawns each: 25.
    const CastlingCase cases[] = {
        {"r3k2r/8/8/8/8/8/PPP2PPP/R3K2R w KQkq - 0 1", (114 + 25) / 2, "both ways"},
        {"r3k2r/8/8/8/8/8/PPP2PPP/R3K2R w K - 0 1", (114 + 25) / 2, "king side"},
        {"r3k2r/8/8/8/8/8/PPP2PPP/R3K2R w Q - 0 1", (114 + 25) / 2, "queen side"},
        {"r3k2r/8/8/8/8/8/PPP2PPP/R3K2R w - - 0 1", 114, "no rights"},
        {"r3k2r/8/8/8/8/8/PPP2PP1/R3K2R w KQ - 0 1", (114 + 25) / 2, "queen side better"},
        {"r3k2r/8/8/8/8/8/1PP2PPP/R3K2R w KQ - 0 1", (114 + 25) / 2, "king side better"},
        {"r3k2r/8/8/8/8/8/1PP2PP1/R3K2R w KQ - 0 1", (114 + 55) / 2, "both alternatives weakened"},
    };
    for (const CastlingCase& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        // A null table makes the call compute the value without a cache.
        EXPECT_EQ(getKingShelterValue(&position, WHITE, nullptr), c.value) << c.note;
    }
}

// The cached value includes the castling alternatives, so the same pawns and king give 69 with
// rights and 114 without. A key that ignored white's rights would return one for the other.
// Black's rights don't affect white's value, and leaving them out lets such positions share an
// entry.
TEST(KingShelter, KeyFoldsInKingSquareAndOnlyTheColoursOwnRights)
{
    Position a, b;
    ASSERT_TRUE(setTestPosition(&a, "r3k2r/8/8/8/8/8/PPP2PPP/R3K2R w KQkq - 0 1"));
    ASSERT_TRUE(setTestPosition(&b, "r3k2r/8/8/8/8/8/PPP2PPP/R3K2R w KQ - 0 1"));
    EXPECT_EQ(computeShelterKey(&a, WHITE), computeShelterKey(&b, WHITE));
    EXPECT_NE(computeShelterKey(&a, BLACK), computeShelterKey(&b, BLACK));
    ASSERT_TRUE(setTestPosition(&b, "r3k2r/8/8/8/8/8/PPP2PPP/R3K2R w Kkq - 0 1"));
    EXPECT_NE(computeShelterKey(&a, WHITE), computeShelterKey(&b, WHITE));
    ASSERT_TRUE(setTestPosition(&b, "r3k2r/8/8/8/8/8/PPP2PPP/R4K1R w kq - 0 1"));
    // Position a is set up again without white rights, so that the two boards differ only in the
    // white king's square, e1 against f1.
    ASSERT_TRUE(setTestPosition(&a, "r3k2r/8/8/8/8/8/PPP2PPP/R3K2R w kq - 0 1"));
    EXPECT_NE(computeShelterKey(&a, WHITE), computeShelterKey(&b, WHITE));
    EXPECT_EQ(computeShelterKey(&a, BLACK), computeShelterKey(&b, BLACK));
}

TEST(KingShelterCache, ColdWarmAndClearedCachesGiveTheSameValues)
{
    // Other tests use this table as well, hence the clearing before the first pass.
    EvalHashEntry* table = evalHashTables[0];
    clearEvalHash(table);
    const std::vector<Position>& positions = termTestPositions();
    std::vector<int> uncached;
    for (const Position& position : positions)
        for (int colour = WHITE; colour <= BLACK; colour++)
            uncached.push_back(getKingShelterValue(&position, colour, nullptr));
    // Pass 0 starts empty and fills the table, pass 1 finds entries left by pass 0, and pass 2
    // starts empty again. Both colours share the one table. The loops must keep the nesting used
    // to fill uncached, or index i would point at another king's value.
    for (int pass = 0; pass < 3; pass++) {
        if (pass == 2)
            clearEvalHash(table);
        size_t i = 0;
        for (const Position& position : positions)
            for (int colour = WHITE; colour <= BLACK; colour++, i++)
                ASSERT_EQ(getKingShelterValue(&position, colour, table), uncached[i])
                    << "pass " << pass;
    }
}

TEST(KingShelterCache, AStoredEntryIsReadBackAndClearingForgetsIt)
{
    EvalHashEntry* table = evalHashTables[0];
    clearEvalHash(table);
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1"));
    const uint64_t key = computeShelterKey(&position, WHITE);
    EXPECT_EQ(getKingShelterValue(&position, WHITE, table), 25);
    // The low bits of the key choose the slot; the full key stored in it tells whether the entry
    // belongs to this position.
    EvalHashEntry* entry = &table[key & EVAL_HASH_MASK];
    EXPECT_EQ(entry->key, key);
    EXPECT_EQ(entry->value, 25);

    // A warm lookup returns what the slot holds, without recomputing.
    entry->value = 777;
    EXPECT_EQ(getKingShelterValue(&position, WHITE, table), 777);
    // Another key in the same slot is a miss and replaces the entry.
    entry->key = key ^ (EVAL_HASH_MASK + 1);
    EXPECT_EQ(getKingShelterValue(&position, WHITE, table), 25);
    EXPECT_EQ(entry->key, key);

    // The wrong value goes back in so that a clear that left the old entry usable would show up as
    // 777 below.
    entry->value = 777;
    clearEvalHash(table);
    EXPECT_EQ(entry->key, 0u);
    EXPECT_EQ(getKingShelterValue(&position, WHITE, table), 25);
}

TEST(KingSafety, WithoutAttackersTheValueIsTwoThirdsOfTheShelter)
{
    const char* const fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1",
        "r5k1/8/8/8/7q/8/5PPP/6K1 w - - 0 1", // one attacker only
    };
    for (const char* fen : fens) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, fen)) << fen;
        EvaluationState state;
        // The piece stage has to run first: it fills the attack data that the king safety
        // evaluation reads from state.
        runPieceStage(&position, &state, nullptr);
        for (int colour = WHITE; colour <= BLACK; colour++)
            EXPECT_EQ(evaluateKingSafety(&position, &state, colour),
                      2 * getKingShelterValue(&position, colour, nullptr) / 3)
                << fen << " colour " << colour;
    }
}

TEST(KingSafety, WorkedAttackIndex)
{
    // Qh4 hits f2 and h2, Ne4 hits f2: two attackers of weight 7, three king
    // squares. Index = exposure 0 + 25 / 13 + min(2 x 7 / 2, 25) + 3 x |{f2,
    // h2}| + 3 x 3 + 3 (queen contact f2, black not to move) + 1 (rook check
    // a1) + 2 x 2 (queen on the bishop lines f2, h2) = 31; curve[31] = 153.
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "r5k1/8/8/8/4n2q/8/5PPP/6K1 w - - 0 1"));
    EvaluationState state;
    runPieceStage(&position, &state, nullptr);
    // The entry is indexed by the attacking side and packs two numbers: the summed weight 7 in the
    // low 16 bits, the number of attackers 2 above them.
    EXPECT_EQ(state.kingAttackers[BLACK], 7 + 2 * 65536);
    // Hits are counted, not distinct squares: f2 counts twice, for queen and knight, and h2 once.
    EXPECT_EQ(state.kingAttackSquares[BLACK], 3);
    EXPECT_EQ(kingSafetyCurve[31], 153);
    // The index adds up as 1 + 7 + 6 + 9 + 3 + 1 + 4 = 31, so the white king's value is 16 + 153 =
    // 169.
    EXPECT_EQ(evaluateKingSafety(&position, &state, WHITE), 2 * 25 / 3 + 153);
    // The black king has no attacker: 2/3 of 8 + 55 + 30 + 30.
    EXPECT_EQ(evaluateKingSafety(&position, &state, BLACK), 2 * 123 / 3);

    // With black to move the discovered and contact terms count double:
    // f2 gives 6 instead of 3, so the index is 34.
    ASSERT_TRUE(setTestPosition(&position, "r5k1/8/8/8/4n2q/8/5PPP/6K1 b - - 0 1"));
    // The same state is used again, so the stage must start its attack counts afresh; leftovers
    // from the first run would raise the index above 34.
    runPieceStage(&position, &state, nullptr);
    EXPECT_EQ(evaluateKingSafety(&position, &state, WHITE), 2 * 25 / 3 + kingSafetyCurve[34]);
}

TEST(KingSafety, KingsOnTheirLastRankAreEvaluated)
{
    // No square lies in front of these kings: the storming-pawn count must
    // stay on the board (the sanitizer build checks the reads).
    const char* const fens[] = {
        "1K6/pq6/8/8/8/8/8/r5k1 b - - 0 1",
        "K7/1p6/2q5/8/8/8/8/6rk w - - 0 1",
        "7K/6pp/5q2/8/8/8/8/rr5k b - - 0 1",
    };
    for (const char* fen : fens) {
        Position position, flipped;
        ASSERT_TRUE(setTestPosition(&position, fen)) << fen;
        // The flip puts black's king on the first rank, which is its last, so both directions of
        // play are tested at the edge of the board.
        flipPositionColours(&position, &flipped);
        EvaluationState a, b;
        runPieceStage(&position, &a, nullptr);
        runPieceStage(&flipped, &b, nullptr);
        const int white = evaluateKingSafety(&position, &a, WHITE);
        EXPECT_GT(white, 0) << fen;
        EXPECT_EQ(white, evaluateKingSafety(&flipped, &b, BLACK)) << fen;
    }
}

TEST(KingSafety, BothKingsMirrorEachOther)
{
    EvalHashEntry* table = evalHashTables[0];
    // From here on the cache stays warm: all four variants of every position go through one table,
    // so a key that confused two of them could surface as a wrong value.
    clearEvalHash(table);
    for (const Position& position : termTestPositions()) {
        Position flipped, plain, mirrored;
        flipPositionColours(&position, &flipped);
        EvaluationState a, b;
        runPieceStage(&position, &a, table);
        runPieceStage(&flipped, &b, table);
        for (int colour = WHITE; colour <= BLACK; colour++)
            ASSERT_EQ(evaluateKingSafety(&position, &a, colour),
                      evaluateKingSafety(&flipped, &b, 1 - colour));

        // Files mirrored (castling rights dropped): the same values.
        dropCastlingRights(&position, &plain);
        mirrorPositionFiles(&position, &mirrored);
        runPieceStage(&plain, &a, table);
        runPieceStage(&mirrored, &b, table);
        for (int colour = WHITE; colour <= BLACK; colour++)
            ASSERT_EQ(evaluateKingSafety(&plain, &a, colour),
                      evaluateKingSafety(&mirrored, &b, colour));
    }
}

} // namespace
