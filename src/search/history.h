// History, killers and search tables.
//
// Three per-thread tables of 16-bit counters, indexed alike by the moving
// piece, the non-pawn material of both colours and the target square:
// history values (move ordering), history tries and history hits (history
// pruning by the ratio hits / tries). Killer words carry the move in bits
// 0-15 and the code of the piece that made it in bits 16-31.
#pragma once

#include <cstdint>

#include "core/move.h"
#include "tarvendil.h"

struct Position;
struct SearchContext;

constexpr int HISTORY_LIMIT = 16384; // a value or try count beyond this halves its table

// One row per search thread; startSearchThreads points thread i's context at row i.
extern uint16_t historyValueTables[MAX_SEARCH_THREADS][HISTORY_TABLE_SIZE];
extern uint16_t historyTryTables[MAX_SEARCH_THREADS][HISTORY_TABLE_SIZE];
extern uint16_t historyHitTables[MAX_SEARCH_THREADS][HISTORY_TABLE_SIZE];

// Node futility margin by remaining depth in plies minus 1 (plies 1 to 6).
extern const int32_t futilityMargin[6];

// getHistoryIndex (core/move.h) gives the index into the three tables.

// A killer word different from slot 0 (all 32 bits) moves slot 0 to slot 1
// and takes slot 0; one equal to slot 0 changes nothing.
void addKillerMove(Move* killerMoves, Move killer);

// v := (v + 1) >> 1 over the context's history values.
void halveHistoryValues(SearchContext* context);
// c := (c + 1) >> 1 over the context's try and hit counts (they stay >= 1).
void halveHistoryCounts(SearchContext* context);
// All history values := 0.
void clearHistoryValues(SearchContext* context);
// Start of a search: history values 0, try and hit counts 1.
void resetHistoryTables(SearchContext* context);

// End-of-node update of the main search at the context's current ply, with
// the node's position in context->board.position (no move made): when bestMove is
// a quiet move, its history value grows by plies (halving the table past
// HISTORY_LIMIT) and it becomes this ply's killer with its piece code; when
// bestValue >= beta, the try counts of the quiet moves searched (history
// indexes in search order, bestMove's own included) grow by one each, halving
// the counts as soon as one reaches HISTORY_LIMIT, and bestMove's hit count
// grows by one.
void updateHistoryAndKillers(SearchContext* context, Move bestMove, int bestValue, int beta,
                             int plies, const int* quietMoveIndexes, int quietMoveCount);
