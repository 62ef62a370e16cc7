// Root search.
//
// searchRoot runs one search of a search thread: iterative deepening from
// iteration 1 to 64 over the legal root moves. The first move of an
// iteration is searched in an aspiration window around the previous
// iteration's value, the others with a null window and again when they fail
// high. Between iterations fixed time rules decide whether another one is
// worth starting. The hard limit during an iteration is the time check's
// (search/timecheck.h).
#pragma once

#include <cstdint>

#include "core/move.h"
#include "tarvendil.h"

struct PrincipalVariation;
struct SearchContext;

constexpr int MAX_ITERATION = 64;
// The first root move is searched in a window of centre +- 20, widened by 10
// on each failure and opened fully at the fifth: a narrow window cuts more
// nodes but fails, and is searched again, more often.
constexpr int ASPIRATION_WIDTH = 20;
constexpr int ASPIRATION_WIDENING = 10;
constexpr int ASPIRATION_FAILURES = 5;
constexpr int EASY_MOVE_MARGIN = 150; // first root move this far ahead after iteration 1
constexpr int VALUE_DROP_MARGIN = 50; // a drop larger than this is a failing iteration

// Runs the search of the context's position and returns the final best move
// (bits 0-15) with its value (bits 16-31). solutions is null for an ordinary
// search; a test-suite search passes its solution moves, which changes the
// termination rules and the node count left in the context.
Move searchRoot(SearchContext* context, const MoveList* solutions);

// Records a new best root move: entry gets the value, the root line becomes
// the move and line (with a handler), bestMove := entry, newBestMove is
// raised. Does nothing once the state is no longer searchRunning.
void registerBestMove(SearchContext* context, Move* entry, int value,
                      const PrincipalVariation* line);

// Searches the root move that has been made inside an aspiration window
// around centre, widening on failure; returns its value, or -30000 when the
// move does not beat alpha. A fail high registers the move at once.
int searchRootMoveWithAspiration(SearchContext* context, PrincipalVariation* line, Move* entry,
                                 int alpha, int depth, int centre);

// Fills list with the legal moves of the context's position, ordered by the
// standard plan's values (stable for equal values).
void buildRootMoveList(SearchContext* context, MoveList* list);
