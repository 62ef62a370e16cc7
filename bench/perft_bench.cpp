// Perft through the staged move picker, as a search walks its tree: the
// standard plan (evasions in check), each move made with the search's make
// and tested for legality afterwards.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "figures.h"
#include "search/history.h"
#include "search/searchcontext.h"

namespace {

// Counts the leaves exactly depth plies below the current position, leaving the board as it was
// found. Depth must be at least 1. From the start position depth 1 gives 20 and depth 2 gives 400.
uint64_t pickerPerft(SearchContext* context, uint16_t* history, int depth)
{
    Position* p = &context->board.position;
    MoveList list;
    initMoveList(&list, p, context->killerMoves[context->board.ply], history, NO_MOVE,
                 !isNotInCheck(p));
    savePlyState(&context->board);
    uint64_t leaves = 0;
    Move move;
    while ((move = getNextMove(&list)) != NO_MOVE) {
        const int made = makeSearchMove(&context->board, move);
        // A negative result is skipped without unmakeMove; any other result is taken back below,
        // even when the move is not counted.
        if (made < 0)
            continue;
        // The side to move has already changed here, so the test rejects moves that leave the
        // mover's own king attacked. At the last ply each surviving move counts as one leaf
        // without another call.
        if (made == MAKE_DONE && isPositionLegal(&context->board.position))
            leaves += depth > 1 ? pickerPerft(context, history, depth - 1) : 1;
        unmakeMove(&context->board);
    }
    return leaves;
}

struct PerftRun {
    const char* name;
    const char* fen;
    int depth;
    // Leaf count for exactly this position and depth; changing either needs a new count.
    uint64_t expected;
};

const PerftRun runs[] = {
    {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324ULL},
    {"castling and pins", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5,
     193690690ULL},
};

} // namespace

int runPerftBench()
{
    std::unique_ptr<SearchContext> context(new SearchContext());
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    int failures = 0;
    uint64_t totalNodes = 0;
    double totalSeconds = 0;
    for (const PerftRun& run : runs) {
        if (setContextFromFen(context.get(), run.fen) != 0) {
            std::printf("perft %s: position rejected\n", run.name);
            failures++;
            continue;
        }
        // The clock starts after the position is set up, so only the tree walk is timed.
        const auto start = std::chrono::steady_clock::now();
        const uint64_t nodes = pickerPerft(context.get(), history.data(), run.depth);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        totalNodes += nodes;
        totalSeconds += seconds;
        std::printf("perft %-18s depth %d: %llu nodes in %.2f s, %.0f nodes/s%s\n", run.name,
                    run.depth, (unsigned long long)nodes, seconds,
                    seconds > 0 ? nodes / seconds : 0.0,
                    nodes == run.expected ? "" : "  WRONG COUNT");
        // A wrong count fails the benchmark, but its speed still enters the totals and the table.
        if (nodes != run.expected)
            failures++;
        // The name is kept as a pointer until the table is printed, so it has to outlive this
        // call, as the literals in runs do.
        reportFigure("perft", run.name, seconds > 0 ? nodes / seconds : 0.0, "nodes/s", 0);
    }
    // The total divides all nodes by all seconds, weighting runs by their length: 10 nodes in 1 s
    // and 90 in 3 s give 25 nodes/s, not the mean of 10 and 30.
    std::printf("perft total: %llu nodes in %.2f s, %.0f nodes/s\n", (unsigned long long)totalNodes,
                totalSeconds, totalSeconds > 0 ? totalNodes / totalSeconds : 0.0);
    reportFigure("perft", "total", totalSeconds > 0 ? totalNodes / totalSeconds : 0.0, "nodes/s",
                 0);
    return failures;
}
