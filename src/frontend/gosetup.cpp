#include "frontend/gosetup.h"

#include <cstdint>

#include "core/makemove.h"
#include "frontend/gamerecord.h"
#include "frontend/uci.h"
#include "search/coordination.h"
#include "search/searchcontext.h"

int setContextFromGame(SearchContext* context, const GameRecord* game)
{
    // No move yet: the FEN of a set-up game, else the start position.
    const MoveNode* node = game->lastNode;
    if (node == nullptr) {
        const char* fen =
            game->tagValues[setUpTag][0] != 0 ? game->tagValues[fenTag] : START_POSITION_FEN;
        return setContextFromFen(context, fen);
    }
    // The position before the last move as root.
    setContextPosition(context, &node->positionBefore);
    makeMove(&context->board, getNodeMove(node));
    // A move by black completes a full move; a number read from the
    // FEN stays within range.
    if (context->board.position.activeColor == WHITE &&
        context->board.position.moveNumber < INT32_MAX)
        context->board.position.moveNumber++;
    // The position after the last move becomes the root.
    setContextPosition(context, &context->board.position);
    resetSearchContext(context);
    // Keys of the positions before the root, newest in entry 99.
    for (int i = KEY_HISTORY_ROOT - 1; i >= 0 && node != nullptr; i--) {
        context->board.keyHistory[i] = node->positionBefore.hashValue;
        node = node->previousNode;
    }
    return 0;
}

void stopSearch()
{
    stopSearchThreads();
    protocolState.ponderInProgress = 0;
    protocolState.infiniteInProgress = 0;
}

// Moves left in the time period, at least minimum.
static int64_t getMovesLeft(const TimeControl* clock, int64_t minimum)
{
    int64_t movesPlayed = clock->movesPlayed < 0 ? 0 : clock->movesPlayed;
    int64_t movesLeft = clock->periodEndMove - movesPlayed % clock->periodEndMove;
    return movesLeft < minimum ? minimum : movesLeft;
}

int64_t computeTargetTime(const TimeControl* clock)
{
    // Movetime: twice the movetime, so the limit ends the search.
    if (clock->remainingMs < 0)
        return 2 * clock->incrementMs;
    // Moves to go: an equal share of the clock.
    if (clock->periodEndMove > 0)
        return clock->remainingMs / getMovesLeft(clock, 2);
    // Increment: a twentieth of the clock plus the increment.
    if (clock->incrementMs > 0)
        return clock->remainingMs / 20 + clock->incrementMs;
    // Sudden death: a thirtieth of the clock.
    return clock->remainingMs / 30;
}

int64_t computeMaximumTime(const TimeControl* clock)
{
    // Movetime: the movetime itself.
    if (clock->remainingMs < 0)
        return clock->incrementMs;
    // Moves to go: five shares, at least ten moves assumed left.
    if (clock->periodEndMove > 0)
        return 5 * clock->remainingMs / getMovesLeft(clock, 10);
    // Otherwise a safety margin of 2.25 s (or a tenth of the clock), but
    // no more than a quarter of the clock plus the increment.
    int64_t withMargin = clock->remainingMs + clock->incrementMs - CLOCK_SAFETY_MARGIN_MS;
    int64_t tenth = clock->remainingMs / 10;
    int64_t longest = withMargin > tenth ? withMargin : tenth;
    int64_t quarter = clock->remainingMs / 4 + clock->incrementMs;
    return longest < quarter ? longest : quarter;
}

bool isClockNearlyEmpty(const TimeControl* clock)
{
    return clock->remainingMs >= 0 && clock->remainingMs < CLOCK_SAFETY_MARGIN_MS;
}
