#include "search/coordination.h"

#include "frontend/xboard.h"
#include "search/hash.h"

SearchContext searchThreadContexts[MAX_SEARCH_THREADS];
pthread_t searchThreadHandles[MAX_SEARCH_THREADS];
SearchTask* currentTask = nullptr;
int32_t numberOfThreads = 1;
pthread_mutex_t protocolMutex = PTHREAD_MUTEX_INITIALIZER;

// Placeholder until the module is built: only the shared table is set up.
void initialiseCoordination()
{
    resetHashTable(&sharedHashTable);
    setHashTableSize(&sharedHashTable, 18);
    clearHashTable(&sharedHashTable);
}

// PLACEHOLDER until the search threads are built: no thread is started, so
// the search is marked as not started (nothing will report its end).
void startSearchThreads(SearchTask* task)
{
    currentTask = task;
    protocolState.searchInProgress = 0;
    protocolState.ponderInProgress = 0;
}

// PLACEHOLDER: no thread is ever started, so there is nothing to run.
void* runSearchThread(void* context)
{
    return nullptr;
}

// PLACEHOLDER: raises the stop flags only; no thread runs to read them.
void stopSearchThreads()
{
    for (int i = 0; i < numberOfThreads && i < MAX_SEARCH_THREADS; i++)
        setStopRequested(&searchThreadContexts[i], true);
}

// PLACEHOLDER: no thread is ever started, so there is nothing to wait for.
void waitForSearchThreads() {}

void lockProtocolMutex() { pthread_mutex_lock(&protocolMutex); }
void unlockProtocolMutex() { pthread_mutex_unlock(&protocolMutex); }

uint64_t getTotalNodeCount()
{
    uint64_t total = 0;
    for (int i = 0; i < numberOfThreads && i < MAX_SEARCH_THREADS; i++)
        total += (uint64_t)getNodeCount(&searchThreadContexts[i]);
    return total;
}

void clearPonderFlags()
{
    for (int i = 0; i < numberOfThreads && i < MAX_SEARCH_THREADS; i++)
        setPonderMode(&searchThreadContexts[i], false);
}

SearchContext* getMainSearchContext() { return &searchThreadContexts[0]; }

void setThreadCount(int n)
{
    numberOfThreads = n > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : n < 1 ? 1 : n;
}
