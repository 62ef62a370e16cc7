// Coordination: starts, stops and waits for the search threads.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "core/move.h"
#include "search/searchcontext.h"
#include "tarvendil.h"

// What the search threads run.
enum SearchTaskType {
    bestMoveTask = 0,      // root search without a solution list
    solutionCheckTask = 1, // root search checking its best moves against solutionMoves
    mateTask = 2,          // mate search
    mateProblemTask = 3    // mate search of a test-suite mate problem
};

struct SearchTask {
    int32_t type;                   // a SearchTaskType
    SearchContext* templateContext; // copied into every thread's slot
    int32_t mateMoves;              // N of a mate-in-N task
    MoveList solutionMoves;         // solution moves of a test position
    MoveList mateResult;            // mating root moves found by the mate search
    Move result;                    // the root search's result, with its value
    uint64_t totalNodes;            // nodes of all threads at the end of the search
    uint8_t newGameRequested;       // clear the shared table and the caches first; cleared then
    int32_t threadCount;            // threads, 1..MAX_SEARCH_THREADS (fewer than 1 runs one)
};

// Slot i belongs to search thread i.
extern SearchContext searchThreadContexts[MAX_SEARCH_THREADS];
extern pthread_t searchThreadHandles[MAX_SEARCH_THREADS];
// The task the threads run.
extern SearchTask* currentTask;

// Stops and joins the threads of the previous search, then starts the
// task's number of threads on it (each slot a copy of its template
// context) and returns at once. A new game requested with the task clears
// the shared table and the slots' caches before any thread runs.
void startSearchThreads(SearchTask* task);
// Thread start routine; the argument is the thread's SearchContext, whose
// evaluation settings the thread's evaluations use from now on. Thread 0
// alone reports; when it ends it stops the helpers, waits for their idle
// marks and writes the task's result and totalNodes. Each thread's last
// store is its slot's idle mark.
void* runSearchThread(void* context);
// Raises stopRequested in every slot; returns at once.
void stopSearchThreads();
// Joins every search thread not yet joined; all slots are idle afterwards.
// Called by the thread that starts searches, never while it holds a lock
// that the event handler takes (the ending search reports through it).
void waitForSearchThreads();
// Sum of nodeCount over the slots of the threads the last start ran.
uint64_t getTotalNodeCount();
// ponderMode := 0 in every slot.
void clearPonderFlags();
SearchContext* getMainSearchContext();

void initialiseCoordination();
