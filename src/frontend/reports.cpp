#include "frontend/reports.h"

// PLACEHOLDER until the search reports are built: no search runs, so there
// is nothing to report.
void handleSearchEvent(int event, SearchContext* context) {}

// PLACEHOLDER until the search reports are built.
void sendBestMove(SearchContext* context) {}
