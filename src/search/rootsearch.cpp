#include "search/rootsearch.h"

#include <algorithm>

#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/tools.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/search.h"
#include "search/searchcontext.h"

void buildRootMoveList(SearchContext* context, MoveList* list)
{
    Position* position = &context->board.position;
    Move* rootKillers = context->killerMoves[0];
    // The container: no killers, no history, the checking plan.
    initRootMoveList(list, position);
    rootKillers[0] = NO_MOVE;
    rootKillers[1] = NO_MOVE;
    // The standard plan even in check, so every pseudo-legal move comes
    // with its ordering value; the legal ones are kept.
    MoveList picker;
    initMoveList(&picker, position, rootKillers, context->historyValues, NO_MOVE, false);
    for (Move move = getNextMove(&picker); move != NO_MOVE; move = getNextMove(&picker)) {
        if (isMoveLegal(position, move) && list->count < STAGE_MOVE_LIMIT)
            list->moves[list->count++] = move;
    }
    // Highest value first; equal values keep the picker's order.
    sortMoveList(list);
}

// The move's bits 0-15 with value in bits 16-31.
static Move withValue(Move move, int value)
{
    return (move & 0xffffu) | ((Move)(uint16_t)value << 16);
}

static int getSignedValue(Move move) { return (int16_t)(uint16_t)(move >> 16); }

void registerBestMove(SearchContext* context, Move* entry, int value,
                      const PrincipalVariation* line)
{
    // A value found while stopping never becomes the best move; in
    // iteration 1 every result counts, so each search ends with a move.
    if (isUnwinding(context))
        return;
    // The entry carries its value.
    *entry = withValue(*entry, value);
    context->principalVariation.value = value;
    // The root line, collected only where it is reported.
    if (context->collectLines)
        prependPvMove(line, &context->principalVariation, *entry);
    // The move the search plays if it ends now.
    context->bestMove = *entry;
    // A late change of mind: no easy move, and the time rules know.
    if (context->iteration > 4 && context->rootMoveNumber > 1) {
        context->easyMove = 0;
        context->bestMoveChanged = 1;
    }
    if (context->eventHandler != nullptr)
        context->eventHandler(newBestMove, context);
}

int searchRootMoveWithAspiration(SearchContext* context, PrincipalVariation* line, Move* entry,
                                 int alpha, int depth, int centre)
{
    // 1. A narrow window around the expected value.
    int low = std::max(centre - ASPIRATION_WIDTH, alpha);
    int high = std::min(centre + ASPIRATION_WIDTH, VALUE_MATE);
    int width = ASPIRATION_WIDTH;
    int failures = 0;
    for (;;) {
        // 2. A move that cannot beat alpha is of no interest.
        int v = -searchNode(context, -high, -low, 1, depth - 2, true, false, line);
        if (v <= alpha)
            return -VALUE_MATE;
        // 3. Inside the window: exact.
        if (v > low && v < high)
            return v;
        // 4. A fail high is the best move at once, before the repetition.
        if (v >= high)
            registerBestMove(context, entry, v, line);
        // 5. Wider around the new value; the full window after five
        //    failures, and a full-window result is final.
        if (failures >= ASPIRATION_FAILURES)
            return v;
        failures++;
        if (failures == ASPIRATION_FAILURES) {
            low = -VALUE_MATE;
            high = VALUE_MATE;
        } else {
            width += ASPIRATION_WIDENING;
            low = std::max(v - width, alpha);
            high = std::min(v + width, VALUE_MATE);
        }
    }
}

// Searches the root move that has been made, by iteration and place in the
// list; returns its value (meaningless once the search stops).
static int searchRootMove(SearchContext* context, PrincipalVariation* line, Move* entry, int n,
                          int depth, int alpha, int best)
{
    // Iteration 1: every move with the full window (alpha stays open).
    if (n == 1)
        return -searchNode(context, -VALUE_MATE, VALUE_MATE, 1, depth - 2, true, false, line);
    // The first move of a later iteration: the aspiration window around
    // the previous iteration's value.
    if (best == -VALUE_MATE)
        return searchRootMoveWithAspiration(context, line, entry, alpha, depth,
                                            context->previousIterationValue);
    // The others: a null window, again as a PV node when it fails high, and
    // then in an aspiration window around the new value.
    int v = -searchNode(context, -alpha - 1, -alpha, 1, depth - 2, false, false, line);
    if (v <= alpha || getSearchState(context) != searchRunning)
        return v;
    setRootUnstable(context, true);
    v = -searchNode(context, -alpha - 1, -alpha, 1, depth - 2, true, false, line);
    if (v <= alpha || getSearchState(context) != searchRunning)
        return v;
    return searchRootMoveWithAspiration(context, line, entry, alpha, depth, v);
}

// Values kept from iteration to iteration for the time rules.
struct IterationRecord {
    int lowest;            // lowest best value of iterations past targetTime / 32
    int highest;           // highest such value
    int solvedStreak;      // test suite: iterations in a row ending on a solution
    int64_t recordedNodes; // node count left in the context at the end
};

// The time rules after iteration n: true when the search ends.
static bool isSearchOver(SearchContext* context, const MoveList* solutions, int n,
                         IterationRecord* record)
{
    int64_t target = context->targetTime;
    int64_t elapsed = getTimeMs() - context->startTime;
    int value = getSignedValue(context->bestMove);
    int old = context->previousIterationValue;
    int expected = context->expectedValue;
    // 1. The value range of the iterations that took measurable time.
    if (elapsed >= target / 32) {
        record->lowest = std::min(record->lowest, value);
        record->highest = std::max(record->highest, value);
    }
    // 2. Spread of the values and the reference the value is judged by.
    int spread = std::max(record->highest, expected) - std::min(record->lowest, expected);
    int reference = std::max(old, expected);
    context->previousIterationValue = value;
    // 3. The node count the search reports, and the solved streak.
    if (solutions != nullptr) {
        int index;
        if (findMoveInList(solutions, context->bestMove, &index)) {
            record->solvedStreak++;
            if (record->solvedStreak == 1)
                record->recordedNodes = getNodeCount(context);
        } else {
            record->solvedStreak = 0;
            record->recordedNodes = getNodeCount(context);
        }
    } else {
        record->solvedStreak = 0;
        record->recordedNodes = getNodeCount(context);
    }
    // 4. The adjusted target: the first rule that applies.
    int64_t t = target;
    if (context->numberOfRootMoves == 1) {
        t = target / 16;
    } else if (value < old - VALUE_DROP_MARGIN) {
        t = target * 4;
        if (elapsed >= target / 32)
            context->easyMove = 0;
    } else if (!context->bestMoveChanged && (value >= reference || spread < VALUE_DROP_MARGIN)) {
        t = context->easyMove && value >= reference ? target / 4 : target / 2;
    }
    // 5. Stopped, or told to stop.
    if (getSearchState(context) != searchRunning)
        return true;
    // 6. The adjusted target; a pondering search only notes it.
    if (context->maximumTime != 0 && elapsed >= t) {
        if (!isPonderMode(context))
            return true;
        setTimeUpWhilePondering(context, true);
    }
    // 7. A forced mate within the depth searched, or the last iteration.
    if (value <= n - VALUE_MATE || value >= VALUE_MATE - n || n == MAX_ITERATION)
        return true;
    // 8. A test position solved with a clear value, or solved twice.
    if (solutions != nullptr && record->solvedStreak >= 1 && value > 20000)
        return true;
    if (solutions != nullptr && record->solvedStreak >= 2 &&
        (value >= 25 || getTimeMs() - context->startTime >= 3000))
        return true;
    return false;
}

Move searchRoot(SearchContext* context, const MoveList* solutions)
{
    // 1. Fresh history: values 0, try and hit counts 1.
    resetHistoryTables(context);
    // 2. Clocks and per-search fields; the limits run from the request, so
    //    the set-up before the search counts against them.
    context->startTime = context->requestTime != 0 ? context->requestTime : getTimeMs();
    context->startProcessTime = getProcessTimeMs();
    context->tablebaseHits = 0;
    context->previousIterationValue = -VALUE_MATE;
    context->currentTime = context->startTime + 1;
    context->pvLinesSent = 0;
    context->easyMove = 0;
    setTimeUpWhilePondering(context, false);
    context->principalVariation.length = 0;
    context->principalVariation.value = -VALUE_MATE;
    // 3. The legal root moves; no best move yet.
    MoveList rootMoves;
    buildRootMoveList(context, &rootMoves);
    savePlyState(&context->board);
    context->numberOfRootMoves = rootMoves.count;
    context->bestMove = withValue(NO_MOVE, -VALUE_MATE);
    // Without a legal move the game is over: mated in 0 or stalemate.
    if (rootMoves.count == 0)
        context->principalVariation.value =
            isNotInCheck(&context->board.position) ? 0 : -VALUE_MATE;
    IterationRecord record = {VALUE_MATE, -VALUE_MATE, 0, 0};
    PrincipalVariation line;
    // 4. Iterative deepening, one ply per iteration.
    for (int n = 1;; n++) {
        // 5. Every entry starts below any searched value, in list order.
        context->bestMoveChanged = 0;
        context->iteration = n;
        int alpha = -VALUE_MATE;
        int best = -VALUE_MATE;
        for (int i = 0; i < rootMoves.count; i++)
            rootMoves.moves[i] = withValue(rootMoves.moves[i], -VALUE_MATE - 1 - i);
        setRootUnstable(context, false);
        context->selectiveDepth = n;
        context->rootMoveNumber = 1;
        // 6. The root moves in list order.
        while (context->rootMoveNumber <= context->numberOfRootMoves) {
            Move* entry = &rootMoves.moves[context->rootMoveNumber - 1];
            // 7. Make the move and announce it to the protocol.
            context->currentRootMove = *entry & 0xffffu;
            makeSearchMove(&context->board, context->currentRootMove);
            if (context->eventHandler != nullptr)
                context->eventHandler(rootMoveStarted, context);
            // 8. A checking move is searched a ply deeper.
            bool givesCheck = !isNotInCheck(&context->board.position);
            context->board.plyRecords[0].givesCheck = givesCheck ? 1 : 0;
            int depth = 2 * n + (givesCheck ? 2 : 0);
            // 9. Search the move, its reply line collected from empty.
            line.length = 0;
            line.moves[0] = NO_MOVE;
            int v = searchRootMove(context, &line, entry, n, depth, alpha, best);
            // 10. Back at the root; a stop ends the iteration here.
            unmakeMove(&context->board);
            if (isUnwinding(context))
                break;
            // 11. The move's value; a better one is the new best move.
            if (v > best || n == 1)
                setMoveValue(entry, v);
            if (v > best) {
                best = v;
                if (v > alpha) {
                    if (n > 1)
                        alpha = v;
                    registerBestMove(context, entry, v, &line);
                }
            } else if (n == 1 && isSameMove(context->bestMove, NO_MOVE)) {
                registerBestMove(context, entry, v, &line);
            }
            // 12. The iteration is unsettled while it stays well below the last.
            setRootUnstable(context, best < context->previousIterationValue - VALUE_DROP_MARGIN);
            context->rootMoveNumber++;
        }
        // 13. Best first; equal values keep their order.
        sortMoveList(&rootMoves);
        // 14. After iteration 1: one clearly best move is an easy move.
        if (n == 1)
            context->easyMove =
                rootMoves.count < 2 || getSignedValue(rootMoves.moves[0]) >
                                           getSignedValue(rootMoves.moves[1]) + EASY_MOVE_MARGIN;
        // 15. Whether another iteration is worth its time.
        if (isSearchOver(context, solutions, n, &record))
            break;
    }
    // 16. Finish: the date moves on, the end is reported, the counts stay.
    setTimeUpWhilePondering(context, true);
    setSearchState(context, searchStopped);
    advanceHashDate(context->hashTable);
    context->finishTime = getTimeMs();
    context->finishProcessTime = getProcessTimeMs();
    if (context->eventHandler != nullptr)
        context->eventHandler(searchFinished, context);
    setNodeCount(context, record.recordedNodes);
    return context->bestMove;
}
