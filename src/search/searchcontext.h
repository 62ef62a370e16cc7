// Search context: the whole working state of one search thread.
//
// A context is a plain record copied whole. The fields another thread reads
// or writes while a search runs (stopRequested, ponderMode, state,
// timeUpWhilePondering, rootUnstable, nodeCount) are plain fields reached
// through the relaxed-atomic accessors at the end of this header, so the
// record stays copyable and the cross-thread accesses stay race-free.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/makemove.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "tarvendil.h"

struct HashTable;
struct PawnHashEntry;
struct EvalHashEntry;
struct SearchContext;

constexpr int MAX_PV_LENGTH = 66;

// What a search takes from the engine's options: set in the template
// context before each search and copied into every thread with it.
struct SearchSettings {
    int32_t threatLimit;           // evaluation drop that marks a failed null move as a threat
    EvaluationSettings evaluation; // installed in each search thread's evaluation
};

inline constexpr int32_t DEFAULT_THREAT_LIMIT = 90;
inline constexpr SearchSettings defaultSearchSettings = {DEFAULT_THREAT_LIMIT,
                                                         defaultEvaluationSettings};

// thread state (SearchContext::state); there is no state 2
enum SearchState { searchRunning = 0, searchStopped = 1, searchIdle = 3 };

// codes passed to a SearchEventHandler
enum SearchEvent {
    searchFinished = 1,
    newBestMove = 3, // 2 is not used
    rootMoveStarted = 4,
    periodicUpdate = 5
};

typedef void (*SearchEventHandler)(int event, SearchContext* context);

struct PrincipalVariation {
    uint16_t moves[MAX_PV_LENGTH]; // bits 0-15 of each move
    int32_t length;
    int32_t value; // set for the root line only
};

struct SearchContext {
    // ply, working position, ply records and key history: what make, unmake
    // and the legality tests work on
    BoardContext board;
    // By ply: [0], [1] the ply's killers, most recent first; [2], [3] copies
    // of those of the ply two above, made when a node is entered. A killer
    // word carries the code of the piece that made it in bits 16-31.
    Move killerMoves[PLY_RECORD_COUNT][4];
    int32_t iteration;      // iterative-deepening iteration (UCI depth)
    int32_t selectiveDepth; // greatest ply + 1 reached in this iteration
    int32_t numberOfRootMoves;
    int32_t rootMoveNumber; // 1-based
    Move currentRootMove;
    Move bestMove;         // move in bits 0-15, signed value in bits 16-31
    Position rootPosition; // copy of the root
    PrincipalVariation principalVariation;
    HashTable* hashTable;
    PawnHashEntry* pawnHashTable; // 65536 entries
    EvalHashEntry* evalHashTable; // 524288 entries
    alignas(8) int64_t nodeCount; // aligned for atomic access on i386 too
    uint16_t* historyValues;      // 49152 entries each
    uint16_t* historyTries;
    uint16_t* historyHits;
    int64_t startTime;   // wall-clock milliseconds
    int64_t requestTime; // when the search was asked for (its set-up counts), 0 = at its start
    int64_t targetTime;  // milliseconds, 0 = none
    int64_t maximumTime; // milliseconds, 0 = none
    int64_t finishTime;
    int64_t currentTime;      // at the last time check
    int64_t startProcessTime; // process CPU milliseconds
    int64_t finishProcessTime;
    uint64_t tablebaseHits;
    SearchEventHandler eventHandler; // null = none
    uint8_t collectLines;            // build principal-variation lines (set with the handler)
    int32_t state;                   // a SearchState
    int32_t drawValue[2];            // by side to move; always 0
    uint8_t easyMove;
    uint8_t bestMoveChanged;
    uint8_t stopRequested;
    uint8_t ponderMode;
    uint8_t timeUpWhilePondering;
    uint8_t rootUnstable;
    uint8_t lowClock;               // nearly no time left: the hard limit may end iteration 1
    int32_t previousIterationValue; // -30000 at the search start
    int32_t expectedValue;
    uint64_t pvLinesSent;
    int32_t threadIndex;     // 0..3
    SearchSettings settings; // the defaults after every reset
};

// ply := 0; position := *position; rootPosition := position.
void setContextPosition(SearchContext* context, const Position* position);
// Prepares a context for a new search from its position: node count 0,
// derived position data, default hash table and settings, draw values 0,
// no request time and no low clock, killer moves of plies 0..63 cleared (64
// and 65 keep theirs).
void resetSearchContext(SearchContext* context);
// Sets the current and root position from a FEN text and prepares the
// context as resetSearchContext does. Accepts only a text that parses into a
// searchable position (one king per side, at most 16 men and 8 pawns per
// side, no pawn on rank 1 or 8, the side not to move not in check); returns 0
// then, and -1 otherwise with the context left as it was.
int setContextFromFen(SearchContext* context, const char* fenText);
// line := move followed by the child's moves (the two lines may overlap);
// the line's value is not touched.
void prependPvMove(const PrincipalVariation* child, PrincipalVariation* line, Move move);

// The repetition test of the searches: the position's key equals the key
// of the position 4, 6, 8, ... plies back, as far back as the half-move
// clock reaches but never before the first key-history entry.
bool isRepeatedInKeyHistory(const SearchContext* context);

// Relaxed atomic accessors of the fields shared with other threads.
template <typename T>
inline T loadRelaxed(const T* field)
{
    return std::atomic_ref<T>(*const_cast<T*>(field)).load(std::memory_order_relaxed);
}
template <typename T>
inline void storeRelaxed(T* field, T value)
{
    std::atomic_ref<T>(*field).store(value, std::memory_order_relaxed);
}

inline bool isStopRequested(const SearchContext* c) { return loadRelaxed(&c->stopRequested) != 0; }
inline void setStopRequested(SearchContext* c, bool on)
{
    storeRelaxed(&c->stopRequested, (uint8_t)on);
}
inline bool isPonderMode(const SearchContext* c) { return loadRelaxed(&c->ponderMode) != 0; }
inline void setPonderMode(SearchContext* c, bool on) { storeRelaxed(&c->ponderMode, (uint8_t)on); }
inline bool isTimeUpWhilePondering(const SearchContext* c)
{
    return loadRelaxed(&c->timeUpWhilePondering) != 0;
}
inline void setTimeUpWhilePondering(SearchContext* c, bool on)
{
    storeRelaxed(&c->timeUpWhilePondering, (uint8_t)on);
}
inline bool isRootUnstable(const SearchContext* c) { return loadRelaxed(&c->rootUnstable) != 0; }
inline void setRootUnstable(SearchContext* c, bool on)
{
    storeRelaxed(&c->rootUnstable, (uint8_t)on);
}
inline int getSearchState(const SearchContext* c) { return loadRelaxed(&c->state); }
inline void setSearchState(SearchContext* c, int state) { storeRelaxed(&c->state, (int32_t)state); }
inline int64_t getNodeCount(const SearchContext* c) { return loadRelaxed(&c->nodeCount); }
// Only the owning thread counts nodes, so a relaxed load-add-store suffices.
inline void addNodes(SearchContext* c, int64_t n)
{
    storeRelaxed(&c->nodeCount, loadRelaxed(&c->nodeCount) + n);
}
inline void setNodeCount(SearchContext* c, int64_t n) { storeRelaxed(&c->nodeCount, n); }
