// Search to a fixed depth over a fixed set of positions on 1 and 4 threads:
// nodes per second and time to depth, and the node total of the one-thread
// run, which repeats exactly from build to build and serves as the
// search's regression signature. "--check-signature" runs the one-thread
// run alone and compares its total with the committed signature.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "figures.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "search/searchcontext.h"

namespace {

// The iteration each search completes. Another depth gives another node total, so signatures
// compare only at equal depth.
constexpr int BENCH_DEPTH = 8;

// The one-thread node total of the release x86-64 build. A change of the
// search's behaviour changes it: commit the new total with such a change.
// The i386 and sanitizer builds may count otherwise and are not compared.
constexpr uint64_t COMMITTED_SIGNATURE = 3830185;

// The order and the content of this list both belong to the signature's definition: adding,
// dropping or editing a position changes the total.
const char* const benchPositions[] = {
    // openings
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "2bqkb1r/1ppppppp/r1n4n/p7/5PP1/P7/1PPPP2P/RNBQKBNR w KQk - 1 5",
    "rnbqkb1r/ppp2p1p/4pnp1/3p4/3P4/N6P/PPP1PPP1/1RBQKBNR w Kkq - 1 5",
    "rnb1kbn1/pp1pppp1/1q5r/2p4p/4N1P1/7P/PPPPPP2/R1BQKBNR w KQq - 2 5",
    "rnb1kbnr/1pqpp1pp/2p5/p4p2/8/4PPP1/PPPP2BP/RNBQK1NR w KQkq - 0 5",
    "rn2kbnr/pbppqppp/8/1p2p3/3P3P/1P3P2/P1P1P1P1/RNBQKBNR w KQkq - 1 5",
    "r2qkbnr/ppp1ppp1/2np3p/5b2/7P/3P1P2/PPPBP1P1/RN1QKBNR w KQkq - 0 5",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    // middlegames
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r2q1rk1/pp1bppbp/2np1np1/8/2BNP3/2N1BP2/PPPQ2PP/2KR3R b - - 6 11",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/2P2N1P/PPB2PP1/RNBQR1K1 w - - 1 13",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 2 11",
    "r1bqr1k1/pp1n1pbp/2pp1np1/4p3/2PPP3/2N1BP2/PP1QN1PP/R3KB1R w KQ - 3 10",
    "3r1rk1/p1q2ppp/1pn1pn2/2b5/2P5/P1NB1N2/1P2QPPP/3R1RK1 b - - 4 16",
    "r4rk1/pp3ppp/2nqbn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 w - - 6 13",
    "1r2r1k1/5ppp/p1pq1n2/3p4/3P4/1QN1P3/PP3PPP/2R2RK1 w - - 0 20",
    // endgames
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/3k4/3p4/8/3P4/3K4/8 w - - 0 1",
    "8/5pk1/6p1/8/3R4/6PP/5PK1/r7 w - - 0 40",
    "8/8/4kpp1/3p4/p6P/2P2PK1/1P6/8 b - - 0 45",
    "6k1/5p2/6p1/8/7P/6P1/3b1PK1/4B3 w - - 0 50",
    "8/8/1p1k4/p1p5/P1P2K2/1P6/8/8 w - - 0 60",
    "4r1k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 30",
    "8/p4pk1/1p4p1/3P4/8/1P3NP1/P4PK1/2b5 w - - 0 35",
    "2k5/8/1K6/8/8/8/6R1/8 w - - 0 1",
    "8/8/8/4k3/8/8/3QK3/8 w - - 0 1",
};
constexpr int benchPositionCount = (int)(sizeof benchPositions / sizeof benchPositions[0]);

// One context is set up again for each position and handed to the search through benchTask, so
// whatever a search depends on has to be reset in the loop of runBenchPositions.
SearchContext benchTemplate;
SearchTask benchTask;
// The limit the handler tests. The printed text uses BENCH_DEPTH directly, so the two have to
// agree.
std::atomic<int> benchDepth{BENCH_DEPTH};

// Stops the search as the root starts a move beyond the bench depth.
void stopBeyondBenchDepth(int event, SearchContext* context)
{
    // The comparison is strict so that the last wanted iteration finishes: with depth 8, root
    // moves of iteration 8 pass, and the first one of iteration 9 requests the stop.
    if (event == rootMoveStarted && context->iteration > benchDepth.load())
        setStopRequested(context, true);
}

// Sums over all positions of one run, at one thread count.
struct BenchRun {
    uint64_t mainNodes;  // thread 0
    uint64_t totalNodes; // all threads
    double seconds;
};

// One search of every position to the bench depth, each from a new game.
bool runBenchPositions(int threads, BenchRun* run)
{
    *run = BenchRun{0, 0, 0};
    for (int i = 0; i < benchPositionCount; i++) {
        SearchContext* context = &benchTemplate;
        if (setContextFromFen(context, benchPositions[i]) != 0) {
            std::printf("rejected bench position %s\n", benchPositions[i]);
            return false;
        }
        std::memset(context->board.keyHistory, 0, sizeof context->board.keyHistory);
        context->targetTime = 0;
        context->maximumTime = 0;
        context->ponderMode = 0;
        context->stopRequested = 0;
        context->expectedValue = 0;
        context->eventHandler = stopBeyondBenchDepth;
        context->collectLines = 1;
        // A new game for every position, cleared before the clock starts.
        clearHashTable(&sharedHashTable);
        for (int slot = 0; slot < threads; slot++) {
            clearPawnHash(pawnHashTables[slot]);
            clearEvalHash(evalHashTables[slot]);
        }
        benchTask.newGameRequested = 0;
        benchTask.threadCount = threads;
        benchTask.type = bestMoveTask;
        benchTask.templateContext = context;
        const auto start = std::chrono::steady_clock::now();
        startSearchThreads(&benchTask);
        waitForSearchThreads();
        const auto stop = std::chrono::steady_clock::now();
        run->seconds += std::chrono::duration<double>(stop - start).count();
        run->mainNodes += (uint64_t)getNodeCount(getMainSearchContext());
        run->totalNodes += benchTask.totalNodes;
    }
    return true;
}

} // namespace

int runSearchBench()
{
    // Every figure comes from the same table size, cleared for each position.
    if (setHashTableSize(&sharedHashTable, 22) != 0)
        return 1;
    int failures = 0;
    uint64_t signature = 0;
    for (int threads : {1, 4}) {
        BenchRun run;
        if (!runBenchPositions(threads, &run)) {
            failures++;
            continue;
        }
        const double seconds = run.seconds > 0 ? run.seconds : 1e-9;
        std::printf("%d thread%s: %d positions to depth %d in %.2f s (%.3f s each), %llu nodes, "
                    "%.0f nodes/s\n",
                    threads, threads == 1 ? " " : "s", benchPositionCount, BENCH_DEPTH, run.seconds,
                    run.seconds / benchPositionCount, (unsigned long long)run.totalNodes,
                    (double)run.totalNodes / seconds);
        reportFigure("search", threads == 1 ? "1 thread" : "4 threads",
                     (double)run.totalNodes / seconds, "nodes/s", 0);
        reportFigure("search",
                     threads == 1 ? "1 thread, time per position" : "4 threads, time per position",
                     run.seconds / benchPositionCount * 1000, "ms", 1);
        if (threads == 1)
            signature = run.mainNodes;
    }
    std::printf("bench nodes: %llu\n", (unsigned long long)signature);
    reportFigure("search", "bench nodes (signature)", (double)signature, "nodes", 0);
    return failures;
}

int checkSearchSignature()
{
    // The same table size as the full bench, whose first run this is.
    if (setHashTableSize(&sharedHashTable, 22) != 0)
        return 1;
    BenchRun run;
    if (!runBenchPositions(1, &run))
        return 1;
    const unsigned long long nodes = run.mainNodes;
    const unsigned long long committed = COMMITTED_SIGNATURE;
    if (nodes != committed) {
        std::printf("bench nodes %llu differ from the committed signature %llu: the search's "
                    "behaviour changed (commit the new total in bench/search_bench.cpp if that "
                    "was meant)\n",
                    nodes, committed);
        return 1;
    }
    std::printf("bench nodes %llu, the committed signature\n", nodes);
    return 0;
}
