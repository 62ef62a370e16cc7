#include "search/rootsearch.h"

#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/tools.h"
#include "search/searchcontext.h"

std::atomic<int32_t> timeCheckCount{0};

void buildRootMoveList(SearchContext* context, MoveList* list)
{
    Position* position = &context->position;
    Move* rootKillers = context->plyRecords[0].killerMoves;
    // 1. The container: no killers, no history, the checking plan.
    initRootMoveList(list, position);
    rootKillers[0] = NO_MOVE;
    rootKillers[1] = NO_MOVE;
    // 2. The standard plan even in check, so every pseudo-legal move comes
    //    with its ordering value; the legal ones are kept.
    MoveList picker;
    initMoveList(&picker, position, rootKillers, context->historyValues, NO_MOVE, false);
    for (Move move = getNextMove(&picker); move != NO_MOVE; move = getNextMove(&picker)) {
        if (isMoveLegal(position, move) && list->count < STAGE_MOVE_LIMIT)
            list->moves[list->count++] = move;
    }
    // 3. Highest value first; equal values keep the picker's order.
    sortMoveList(list);
}

void checkTime(SearchContext* context)
{
    // 1. The clock.
    context->currentTime = getTimeMs();
    // 2. The hard limit ends the search unless it is pondering.
    if (context->maximumTime != 0 && context->currentTime - context->startTime >= context->maximumTime &&
        getSearchState(context) == searchRunning && !isPonderMode(context))
        setSearchState(context, searchStopped);
    // 3. Every tenth check of all threads is a periodic report.
    int32_t c = timeCheckCount.fetch_add(1, std::memory_order_relaxed);
    if (c % PERIODIC_UPDATE_INTERVAL == 0 && context->eventHandler != nullptr)
        context->eventHandler(periodicUpdate, context);
}
