#include "frontend/reports.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/attacks.h"
#include "core/io.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/tools.h"
#include "frontend/uci.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "search/searchcontext.h"

constexpr int REPORT_LINE_SIZE = 256;
constexpr int PV_TEXT_MOVES = 8;
constexpr int CURRENT_MOVE_DELAY_MS = 500;
constexpr int PV_LINE_DELAY_MS = 250;
constexpr int MATE_SCORE_LIMIT = 29500;

static double getElapsedMs(const SearchContext* context)
{
    return (double)(context->currentTime - context->startTime);
}

void formatUciScore(int value, char* out)
{
    if (value > MATE_SCORE_LIMIT)
        snprintf(out, 24, "mate %d", (VALUE_MATE + 1 - value) / 2);
    else if (value <= -VALUE_MATE)
        snprintf(out, 24, "mate 0"); // mated at the root: the game is over
    else if (value < -MATE_SCORE_LIMIT)
        snprintf(out, 24, "mate -%d", (value + VALUE_MATE) / 2);
    else
        snprintf(out, 24, "cp %d", value);
}

void formatCoordinateMove(Move move, char* out)
{
    writeSquareName(getFromSquare(move), out);
    writeSquareName(getToSquare(move), out + 2);
    out[4] = promotionLetters[getPromotionPiece(move)];
    out[5] = 0;
}

char* formatPrincipalVariation(const SearchContext* context)
{
    const PrincipalVariation* line = &context->principalVariation;
    char* text = (char*)allocateOrDie(REPORT_LINE_SIZE);
    text[0] = 0;
    size_t used = 0;
    int length = line->length < PV_TEXT_MOVES ? line->length : PV_TEXT_MOVES;
    for (int i = 0; i < length && line->moves[i] != NO_MOVE; i++) {
        char move[6];
        formatCoordinateMove(line->moves[i], move);
        used += (size_t)snprintf(text + used, REPORT_LINE_SIZE - used, i == 0 ? "%s" : " %s", move);
    }
    return text;
}

// The principal-variation line of the context.
static void printPvLine(SearchContext* context)
{
    char* moves = formatPrincipalVariation(context);
    char score[24];
    formatUciScore(context->principalVariation.value, score);
    char buffer[REPORT_LINE_SIZE];
    snprintf(buffer, sizeof buffer,
             "info depth %d seldepth %d time %.0f nodes %lld pv %s score %s tbhits %" PRIu64,
             context->iteration, context->selectiveDepth, getElapsedMs(context),
             (long long)getNodeCount(context), moves, score, context->tablebaseHits);
    free(moves);
    sendLine("%s", buffer);
}

static void printCurrentMoveLine(const SearchContext* context)
{
    char move[6];
    formatCoordinateMove(context->currentRootMove, move);
    sendLine("info depth %d seldepth %d currmove %s currmovenumber %d", context->iteration,
             context->selectiveDepth, move, context->rootMoveNumber);
}

// Elapsed time, the nodes of all threads, their speed and the hash fill.
static void printStatisticsLine(const SearchContext* context)
{
    double elapsed = getElapsedMs(context);
    uint64_t nodes = getTotalNodeCount();
    double seconds = elapsed / 1000 > 0.001 ? elapsed / 1000 : 0.001;
    const HashTable* table = context->hashTable;
    double hashFull = table->entryCount == 0
                          ? 0.0
                          : (double)table->usedCount.load(std::memory_order_relaxed) * 1000 /
                                (double)table->entryCount;
    sendLine("info time %0.f nodes %lld nps %.0f hashfull %.0f tbhits %" PRIu64, elapsed,
             (long long)nodes, (double)nodes / seconds, hashFull, context->tablebaseHits);
}

void sendPvLine(SearchContext* context)
{
    if (getElapsedMs(context) < PV_LINE_DELAY_MS)
        return;
    printPvLine(context);
    context->pvLinesSent++;
}

void sendBestMove(SearchContext* context)
{
    ProtocolState* state = &protocolState;
    // 1. The final principal-variation line, whatever the time.
    printPvLine(context);
    context->pvLinesSent++;
    Move best = context->bestMove & 0xffffu;
    char bestText[6];
    formatCoordinateMove(best, bestText);
    // 2. No legal best move (the root has none): the protocol's null move,
    //    so the interface is answered all the same.
    if (!isMoveLegal(&context->rootPosition, best)) {
        state->ponderMove = NO_MOVE;
        sendLine("bestmove 0000");
        state->bestMoveSent = 1;
        return;
    }
    // 3. The next search expects this value.
    protocolTemplateContext.expectedValue = (int16_t)(uint16_t)(context->bestMove >> 16);
    // 4. The ponder candidate: the line's second move.
    const PrincipalVariation* line = &context->principalVariation;
    Move ponder = line->length >= 2 ? (Move)line->moves[1] : NO_MOVE;
    state->ponderMove = ponder;
    // 5. It is announced only when legal after the best move, which is made
    //    on a scratch context so the searched one stays as it is.
    SearchContext scratch;
    setContextPosition(&scratch, &context->rootPosition);
    bool ponderLegal = false;
    if (ponder != NO_MOVE && makeMove(&scratch.board, best) == MAKE_DONE)
        ponderLegal = isMoveLegal(&scratch.board.position, ponder) != 0;
    if (ponderLegal) {
        char ponderText[6];
        formatCoordinateMove(ponder, ponderText);
        sendLine("bestmove %s ponder %s", bestText, ponderText);
    } else {
        state->ponderMove = NO_MOVE;
        sendLine("bestmove %s", bestText);
    }
    // 6. The answer is out: a later "stop" or "go" does not send it again.
    state->bestMoveSent = 1;
}

void handleSearchEvent(int event, SearchContext* context)
{
    lockProtocolMutex();
    switch (event) {
    case searchFinished:
        // A search that ends while pondering or in infinite mode holds its
        // bestmove back.
        if (!protocolState.ponderInProgress && !protocolState.infiniteInProgress)
            sendBestMove(context);
        protocolState.searchInProgress = 0;
        protocolState.ponderInProgress = 0;
        break;
    case newBestMove:
        printPvLine(context);
        context->pvLinesSent++;
        break;
    case rootMoveStarted:
        if (getElapsedMs(context) >= CURRENT_MOVE_DELAY_MS)
            printCurrentMoveLine(context);
        break;
    case periodicUpdate:
        printStatisticsLine(context);
        if (getElapsedMs(context) >= CURRENT_MOVE_DELAY_MS)
            printCurrentMoveLine(context);
        if (context->pvLinesSent == 0)
            sendPvLine(context);
        break;
    default:
        break;
    }
    unlockProtocolMutex();
}
