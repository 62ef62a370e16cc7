// Root search: the legal root list against an independent generator, the
// time check, best-move registration, forced mates ending the iterations,
// the time and test-suite rules, and fixed-depth searches whose node counts,
// lines and values are committed figures that every build must repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/move.h"
#include "core/tools.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "perft.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/rootsearch.h"
#include "search/searchcontext.h"
#include "search/timecheck.h"
#include "search_testing.h"

namespace {

// What a handler of a direct search saw.
struct SeenEvents {
    // Indexed by event code. The range test in recordingHandler must match this size, and
    // prepareDirectSearch lists one zero for each entry.
    int counts[6];
    int easyMoveAfterFirst; // easyMove when iteration 2 started, -1 before
    // Read while the searchFinished event is being handled, before searchRoot returns, so a test
    // can tell whether the count was changed after that event.
    int64_t nodesAtFinish;
};
// An event handler receives just the event and the context, so what it sees has to go to a
// file-level record. Each test must reset it before its search, as prepareDirectSearch does, or
// counts from an earlier search are added in.
SeenEvents seen;

// Tallies events into seen and takes two samples on the way. Tests that need to stop a search wrap
// this handler in a lambda of their own, so the record is filled in either case.
void recordingHandler(int event, SearchContext* context)
{
    if (event >= 0 && event < 6)
        seen.counts[event]++;
    // rootMoveStarted can come once for each root move of iteration 2. The test for a negative
    // value keeps the first sample, taken before that iteration has searched a move, so it shows
    // what iteration 1 decided.
    if (event == rootMoveStarted && context->iteration == 2 && seen.easyMoveAfterFirst < 0)
        seen.easyMoveAfterFirst = context->easyMove;
    if (event == searchFinished)
        seen.nodesAtFinish = getNodeCount(context);
}

// A context set up as the first search thread's, searched on this thread;
// a new game clears the shared table and the thread's caches first, as the
// coordination does before the threads start.
void prepareDirectSearch(SearchContext* context, const char* fen, int64_t targetTime,
                         int64_t maximumTime, bool newGame = true)
{
    ASSERT_EQ(setContextFromFen(context, fen), 0);
    std::memset(context->board.keyHistory, 0, sizeof context->board.keyHistory);
    context->hashTable = &sharedHashTable;
    context->pawnHashTable = pawnHashTables[0];
    context->evalHashTable = evalHashTables[0];
    context->historyValues = historyValueTables[0];
    context->historyTries = historyTryTables[0];
    context->historyHits = historyHitTables[0];
    context->threadIndex = 0;
    context->targetTime = targetTime;
    context->maximumTime = maximumTime;
    context->ponderMode = 0;
    context->stopRequested = 0;
    context->expectedValue = 0;
    context->eventHandler = recordingHandler;
    context->collectLines = 1;
    context->state = searchRunning;
    seen = SeenEvents{{0, 0, 0, 0, 0, 0}, -1, 0};
    if (newGame) {
        clearHashTable(&sharedHashTable);
        clearPawnHash(pawnHashTables[0]);
        clearEvalHash(evalHashTables[0]);
    }
}

// The value sits in the upper 16 bits of a move as a signed number. Going through uint16_t to
// int16_t restores the sign: -25 is stored as 0xFFE7, which reads as 65511 unsigned and as -25
// again after the last cast.
int valueOf(Move move) { return (int16_t)(uint16_t)(move >> 16); }

std::string moveText(Move move)
{
    uint16_t m = (uint16_t)move;
    return formatLine(&m, 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Root move list
// ---------------------------------------------------------------------------

TEST(RootMoveList, HoldsExactlyTheLegalMovesOrderedByValue)
{
    SearchContext context;
    std::vector<PerftRecord> records = readPerftRecords();
    ASSERT_FALSE(records.empty());
    for (const PerftRecord& record : records) {
        SCOPED_TRACE(record.fen);
        ASSERT_EQ(setContextFromFen(&context, record.fen.c_str()), 0);
        context.historyValues = nullptr;
        MoveList list;
        buildRootMoveList(&context, &list);
        // The published count and the independent generator's set.
        EXPECT_EQ((uint64_t)list.count, record.counts[0]);
        Move legal[PERFT_MOVE_CAPACITY];
        int legalCount = generateLegalMoves(&context.board.position, legal);
        std::set<uint16_t> expected, found;
        for (int i = 0; i < legalCount; i++)
            expected.insert((uint16_t)legal[i]);
        for (int i = 0; i < list.count; i++)
            found.insert((uint16_t)list.moves[i]);
        EXPECT_EQ(found, expected);
        EXPECT_EQ(found.size(), (size_t)list.count); // no move twice
        for (int i = 1; i < list.count; i++)
            EXPECT_GE(valueOf(list.moves[i - 1]), valueOf(list.moves[i]));
        // The root killers are cleared; the position is untouched.
        EXPECT_EQ(context.killerMoves[0][0], NO_MOVE);
        EXPECT_EQ(context.killerMoves[0][1], NO_MOVE);
        EXPECT_EQ(context.board.position.hashValue, context.rootPosition.hashValue);
    }
}

// ---------------------------------------------------------------------------
// Time check
// ---------------------------------------------------------------------------

TEST(TimeCheck, HardLimitStopsARunningSearchUnlessPondering)
{
    struct Case {
        int64_t elapsed;
        int64_t maximum;
        int ponder;
        int stateBefore;
        int stateAfter;
    };
    const Case cases[] = {
        {1000, 500, 0, searchRunning, searchStopped}, {500, 500, 0, searchRunning, searchStopped},
        {400, 5000, 0, searchRunning, searchRunning}, // far enough below for a busy machine
        {1000, 0, 0, searchRunning, searchRunning},   // no limit
        {1000, 500, 1, searchRunning, searchRunning}, // pondering
        {1000, 500, 0, searchStopped, searchStopped}, {1000, 500, 0, searchIdle, searchIdle},
    };
    SearchContext context;
    ASSERT_EQ(setContextFromFen(&context, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
    context.eventHandler = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.elapsed << " of " << c.maximum << " ponder " << c.ponder);
        context.startTime = getTimeMs() - c.elapsed;
        context.maximumTime = c.maximum;
        context.ponderMode = (uint8_t)c.ponder;
        context.state = c.stateBefore;
        checkTime(&context);
        EXPECT_EQ(context.state, c.stateAfter);
        EXPECT_GE(context.currentTime - context.startTime, c.elapsed);
    }
}

// Calls checkTime alternately on a context with a handler and on one without, predicts from the
// shared counter which calls must report, and compares that with the events received.
TEST(TimeCheck, EveryIntervalOfChecksOfAllThreadsRaisesThePeriodicReport)
{
    SearchContext context;
    ASSERT_EQ(setContextFromFen(&context, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
    // Zero means no limit, so the state stays searchRunning however long the loop takes.
    context.maximumTime = 0;
    context.startTime = getTimeMs();
    context.state = searchRunning;
    context.eventHandler = recordingHandler;
    seen = SeenEvents{};
    // Checks of a context without a handler count too.
    SearchContext silent = context;
    // The copy is made after the set-up, so the two contexts differ in nothing but the handler.
    silent.eventHandler = nullptr;
    // Start from a known count so that both kinds of context meet a reporting check.
    timeCheckCount.store(0);
    int32_t first = timeCheckCount.load();
    int expected = 0;
    // With an interval above 6, the reporting checks fall at counts 0, 1, 2, 3 and 4 times the
    // interval. Those at 0 and 3 times go to the silent context, as both are divisible by three.
    // If the interval itself is not, the other three reach the handler, which satisfies the final
    // check for more than 2.
    const int calls = 4 * PERIODIC_UPDATE_INTERVAL + 7;
    for (int i = 0; i < calls; i++) {
        // The counter has to be read before the call, since checkTime advances it and the report
        // depends on the count it had on entry.
        int32_t c = timeCheckCount.load();
        bool reported = c % PERIODIC_UPDATE_INTERVAL == 0;
        if (i % 3 == 0) {
            checkTime(&silent);
        } else {
            checkTime(&context);
            expected += reported;
        }
    }
    // Silent and reporting checks advance the same counter, so the total is the number of calls
    // whichever context made them.
    EXPECT_EQ(timeCheckCount.load(), first + calls);
    EXPECT_EQ(seen.counts[periodicUpdate], expected);
    EXPECT_GT(expected, 2);
}

// ---------------------------------------------------------------------------
// Best-move registration
// ---------------------------------------------------------------------------

TEST(RegisterBestMove, RecordsTheMoveTheLineAndTheChangeOfMind)
{
    struct Case {
        int iteration;
        int rootMoveNumber;
        int state;
        bool handler;
        bool recorded;
        bool changeOfMind;
    };
    const Case cases[] = {
        {1, 1, searchRunning, true, true, false},
        {1, 3, searchStopped, true, true, false},  // iteration 1 always records
        {2, 1, searchStopped, true, false, false}, // a value found while stopping
        {4, 2, searchRunning, true, true, false},
        {5, 1, searchRunning, true, true, false},
        {5, 2, searchRunning, true, true, true},
        {9, 7, searchRunning, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "iteration " << c.iteration << " move " << c.rootMoveNumber);
        SearchContext context;
        prepareDirectSearch(&context, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0,
                            0, false);
        context.eventHandler = c.handler ? recordingHandler : nullptr;
        context.collectLines = c.handler ? 1 : 0;
        context.iteration = c.iteration;
        context.rootMoveNumber = c.rootMoveNumber;
        context.state = c.state;
        context.easyMove = 1;
        context.bestMoveChanged = 0;
        context.bestMove = NO_MOVE;
        context.principalVariation.length = 0;
        context.principalVariation.value = -30000;
        PrincipalVariation child;
        child.length = 2;
        child.moves[0] = (uint16_t)packMove(E7, E5, 0);
        child.moves[1] = (uint16_t)packMove(G1, F3, 0);
        Move entry = packMoveWithValue(E2, E4, 0, -30003);
        registerBestMove(&context, &entry, 35, &child);
        if (!c.recorded) {
            EXPECT_EQ(context.bestMove, NO_MOVE);
            EXPECT_EQ(seen.counts[newBestMove], 0);
            continue;
        }
        EXPECT_EQ(context.bestMove, packMoveWithValue(E2, E4, 0, 35));
        EXPECT_EQ(entry, context.bestMove);
        EXPECT_EQ(context.principalVariation.value, 35);
        // The line is collected only where it is reported.
        if (c.handler) {
            EXPECT_EQ(
                formatLine(context.principalVariation.moves, context.principalVariation.length),
                "e2e4 e7e5 g1f3");
            EXPECT_EQ(seen.counts[newBestMove], 1);
        } else {
            EXPECT_EQ(context.principalVariation.length, 0);
        }
        EXPECT_EQ(context.easyMove, c.changeOfMind ? 0 : 1);
        EXPECT_EQ(context.bestMoveChanged, c.changeOfMind ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Forced results end the iterations
// ---------------------------------------------------------------------------

TEST(RootSearch, ForcedMatesEndTheSearchOnceTheDepthCoversThem)
{
    struct Case {
        const char* fen;
        int plies;        // to the mate, from the side to move's view (< 0: mated)
        const char* move; // the only mating move, or null
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1, "h5f7"},
        {"2r3k1/5ppp/8/8/8/8/5PPP/2R3K1 b - - 0 1", 1, "c8c1"},
        {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", 3, nullptr},
        {"5k2/8/5K2/8/8/8/8/4Q3 w - - 0 1", 3, nullptr},
        {"7k/8/8/6K1/8/8/8/6R1 w - - 0 1", 7, nullptr},
        {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", -2, nullptr},
        {"k7/8/1K6/8/8/8/8/2R5 b - - 0 1", -4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        // No stop: the search must end by itself.
        FixedDepthSearch result = searchToFixedDepth(c.fen, MAX_ITERATION);
        int plies = c.plies > 0 ? c.plies : -c.plies;
        EXPECT_EQ(result.value, c.plies > 0 ? 30000 - plies : plies - 30000);
        EXPECT_GE(result.iteration, plies);
        EXPECT_LE(result.iteration, plies + 2);
        if (c.move != nullptr) {
            EXPECT_EQ(moveText(result.bestMove), c.move);
        }
        EXPECT_EQ(result.events[searchFinished], 1);
    }
}

// No root move is started, yet searchFinished still comes exactly once, so a caller waiting for
// that event is not left hanging. The value is -30000 for stalemate as well as mate and cannot
// tell them apart.
TEST(RootSearch, RootWithoutLegalMoveFinishesAtOnceWithoutAMove)
{
    const char* const cases[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", // checkmated
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                // stalemated
    };
    for (const char* fen : cases) {
        SCOPED_TRACE(fen);
        FixedDepthSearch result = searchToFixedDepth(fen, MAX_ITERATION);
        EXPECT_TRUE(isSameMove(result.bestMove, NO_MOVE));
        EXPECT_EQ(result.value, -30000);
        EXPECT_EQ(result.iteration, 1);
        EXPECT_EQ(result.events[rootMoveStarted], 0);
        EXPECT_EQ(result.events[searchFinished], 1);
    }
}

// With bare kings the value is 0 throughout, and a draw score, unlike a mate score, does not end
// the iterations early.
TEST(RootSearch, DeadDrawRunsToTheLastIteration)
{
    FixedDepthSearch result = searchToFixedDepth("8/8/4k3/8/8/3K4/8/8 w - - 0 1", MAX_ITERATION);
    EXPECT_EQ(result.iteration, MAX_ITERATION);
    EXPECT_EQ(result.value, 0);
}

// ---------------------------------------------------------------------------
// Stops, time rules and test-suite rules
// ---------------------------------------------------------------------------

TEST(RootSearch, StopInALaterIterationKeepsTheLastCompletedResult)
{
    const char* fen = "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9";
    for (int depth : {2, 4}) {
        SCOPED_TRACE(depth);
        FixedDepthSearch shallow = searchToFixedDepth(fen, depth);
        FixedDepthSearch deeper = searchToFixedDepth(fen, depth + 1);
        // The iteration counter already stands at the interrupted iteration, one past the depth
        // asked for, although the result comes from the completed one.
        EXPECT_EQ(shallow.iteration, depth + 1);
        // The stop came as the first move of the next iteration started.
        EXPECT_GT(deeper.nodes, shallow.nodes);
        EXPECT_FALSE(shallow.line.empty());
        // The first four characters of the line are its first move. The interrupted iteration must
        // not leave the line and the best move out of step.
        EXPECT_EQ(shallow.line.substr(0, 4), moveText(shallow.bestMove));
    }
}

TEST(RootSearch, SingleLegalMoveIsAnEasyMoveSearchedBriefly)
{
    // The king in the corner must take the rook; nothing is forced beyond.
    SearchContext context;
    // The king is not in check, but the rook covers a2 and b1 and nothing defends it, so a1b2 is
    // the one legal move.
    prepareDirectSearch(&context, "k7/8/8/8/8/3p4/1r6/K7 w - - 0 1", 16000, 100000);
    Move best = searchRoot(&context, nullptr);
    EXPECT_EQ(context.numberOfRootMoves, 1);
    EXPECT_EQ(moveText(best), "a1b2");
    EXPECT_EQ(seen.easyMoveAfterFirst, 1);
    // The target of 16 s shrinks to a second.
    EXPECT_LT(context.finishTime - context.startTime, 8000);
    EXPECT_EQ(context.state, searchStopped);
    EXPECT_TRUE(isTimeUpWhilePondering(&context));
}

TEST(RootSearch, ClearlyBestFirstMoveIsAnEasyMove)
{
    struct Case {
        const char* fen;
        int easy;
    };
    const Case cases[] = {
        // The knight takes the queen; any other move loses it.
        {"4k3/8/8/3q4/8/4N3/8/4K3 w - - 0 1", 1},
        // Quiet opening: several moves of nearly the same value.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        SearchContext context;
        // Both times are 0, so no time rule ends this search and the handler below has to.
        prepareDirectSearch(&context, c.fen, 0, 0);
        // A lambda without captures converts to the plain function pointer the context holds. It
        // must call recordingHandler itself, or seen would stay empty.
        context.eventHandler = [](int event, SearchContext* ctx) {
            recordingHandler(event, ctx);
            // The stop comes with the first root move of iteration 4, well after the easy-move
            // sample taken in iteration 2.
            if (event == rootMoveStarted && ctx->iteration > 3)
                setStopRequested(ctx, true);
        };
        searchRoot(&context, nullptr);
        EXPECT_EQ(seen.easyMoveAfterFirst, c.easy);
    }
}

TEST(RootSearch, TestSuiteSearchStopsOnceTheSolutionHoldsTwice)
{
    // The undefended queen: the capture is found at once and stays best.
    SearchContext context;
    prepareDirectSearch(&context, "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 0, 0);
    MoveList solutions;
    solutions.count = 1;
    // Solutions are packed without a value while the best move carries one, so the match has to
    // rest on the move part alone.
    solutions.moves[0] = packMove(D1, D5, 0);
    Move best = searchRoot(&context, &solutions);
    EXPECT_EQ(moveText(best), "d1d5");
    EXPECT_GE(valueOf(best), 25);
    // Two iterations with the solution: it ends after the second, and the
    // count left is the one of the first.
    EXPECT_EQ(context.iteration, 2);
    // The finish event saw the nodes of both iterations; the count is set back after it, so the
    // later reading is smaller.
    EXPECT_LT(getNodeCount(&context), seen.nodesAtFinish);
    EXPECT_GT(getNodeCount(&context), 0);

    // A mate among the solutions ends at once.
    prepareDirectSearch(&context, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 0, 0);
    solutions.moves[0] = packMove(A1, A8, 0);
    best = searchRoot(&context, &solutions);
    EXPECT_EQ(context.iteration, 1);
    // Mate in one ply: 30000 - 1.
    EXPECT_EQ(valueOf(best), 29999);

    // A wrong solution never ends the search early: the stop does.
    prepareDirectSearch(&context, "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 0, 0);
    // A legal king move that leaves the queen untaken, so it does not become the best move.
    solutions.moves[0] = packMove(E1, F2, 0);
    context.eventHandler = [](int event, SearchContext* ctx) {
        recordingHandler(event, ctx);
        if (event == rootMoveStarted && ctx->iteration > 5)
            setStopRequested(ctx, true);
    };
    searchRoot(&context, &solutions);
    EXPECT_EQ(context.iteration, 6);
    // Without a solved position the count is not set back, so both readings agree.
    EXPECT_EQ(getNodeCount(&context), seen.nodesAtFinish);
}

TEST(RootSearch, EveryRootSearchAdvancesTheTableDate)
{
    SearchContext context;
    prepareDirectSearch(&context, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 0, 0);
    searchRoot(&context, nullptr); // after a new game: date 0
    EXPECT_EQ(sharedHashTable.date.load(), 1);
    for (int i = 0; i < 16; i++) {
        prepareDirectSearch(&context, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 0, 0, false);
        searchRoot(&context, nullptr);
    }
    EXPECT_EQ(sharedHashTable.date.load(), 1);
}

// ---------------------------------------------------------------------------
// Committed figures: every build must repeat them exactly.
// ---------------------------------------------------------------------------

TEST(RootSearch, FixedDepthSearchesRepeatTheCommittedFigures)
{
    struct Case {
        const char* fen;
        int depth;
        int64_t nodes;
        int value;
        const char* line;
    };
    // The node count is the most sensitive figure: a change in move ordering or pruning can alter
    // it while value and line stay the same. An intended change to search or evaluation means new
    // figures here.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 9, 56463, 16,
         "b1c3 g8f6 d2d4 b8c6 c1f4 d7d6 e2e3 c8g4 g1f3"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6, 145625, -25,
         "e2a6 b4c3 d2c3 h3g2 f3g2 e6d5 e5g4 d5e4 e1c1 e8g8"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 9, 197535, 68,
         "b4f4 h4g5 e2e3 g5g6 f4c4 h5h7 b5b6 c7b6 a5b6 h7e7 c4g4 g6f6 g4f4 f6g6 e3e4"},
        {"r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9", 8, 148126, 24,
         "f1e2 c6d4 e3d4 c8e6 e1g1 d8a5 a1d1 f6d7 f3f4 e6a2"},
        {"8/8/1p1k4/p1p5/P1P2K2/1P6/8/8 w - - 0 60", 14, 29748, 0,
         "f4f5 d6d7 f5e5 d7e7 e5d5 e7d7 d5e5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        FixedDepthSearch result = searchToFixedDepth(c.fen, c.depth);
        EXPECT_EQ(result.nodes, c.nodes);
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.line, c.line);
        // The search is stopped as the next iteration begins, so depth 9 ends with the counter at
        // 10.
        EXPECT_EQ(result.iteration, c.depth + 1);
    }
}
