/*
 * Runs a search on the real threads to a fixed depth and collects its outcome. searchToFixedDepth
 * fills a template context whose event handler raises the stop flag once the root goes past the
 * requested iteration, then starts the threads, waits for them and reads the main context. The
 * template, task, counters and hash table are shared by all calls, so one search must finish
 * before the next begins.
 */
#include "search_testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "core/move.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "search/searchcontext.h"

std::unique_ptr<SearchContext> makeTestContext(const char* fen)
{
    auto context = std::make_unique<SearchContext>();
    std::memset(context.get(), 0, sizeof(SearchContext));
    // A rejected FEN marks the test as failed but does not end it, so the context is returned all
    // the same.
    EXPECT_EQ(setContextFromFen(context.get(), fen), 0) << fen;
    return context;
}

namespace {

SearchContext harnessTemplate;
SearchTask harnessTask;
// Atomic because the handler may run on several search threads at once.
std::atomic<int> lastIteration{1};
std::atomic<int> eventCounts[6];

// Raises the stop flag when the root starts a move beyond the last iteration.
void stopAfterIteration(int event, SearchContext* context)
{
    // The range test keeps events without a counter from writing outside the array.
    if (event >= 0 && event < 6)
        eventCounts[event].fetch_add(1);
    // With lastIteration at 6, the flag goes up when iteration 7 starts its first root move, so
    // iteration 6 is not cut short by it.
    if (event == rootMoveStarted && context->iteration > lastIteration.load())
        setStopRequested(context, true);
}

} // namespace

std::string formatLine(const uint16_t* moves, int length)
{
    std::string text;
    for (int i = 0; i < length; i++) {
        Move move = moves[i];
        // Four characters for the squares, one for a promotion letter and a terminator. Without a
        // promotion the fifth stays 0 and ends the text there.
        char square[6] = {(char)('a' + fileOf(getFromSquare(move))),
                          (char)('1' + rankOf(getFromSquare(move))),
                          (char)('a' + fileOf(getToSquare(move))),
                          (char)('1' + rankOf(getToSquare(move))),
                          0,
                          0};
        switch (getPromotionPiece(move)) {
        case WHITE_QUEEN:
            square[4] = 'q';
            break;
        case WHITE_ROOK:
            square[4] = 'r';
            break;
        case WHITE_BISHOP:
            square[4] = 'b';
            break;
        case WHITE_KNIGHT:
            square[4] = 'n';
            break;
        default:
            break;
        }
        if (!text.empty())
            text += ' ';
        text += square;
    }
    return text;
}

FixedDepthSearch searchToFixedDepth(const char* fen, int depth, int threads)
{
    // A rejected FEN returns the result as it is set here, before any thread is started.
    FixedDepthSearch result = {};
    // 1. The template: the position, no time limit, the stopping handler.
    SearchContext* context = &harnessTemplate;
    if (setContextFromFen(context, fen) != 0)
        return result;
    std::memset(context->board.keyHistory, 0, sizeof context->board.keyHistory);
    context->targetTime = 0;
    context->maximumTime = 0;
    context->ponderMode = 0;
    context->stopRequested = 0;
    context->expectedValue = 0;
    context->eventHandler = stopAfterIteration;
    context->collectLines = 1;
    lastIteration = depth;
    for (std::atomic<int>& count : eventCounts)
        count = 0;
    // 2. A new game with a table of fixed size.
    if (sharedHashTable.sizeExponent != 18)
        setHashTableSize(&sharedHashTable, 18);
    harnessTask.newGameRequested = 1;
    // 3. The search on the real threads.
    harnessTask.threadCount = threads;
    harnessTask.type = bestMoveTask;
    harnessTask.templateContext = context;
    harnessTask.result = NO_MOVE;
    startSearchThreads(&harnessTask);
    // The results are read only after this wait, when the threads no longer change them.
    waitForSearchThreads();
    // 4. What thread 0 found.
    const SearchContext* main = getMainSearchContext();
    result.nodes = getNodeCount(main);
    result.totalNodes = harnessTask.totalNodes;
    result.bestMove = main->bestMove;
    // The value sits in the upper 16 bits of bestMove as a signed number: 0xFFCE there is 65486
    // unsigned and becomes -50.
    result.value = (int16_t)(uint16_t)(main->bestMove >> 16);
    result.iteration = main->iteration;
    result.line = formatLine(main->principalVariation.moves, main->principalVariation.length);
    for (int i = 0; i < 6; i++)
        result.events[i] = eventCounts[i].load();
    return result;
}
