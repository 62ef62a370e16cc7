#include "search/history.h"

#include "core/move.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "search/searchcontext.h"

uint16_t historyValueTables[MAX_SEARCH_THREADS][HISTORY_TABLE_SIZE];
uint16_t historyTryTables[MAX_SEARCH_THREADS][HISTORY_TABLE_SIZE];
uint16_t historyHitTables[MAX_SEARCH_THREADS][HISTORY_TABLE_SIZE];

const int32_t futilityMargin[6] = {150, 150, 350, 350, 550, 550};

void addKillerMove(Move* killerMoves, Move killer)
{
    if (killerMoves[0] == killer)
        return;
    killerMoves[1] = killerMoves[0];
    killerMoves[0] = killer;
}

void halveHistoryValues(SearchContext* context)
{
    for (int i = 0; i < HISTORY_TABLE_SIZE; i++)
        context->historyValues[i] = static_cast<uint16_t>((context->historyValues[i] + 1) >> 1);
}

void halveHistoryCounts(SearchContext* context)
{
    for (int i = 0; i < HISTORY_TABLE_SIZE; i++) {
        context->historyTries[i] = static_cast<uint16_t>((context->historyTries[i] + 1) >> 1);
        context->historyHits[i] = static_cast<uint16_t>((context->historyHits[i] + 1) >> 1);
    }
}

void clearHistoryValues(SearchContext* context)
{
    for (int i = 0; i < HISTORY_TABLE_SIZE; i++)
        context->historyValues[i] = 0;
}

void resetHistoryTables(SearchContext* context)
{
    // Counts start at 1 so that the ratio hits / tries is always defined.
    for (int i = 0; i < HISTORY_TABLE_SIZE; i++) {
        context->historyValues[i] = 0;
        context->historyTries[i] = 1;
        context->historyHits[i] = 1;
    }
}

void updateHistoryAndKillers(SearchContext* context, Move bestMove, int bestValue, int beta,
                             int plies, const int* quietMoveIndexes, int quietMoveCount)
{
    const Position* position = &context->board.position;

    // Only a quiet best move teaches anything.
    if ((bestMove & 0xFFFF) == NO_MOVE || !isQuietMove(bestMove, position))
        return;

    // History value by depth; an overflowing value halves the whole table.
    int index = getHistoryIndex(bestMove, position);
    context->historyValues[index] = static_cast<uint16_t>(context->historyValues[index] + plies);
    if (context->historyValues[index] > HISTORY_LIMIT)
        halveHistoryValues(context);

    // Killer word: the move with the code of its piece in the value bits.
    Move killer = static_cast<Move>(position->board[bestMove & 63]) << 16 | (bestMove & 0xFFFF);
    addKillerMove(context->killerMoves[context->board.ply], killer);

    // At a cut-off every quiet move searched was tried, and the best move hit.
    if (bestValue < beta)
        return;
    for (int k = 0; k < quietMoveCount; k++) {
        int tried = quietMoveIndexes[k];
        context->historyTries[tried] = static_cast<uint16_t>(context->historyTries[tried] + 1);
        if (context->historyTries[tried] >= HISTORY_LIMIT)
            halveHistoryCounts(context);
    }
    context->historyHits[index] = static_cast<uint16_t>(context->historyHits[index] + 1);
}
