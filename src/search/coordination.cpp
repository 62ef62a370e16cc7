#include "search/coordination.h"

#include <sched.h>
#include <time.h>

#include <cstdlib>
#include <type_traits>

#include "core/io.h"
#include "core/tools.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/matesearch.h"
#include "search/rootsearch.h"

SearchContext searchThreadContexts[MAX_SEARCH_THREADS];
pthread_t searchThreadHandles[MAX_SEARCH_THREADS];

// Slot i takes row i of every per-thread table, so each has a row a slot.
static_assert(std::extent_v<decltype(pawnHashTables)> == MAX_SEARCH_THREADS &&
              std::extent_v<decltype(evalHashTables)> == MAX_SEARCH_THREADS &&
              std::extent_v<decltype(historyValueTables)> == MAX_SEARCH_THREADS &&
              std::extent_v<decltype(historyTryTables)> == MAX_SEARCH_THREADS &&
              std::extent_v<decltype(historyHitTables)> == MAX_SEARCH_THREADS);

SearchTask* currentTask = nullptr;

// Slot i has a thread that has not been joined yet. Touched only by the
// thread that starts and waits for searches, so whether a thread may still
// run never depends on the idle mark it stores.
static bool threadAttached[MAX_SEARCH_THREADS];
// Threads of the search last started; thread 0 stops and counts these.
static int32_t startedThreadCount = 0;

// The idle mark is a thread's last store; the acquire load that sees it
// also sees everything the thread wrote before (its final node count).
static void markSlotIdle(SearchContext* context)
{
    std::atomic_ref<int32_t>(context->state).store(searchIdle, std::memory_order_release);
}

static bool isSlotIdle(const SearchContext* context)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(context->state))
               .load(std::memory_order_acquire) == searchIdle;
}

// Raises the stop flag of every slot and joins every attached thread.
static void joinAttachedThreads()
{
    for (int i = 0; i < MAX_SEARCH_THREADS; i++) {
        if (!threadAttached[i])
            continue;
        setStopRequested(&searchThreadContexts[i], true);
        pthread_join(searchThreadHandles[i], nullptr);
        threadAttached[i] = false;
    }
}

void startSearchThreads(SearchTask* task)
{
    // 1. The threads of the previous search end before anything is reused:
    //    slots, caches, the task and the shared table's counters.
    joinAttachedThreads();
    // A mate search leaves "no mate" bounds in the shared table that only
    // answer its own questions: another kind of search starts without them.
    if (task->type != mateTask && task->type != mateProblemTask)
        forgetMateSearchEntries(&sharedHashTable);
    int count = task->threadCount < 1                    ? 1
                : task->threadCount > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS
                                                         : task->threadCount;
    sharedHashTable.usedCount = 0;
    currentTask = task;
    startedThreadCount = count;
    // 2. Every slot is prepared before the first thread starts, so thread 0
    //    can stop the helpers whenever it ends.
    for (int i = 0; i < count; i++) {
        SearchContext* context = &searchThreadContexts[i];
        *context = *task->templateContext;
        context->state = searchStopped;
        context->pawnHashTable = pawnHashTables[i];
        context->evalHashTable = evalHashTables[i];
        context->hashTable = &sharedHashTable;
        context->historyValues = historyValueTables[i];
        context->historyTries = historyTryTables[i];
        context->historyHits = historyHitTables[i];
        context->threadIndex = i;
        context->stopRequested = 0;
        // Thread 0 alone reports and collects the principal variation.
        if (i != 0) {
            context->eventHandler = nullptr;
            context->collectLines = 0;
        }
    }
    // 3. A new game clears the shared table and the caches of the slots
    //    here, before any thread runs, so no thread clears the table under
    //    another one's search.
    if (task->newGameRequested) {
        clearHashTable(&sharedHashTable);
        for (int i = 0; i < count; i++) {
            clearPawnHash(pawnHashTables[i]);
            clearEvalHash(evalHashTables[i]);
        }
        task->newGameRequested = 0;
    }
    // 4. One thread per slot; a thread that cannot be started ends the program.
    for (int i = 0; i < count; i++) {
        if (pthread_create(&searchThreadHandles[i], nullptr, runSearchThread,
                           &searchThreadContexts[i]) != 0) {
            printMessage("### Search thread could not be started. ###\n");
            exit(1);
        }
        threadAttached[i] = true;
    }
}

// Short pause while thread 0 waits for the helpers to unwind.
static void pauseBriefly()
{
    struct timespec pause = {0, 100000};
    nanosleep(&pause, nullptr);
}

// The mate search runs in thread 0 alone: every run clears the shared table
// and writes the task's one list of mating moves. Helpers stay idle.
static void runMateTask(SearchContext* context, SearchTask* task)
{
    if (context->threadIndex != 0)
        return;
    runMateSearch(context, &task->mateResult, task->mateMoves);
}

void* runSearchThread(void* argument)
{
    SearchContext* context = (SearchContext*)argument;
    // 1. The task and the search's evaluation settings; the thread now searches.
    SearchTask* task = currentTask;
    int type = task->type;
    setThreadEvaluationSettings(&context->settings.evaluation);
    setSearchState(context, searchRunning);
    // 2. By task type. Only thread 0 keeps its result.
    Move result = NO_MOVE;
    switch (type) {
    case bestMoveTask:
        result = searchRoot(context, nullptr);
        break;
    case solutionCheckTask:
        result = searchRoot(context, &task->solutionMoves);
        break;
    case mateTask:
    case mateProblemTask:
        runMateTask(context, task);
        break;
    default:
        break;
    }
    if (context->threadIndex == 0) {
        // 3. Thread 0 ends the helpers and waits until each has stored its
        //    last count; then it alone writes the task's results.
        for (int i = 1; i < startedThreadCount; i++)
            setStopRequested(&searchThreadContexts[i], true);
        for (int i = 1; i < startedThreadCount; i++)
            while (!isSlotIdle(&searchThreadContexts[i]))
                pauseBriefly();
        if (type == bestMoveTask || type == solutionCheckTask)
            task->result = result;
        uint64_t total = 0;
        for (int i = 0; i < startedThreadCount; i++)
            total += (uint64_t)getNodeCount(&searchThreadContexts[i]);
        task->totalNodes = total;
    }
    // 4. The idle mark is the thread's last store.
    markSlotIdle(context);
    return nullptr;
}

// Every slot: flags of slots without a thread are overwritten at the next start.
void stopSearchThreads()
{
    for (int i = 0; i < MAX_SEARCH_THREADS; i++)
        setStopRequested(&searchThreadContexts[i], true);
}

void waitForSearchThreads()
{
    for (int i = 0; i < MAX_SEARCH_THREADS; i++) {
        if (!threadAttached[i])
            continue;
        pthread_join(searchThreadHandles[i], nullptr);
        threadAttached[i] = false;
    }
}

uint64_t getTotalNodeCount()
{
    uint64_t total = 0;
    for (int i = 0; i < startedThreadCount; i++)
        total += (uint64_t)getNodeCount(&searchThreadContexts[i]);
    return total;
}

void clearPonderFlags()
{
    for (int i = 0; i < MAX_SEARCH_THREADS; i++)
        setPonderMode(&searchThreadContexts[i], false);
}

SearchContext* getMainSearchContext() { return &searchThreadContexts[0]; }

void initialiseCoordination()
{
    resetHashTable(&sharedHashTable);
    setHashTableSize(&sharedHashTable, 18);
    clearHashTable(&sharedHashTable);
    for (int i = 0; i < MAX_SEARCH_THREADS; i++) {
        searchThreadContexts[i].state = searchIdle;
        threadAttached[i] = false;
    }
}
