/*
 * Builds search contexts that run on the calling thread and drives the node search from them,
 * either directly or through a small root loop. The contexts borrow the same table, caches and
 * history rows, and makeNodeContext clears these, so making a second context wipes what the first
 * had stored. enterPly prepares a direct call at a chosen ply, while searchRootForTest makes the
 * root moves itself and calls searchNode at ply 1.
 */
#include "node_testing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/search.h"
#include "search/searchcontext.h"

// Stays set across contexts until it is put back to null, and is reached only through contexts
// made with collectLines.
void (*nodeTestPeriodicHook)(SearchContext* context) = nullptr;

namespace {

constexpr int TEST_SLOT = 3;

// Static storage leaves entries null at first, which getNodeTestTable takes to mean that the table
// has no size yet.
HashTable nodeTestTable;

void nodeTestHandler(int event, SearchContext* context)
{
    if (event == periodicUpdate && nodeTestPeriodicHook != nullptr)
        nodeTestPeriodicHook(context);
}

// Must run after the position is set, because the in-check flag of ply 0 is computed from the
// board.
void prepareNodeContext(SearchContext* context, bool collectLines)
{
    HashTable* table = getNodeTestTable();
    clearHashTable(table);
    context->hashTable = table;
    context->pawnHashTable = pawnHashTables[TEST_SLOT];
    context->evalHashTable = evalHashTables[TEST_SLOT];
    clearPawnHash(context->pawnHashTable);
    clearEvalHash(context->evalHashTable);
    context->historyValues = historyValueTables[TEST_SLOT];
    context->historyTries = historyTryTables[TEST_SLOT];
    context->historyHits = historyHitTables[TEST_SLOT];
    // Gets the rows through the context, so the three history pointers are assigned first.
    resetHistoryTables(context);
    std::memset(context->board.keyHistory, 0, sizeof context->board.keyHistory);
    context->iteration = 2;
    context->selectiveDepth = 0;
    context->bestMove = NO_MOVE;
    context->state = searchRunning;
    context->stopRequested = 0;
    context->ponderMode = 0;
    context->targetTime = 0;
    context->maximumTime = 0;
    context->eventHandler = collectLines ? nodeTestHandler : nullptr;
    context->collectLines = collectLines ? 1 : 0;
    context->threadIndex = TEST_SLOT;
    context->board.plyRecords[0].givesCheck = isNotInCheck(&context->board.position) ? 0 : 1;
    context->board.plyRecords[0].currentMove = NO_MOVE;
    context->board.plyRecords[0].capturedPiece = 0;
}

} // namespace

HashTable* getNodeTestTable()
{
    // Only the first call sets the size; later calls return the table with its contents. The
    // clearing for each new context is done in prepareNodeContext.
    if (nodeTestTable.entries == nullptr) {
        resetHashTable(&nodeTestTable);
        setHashTableSize(&nodeTestTable, 16);
        clearHashTable(&nodeTestTable);
    }
    return &nodeTestTable;
}

std::unique_ptr<SearchContext> makeNodeContext(const char* fen, bool collectLines)
{
    auto context = std::make_unique<SearchContext>();
    std::memset(context.get(), 0, sizeof(SearchContext));
    EXPECT_EQ(setContextFromFen(context.get(), fen), 0) << fen;
    prepareNodeContext(context.get(), collectLines);
    return context;
}

std::unique_ptr<SearchContext> makeNodeContext(const Position* position, bool collectLines)
{
    auto context = std::make_unique<SearchContext>();
    std::memset(context.get(), 0, sizeof(SearchContext));
    setContextPosition(context.get(), position);
    resetSearchContext(context.get());
    prepareNodeContext(context.get(), collectLines);
    return context;
}

void enterPly(SearchContext* context, int ply)
{
    // The ply must be at least 1, since the record and the key before it are written: ply 3
    // changes plyRecords[2] and the key at KEY_HISTORY_ROOT + 2.
    PlyRecord* previous = &context->board.plyRecords[ply - 1];
    previous->currentMove = 0; // a pass: nothing to recapture
    previous->capturedPiece = 0;
    previous->givesCheck = isNotInCheck(&context->board.position) ? 0 : 1;
    // The complement differs from the current key in every bit, so the ply before cannot look like
    // a repetition of this position.
    context->board.keyHistory[KEY_HISTORY_ROOT + ply - 1] = ~context->board.position.hashValue;
    context->board.ply = ply;
}

int searchRootForTest(SearchContext* context, int plies, Move* bestMove)
{
    Position* position = &context->board.position;
    // 1. The legal root moves in the standard plan's order.
    Move moves[STAGE_MOVE_LIMIT];
    int count = 0;
    MoveList picker;
    initMoveList(&picker, position, context->killerMoves[0], context->historyValues, NO_MOVE,
                 false);
    for (Move m = getNextMove(&picker); m != NO_MOVE; m = getNextMove(&picker))
        if (isMoveLegal(position, m) && count < STAGE_MOVE_LIMIT)
            moves[count++] = m & 0xffff;
    *bestMove = NO_MOVE;
    // Without a legal move the result is -VALUE_MATE with NO_MOVE, for stalemate as well as for
    // mate.
    int best = -VALUE_MATE;
    if (count == 0)
        return best;
    // 2. Deeper and deeper, the last best move first.
    for (int iteration = 1; iteration <= plies; iteration++) {
        // The context's iteration starts at 2, as in prepareNodeContext, so the first two passes
        // both show 2 while their depths differ.
        context->iteration = iteration < 2 ? 2 : iteration;
        best = -VALUE_MATE;
        int bestIndex = 0;
        savePlyState(&context->board);
        for (int i = 0; i < count; i++) {
            PrincipalVariation line;
            line.length = 0;
            makeSearchMove(&context->board, moves[i]);
            const bool check = !isNotInCheck(position);
            context->board.plyRecords[0].givesCheck = check ? 1 : 0;
            // Two depth units make one ply. In iteration 3 a quiet move gets 6 and its reply is
            // searched with 4; a checking move gets 8 and its reply 6.
            const int depth = 2 * iteration + (check ? 2 : 0);
            const int v =
                -searchNode(context, -VALUE_MATE, -best, 1, depth - 2, true, false, &line);
            unmakeMove(&context->board);
            // The comparison is strict, so among equal values the earlier move stays best. The
            // next move's window starts at the new best value.
            if (v > best) {
                best = v;
                bestIndex = i;
                if (context->collectLines)
                    prependPvMove(&line, &context->principalVariation, moves[i]);
            }
        }
        // 3. The best move leads the next iteration.
        const Move first = moves[bestIndex];
        // Moves ahead of the best one shift down a place and keep their order: A B C D with C best
        // becomes C A B D.
        for (int i = bestIndex; i > 0; i--)
            moves[i] = moves[i - 1];
        moves[0] = first;
        *bestMove = first;
    }
    return best;
}

int evaluateNodePosition(SearchContext* context)
{
    EvaluationState state;
    return evaluatePosition(&context->board.position, &state, context->pawnHashTable,
                            context->evalHashTable);
}
