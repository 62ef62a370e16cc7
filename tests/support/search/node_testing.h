// Helpers for the tests of the node searches (main, quiescence and
// verification search): a context searched on the calling thread with its
// own caches, history rows and a private table, a way to call a node search
// directly on the context's position, and a plain root loop over searchNode.
#pragma once

#include <memory>

#include "tarvendil.h"

struct HashTable;
struct Position;
struct PrincipalVariation;
struct SearchContext;

// The private table of the node tests: 2^16 + 3 entries, cleared by every
// makeNodeContext.
HashTable* getNodeTestTable();

// A context for the position of the FEN text (the test fails when it is
// rejected): the fourth thread slot's caches and history rows, reset; the
// private table, cleared; state running in iteration 2, no best move yet, no
// time limit; an empty key history. With collectLines it has an event handler
// and builds lines; the handler passes periodic updates to
// nodeTestPeriodicHook when that is set.
std::unique_ptr<SearchContext> makeNodeContext(const char* fen, bool collectLines);
std::unique_ptr<SearchContext> makeNodeContext(const Position* position, bool collectLines);

// Called from the test handler on every periodicUpdate event; null = none.
extern void (*nodeTestPeriodicHook)(SearchContext* context);

// Puts the root position at the given ply (1..64), as if reached by a pass
// from the ply before (no recapture, the in-check flag of the position), so
// that searchNode, searchQuiescence and searchNullMoveVerification can be
// called on it directly with that ply. The plies before are left as they are.
void enterPly(SearchContext* context, int ply);

// Iterative deepening over the legal root moves with searchNode to the given
// number of plies, every root move with an open window above the best value
// so far (a root move that checks gets a ply more). Returns the root value;
// *bestMove gets the best move, the context's principalVariation its line
// when lines are collected.
int searchRootForTest(SearchContext* context, int plies, Move* bestMove);

// The static evaluation of the context's position with its caches.
int evaluateNodePosition(SearchContext* context);
