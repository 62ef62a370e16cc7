// Evaluation driver: packed halves, the phase blend and its scale factor,
// material terms, the bishop-pair options, the king-and-pawn draw, the
// positional helpers, and values that caches never change.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "build_budget.h"
#include "core/bitboard.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "evaluation_testing.h"

namespace {

PackedScore S(int opening, int endgame) { return packScore(opening, endgame); }

PawnHashEntry* pawnCache() { return pawnHashTables[MAX_SEARCH_THREADS - 1]; }
EvalHashEntry* shelterCache() { return evalHashTables[MAX_SEARCH_THREADS - 1]; }

int evaluateFen(const char* fen, EvaluationState* state)
{
    Position position;
    EXPECT_TRUE(setTestPosition(&position, fen)) << fen;
    return evaluatePosition(&position, state, pawnCache(), shelterCache());
}

TEST(PackedScore, HalvesSurviveSignsAndSums)
{
    const int values[][2] = {{0, 0},          {1, -1},         {-1, 1},     {-300, -5},
                             {32767, -32768}, {-32768, 32767}, {123, 4567}, {-20, -10}};
    for (const auto& a : values) {
        const PackedScore v = packScore(a[0], a[1]);
        EXPECT_EQ(getOpeningValue(v), a[0]);
        EXPECT_EQ(getEndgameValue(v), a[1]);
    }
    // Sums of packed values are plain integer sums of both halves.
    const PackedScore sum = packScore(-30, 40) + packScore(50, -70) - packScore(5, 5);
    EXPECT_EQ(getOpeningValue(sum), 15);
    EXPECT_EQ(getEndgameValue(sum), -35);
}

struct BlendCase {
    int opening, endgame, scale, phase, result;
};

TEST(PhaseBlend, WorkedExamplesAndTruncationTowardZero)
{
    const BlendCase cases[] = {
        {100, 60, 16, 128, 80}, // (60 x 128 x 16 + 100 x 128 x 16) / 4096
        {100, 60, 8, 128, 46},  // (60 x 128 x 8 + 100 x 128 x 10) / 4096
        {100, 60, 0, 256, 0},   // no pieces, drawn ending
        {100, 60, 0, 0, 25},    // opening half keeps a quarter
        {37, -300, 16, 0, 37},  // full material: opening half alone
        {37, -300, 16, 256, -300}, {-1, -1, 16, 100, -1},
        {1, 1, 3, 200, 0}, // (200 x 3 + 56 x 6) / 4096 truncates to 0
    };
    for (const BlendCase& c : cases) {
        const PackedScore v = S(c.opening, c.endgame);
        EXPECT_EQ(blendWithScale(v, c.scale, c.phase), c.result)
            << c.opening << "," << c.endgame << " s=" << c.scale << " phase=" << c.phase;
        // A shift would round negative values down; the division keeps symmetry.
        EXPECT_EQ(blendWithScale(-v, c.scale, c.phase), -c.result);
    }
    for (int phase = 0; phase <= 256; phase += 7)
        for (int scale = 0; scale <= 16; scale++)
            for (int x : {-999, -17, -1, 1, 5, 250})
                ASSERT_EQ(blendWithScale(S(x, 3 * x), scale, phase),
                          -blendWithScale(S(-x, -3 * x), scale, phase));
}

TEST(PhaseBlend, TheSideAheadChoosesTheScaleFactor)
{
    // Rook against knight: the rook side scales by 2, the knight side by 0
    // (it cannot mate); phase 224 (weight 3).
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "4k3/8/8/3n4/8/8/8/R3K3 w - - 0 1"));
    ASSERT_EQ(position.phase, 224);
    EXPECT_EQ(blendScore(S(0, 100), &position), 100 * 224 * 2 / 4096);
    EXPECT_EQ(blendScore(S(0, -100), &position), 0);
    // A negative endgame half selects black's factor even with the opening half positive.
    EXPECT_EQ(blendScore(S(100, -100), &position), 100 * 32 * 4 / 4096);
    // With the endgame half 0 the opening half decides.
    EXPECT_EQ(blendScore(S(100, 0), &position), 100 * 32 * 5 / 4096);
    EXPECT_EQ(blendScore(S(-100, 0), &position), -(100 * 32 * 4 / 4096));
}

TEST(PhaseWeight, CountsPiecesAndGivesThePositionPhase)
{
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "4k3/8/8/8/8/8/8/R3K2R w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "1q2k3/8/8/8/8/8/8/QQ2KQQ1 w - - 0 1",
        "4k3/8/3bn3/8/8/8/8/2R1K3 b - - 0 1",
    };
    const int whiteWeights[] = {12, 4, 0, 16, 2};
    for (int i = 0; i < 5; i++) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, fens[i]));
        EXPECT_EQ(getPhaseWeight(&position, WHITE), whiteWeights[i]) << fens[i];
        EXPECT_EQ(computePhase(&position), position.phase) << fens[i];
    }
}

struct AdjustmentCase {
    const char* fen;
    int opening, endgame;
    const char* note;
};

TEST(MaterialAdjustment, PawnCountsPairsAndRedundantMajors)
{
    const int pairOpening = defaultEvaluationSettings.bishopPairOpening;
    const int pairEndgame = defaultEvaluationSettings.bishopPairEndgame;
    const AdjustmentCase cases[] = {
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/RN2K1NR w - - 0 1", 12 - 66 - 10, 84 - 18 - 42,
         "two knights and two rooks with eight pawns"},
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", pairOpening, pairEndgame, "bishops on both colours"},
        {"4k3/8/8/8/8/8/8/2B1K1B1 w - - 0 1", 0, 0, "two dark-squared bishops"},
        {"4k3/8/8/8/8/8/PPPPP3/3QK2R w - - 0 1", -5, -14, "queen and rook with five pawns"},
        {"rn2k1nr/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", -(12 - 66 - 10), -(84 - 18 - 42),
         "black mirror of the first case"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", -10, -70, "a knight without pawns"},
    };
    for (const AdjustmentCase& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen));
        const PackedScore v = getMaterialAdjustment(&position);
        EXPECT_EQ(getOpeningValue(v), c.opening) << c.note;
        EXPECT_EQ(getEndgameValue(v), c.endgame) << c.note;
    }
}

TEST(MaterialAdjustment, BishopPairValuesAreTheThreadsSettingsAtEveryCall)
{
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1"));
    const PackedScore defaults = packScore(defaultEvaluationSettings.bishopPairOpening,
                                           defaultEvaluationSettings.bishopPairEndgame);
    EXPECT_EQ(getMaterialAdjustment(&position), defaults);
    const EvaluationSettings changed = {100, -7};
    setThreadEvaluationSettings(&changed);
    const PackedScore withChanged = getMaterialAdjustment(&position);
    // Another thread evaluates with its own settings, the defaults until it
    // sets others, and its settings do not reach this thread.
    PackedScore otherBefore = 0, otherAfter = 0;
    std::thread other([&] {
        otherBefore = getMaterialAdjustment(&position);
        const EvaluationSettings own = {50, 61};
        setThreadEvaluationSettings(&own);
        otherAfter = getMaterialAdjustment(&position);
    });
    other.join();
    const PackedScore stillChanged = getMaterialAdjustment(&position);
    setThreadEvaluationSettings(&defaultEvaluationSettings);
    EXPECT_EQ(withChanged, packScore(100, -7));
    EXPECT_EQ(stillChanged, packScore(100, -7));
    EXPECT_EQ(otherBefore, defaults);
    EXPECT_EQ(otherAfter, packScore(50, 61));
    EXPECT_EQ(getMaterialAdjustment(&position), defaults);
}

TEST(Evaluation, StartPositionIsWorthTheTempoForEitherSide)
{
    EvaluationState state;
    const char* white = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* black = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1";
    EXPECT_EQ(evaluateFen(white, &state), 20);
    EXPECT_EQ(evaluateFen(black, &state), 20);
    Position position;
    ASSERT_TRUE(setTestPosition(&position, white));
    EXPECT_EQ(evaluateMaterial(&position), 20);
}

TEST(Evaluation, KingPawnEndingTheBitbaseDrawsIsExactlyZero)
{
    const char* draws[] = {
        "k7/8/8/8/8/8/P7/K7 w - - 0 1", // rook pawn, defending king in the corner
        "k7/8/8/8/8/8/P7/K7 b - - 0 1",
        "7k/8/8/8/8/8/7P/7K w - - 0 1",
    };
    for (const char* fen : draws) {
        EvaluationState state;
        std::memset(&state, 0x55, sizeof(state));
        EXPECT_EQ(evaluateFen(fen, &state), 0) << fen;
        EXPECT_EQ(state.maxThreat[WHITE], 0) << fen;
        EXPECT_EQ(state.maxThreat[BLACK], 0) << fen;
    }
    // A won king-and-pawn ending goes on to the ordinary terms.
    EvaluationState state;
    EXPECT_GT(evaluateFen("7k/3P4/8/8/8/8/8/K7 w - - 0 1", &state), 300);
}

TEST(Evaluation, ShelteredKingsWithoutAttackersThreatenTwoThirdsOfTheShelter)
{
    // King g1 behind f2 g2 h2 and no black pawn: shelter 25, no attackers,
    // 2 x 25 / 3 = 16; black has no passed pawn to add a larger threat.
    EvaluationState state;
    evaluateFen("6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", &state);
    EXPECT_EQ(state.maxThreat[WHITE], 16);
    // The same with black pawns f7 g7 h7 facing the white king: shelter 10.
    evaluateFen("6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", &state);
    EXPECT_EQ(state.maxThreat[WHITE], 2 * 10 / 3);
    EXPECT_EQ(state.maxThreat[BLACK], 2 * 10 / 3);
}

struct ShutInCase {
    const char* fen;
    bool white, black;
    const char* note;
};

TEST(PositionalTerms, KingsShutInOnTheBackRank)
{
    const ShutInCase cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", false, false, "pawns free to move"},
        {"6k1/8/8/8/8/5ppp/5PPP/6K1 w - - 0 1", true, false, "white pawns blocked by black pawns"},
        {"6k1/8/8/8/8/7p/5PPP/6K1 w - - 0 1", false, false, "h2 blocked, g2 attacked, f2 free"},
        {"6k1/8/8/8/8/5PPP/5PPP/6K1 w - - 0 1", true, false, "doubled pawns block each other"},
        {"6k1/5ppp/5PPP/8/8/8/8/6K1 w - - 0 1", false, true, "black pawns blocked by white pawns"},
        {"3rk3/8/8/8/8/8/8/4K3 w - - 0 1", false, false, "d2 e2 f2: the rook attacks only d2"},
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", true, false, "the rook on a2 sweeps the second rank"},
        {"4k3/8/8/8/8/8/4K3/8 w - - 0 1", false, false, "king not on the back rank"},
    };
    for (const ShutInCase& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen));
        EvaluationState state;
        std::memset(&state, 0, sizeof(state));
        evaluatePosition(&position, &state, pawnCache(), shelterCache());
        EXPECT_EQ(isKingShutIn(&position, &state, WHITE), c.white) << c.note;
        EXPECT_EQ(isKingShutIn(&position, &state, BLACK), c.black) << c.note;
    }
}

TEST(PositionalTerms, HalfBoardTermWeighsMenInTheEnemyHalf)
{
    Position position;
    EvaluationState state;
    std::memset(&state, 0, sizeof(state));
    // White: pawns e5 and d6, knight f5 (3 men in the black half); black: none in the white half.
    ASSERT_TRUE(setTestPosition(&position, "4k3/8/3P4/4PN2/8/8/8/4K3 w - - 0 1"));
    state.advancedPieces[WHITE] = 1;
    EXPECT_EQ(getHalfBoardValue(&position, &state), (3 + 1) * 8);
    // Every man of one side in the enemy half reads the plateau weight 20;
    // the black king on h1 is one black man in the white half.
    ASSERT_TRUE(setTestPosition(&position, "RNBQKBNR/PPPPPPPP/8/8/8/8/8/7k w - - 0 1"));
    state.advancedPieces[WHITE] = 0;
    EXPECT_EQ(getHalfBoardValue(&position, &state), 16 * 20 - 1 * 2);
    // A set-up position with more than sixteen men of a colour there keeps
    // reading the last weight.
    ASSERT_TRUE(setTestPosition(&position, "NNNNNNNN/NNNNNNNN/NNNNNNNN/8/8/8/8/K6k w - - 0 1"));
    EXPECT_EQ(getHalfBoardValue(&position, &state), 24 * 20 - 1 * 2);
}

TEST(Evaluation, CrowdedSetUpPositionsEvaluateWithoutFault)
{
    const char* fens[] = {
        "NNNNNNNN/NNNNNNNN/NNNNNNNN/8/8/8/8/K6k w - - 0 1",
        "k7/8/8/8/8/qqqqqqqq/qqqqqqqq/qqqqqqqK b - - 0 1",
        "PPPPPPPP/8/8/8/8/8/8/pppppppp w - - 0 1", // pawns on their last ranks, no kings
        "8/8/8/8/8/8/8/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        EvaluationState state;
        const int value = evaluateFen(fen, &state);
        EXPECT_GT(value, -32768) << fen;
        EXPECT_LT(value, 32768) << fen;
    }
}

TEST(Evaluation, CachesNeverChangeTheValue)
{
    const std::vector<Position> positions =
        collectTestPositions(1, perBuild(2, 2, 1, 2), perBuild(60, 60, 30, 60));
    ASSERT_GT(positions.size(), 1000u);
    PawnHashEntry* pawns = pawnCache();
    EvalHashEntry* shelter = shelterCache();

    // Cold: both caches cleared before every position.
    std::vector<int> cold;
    for (const Position& p : positions) {
        clearPawnHash(pawns);
        clearEvalHash(shelter);
        EvaluationState state;
        cold.push_back(evaluatePosition(&p, &state, pawns, shelter));
        if (cold.size() >= 300)
            break;
    }
    // Warm: caches kept over the whole run, positions in reverse order, twice.
    clearPawnHash(pawns);
    clearEvalHash(shelter);
    for (int pass = 0; pass < 2; pass++) {
        for (size_t i = positions.size(); i-- > 0;) {
            EvaluationState state;
            const int v = evaluatePosition(&positions[i], &state, pawns, shelter);
            if (i < cold.size()) {
                ASSERT_EQ(v, cold[i]) << "position " << i << " pass " << pass;
            }
            // The stages called one by one give the same value.
            EvaluationState steps;
            steps.evalHashTable = shelter;
            steps.maxThreat[WHITE] = steps.maxThreat[BLACK] = 0;
            evaluatePawnStage(&positions[i], &steps, pawns);
            evaluatePositionalTerms(&positions[i], &steps);
            if (v != 0) {
                ASSERT_EQ(finishEvaluation(&positions[i], &steps), v) << "position " << i;
            }
        }
    }
}

} // namespace
