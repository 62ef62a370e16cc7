/*
 * Prepares move lists for the staged picker and supplies the sorting, lookup and removal that the
 * generators use on them. The initialisers share one reset and differ in the plan they start, in
 * whether a hash move is entered and in whether the killer flags are cleared.
 */
#include "core/move.h"

#include "core/position.h"

// Common start of every initialiser: an empty list at the start of a plan.
static void startList(MoveList* list, Position* position, Move* killers, uint16_t* history,
                      Move hashMove, int plan)
{
    list->position = position;
    list->killers = killers;
    list->history = history;
    list->historyMaterialIndex = position ? getHistoryMaterialIndex(position) : 0;
    list->hashMove = hashMove;
    list->next = 0;
    list->count = 0;
    list->badCaptureCount = 0;
    list->targetSetCount = 0;
    // The plan value is itself an index into moveStageSequence, so 6 starts at the evasion plan's
    // hash-move stage.
    list->stageIndex = plan;
}

static void clearKillerTried(MoveList* list)
{
    for (int i = 0; i < 4; i++)
        list->killerTried[i] = 0;
}

// Not in check, a hash move becomes the first entry, value bits and all;
// in check the evasion generator lifts it to the front instead.
static void enterHashMove(MoveList* list, Move hashMove, bool inCheck)
{
    if (!inCheck && hashMove != NO_MOVE) {
        list->moves[0] = hashMove;
        list->count = 1;
    }
}

void initMoveList(MoveList* list, Position* position, Move* killers, uint16_t* history,
                  Move hashMove, bool inCheck)
{
    startList(list, position, killers, history, hashMove, inCheck ? evasionPlan : standardPlan);
    enterHashMove(list, hashMove, inCheck);
}

void initReducedMoveList(MoveList* list, Position* position, Move* killers, uint16_t* history,
                         Move hashMove, bool inCheck)
{
    startList(list, position, killers, history, hashMove, inCheck ? evasionPlan : reducedPlan);
    enterHashMove(list, hashMove, inCheck);
}

void initCheckingMoveList(MoveList* list, Position* position, uint16_t* history)
{
    startList(list, position, nullptr, history, NO_MOVE, checkingPlan);
    clearKillerTried(list);
}

void initQuiescenceMoveList(MoveList* list, Position* position, Move* killers, uint16_t* history,
                            int depth, bool inCheck)
{
    const int plan = inCheck ? evasionPlan : depth >= 0 ? quiescenceCheckPlan : quiescencePlan;
    startList(list, position, killers, history, NO_MOVE, plan);
    // The quiescence plans have no killer stage to set these flags, yet noteTriedKillers reads
    // them whenever killers is non-null; stale ones would drop quiet moves as already returned.
    clearKillerTried(list);
}

void initRootMoveList(MoveList* list, Position* position)
{
    // Without a history table quietValue gives every quiet move the same value, so quiet moves
    // stay in generation order.
    startList(list, position, nullptr, nullptr, NO_MOVE, checkingPlan);
    clearKillerTried(list);
}

int compareMoveValues(const Move* a, const Move* b)
{
    // The casts restore the sign: value bits 0xffff count as -1 and sort after 0. Subtracting as
    // int cannot overflow.
    return (int)(int16_t)getMoveValue(*b) - (int)(int16_t)getMoveValue(*a);
}

void sortMoveList(MoveList* list)
{
    // Insertion sort: stable, so moves of equal value keep their generation
    // order, and it needs no buffer on the search's hot path.
    Move* moves = list->moves;
    for (int i = 1; i < list->count; i++) {
        const Move m = moves[i];
        int j = i;
        while (j > 0 && compareMoveValues(&moves[j - 1], &m) > 0) {
            moves[j] = moves[j - 1];
            j--;
        }
        moves[j] = m;
    }
}

bool findMoveInList(const MoveList* list, Move move, int* index)
{
    int i = 0;
    while (i < list->count && !isSameMove(list->moves[i], move))
        i++;
    *index = i;
    return i < list->count;
}

void removeMoveFromList(MoveList* list, Move move)
{
    int i;
    if (!findMoveInList(list, move, &i))
        return;
    // Closing the gap by shifting keeps the descending order that insertByBisection and
    // addCapturesFromSquare rely on for later insertions.
    for (; i + 1 < list->count; i++)
        list->moves[i] = list->moves[i + 1];
    list->count--;
}

int historyPieceOffset[16];

// Must run before any history index is taken; until then all offsets are zero and all pieces share
// one block.
void fillHistoryPieceOffsets()
{
    // A black pawn gets 4096 * (5 + 6) = 45056; adding the largest material and square part, 4095,
    // gives 49151, the table's last entry.
    static const int whiteSlot[16] = {0, 0, 0, 0, 0, 0, 2, 2, 4, 4, 3, 3, 5, 5, 1, 1};
    for (int code = 0; code < 16; code++)
        historyPieceOffset[code] = code < KING ? 0 : 4096 * (whiteSlot[code] + 6 * colourOf(code));
}
