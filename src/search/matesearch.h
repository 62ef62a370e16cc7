// Matesearch: which root moves force mate in at most N moves.
//
// A fixed-depth negamax search over null windows placed at mate scores, one
// ply per depth unit, without evaluation, quiescence, pruning or
// extensions. The attacker's last move is only tried when it gives check,
// and the position after it is judged by isCheckmate. Iteration n searches
// 2n - 1 plies with the root window (30000 - 2n, 30001 - 2n), which is never
// narrowed, so every root move that mates within n moves is found; each is
// appended to the result list with its root value (30001 - 2k for a mate in
// k) in every iteration from the one in which it is first found.
#pragma once

#include "core/move.h"
#include "tarvendil.h"

struct HashTable;
struct Position;
struct PrincipalVariation;
struct SearchContext;

// Deepest mate search: its last move is made at ply 2N - 2, which must stay
// within the context's ply records and key history (ply 64 for 33 moves).
constexpr int MATE_SEARCH_MAX_MOVES = 33;

// Runs iterations 1..mateMoves (clamped to MATE_SEARCH_MAX_MOVES; nothing
// below 1) on the context's position. On return mates holds the mating root
// moves, the context the root line of the best mate, bestMove (a legal root
// move whenever the root has one), the times and the node count. The search
// honours the context's stop flag; a search that is not stopped completes
// all its iterations. Raises newBestMove for every mating move appended and
// searchFinished once at the end when the context has an event handler.
void runMateSearch(SearchContext* context, MoveList* mates, int mateMoves);

// One iteration at the root; returns the best root value.
int searchMateRoot(SearchContext* context, int alpha, int beta, int depth, MoveList* mates);

// One node below the root at distance ply; line receives its principal
// variation.
int searchMateNode(SearchContext* context, int alpha, int beta, int ply, int depth,
                   PrincipalVariation* line);

// True when the side to move, which must be in check, has no legal way out.
bool isCheckmate(const Position* position);

// Clears the table when a mate search has filled it since it was last
// cleared. Its entries ("no mate" bounds of value 0 among them) answer only
// the mate search's own questions, so a search of another kind must not
// start on them. Call it from one thread while no search uses the table.
void forgetMateSearchEntries(HashTable* table);
