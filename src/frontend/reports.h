// Reports: turns the events of search thread 0 into UCI output.
#pragma once

struct SearchContext;

// The event handler installed in the template search context; called by
// search thread 0 with a SearchEvent code.
void handleSearchEvent(int event, SearchContext* context);
// Prints the bestmove (and ponder move) of a finished search.
void sendBestMove(SearchContext* context);
