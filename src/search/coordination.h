// Coordination: starts, stops and waits for the search threads, and owns the
// protocol mutex that serialises the UCI command loop and the search reports.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "core/move.h"
#include "search/searchcontext.h"
#include "tarvendil.h"

constexpr int MAX_SEARCH_THREADS = 4;

// What the search threads run.
enum SearchTaskType {
    bestMoveTask = 0,       // root search without a solution list
    solutionCheckTask = 1,  // root search checking its best moves against solutionMoves
    mateTask = 2,           // mate search
    mateProblemTask = 3     // mate search of a test-suite mate problem
};

struct SearchTask {
    int32_t type;                   // a SearchTaskType
    SearchContext* templateContext; // copied into every thread's slot
    int32_t mateMoves;              // N of a mate-in-N task
    MoveList solutionMoves;         // solution moves of a test position
    MoveList mateResult;            // mating root moves found by the mate search
    Move result;                    // the root search's result, with its value
    uint64_t totalNodes;            // nodes of all threads at the end of the search
};

// Slot i belongs to search thread i.
extern SearchContext searchThreadContexts[MAX_SEARCH_THREADS];
extern pthread_t searchThreadHandles[MAX_SEARCH_THREADS];
// The task the threads run.
extern SearchTask* currentTask;
// 1..4, set by the UCI option "Number Of Threads".
extern int32_t numberOfThreads;
// Held by the UCI loop while it handles one line and by every search report.
extern pthread_mutex_t protocolMutex;

// Starts numberOfThreads threads on the task and returns at once.
void startSearchThreads(SearchTask* task);
// Thread start routine; the argument is the thread's SearchContext.
void* runSearchThread(void* context);
// Raises stopRequested in the first numberOfThreads slots; returns at once.
void stopSearchThreads();
// Returns when every slot below numberOfThreads is idle.
void waitForSearchThreads();
void lockProtocolMutex();
void unlockProtocolMutex();
// Sum of nodeCount over the first numberOfThreads slots.
uint64_t getTotalNodeCount();
// ponderMode := 0 in the first numberOfThreads slots.
void clearPonderFlags();
SearchContext* getMainSearchContext();
// numberOfThreads := n clamped to 1..4.
void setThreadCount(int n);

void initialiseCoordination();
