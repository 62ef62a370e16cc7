// The test-suite runner ("-t" FILE): every game of a PGN file is one test.
//
// Its FEN tag gives the position; the first move of its main line and the
// first moves of its variations are the accepted solutions. A White tag
// containing "[#N" makes it a mate problem, solved by the mate search when
// exactly the solution moves mate within N moves. Other positions are
// searched under a 60-second limit (or only evaluated with "-d"). Progress,
// the board and the summary go through logLine.
#pragma once

#include <cstdint>

struct SearchContext;
struct SearchTask;

// 0 when the file could be opened (however many tests failed), -1 otherwise
// (nothing printed).
int runTestSuite(const char* path);

// Starts the search threads on the task and waits until all have ended.
void searchAndWait(SearchTask* task);
// Searches; true when the best move is one of the solutions.
bool isSolutionMove(SearchTask* task);
// Mate-searches; true when the mating moves are exactly the solutions.
bool areAllMatesFound(SearchTask* task);
// Static evaluation of the template position only; always true.
bool evaluateTestPosition(SearchTask* task);
// The runner's search event handler (search thread 0).
void handleTestSearchEvent(int event, SearchContext* context);
// One progress line: depth, time, line in SAN, score from White's side, nodes.
void printTestProgress(int depth, int64_t elapsedMs, const char* pvText, int value, uint64_t nodes,
                       int colour);
// N of a mate problem from its White tag: the number after "[#", kept within
// 1..MAX_MATE_MOVES; 0 when the tag marks no mate problem.
int getMateProblemDepth(const char* white);
