// Quiescence search: captures, promotions and first-ply safe checks below
// the horizon of the main search.
#include "search/quiescence.h"

#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "evaluation/evaluation.h"
#include "search/search.h"
#include "search/searchcontext.h"

namespace {

constexpr int NO_VALUE = -VALUE_MATE;
// Delta pruning's safety margin: a larger one searches more hopeless
// captures, a smaller one misses captures that positional gains lift to alpha.
constexpr int DELTA_MARGIN = 50;

// A capture that cannot lift the stand-pat value to alpha, even with the
// largest threat against the side to move, is not searched. Queen captures,
// queen promotions, pawn pushes to the seventh rank and checks always are.
bool isDeltaPruned(const Position* p, Move move, int standPat, int threatAgainstMover, int alpha,
                   int* futileValue)
{
    const int from = getFromSquare(move);
    const int to = getToSquare(move);
    const int mover = p->board[from];
    const int victim = p->board[to];
    const int promotion = getPromotionPiece(move);
    int f = standPat + pieceValue[victim] + threatAgainstMover + DELTA_MARGIN;
    if (f >= alpha || pieceType(victim) == QUEEN || pieceType(promotion) == QUEEN)
        return false;
    if (pieceType(mover) == PAWN && rankOf(to) == (colourOf(mover) == WHITE ? 6 : 1))
        return false;
    if (promotion != 0)
        f += pieceValue[promotion] - pieceValue[PAWN];
    if (pieceType(mover) == PAWN && to == p->enPassantSquare)
        f += pieceValue[PAWN];
    if (f >= alpha || doesMoveGiveCheck(move, p))
        return false;
    *futileValue = f;
    return true;
}

} // namespace

int searchQuiescence(SearchContext* context, int alpha, int beta, int ply, int quiescenceDepth,
                     bool pvNode, PrincipalVariation* line)
{
    // 1. Nothing searched yet; the node is counted, the periodic time check
    //    runs, and a stop is honoured once the root has a best move
    //    (iteration 1 always completes).
    NodeStart node;
    int bestValue = NO_VALUE;
    if (!startNode(context, ply, line, &node))
        return 0;
    Position* position = node.position;
    const int side = node.side;
    const bool inCheck = node.inCheck;

    // 2. Repetition within the half-move clock (no fifty-move test here).
    if (isRepeatedInKeyHistory(context))
        return context->drawValue[side];

    // 3. Stand pat on the static evaluation unless in check; the same pass
    //      leaves the largest threat against each side for delta pruning.
    EvaluationState state;
    int standPat = NO_VALUE;
    if (!inCheck) {
        standPat =
            evaluatePosition(position, &state, context->pawnHashTable, context->evalHashTable);
        bestValue = standPat;
        if (bestValue > alpha) {
            alpha = bestValue;
            if (bestValue >= beta)
                return bestValue;
        }
    }

    // 4. Deep enough: no move is made from here on.
    if (ply >= SEARCH_PLY_LIMIT)
        return inCheck ? evaluatePosition(position, &state, context->pawnHashTable,
                                          context->evalHashTable)
                       : standPat;

    // 5. Mate-distance bounds.
    int boundValue;
    if (narrowToMateDistance(&alpha, &beta, ply, inCheck, &boundValue))
        return boundValue;

    // 6. Evasions in check; else captures and promotions, with safe quiet
    //    checks at the first quiescence ply. Losing captures are never searched.
    MoveList list;
    PlyRecord* record = &context->board.plyRecords[ply];
    initQuiescenceMoveList(&list, position, context->killerMoves[ply], context->historyValues,
                           quiescenceDepth, inCheck);
    savePlyState(&context->board);
    const bool deltaPruning = !pvNode && !inCheck;
    const int threatAgainstMover = inCheck ? 0 : state.maxThreat[side];
    const int childDepth = inCheck ? quiescenceDepth : quiescenceDepth - 2;
    PrincipalVariation childLine;
    childLine.moves[0] = (uint16_t)NO_MOVE;
    childLine.length = 0;

    // 7. The move loop, one move at a time in the picker's stage order.
    for (Move move = getNextMove(&list); move != NO_MOVE; move = getNextMove(&list)) {
        // 8. Delta pruning keeps the best bound it could have reached.
        int futileValue;
        if (deltaPruning &&
            isDeltaPruned(position, move, standPat, threatAgainstMover, alpha, &futileValue)) {
            if (futileValue > bestValue)
                bestValue = futileValue;
            continue;
        }

        // 9. Make it; a move that leaves the king attacked is no move.
        if (!makeLegalSearchMove(&context->board, move))
            continue;
        record->givesCheck = isNotInCheck(position) ? 0 : 1;

        // 10. Search the reply; a stop discards the value.
        const int v =
            -searchQuiescence(context, -beta, -alpha, ply + 1, childDepth, pvNode, &childLine);
        unmakeMove(&context->board);
        if (isUnwinding(context))
            return 0;

        // 11. A better move; beyond beta the node is cut off.
        if (takeMoveValue(v, move, &bestValue, &alpha, beta, &childLine, line, node.collectLines) ==
            moveCutOff)
            return v;
    }

    // 12. In check without a legal move: mated.
    return bestValue == NO_VALUE ? ply - VALUE_MATE : bestValue;
}
