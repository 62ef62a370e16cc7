#include "core/movepicker.h"

#include "core/attacks.h"
#include "core/movegeneration.h"
#include "core/position.h"
#include "core/see.h"

int captureOrderKey[16];
int promotionOrderValue[16];

int initialiseMoveGeneration()
{
    // Pawn 1, knight 2, bishop 3, rook 4, queen 5, king 6, nothing 0.
    static const int orderKey[16] = {0, 0, 0, 0, 6, 6, 4, 4, 2, 2, 3, 3, 1, 1, 5, 5};
    // Queen first of all; rook, bishop, knight after every quiet move.
    static const int promotionValue[16] = {0,      0,      0,      0,      0, 0, -27996, -27996,
                                           -27998, -27998, -27997, -27997, 0, 0, 4000,   4000};

    for (int i = 0; i < 16; i++) {
        captureOrderKey[i] = orderKey[i];
        promotionOrderValue[i] = promotionValue[i];
    }
    return 0;
}

int getPromotionOrderValue(const int32_t* board, int to, int promotionPiece)
{
    return promotionOrderValue[promotionPiece] + 6 * captureOrderKey[board[to]];
}

namespace {

// Enters killer slot i when it is a quiet move of the same piece that is
// playable here and not the hash move; values 4, 3, 2, 1 by slot.
void tryKillerMove(MoveList* list, int i)
{
    const Move killer = list->killers[i];
    const Position* p = list->position;
    const int from = getFromSquare(killer);
    const int to = getToSquare(killer);
    if (!isMovePseudoLegal(p, killer))
        return;
    if (p->board[to] != 0)
        return;
    if (p->board[from] != (int16_t)(uint16_t)getMoveValue(killer))
        return;
    if (pieceType(p->board[from]) == PAWN && to == p->enPassantSquare)
        return;
    if (isSameMove(killer, list->hashMove))
        return;
    list->moves[list->count++] = packMoveWithValue(from, to, getPromotionPiece(killer), 4 - i);
    list->killerTried[i] = 1;
}

// The killer stage: this ply's two killers, or only when neither is
// playable those of two plies earlier.
void pickKillerMoves(MoveList* list)
{
    for (int i = 0; i < 4; i++)
        list->killerTried[i] = 0;
    list->next = 0;
    list->count = 0;
    if (!list->killers)
        return;
    tryKillerMove(list, 0);
    tryKillerMove(list, 1);
    if (list->count == 0) {
        tryKillerMove(list, 2);
        tryKillerMove(list, 3);
    }
}

// The deferred moves become the stage, in the order they were deferred.
void pickBadCaptures(MoveList* list)
{
    list->count = list->badCaptureCount;
    list->next = 0;
    for (int i = 0; i < list->badCaptureCount; i++)
        list->moves[i] = list->moves[DEFERRED_MOVE_START + i];
}

// Generates the moves of the stage the list has just entered.
void enterStage(MoveList* list, int stage)
{
    switch (stage) {
    case stageCaptures:
        generateCaptures(list);
        break;
    case stageQuiescenceCaptures:
        generateQuiescenceCaptures(list);
        break;
    case stageKillerMoves:
        pickKillerMoves(list);
        break;
    case stageQuietMoves:
        generateQuietMoves(list);
        break;
    case stageBadCaptures:
        pickBadCaptures(list);
        break;
    case stageEvasions:
        generateEvasions(list);
        break;
    case stageCheckingMoves:
        generateCheckingMoves(list, true);
        break;
    case stageSafeQuietChecks:
        generateCheckingMoves(list, false);
        break;
    case stagePawnPushesToSeventh:
        generatePawnPushesToSeventh(list);
        break;
    default:
        // stageEnd (and a hash-move stage after the start): nothing left.
        list->next = 0;
        list->count = 0;
        break;
    }
}

} // namespace

Move getNextMove(MoveList* list)
{
    for (;;) {
        const int stage = moveStageSequence[list->stageIndex];

        // The next entry of the current stage.
        if (list->next < list->count) {
            const Move m = list->moves[list->next++];
            if (stage == stageCaptures || stage == stageQuiescenceCaptures) {
                // Winning or even by piece values, or by exchange; else deferred.
                const int32_t* board = list->position->board;
                if (pieceValue[board[getToSquare(m)]] >= pieceValue[board[getFromSquare(m)]])
                    return m;
                if (getExchangeValue(list->position, m) >= 0)
                    return m;
                appendDeferredMove(list, m);
                continue;
            }
            if (stage == stageSafeQuietChecks) {
                // Checks that lose the checking piece are dropped.
                if (getExchangeValue(list->position, m) >= 0)
                    return m;
                continue;
            }
            return m;
        }

        // The stage is used up: a finished list stays finished, any other
        // moves on to its next stage.
        if (stage == stageEnd)
            return NO_MOVE;
        list->stageIndex++;
        const int nextStage = moveStageSequence[list->stageIndex];
        enterStage(list, nextStage);
        if (nextStage == stageEnd)
            return NO_MOVE;
    }
}
