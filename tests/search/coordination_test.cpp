// Search threads: slots copied from the template, one reporting thread,
// helpers stopped by thread 0, results written once, previous threads
// joined before their slots are reused, and the mate task on thread 0.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "build_budget.h"
#include "core/attacks.h"
#include "core/move.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/searchcontext.h"
#include "search_testing.h"

namespace {

const char* const MIDDLEGAME_FEN =
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9";

std::atomic<int> finishedEvents{0};
std::atomic<int> handlerCalls{0};
std::atomic<int> reportingThreads{0}; // bit i: a call came from slot i
std::atomic<uint32_t> finishedBestMove{NO_MOVE};

void countingHandler(int event, SearchContext* context)
{
    handlerCalls.fetch_add(1);
    reportingThreads.fetch_or(1 << context->threadIndex);
    if (event == searchFinished) {
        finishedEvents.fetch_add(1);
        finishedBestMove = context->bestMove;
    }
}

void sleepMs(int ms)
{
    struct timespec pause = {ms / 1000, (long)(ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

class SearchThreads : public testing::Test {
  protected:
    void SetUp() override
    {
        finishedEvents = 0;
        handlerCalls = 0;
        reportingThreads = 0;
        finishedBestMove = NO_MOVE;
        ASSERT_EQ(setContextFromFen(&templateContext, MIDDLEGAME_FEN), 0);
        std::memset(templateContext.board.keyHistory, 0, sizeof templateContext.board.keyHistory);
        templateContext.targetTime = 0;
        templateContext.maximumTime = 0;
        templateContext.ponderMode = 0;
        templateContext.stopRequested = 0;
        templateContext.expectedValue = 0;
        templateContext.eventHandler = countingHandler;
        templateContext.collectLines = 1;
        templateContext.threadIndex = 77;
        task.type = bestMoveTask;
        task.templateContext = &templateContext;
        task.result = NO_MOVE;
        task.totalNodes = 0;
        task.mateMoves = 1;
        task.threadCount = 1;
    }
    void TearDown() override
    {
        stopSearchThreads();
        waitForSearchThreads();
    }
    // True when the move is legal in the template's position.
    bool isLegalHere(Move move)
    {
        return isMoveLegal(&templateContext.board.position, move & 0xffffu) != 0;
    }

    SearchContext templateContext;
    SearchTask task;
};

} // namespace

TEST_F(SearchThreads, TheTasksThreadCountIsClampedToOneToFour)
{
    const int cases[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {9, 4}, {0, 1}, {-5, 1}};
    for (const auto& c : cases) {
        // A started slot holds its own index; the others keep the mark.
        for (SearchContext& slot : searchThreadContexts)
            slot.threadIndex = -1;
        task.threadCount = c[0];
        startSearchThreads(&task);
        stopSearchThreads();
        waitForSearchThreads();
        int started = 0;
        for (int i = 0; i < MAX_SEARCH_THREADS; i++)
            started += searchThreadContexts[i].threadIndex == i;
        EXPECT_EQ(started, c[1]) << c[0];
    }
}

TEST_F(SearchThreads, WaitingWithoutSearchReturnsAtOnce)
{
    waitForSearchThreads();
    for (int i = 0; i < MAX_SEARCH_THREADS; i++)
        EXPECT_EQ(getSearchState(&searchThreadContexts[i]), searchIdle) << i;
}

TEST_F(SearchThreads, EverySlotCopiesTheTemplateAndOnlyThreadZeroReports)
{
    task.threadCount = 3;
    startSearchThreads(&task);
    sleepMs(50);
    stopSearchThreads();
    waitForSearchThreads();
    for (int i = 0; i < 3; i++) {
        const SearchContext* slot = &searchThreadContexts[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(getSearchState(slot), searchIdle);
        EXPECT_EQ(slot->threadIndex, i);
        EXPECT_EQ(slot->rootPosition.hashValue, templateContext.board.position.hashValue);
        EXPECT_EQ(slot->hashTable, &sharedHashTable);
        EXPECT_EQ(slot->pawnHashTable, pawnHashTables[i]);
        EXPECT_EQ(slot->evalHashTable, evalHashTables[i]);
        EXPECT_EQ(slot->historyValues, historyValueTables[i]);
        EXPECT_EQ(slot->historyTries, historyTryTables[i]);
        EXPECT_EQ(slot->historyHits, historyHitTables[i]);
        EXPECT_EQ(slot->eventHandler, i == 0 ? &countingHandler : nullptr);
        EXPECT_EQ(slot->collectLines, i == 0 ? 1 : 0);
        // Thread 0 stopped the helpers when it ended.
        EXPECT_TRUE(isStopRequested(slot));
        // Every thread searched the position.
        EXPECT_GT(getNodeCount(slot), 0);
        EXPECT_TRUE(isLegalHere(slot->bestMove));
    }
    EXPECT_EQ(reportingThreads.load(), 1);
    EXPECT_EQ(finishedEvents.load(), 1);
    // Thread 0's result and the nodes of all threads, written once at the end.
    EXPECT_EQ(task.result, searchThreadContexts[0].bestMove);
    EXPECT_EQ(task.totalNodes, getTotalNodeCount());
    EXPECT_EQ(finishedBestMove.load(), searchThreadContexts[0].bestMove);
    // The template itself is never searched.
    EXPECT_EQ(templateContext.threadIndex, 77);
}

TEST_F(SearchThreads, NewSearchJoinsTheRunningOneBeforeReusingItsSlots)
{
    for (int threads : {4, 2, 1, 4}) {
        SCOPED_TRACE(threads);
        task.threadCount = threads;
        // No stop between the searches: each start ends the previous one.
        startSearchThreads(&task);
        sleepMs(20);
    }
    stopSearchThreads();
    waitForSearchThreads();
    EXPECT_EQ(finishedEvents.load(), 4);
    EXPECT_EQ(reportingThreads.load(), 1);
    EXPECT_TRUE(isLegalHere(task.result));
    for (int i = 0; i < MAX_SEARCH_THREADS; i++)
        EXPECT_EQ(getSearchState(&searchThreadContexts[i]), searchIdle) << i;
}

TEST_F(SearchThreads, StopAtOnceStillEndsWithALegalBestMove)
{
    // The stop is raised before the threads have searched anything; the
    // first iteration is completed all the same.
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        task.threadCount = threads;
        task.result = NO_MOVE;
        startSearchThreads(&task);
        stopSearchThreads();
        waitForSearchThreads();
        EXPECT_TRUE(isLegalHere(task.result));
        EXPECT_GE(searchThreadContexts[0].iteration, 1);
    }
    EXPECT_EQ(finishedEvents.load(), 2);
}

TEST_F(SearchThreads, PonderingSearchIgnoresTheHardLimitUntilReleased)
{
    templateContext.ponderMode = 1;
    templateContext.targetTime = 1;
    templateContext.maximumTime = 1;
    task.threadCount = 2;
    startSearchThreads(&task);
    sleepMs(300);
    SearchContext* main = getMainSearchContext();
    // The mark comes at the end of an iteration, which a busy machine may
    // delay past the pause.
    for (int waited = 0; !isTimeUpWhilePondering(main) && waited < HANG_TIMEOUT_MS; waited += 10)
        sleepMs(10);
    // Past both limits and still searching, with the time-up mark for the
    // front end.
    EXPECT_EQ(finishedEvents.load(), 0);
    EXPECT_EQ(getSearchState(main), searchRunning);
    EXPECT_TRUE(isTimeUpWhilePondering(main));
    // Released, the limits end it without a stop request.
    clearPonderFlags();
    for (int waited = 0; finishedEvents.load() == 0 && waited < HANG_TIMEOUT_MS; waited += 10)
        sleepMs(10);
    EXPECT_EQ(finishedEvents.load(), 1);
    EXPECT_FALSE(isStopRequested(main));
    waitForSearchThreads();
    EXPECT_TRUE(isLegalHere(task.result));
}

TEST_F(SearchThreads, MateTaskRunsInThreadZeroAndKeepsTheResult)
{
    // Two rook moves mate in two (the king steps aside or the rook waits).
    ASSERT_EQ(setContextFromFen(&templateContext, "7k/8/5K2/8/8/8/8/1R6 w - - 0 1"), 0);
    task.type = mateTask;
    task.mateMoves = 2;
    task.result = 12345;
    task.threadCount = 3;
    startSearchThreads(&task);
    waitForSearchThreads();
    // The root search's result is left alone; the mates are listed once.
    EXPECT_EQ(task.result, 12345u);
    EXPECT_GE(task.mateResult.count, 1);
    EXPECT_EQ(finishedEvents.load(), 1);
    EXPECT_EQ(reportingThreads.load(), 1);
    EXPECT_TRUE(isLegalHere(finishedBestMove.load()));
    // The helpers were started and stayed idle; the total is thread 0's.
    for (int i = 1; i < 3; i++)
        EXPECT_EQ(getNodeCount(&searchThreadContexts[i]), 0) << i;
    EXPECT_EQ(task.totalNodes, (uint64_t)getNodeCount(&searchThreadContexts[0]));
}

TEST_F(SearchThreads, ManyShortSearchesReleaseEveryThread)
{
    // Thousands of thread starts would exhaust the process if finished
    // threads were never joined.
    const int searches = perBuild(400, 100, 100, 100);
    task.threadCount = 4;
    for (int i = 0; i < searches; i++) {
        startSearchThreads(&task);
        stopSearchThreads();
    }
    waitForSearchThreads();
    EXPECT_EQ(finishedEvents.load(), searches);
    EXPECT_TRUE(isLegalHere(task.result));
}

TEST_F(SearchThreads, FixedDepthSearchRepeatsOnOneThreadAndAgreesOnFour)
{
    FixedDepthSearch first = searchToFixedDepth(MIDDLEGAME_FEN, 5);
    FixedDepthSearch second = searchToFixedDepth(MIDDLEGAME_FEN, 5);
    EXPECT_EQ(first.nodes, second.nodes);
    EXPECT_EQ(first.line, second.line);
    EXPECT_EQ(first.value, second.value);
    EXPECT_EQ(first.totalNodes, (uint64_t)first.nodes);
    // Four threads share the table: the answer is a legal move of the
    // position and the helpers' nodes are counted too.
    FixedDepthSearch shared = searchToFixedDepth(MIDDLEGAME_FEN, 5, 4);
    EXPECT_TRUE(isLegalHere(shared.bestMove));
    EXPECT_GT(shared.totalNodes, (uint64_t)shared.nodes);
    EXPECT_EQ(shared.events[searchFinished], 1);
}
