#include "search/timecheck.h"

#include "core/tools.h"
#include "search/searchcontext.h"

std::atomic<int32_t> timeCheckCount{0};

void checkTime(SearchContext* context)
{
    context->currentTime = getTimeMs();
    // The hard limit ends the search unless it is pondering.
    if (context->maximumTime != 0 &&
        context->currentTime - context->startTime >= context->maximumTime &&
        getSearchState(context) == searchRunning && !isPonderMode(context))
        setSearchState(context, searchStopped);
    // Every PERIODIC_UPDATE_INTERVAL-th check of all threads is a periodic
    // report.
    int32_t c = timeCheckCount.fetch_add(1, std::memory_order_relaxed);
    if (c % PERIODIC_UPDATE_INTERVAL == 0 && context->eventHandler != nullptr)
        context->eventHandler(periodicUpdate, context);
}
