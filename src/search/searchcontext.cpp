// Search context: setting up the position of a search and the small
// operations on its records.
#include "search/searchcontext.h"

#include <cstring>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/fen.h"
#include "core/position.h"
#include "search/hash.h"

// Longest half-move clock accepted from FEN text: far beyond any game, far
// from the overflow of the counter that every move increments.
constexpr int32_t MAX_FEN_HALF_MOVE_CLOCK = 1000000;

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

void resetSearchContext(SearchContext* context)
{
    prepareContext(context);
}

// Promoted pieces of a colour beyond its initial set: at most as many as the
// pawns it lacks, which bounds every piece counter and the material weight.
static int countExtraPieces(const Position* p, int colour)
{
    static const int initialCount[4][2] = {{QUEEN, 1}, {ROOK, 2}, {KNIGHT, 2}, {BISHOP, 2}};
    int extra = 0;
    for (const auto& kind : initialCount) {
        int n = countSquares(p->piecesOfCode[kind[0] | colour]);
        if (n > kind[1])
            extra += n - kind[1];
    }
    return extra;
}

// A derived position the search can work on: one king per side, at most 16
// men and 8 pawns a side with no more promoted pieces than missing pawns,
// no pawn on the first or last rank, a sane clock, and the side not to move
// not in check.
static bool isSearchablePosition(const Position* p)
{
    for (int colour = 0; colour < 2; colour++) {
        if (countSquares(p->piecesOfCode[KING | colour]) != 1)
            return false;
        if (p->pieceCount[colour] > 16 || p->pawnCount[colour] > 8)
            return false;
        if (countExtraPieces(p, colour) > 8 - p->pawnCount[colour])
            return false;
    }
    Bitboard pawns = p->piecesOfCode[WHITE_PAWN] | p->piecesOfCode[BLACK_PAWN];
    if (pawns & (rankMask[0] | rankMask[7]))
        return false;
    if (p->halfMoveClock < 0 || p->halfMoveClock > MAX_FEN_HALF_MOVE_CLOCK)
        return false;
    return isPositionLegal(p) != 0;
}

int setContextFromFen(SearchContext* context, const char* fenText)
{
    // Parse into a cleared private position, so a rejected text leaves the
    // context as it was.
    Position candidate;
    std::memset(&candidate, 0, sizeof candidate);
    clearPosition(&candidate);
    if (fenText == nullptr || parseFen(fenText, &candidate) != 0)
        return -1;
    derivePositionData(&candidate);
    if (!isSearchablePosition(&candidate))
        return -1;

    // 1. Root ply, the parsed position.
    context->board.ply = 0;
    context->board.position = candidate;
    // 2. Node count, derived data, default table, draw values, killers.
    prepareContext(context);
    // 3. The root copy.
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
