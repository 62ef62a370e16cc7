// Quiescence search: the tactics below the horizon of the main search.
//
// The side to move may stand on its static evaluation or try captures and
// promotions (at the first quiescence ply also quiet checks that do not lose
// material); a side in check answers the check and cannot stand pat. Captures
// are delta-pruned against the largest threat the evaluation found against
// the side to move. No hash table, no tablebase, no fifty-move test, no
// killer or history update.
#pragma once

#include "tarvendil.h"

struct PrincipalVariation;
struct SearchContext;

// Fail-soft value of the context's position at distance ply from the root
// within (alpha, beta). quiescenceDepth is 0 at the call from searchNode and
// drops by 2 a ply except in check; at 0 or more quiet checks are tried.
// pvNode switches delta pruning off and is passed on. line receives the
// node's line in a context with an event handler (length 0 on entry).
int searchQuiescence(SearchContext* context, int alpha, int beta, int ply, int quiescenceDepth,
                     bool pvNode, PrincipalVariation* line);
