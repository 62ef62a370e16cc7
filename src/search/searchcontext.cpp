// Search context: setting up the position of a search and the small
// operations on its records.
#include "search/searchcontext.h"

#include <cstring>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/fen.h"
#include "core/position.h"
#include "search/hash.h"

void setContextPosition(SearchContext* context, const Position* position)
{
    context->board.ply = 0;
    context->board.position = *position;
    context->rootPosition = context->board.position;
}

// The part of a reset that setContextFromFen shares.
static void prepareContext(SearchContext* context)
{
    setNodeCount(context, 0);
    derivePositionData(&context->board.position);
    context->hashTable = &defaultHashTable;
    context->settings = defaultSearchSettings;
    context->drawValue[0] = 0;
    context->drawValue[1] = 0;
    context->requestTime = 0;
    context->lowClock = 0;
    for (int ply = 0; ply < 64; ply++)
        for (int i = 0; i < 4; i++)
            context->killerMoves[ply][i] = NO_MOVE;
}

void resetSearchContext(SearchContext* context) { prepareContext(context); }

int setContextFromFen(SearchContext* context, const char* fenText)
{
    Position candidate;
    if (fenText == nullptr || parseSearchableFen(fenText, &candidate) != 0)
        return -1;

    // Root ply, the parsed position.
    context->board.ply = 0;
    context->board.position = candidate;
    // Node count, derived data, default table, draw values, killers.
    prepareContext(context);
    context->rootPosition = context->board.position;
    return 0;
}

void prependPvMove(const PrincipalVariation* child, PrincipalVariation* line, Move move)
{
    // The child's moves first (memmove: the lines may overlap), then the new
    // head; a line never grows past its 66 slots.
    int length = child->length;
    if (length < 0)
        length = 0;
    if (length > MAX_PV_LENGTH - 1)
        length = MAX_PV_LENGTH - 1;
    std::memmove(line->moves + 1, child->moves, (size_t)length * sizeof line->moves[0]);
    line->moves[0] = (uint16_t)(move & 0xffff);
    line->length = length + 1;
}

bool isRepeatedInKeyHistory(const SearchContext* context)
{
    const Position* p = &context->board.position;
    if (p->halfMoveClock < 4)
        return false;
    int newest = KEY_HISTORY_ROOT + context->board.ply - 4;
    int oldest = KEY_HISTORY_ROOT + context->board.ply - p->halfMoveClock;
    if (oldest < 0)
        oldest = 0;
    for (int i = newest; i >= oldest; i -= 2)
        if (context->board.keyHistory[i] == p->hashValue)
            return true;
    return false;
}
