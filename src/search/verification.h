// Null-move verification and threat tests of the main search.
#pragma once

#include "tarvendil.h"

struct Position;
struct PrincipalVariation;
struct SearchContext;

// Confirms a null-move cut-off in a deep node that is not in check: a plain
// full-width search of the position at ply to depth units, without pruning,
// reductions, hash cut-offs or table stores; a checking move keeps the
// depth. hashMove (NO_MOVE or pseudo-legal) is tried first. Returns the value
// within (alpha, beta) in fail-soft form, the draw value when no move is
// legal, or 0 once the search is being stopped.
int searchNullMoveVerification(SearchContext* context, int alpha, int beta, int ply, int depth,
                               Move hashMove, PrincipalVariation* line);

// The threat revealed by a failed null move (the opponent's best reply to
// the pass) has to do with the move that led to the node: it is made by the
// piece that just moved, runs through the square it left, or goes there.
bool isThreatConnected(Move previousMove, Move threatMove, const Position* position);

// The quiet move of the side to move, not yet made, answers the threat: it
// takes the threatened piece away, interposes on the threat's line, or
// defends the threatened piece, without losing material by exchange.
bool isThreatParried(Move move, Move threatMove, const Position* position);
