// Tests of the quiescence search: stand pat, captures of hanging pieces,
// losing captures, delta pruning, quiet checks at the first ply and mates.
#include <gtest/gtest.h>

#include "board_testing.h"
#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "node_testing.h"
#include "search/quiescence.h"
#include "search/search.h"
#include "search/searchcontext.h"

namespace {

struct QuiescenceResult {
    int value;
    int64_t nodes;
    PrincipalVariation line;
};

QuiescenceResult searchQuiescenceAtFirstPly(const char* fen, int alpha, int beta, int depth,
                                            bool pvNode)
{
    auto context = makeNodeContext(fen, true);
    enterPly(context.get(), 1);
    QuiescenceResult r;
    r.value = searchQuiescence(context.get(), alpha, beta, 1, depth, pvNode, &r.line);
    r.nodes = context->nodeCount;
    EXPECT_EQ(context->board.ply, 1);
    return r;
}

int staticValue(const char* fen, EvaluationState* state)
{
    auto context = makeNodeContext(fen, false);
    return evaluatePosition(&context->board.position, state, context->pawnHashTable,
                            context->evalHashTable);
}

int staticValue(const char* fen)
{
    EvaluationState state;
    return staticValue(fen, &state);
}

// The static value of the position after the move, for the side then to move.
int staticValueAfter(const char* fen, const char* move)
{
    auto context = makeNodeContext(fen, false);
    EXPECT_TRUE(isMoveLegal(&context->board.position, parseMoveName(move))) << move;
    makeMove(&context->board, parseMoveName(move));
    EvaluationState state;
    return evaluatePosition(&context->board.position, &state, context->pawnHashTable,
                            context->evalHashTable);
}

} // namespace

TEST(Quiescence, QuietPositionStandsPatOnTheStaticEvaluation)
{
    // No capture, no promotion and (at depth 0) no safe quiet check: the
    // value is the static evaluation, found in one node, with an empty line.
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4",
        "8/5k2/3p4/3P4/8/4K3/8/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        for (int depth : {0, -2}) {
            for (int pv = 0; pv < 2; pv++) {
                SCOPED_TRACE(testing::Message() << fen << " depth " << depth << " pv " << pv);
                const QuiescenceResult r =
                    searchQuiescenceAtFirstPly(fen, -VALUE_MATE, VALUE_MATE, depth, pv != 0);
                EXPECT_EQ(r.value, staticValue(fen));
                EXPECT_EQ(r.nodes, 1);
                EXPECT_EQ(r.line.length, 0);
            }
        }
    }
}

TEST(Quiescence, StandPatAtOrAboveBetaReturnsAtOnce)
{
    // Fail-soft: the stand-pat value itself, even with captures at hand.
    const char* fens[] = {
        "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1",
        "r1bqkb1r/pppp1ppp/2n5/4p3/2B1n3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 5",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const int e = staticValue(fen);
        const QuiescenceResult r = searchQuiescenceAtFirstPly(fen, e - 10, e, 0, true);
        EXPECT_EQ(r.value, e);
        EXPECT_EQ(r.nodes, 1);
    }
}

TEST(Quiescence, HangingPieceIsTaken)
{
    // The only capture takes an undefended piece and leaves the opponent no
    // capture: the value is the opponent's static value after it, negated,
    // and the line is the capture.
    struct HangingCase {
        const char* fen;
        const char* capture;
    };
    const HangingCase cases[] = {
        {"4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", "d2d5"},
        {"4k3/8/2n5/8/8/8/8/2R1K3 w - - 0 1", "c1c6"},
        {"4k3/1r6/8/8/8/8/P5B1/4K3 w - - 0 1", "g2b7"},
        {"4k3/8/8/8/4r3/3P4/8/K7 w - - 0 1", "d3e4"},
        {"4k3/8/8/8/8/8/1q6/K1R5 w - - 0 1", "a1b2"},
    };
    for (const HangingCase& c : cases) {
        SCOPED_TRACE(c.fen);
        const QuiescenceResult r =
            searchQuiescenceAtFirstPly(c.fen, -VALUE_MATE, VALUE_MATE, -2, true);
        EXPECT_EQ(r.value, -staticValueAfter(c.fen, c.capture));
        EXPECT_GT(r.value, staticValue(c.fen) + 200);
        ASSERT_EQ(r.line.length, 1);
        EXPECT_EQ(r.line.moves[0], parseMoveName(c.capture));
    }
}

TEST(Quiescence, LosingCaptureIsNeverSearched)
{
    // The queen could take a pawn that a pawn defends; even far below alpha
    // the capture is not searched: one node, the stand-pat value, no line.
    const char* fens[] = {
        "4k3/8/3p4/4p3/8/8/4Q3/4K3 w - - 0 1",
        "4k3/2p5/3p4/8/8/8/3Q4/3RK3 w - - 0 1",
    };
    for (const char* fen : fens) {
        for (int pv = 0; pv < 2; pv++) {
            SCOPED_TRACE(testing::Message() << fen << " pv " << pv);
            const int e = staticValue(fen);
            const QuiescenceResult r =
                searchQuiescenceAtFirstPly(fen, e + 500, e + 600, -2, pv != 0);
            EXPECT_EQ(r.value, e);
            EXPECT_EQ(r.nodes, 1);
            EXPECT_EQ(r.line.length, 0);
        }
    }
}

TEST(Quiescence, DeltaPruningOfCapturesThatCannotReachAlpha)
{
    // A rook takes an undefended pawn. With alpha far above, outside a PV
    // node the capture is skipped and the node keeps the bound the capture
    // could have reached: stand pat + pawn + largest threat + 50. In a PV
    // node, and for a queen victim, the capture is searched.
    struct DeltaCase {
        const char* fen;
        int alphaAbove; // alpha = stand pat + this
        bool pvNode;
        bool pruned;
    };
    const char* pawn = "4k3/8/8/8/8/p7/8/R3K3 w - - 0 1";
    const char* queen = "4k3/8/8/8/8/q7/8/R3K3 w - - 0 1";
    const char* pawnCheck = "k7/8/8/8/8/p7/8/R3K3 w - - 0 1";
    const DeltaCase cases[] = {
        {pawn, 2000, false, true},       {pawn, 2000, true, false},
        {pawn, 100, false, false},       // the capture can reach alpha
        {queen, 2500, false, false},     // queen victims are always searched
        {pawnCheck, 2000, false, false}, // a checking capture is searched
    };
    for (const DeltaCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fen << " alpha +" << c.alphaAbove << " pv " << c.pvNode);
        EvaluationState state;
        const int e = staticValue(c.fen, &state);
        const QuiescenceResult r =
            searchQuiescenceAtFirstPly(c.fen, e + c.alphaAbove, e + c.alphaAbove + 1, -2, c.pvNode);
        if (c.pruned) {
            EXPECT_EQ(r.nodes, 1);
            EXPECT_EQ(r.value, e + pieceValue[BLACK_PAWN] + state.maxThreat[WHITE] + 50);
        } else {
            EXPECT_GE(r.nodes, 2);
        }
    }
}

TEST(Quiescence, QuietChecksOnlyAtTheFirstPlyAndOnlySafeOnes)
{
    // A quiet knight check to a square a pawn guards is not searched at
    // depth 0; a safe one is; at depth -2 neither.
    struct CheckCase {
        const char* fen;
        int depth;
        bool searched;
    };
    const char* unsafe = "4k3/4p3/8/8/4N3/8/8/4K3 w - - 0 1"; // Nd6+ and Nf6+, both guarded by e7
    const char* safe = "4k3/8/8/1N6/8/8/8/4K3 w - - 0 1";     // Nc7+ and Nd6+, unguarded
    const CheckCase cases[] = {
        {unsafe, 0, false},
        {safe, 0, true},
        {safe, -2, false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " depth " << c.depth);
        const int e = staticValue(c.fen);
        const QuiescenceResult r = searchQuiescenceAtFirstPly(c.fen, e, e + 1, c.depth, true);
        EXPECT_EQ(r.nodes > 1, c.searched);
    }
}

TEST(Quiescence, InCheckEveryEvasionIsTriedAndNoLegalOneIsMate)
{
    struct CheckCase {
        const char* fen;
        int value; // for ply 1; 0 = anything but a mate score
    };
    const CheckCase cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1 - VALUE_MATE},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 1 - VALUE_MATE},
        {"6k1/5ppp/8/8/8/8/5PP1/r5K1 w - - 0 1", 0}, // one king move out of check
    };
    for (const CheckCase& c : cases) {
        for (int depth : {0, -2, -6}) {
            SCOPED_TRACE(testing::Message() << c.fen << " depth " << depth);
            const QuiescenceResult r =
                searchQuiescenceAtFirstPly(c.fen, -VALUE_MATE, VALUE_MATE, depth, true);
            if (c.value != 0) {
                EXPECT_EQ(r.value, c.value);
                EXPECT_EQ(r.nodes, 1);
            } else {
                EXPECT_GT(r.value, -29000);
                EXPECT_GE(r.nodes, 2);
                ASSERT_GE(r.line.length, 1);
            }
        }
    }
}
