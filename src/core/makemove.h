// Making and unmaking moves on the working position of a search context.
//
// Every make saves what the unmake needs in the ply record of the ply it is
// made from, writes the position key into the key history and advances the
// ply. The search saves the move-independent part once per node with
// savePlyState and then uses makeSearchMove; every other caller uses
// makeMove, which saves the whole record itself.
#pragma once

#include "tarvendil.h"

struct SearchContext;

// A make from this ply or beyond is refused: the ply records end at 66 and
// the ply stays below 66.
constexpr int MAKE_PLY_LIMIT = 65;

// Result of a make: 0 made; 1 made, but a castling king started on or
// crossed an attacked square (the caller takes the move back as illegal);
// -1 refused at MAKE_PLY_LIMIT, nothing changed and nothing to take back.
constexpr int MAKE_DONE = 0;
constexpr int MAKE_CASTLING_ATTACKED = 1;
constexpr int MAKE_REFUSED = -1;

// Saves the node part of the ply record of the current ply.
void savePlyState(SearchContext* context);

// Preconditions: the move is pseudo-legal in the position or a null move
// (from = to), and for the search makes savePlyState ran at this node.
int makeSearchMove(SearchContext* context, Move move);

// Makes the move with makeSearchMove and keeps it only when it is legal:
// false, with the move taken back, for a castling king that started on or
// crossed an attacked square and for a move that leaves the own king
// attacked; false, with nothing made, when the ply records are full.
bool makeLegalSearchMove(SearchContext* context, Move move);
int makeSearchMoveWhite(SearchContext* context, Move move);
int makeSearchMoveBlack(SearchContext* context, Move move);
int makeMove(SearchContext* context, Move move);

// Takes back the move made from ply - 1; nothing at ply 0.
void unmakeMove(SearchContext* context);
