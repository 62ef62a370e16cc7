// Reports: turns the events of search thread 0 into UCI "info" lines and
// the final "bestmove" line. Every line is printed under the protocol mutex
// and flushed on its own.
#pragma once

#include "tarvendil.h"

struct SearchContext;

// The event handler installed in the template search context; called by
// search thread 0 with a SearchEvent code.
void handleSearchEvent(int event, SearchContext* context);
// The final principal-variation line, then "bestmove" (with "ponder" when
// the line's second move is legal after the best move). A root position
// without a legal move is answered "bestmove 0000". The caller holds the
// protocol mutex.
void sendBestMove(SearchContext* context);
// The principal-variation line, when at least 250 ms have passed.
void sendPvLine(SearchContext* context);

// The first moves (at most 8) of the root line as coordinate texts separated
// by blanks, in a new 256-byte text that the caller frees.
char* formatPrincipalVariation(const SearchContext* context);
// "cp N", or "mate N" / "mate -N" for values beyond 29500; out holds 24 bytes.
void formatUciScore(int value, char* out);
// "e2e4", promotions with the upper-case piece letter ("e7e8Q"); out holds
// 6 bytes.
void formatCoordinateMove(Move move, char* out);
