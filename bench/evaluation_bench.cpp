// Static evaluations per second over a fixed set of positions (the nodes of
// shallow move trees from a few openings, middle games and endings), with the
// pawn and shelter caches of one thread kept warm as in a search. The rounds
// over the set repeat until two seconds have passed, long enough to read.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "evaluation/evaluation.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "figures.h"
#include "search/history.h"
#include "search/searchcontext.h"

namespace {

const char* const roots[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1B3/PPPQ1PPP/2KR3R w - - 0 11",
    "2r2rk1/pp3ppp/2n1pn2/q2p4/3P4/P1PBPN2/5PPP/R2Q1RK1 b - - 0 14",
    "8/5pk1/6p1/3P4/2P2K2/8/6PP/8 w - - 0 40",
    "4r1k1/5ppp/8/8/8/1P6/P4PPP/3R2K1 w - - 0 30",
    "8/8/3k4/8/3KP3/8/8/8 w - - 0 1",
};

void collectNodes(SearchContext* context, uint16_t* history, int depth, std::vector<Position>* out)
{
    out->push_back(context->board.position);
    if (depth == 0)
        return;
    Position* p = &context->board.position;
    MoveList list;
    initMoveList(&list, p, context->killerMoves[context->board.ply], history, NO_MOVE,
                 !isNotInCheck(p));
    savePlyState(&context->board);
    Move move;
    while ((move = getNextMove(&list)) != NO_MOVE) {
        const int made = makeSearchMove(&context->board, move);
        if (made < 0)
            continue;
        if (made == MAKE_DONE && isPositionLegal(&context->board.position))
            collectNodes(context, history, depth - 1, out);
        unmakeMove(&context->board);
    }
}

} // namespace

int runEvaluationBench()
{
    std::unique_ptr<SearchContext> context(new SearchContext());
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    std::vector<Position> positions;
    for (const char* fen : roots) {
        if (setContextFromFen(context.get(), fen) != 0) {
            std::printf("evaluation: position rejected: %s\n", fen);
            return 1;
        }
        collectNodes(context.get(), history.data(), 2, &positions);
    }

    PawnHashEntry* pawnTable = pawnHashTables[0];
    EvalHashEntry* shelterTable = evalHashTables[0];
    clearPawnHash(pawnTable);
    clearEvalHash(shelterTable);

    // One untimed pass fills the caches, as the search keeps them warm; its
    // sum of values is the checksum, the same in every build.
    int64_t checksum = 0;
    EvaluationState state;
    for (const Position& p : positions)
        checksum += evaluatePosition(&p, &state, pawnTable, shelterTable);

    const double minimumSeconds = 2.0;
    int rounds = 0;
    int64_t sink = 0;
    double seconds = 0;
    const auto start = std::chrono::steady_clock::now();
    while (seconds < minimumSeconds) {
        for (const Position& p : positions)
            sink += evaluatePosition(&p, &state, pawnTable, shelterTable);
        rounds++;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double evaluations = (double)rounds * (double)positions.size();
    if (sink != checksum * rounds) {
        std::printf("evaluation: the timed rounds disagree with the first pass\n");
        return 1;
    }

    std::printf(
        "evaluation: %zu positions x %d rounds: %.0f evaluations in %.2f s, %.0f evaluations/s "
        "(checksum %lld)\n",
        positions.size(), rounds, evaluations, seconds, evaluations / seconds, (long long)checksum);
    reportFigure("evaluation", "evaluations per second", evaluations / seconds, "evaluations/s", 0);
    reportFigure("evaluation", "time per evaluation", seconds / evaluations * 1e9, "ns", 1);
    return 0;
}
