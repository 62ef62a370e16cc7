// A deterministic search harness for the tests: one search through the
// real thread start, from a new game with a table of fixed size, stopped by
// a test event handler as soon as the root starts a move in the iteration
// after the one asked for. Node count, line and value then repeat from run
// to run and from build to build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tarvendil.h"

struct SearchContext;

// A zeroed search context set from the FEN text (the test fails when it is
// rejected).
std::unique_ptr<SearchContext> makeTestContext(const char* fen);

struct FixedDepthSearch {
    int64_t nodes;       // thread 0's node count at the end
    uint64_t totalNodes; // all threads, as the task records it
    Move bestMove;       // with its value in bits 16-31
    int value;           // the value bits, signed
    int iteration;       // the iteration the search ended in
    std::string line;    // the root line as coordinate texts
    int events[6];       // events raised, by SearchEvent code
};

// Searches the position of the FEN text through iteration depth (the search
// may end sooner on a forced result) on the given number of threads, with a
// 2^18-entry table cleared for a new game.
FixedDepthSearch searchToFixedDepth(const char* fen, int depth, int threads = 1);

// The moves of the line as coordinate texts, separated by blanks.
std::string formatLine(const uint16_t* moves, int length);
