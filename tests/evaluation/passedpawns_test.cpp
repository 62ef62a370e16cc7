// Passed pawns: worked positions (runner against a lone king, the tempo
// square, the path rules, rook pawns, scaling), the king-supported passer
// rule, and the two colours' terms mirroring each other.
#include <gtest/gtest.h>

#include <vector>

#include "build_budget.h"
#include "core/bitboard.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"
#include "evaluation/passedpawns.h"
#include "evaluation_stage_testing.h"
#include "evaluation_testing.h"

namespace {

PackedScore S(int opening, int endgame) { return packScore(opening, endgame); }

struct PasserCase {
    const char* fen;
    PackedScore value;
    int threat; // maxThreat of the defending colour
    const char* note;
};

void runPassedPawns(const Position* position, EvaluationState* state)
{
    int kingSafety[2];
    runStagesBeforePassedPawns(position, state, nullptr, kingSafety);
    state->maxThreat[WHITE] = state->maxThreat[BLACK] = 0;
    evaluatePassedPawns(position, state);
}

TEST(PassedPawns, WorkedPositionsScoreAsTheRulesGive)
{
    const PasserCase cases[] = {
        // e6 (d = 5): base (240, 170); black has only its king (n = 1, x 128/256).
        {"8/8/4P3/8/8/8/8/K6k w - - 0 1", S(120, 85 + 481), 120,
         "runner: the king on h1 is outside the square"},
        {"8/8/4P3/8/8/8/8/K6k b - - 0 1", S(120, 85 + 481), 120,
         "runner with black to move: h1 is outside the square of e5 too"},
        {"8/8/4P3/7k/8/8/8/K7 w - - 0 1", S(120, 85 + 481), 120,
         "h5 lies outside the square of e6"},
        // Not running: eg = 170 + 72 x 3 - 48 x 6 = 98, path e7 e8 unhit and
        // not all covered by white + 16 x 12, free path + 12 = 302 -> 151.
        {"8/8/4P3/7k/8/8/8/K7 b - - 0 1", S(120, 151), 151,
         "black to move: h5 lies inside the square of e5"},
        // e3 (d = 2): no path or king terms, eg 20 -> 10.
        {"8/8/8/8/8/4P3/8/K6k w - - 0 1", S(0, 10), 10, "third rank"},
        // a5 (d = 4, k = 6) against a rook: eg = 100 + 36 x 7 - 24 x 5 = 232,
        // a7 hit by the rook and not covered + 48, free path + 6 = 286, rook
        // pawn against a rook - 71 = 215; n = 2 (x 124/256): (58, 104).
        {"8/7r/8/P7/8/8/8/K6k w - - 0 1", S(58, 104), 104, "rook pawn against a rook"},
        // c6 with a black rook behind it: the whole path counts as hit.
        // eg = 170 + 72 x 6 - 48 x 5 = 362, + 96 + 12 = 470; x 124/256.
        {"8/8/2P5/8/8/7K/8/k1r5 w - - 0 1", S(116, 227), 227, "rook behind the passer"},
        // e7 with the king on d7 beside it and next to e8: running by rule b.
        {"5k2/3KP3/8/8/8/8/8/8 w - - 0 1", S(200, 130 + 800), 200, "escorted to the last rank"},
        // e5 (k = 6) alone: eg = 100 + 36 x 3 - 24 x 5 + 16 x 6 + 6 = 190.
        {"7k/8/8/4P3/8/8/8/K7 w - - 0 1", S(60, 95), 95, "lone e5, h8 inside its square"},
        // d5 beside it runs (h8 is outside the square of d5); each gets 20 x 4 - 20.
        {"7k/8/8/3PP3/8/8/8/K7 w - - 0 1", S(60 + 60, 125 + 80 + 241), 125, "connected pair"},
        // e5 defended by d4 gets 12 x 4 - 12; d4 (k = 2): 50 + 48 - 32 + 32 + 2.
        {"7k/8/8/4P3/3P4/8/8/K7 w - - 0 1", S(60 + 20, 113 + 50), 113, "defended passer"},
    };
    for (const PasserCase& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EvaluationState state;
        runPassedPawns(&position, &state);
        EXPECT_EQ(getOpeningValue(state.value), getOpeningValue(c.value)) << c.note;
        EXPECT_EQ(getEndgameValue(state.value), getEndgameValue(c.value)) << c.note;
        EXPECT_EQ(state.maxThreat[BLACK], c.threat) << c.note;
        EXPECT_EQ(state.maxThreat[WHITE], 0) << c.note;

        // The colour-flipped board: the same terms for black, subtracted.
        Position flipped;
        flipPositionColours(&position, &flipped);
        runPassedPawns(&flipped, &state);
        EXPECT_EQ(state.value, -c.value) << c.note << " (flipped)";
        EXPECT_EQ(state.maxThreat[WHITE], c.threat) << c.note << " (flipped)";
    }
}

struct SupportCase {
    const char* fen;
    int square;
    int colour;
    bool supported;
    const char* note;
};

TEST(PassedPawns, KingSupportedPasserRule)
{
    const SupportCase cases[] = {
        {"8/8/5K2/4P3/8/8/8/k7 w - - 0 1", E5, WHITE, true, "king f6 ahead beside e5"},
        {"8/8/4PK2/8/8/8/8/k7 w - - 0 1", E6, WHITE, false, "pawn not below the king's rank"},
        {"8/3K4/8/4P3/8/8/8/k7 w - - 0 1", E5, WHITE, true, "d7, two away, own move"},
        {"8/3K4/8/4P3/4k3/8/8/8 b - - 0 1", E5, WHITE, false, "d7 two away, enemy king next to e5"},
        {"8/3K4/8/4P3/4k3/8/8/8 w - - 0 1", E5, WHITE, true, "the same with white to move"},
        {"8/8/8/4P3/5K2/8/8/k7 w - - 0 1", E5, WHITE, false, "king below its sixth rank"},
        {"8/8/2K5/4P3/8/8/8/k7 w - - 0 1", E5, WHITE, false, "king two files away"},
        {"8/1K6/8/P7/8/8/8/k7 w - - 0 1", A5, WHITE, true, "rook pawn, king b7"},
        {"8/K7/8/P7/8/8/8/k7 w - - 0 1", A5, WHITE, false, "rook pawn, king on its file"},
        {"8/8/1K6/P7/8/8/8/k7 w - - 0 1", A5, WHITE, false, "rook pawn, king only on the sixth"},
        {"8/8/8/8/3p4/2k5/8/K7 b - - 0 1", D4, BLACK, true, "black: king c3 below d4"},
    };
    for (const SupportCase& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EXPECT_EQ(isKingSupportedPasser(&position, c.square, c.colour), c.supported) << c.note;
        Position flipped;
        flipPositionColours(&position, &flipped);
        EXPECT_EQ(isKingSupportedPasser(&flipped, c.square ^ 56, 1 - c.colour), c.supported)
            << c.note << " (flipped)";
    }
}

TEST(PassedPawns, RunningBonusByRank)
{
    const int expected[8] = {0, 0, 0, 81, 241, 481, 800, 0};
    for (int d = 0; d < 8; d++)
        EXPECT_EQ(getRunningPawnBonus(d), expected[d]) << d;
}

const char* const featurePositions[] = {
    "8/8/4P3/8/8/8/8/K6k w - - 0 1",       "8/8/2P5/8/8/7K/8/k1r5 w - - 0 1",
    "5k2/3KP3/8/8/8/8/8/8 w - - 0 1",      "8/5k2/8/1pP5/1P6/8/4K3/8 b - - 0 1",
    "8/p4k2/8/1P6/8/8/4K3/2n5 w - - 0 1",  "r5k1/1P6/8/8/8/8/5PPP/6K1 b - - 0 1",
    "8/8/1p6/8/8/6P1/8/2k3K1 w - - 0 1",   "4k3/8/8/8/8/8/p7/4K3 w - - 0 1",
    "3r2k1/3P4/8/8/8/8/8/3R2K1 w - - 0 1", "8/8/8/2k5/8/2P5/8/6K1 b - - 0 1",
    "2q3k1/8/8/3PP3/8/8/8/3QK3 w - - 0 1",
};

void expectColourSymmetric(const Position* position)
{
    Position flipped;
    flipPositionColours(position, &flipped);
    EvaluationState a, b;
    runPassedPawns(position, &a);
    runPassedPawns(&flipped, &b);
    ASSERT_EQ(a.value, -b.value);
    ASSERT_EQ(a.maxThreat[WHITE], b.maxThreat[BLACK]);
    ASSERT_EQ(a.maxThreat[BLACK], b.maxThreat[WHITE]);

    Position plain, mirrored;
    dropCastlingRights(position, &plain);
    mirrorPositionFiles(position, &mirrored);
    runPassedPawns(&plain, &a);
    runPassedPawns(&mirrored, &b);
    ASSERT_EQ(a.value, b.value) << "files mirrored";
    ASSERT_EQ(a.maxThreat[WHITE], b.maxThreat[WHITE]);
}

TEST(PassedPawns, WhiteAndBlackPassersMirrorEachOther)
{
    const std::vector<Position> positions =
        collectTestPositions(0, perBuild(4, 4, 2, 4), perBuild(100, 80, 60, 100));
    checkEveryPosition(featurePositions, std::size(featurePositions), positions,
                       expectColourSymmetric);
}

TEST(PassedPawns, PawnsOnTheirFirstAndLastRanksStayOnTheBoard)
{
    // Set-up positions only: a white pawn on rank 8 or rank 1 is passed with
    // no square in front or behind it. The race and path terms are skipped.
    const char* const fens[] = {
        "4P3/8/8/8/8/8/8/K6k b - - 0 1",
        "7k/8/8/8/8/8/8/K3P3 b - - 0 1",
        "4p3/8/8/8/8/8/8/K6k w - - 0 1",
    };
    for (const char* fen : fens) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, fen)) << fen;
        SCOPED_TRACE(fen);
        expectColourSymmetric(&position);
    }
}

} // namespace
