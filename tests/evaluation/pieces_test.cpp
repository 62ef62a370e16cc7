// Piece terms: hand-computed values of small positions, the recorded attack
// sets and king-attack counts, trapped-piece patterns, and the white and
// black halves mirroring each other (colour flip) and being file-symmetric.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board_testing.h"
#include "core/bitboard.h"
#include "evaluation/evaluation.h"
#include "evaluation/evaluationtables.h"
#include "evaluation/pieces.h"
#include "evaluation_stage_testing.h"
#include "evaluation_testing.h"

namespace {

PackedScore S(int opening, int endgame) { return packScore(opening, endgame); }

// Files mirrored a <-> h.
Bitboard mirrorFiles(Bitboard b)
{
    Bitboard out = 0;
    for (int s = 0; s < 64; s++)
        if (b & (1ULL << s))
            out |= 1ULL << (s ^ 7);
    return out;
}

// Positions that exercise single rules; used by the symmetry tests too.
const char* const featurePositions[] = {
    "7k/8/2p5/4N3/3P4/8/8/K7 w - - 0 1",                       // knight outpost
    "4k3/8/8/8/8/8/5PPP/6KR w - - 0 1",                        // trapped rook
    "k7/n7/8/8/8/8/8/R3K3 w - - 0 1",                          // pinned knight
    "4k3/R7/8/8/8/8/8/4K3 w - - 0 1",                          // seventh rank
    "4k3/RR6/8/8/8/8/8/4K3 w - - 0 1",                         // doubled on the seventh
    "3k4/Q6R/8/8/8/8/8/4K3 w - - 0 1",                         // queen and rook on the seventh
    "4k3/B6B/1p4p1/8/8/8/8/4K3 w - - 0 1",                     // two trapped bishops
    "7k/8/8/8/3Q4/8/1B6/4K3 w - - 0 1",                        // bishop behind queen
    "6k1/5p2/4n3/8/8/1B6/8/4K3 w - - 0 1",                     // knight between bishop and king
    "6k1/8/8/8/8/1B6/2N5/4K3 w - - 0 1",                       // own piece: discovered attacker
    "4r1k1/pp3ppp/2n5/3p4/3P1B2/2N2Q2/PP3PPP/4R1K1 w - - 0 1", // middle game
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 1",
    "2kr3r/ppp2ppp/2n1b3/2bqp3/4P3/2NP1N2/PPPQ1PPP/R3KB1R b KQ - 0 1",
    "4k3/8/8/8/8/3n4/3P4/2B1K3 w - - 0 1", // bishop shut in by its own pawn
    "6k1/8/8/8/8/8/3P4/R3K2R w KQ - 0 1",
    "3R4/3P4/8/8/8/8/3r4/k3K3 w - - 0 1", // rook in front of its passer
    "4k3/8/8/3n4/8/4p3/8/3RK3 w - - 0 1", // rook file blocked
    "1k6/8/8/8/8/8/8/QR2K3 w - - 0 1",    // queen behind rook
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
};

struct PieceValueCase {
    const char* fen;
    PackedScore value;
    const char* note;
};

TEST(PieceTerms, HandComputedPositionsScoreAsTheRulesGive)
{
    const PieceValueCase cases[] = {
        // Ne5: 4 forward mobility squares (24, 32); outpost on rank 5, defended
        // by d4, hitting the loose c6 pawn (11, 13) + e-file (3, 3); target
        // c6 pawn (3, 4).
        {"7k/8/2p5/4N3/3P4/8/8/K7 w - - 0 1", S(41, 52), "knight outpost"},
        // Rh1 boxed in by Kg1: no mobility, trapped -(48, 48), guards h2 (3, 1).
        {"4k3/8/8/8/8/8/5PPP/6KR w - - 0 1", S(-45, -47), "trapped rook"},
        // Ra1: 9 squares (18, 36), pinned knight a7 (2, 5), loose knight
        // target (4, 5), open file (20, 20), guards d1 (3, 1); black knight
        // a7: two forward squares, subtracted (12, 16).
        {"k7/n7/8/8/8/8/8/R3K3 w - - 0 1", S(35, 51), "rook pins knight"},
        // Ra7: 14 squares (28, 56), open file (20, 20), seventh (10, 30).
        {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", S(58, 106), "rook on the seventh"},
        // Qd1: 17 squares (17, 34), guards d2 and e2 (5, 2).
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", S(22, 36), "lone queen"},
    };
    for (const PieceValueCase& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EvaluationState state;
        prepareStateForPieces(&position, &state, nullptr);
        evaluatePieces(&position, &state);
        EXPECT_EQ(getOpeningValue(state.value), getOpeningValue(c.value)) << c.note;
        EXPECT_EQ(getEndgameValue(state.value), getEndgameValue(c.value)) << c.note;
    }
}

TEST(PieceTerms, RookOnTheEnemyKingsOpenFileGetsBothFileBonuses)
{
    // Re1 against Ke8 with the king attack switched on by hand: 13 squares
    // (26, 52), open file (20, 20) + king's file (20, 0), guards d1 (3, 1).
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "4k3/8/8/8/8/8/8/3KR3 w - - 0 1"));
    EvaluationState state;
    prepareStateForPieces(&position, &state, nullptr);
    state.kingAttackable[BLACK] = 1;
    evaluatePieces(&position, &state);
    // Mobility: e2..e8 and f1..h1 (d1 holds the own king).
    EXPECT_EQ(getOpeningValue(state.value), 10 * 2 + 40 + 3);
    EXPECT_EQ(getEndgameValue(state.value), 10 * 4 + 20 + 1);
    // It hits e7 next to the king: one attacker of weight 3, one square.
    EXPECT_EQ(state.kingAttackers[WHITE], 3 + 65536);
    EXPECT_EQ(state.kingAttackSquares[WHITE], 1);

    // The same rook without the king attack loses only the king's-file bonus.
    prepareStateForPieces(&position, &state, nullptr);
    evaluatePieces(&position, &state);
    EXPECT_EQ(getOpeningValue(state.value), 10 * 2 + 20 + 3);
    EXPECT_EQ(state.kingAttackers[WHITE], 0);
}

TEST(PieceTerms, TrappedBishopPatternsArePenalisedOncePerGroup)
{
    const PieceValueCase cases[] = {
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -S(125, 125), "a7 behind b6"},
        {"1B2k3/2p5/8/8/8/8/8/4K3 w - - 0 1", -S(125, 125), "b8 behind c7"},
        {"4k1B1/5p2/8/8/8/8/8/4K3 w - - 0 1", -S(125, 125), "g8 behind f7"},
        {"4k3/B6B/1p4p1/8/8/8/8/4K3 w - - 0 1", -S(125, 125), "a7 and h7: once"},
        {"4k3/8/B7/1p6/8/8/8/4K3 w - - 0 1", -S(62, 62), "a6 behind b5"},
        {"4k3/8/7B/6p1/8/8/8/4K3 w - - 0 1", -S(62, 62), "h6 behind g5"},
        {"4k3/B7/1p5B/6p1/8/8/8/4K3 w - - 0 1", -S(187, 187), "a7 and h6: both groups"},
        {"4k3/8/8/8/8/3n4/3P4/2B1K3 w - - 0 1", -S(50, 50), "c1 behind blocked d2"},
        {"4k3/8/8/8/8/4P3/4P3/4KB2 w - - 0 1", -S(50, 50), "f1 behind blocked e2"},
        {"4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", 0, "d3 free"},
        {"4k3/B7/1P6/8/8/8/8/4K3 w - - 0 1", 0, "own pawn on b6"},
        {"4k3/8/8/8/8/8/b7/4K3 w - - 0 1", 0, "black bishop on a2 without b3"},
    };
    for (const PieceValueCase& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EvaluationState state;
        std::memset(&state, 0, sizeof(state));
        evaluateTrappedWhiteBishops(&position, &state);
        evaluateTrappedBlackBishops(&position, &state);
        EXPECT_EQ(state.value, c.value) << c.note;

        // The colour-flipped board gives the black patterns the mirrored penalty.
        Position flipped;
        flipPositionColours(&position, &flipped);
        std::memset(&state, 0, sizeof(state));
        evaluateTrappedWhiteBishops(&flipped, &state);
        evaluateTrappedBlackBishops(&flipped, &state);
        EXPECT_EQ(state.value, -c.value) << c.note << " (flipped)";
    }
}

TEST(PieceTerms, BishopSeesThroughItsOwnQueen)
{
    // Bb2 behind Qd4 on the long diagonal: the bishop's set goes on to h8.
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "7k/8/8/8/3Q4/8/1B6/4K3 w - - 0 1"));
    EvaluationState state;
    prepareStateForPieces(&position, &state, nullptr);
    evaluatePieces(&position, &state);
    EXPECT_EQ(state.bishopAttacks[WHITE], squareSet("a1 c1 a3 c3 d4 e5 f6 g7 h8"));
    EXPECT_TRUE(testSquare(state.queenAttacks[WHITE], G7));
    EXPECT_FALSE(testSquare(state.queenAttacks[WHITE], A1)) << "the queen stops at the bishop";
}

struct LineCase {
    const char* fen;
    Bitboard discovered[2];
    const char* note;
};

TEST(PieceTerms, OwnPiecesOnALineToTheEnemyKingMakeDiscoveredAttackers)
{
    const LineCase cases[] = {
        {"6k1/8/8/8/8/1B6/2N5/4K3 w - - 0 1", {0, 0}, "c2 is off the b3-g8 diagonal"},
        {"6k1/8/8/8/2N5/1B6/8/4K3 w - - 0 1", {squareSet("b3"), 0}, "knight c4 between b3 and g8"},
        {"7k/8/8/8/8/2N5/1B6/4K3 w - - 0 1", {squareSet("b2"), 0}, "knight c3 between b2 and h8"},
        {"7k/8/8/8/8/2n5/1B6/4K3 w - - 0 1", {0, 0}, "enemy knight: pinned, not discovered"},
        {"7k/8/8/8/8/2P5/1B6/4K3 w - - 0 1", {0, 0}, "own pawn does not count"},
        {"6k1/8/8/8/2N1N3/1B6/8/4K3 w - - 0 1", {squareSet("b3"), 0}, "e4 is off the line"},
        {"6k1/8/4N3/8/2N5/1B6/8/4K3 w - - 0 1", {0, 0}, "two men between"},
        {"7k/7N/8/8/8/8/8/4K2R w - - 0 1", {squareSet("h1"), 0}, "rook behind knight on the file"},
        {"7k/8/8/8/8/8/1N6/Q3K3 w - - 0 1", {0, 0}, "queen: knight on a diagonal does not count"},
        {"7k/8/8/8/8/8/1R6/Q3K3 w - - 0 1",
         {squareSet("a1"), 0},
         "queen: rook on a diagonal counts"},
        {"4K3/8/8/8/8/8/8/Q3R2k w - - 0 1", {0, 0}, "queen: rook on the rank does not count"},
        {"k7/8/8/N7/8/8/8/Q3K3 w - - 0 1",
         {squareSet("a1"), 0},
         "queen: knight on the file counts"},
        // Through its own queen the bishop shares with the king every square
        // from the queen on; the highest of them decides.
        {"7k/8/8/8/3Q4/8/1B6/4K3 w - - 0 1", {0, 0}, "king above: the highest is empty g7"},
        {"8/6B1/8/4Q3/8/8/8/k3K3 w - - 0 1",
         {squareSet("g7"), 0},
         "king below: the highest is the queen"},
        {"6k1/8/8/8/2n5/1b6/8/4K3 w - - 0 1", {0, 0}, "black pieces of a black king"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", {0, 0}, "no pieces"},
    };
    for (const LineCase& c : cases) {
        Position position;
        ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
        EvaluationState state;
        prepareStateForPieces(&position, &state, nullptr);
        evaluatePieces(&position, &state);
        EXPECT_EQ(state.discoveredAttackers[WHITE], c.discovered[WHITE]) << c.note;
        EXPECT_EQ(state.discoveredAttackers[BLACK], c.discovered[BLACK]) << c.note;
    }
}

TEST(PieceTerms, ThreatsAndAdvancedPiecesAreCountedForTheRightColour)
{
    // Nd5 is hit by the e6 pawn (a black threat) and forks the c7 rook and
    // e7 queen (a white threat); Qg6 stands in the black half.
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "k7/2r1q3/4p1Q1/3N4/8/8/8/K7 w - - 0 1"));
    EvaluationState state;
    prepareStateForPieces(&position, &state, nullptr);
    evaluatePieces(&position, &state);
    EXPECT_EQ(state.threatCount[BLACK], 1);
    EXPECT_EQ(state.threatCount[WHITE], 1);
    EXPECT_EQ(state.advancedPieces[WHITE], 1);
    EXPECT_EQ(state.advancedPieces[BLACK], 0);
}

// Runs the piece stage on a position and its colour-flipped twin and checks
// that every white quantity is the black quantity of the twin.
void expectColourSymmetric(const Position* position)
{
    Position flipped;
    flipPositionColours(position, &flipped);
    EvaluationState a, b;
    runPieceStage(position, &a, nullptr);
    runPieceStage(&flipped, &b, nullptr);
    ASSERT_EQ(a.value, -b.value) << "value";
    for (int c = WHITE; c <= BLACK; c++) {
        const int o = 1 - c;
        ASSERT_EQ(a.knightAttacks[c], mirrorBitboard(b.knightAttacks[o]));
        ASSERT_EQ(a.bishopAttacks[c], mirrorBitboard(b.bishopAttacks[o]));
        ASSERT_EQ(a.rookAttacks[c], mirrorBitboard(b.rookAttacks[o]));
        ASSERT_EQ(a.queenAttacks[c], mirrorBitboard(b.queenAttacks[o]));
        ASSERT_EQ(a.discoveredAttackers[c], mirrorBitboard(b.discoveredAttackers[o]));
        ASSERT_EQ(a.kingAttackers[c], b.kingAttackers[o]);
        ASSERT_EQ(a.kingAttackSquares[c], b.kingAttackSquares[o]);
        ASSERT_EQ(a.threatCount[c], b.threatCount[o]);
        ASSERT_EQ(a.advancedPieces[c], b.advancedPieces[o]);
    }
}

void expectFileSymmetric(const Position* position)
{
    Position plain, mirrored;
    dropCastlingRights(position, &plain);
    mirrorPositionFiles(position, &mirrored);
    EvaluationState a, b;
    runPieceStage(&plain, &a, nullptr);
    runPieceStage(&mirrored, &b, nullptr);
    ASSERT_EQ(a.value, b.value) << "value";
    for (int c = WHITE; c <= BLACK; c++) {
        ASSERT_EQ(a.queenAttacks[c], mirrorFiles(b.queenAttacks[c]));
        ASSERT_EQ(a.discoveredAttackers[c], mirrorFiles(b.discoveredAttackers[c]));
        ASSERT_EQ(a.kingAttackers[c], b.kingAttackers[c]);
        ASSERT_EQ(a.kingAttackSquares[c], b.kingAttackSquares[c]);
        ASSERT_EQ(a.threatCount[c], b.threatCount[c]);
    }
}

TEST(PieceTerms, WhiteAndBlackHalvesMirrorEachOther)
{
    checkEveryPosition(featurePositions, std::size(featurePositions), termTestPositions(),
                       expectColourSymmetric);
}

TEST(PieceTerms, MirroringTheFilesChangesNothing)
{
    checkEveryPosition(featurePositions, std::size(featurePositions), termTestPositions(),
                       expectFileSymmetric);
}

TEST(PieceTerms, OutOfPawnReachLooksAtTheOtherColoursPawns)
{
    // White d2 reaches c3-c5 and e3-e5 by its single and double step.
    Position position;
    ASSERT_TRUE(setTestPosition(&position, "4k3/8/8/8/8/8/3P4/4K3 w - - 0 1"));
    EvaluationState state;
    prepareStateForPieces(&position, &state, nullptr);
    EXPECT_FALSE(isOutOfPawnReach(&state, BLACK, E5));
    EXPECT_TRUE(isOutOfPawnReach(&state, BLACK, E6));
    EXPECT_TRUE(isOutOfPawnReach(&state, WHITE, E5));
}

} // namespace
