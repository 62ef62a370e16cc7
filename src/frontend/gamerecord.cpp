#include "frontend/gamerecord.h"

#include <cstdlib>

#include "core/attacks.h"
#include "core/move.h"
#include "core/tools.h"
#include "frontend/gosetup.h"
#include "search/searchcontext.h"

const char* const pgnTagNames[PGN_TAG_COUNT] = {
    "Event",    "Site",  "Date", "Round",       "White",      "Black",
    "Result",   "SetUp", "FEN",  "WhiteTitle",  "BlackTitle", "WhiteElo",
    "BlackElo", "ECO",   "NIC",  "TimeControl", "Termination"};

void resetGameRecord(GameRecord* record)
{
    record->tagValues[fenTag][0] = 0;
    record->tagValues[setUpTag][0] = 0;
    record->moveText = nullptr;
    record->firstNode = nullptr;
    record->lastNode = nullptr;
}

void releaseGameRecord(GameRecord* record)
{
    free(record->moveText);
    freeMoveNodes(record->firstNode);
    resetGameRecord(record);
}

void deleteGameRecord(GameRecord* record)
{
    if (record == nullptr)
        return;
    releaseGameRecord(record);
    free(record);
}

MoveNode* createMoveNode(const Position* before, MoveNode* previous)
{
    MoveNode* node = (MoveNode*)allocateOrDie(sizeof(MoveNode));
    node->fromSquare = -1;
    node->toSquare = -1;
    node->promotionPiece = 0;
    node->positionBefore = *before;
    node->previousNode = previous;
    node->nextNode = nullptr;
    node->firstVariation = nullptr;
    node->commentText = nullptr;
    node->nagText = nullptr;
    return node;
}

void freeMoveNodes(MoveNode* node)
{
    // The main line is walked in a loop, so a game of thousands of moves
    // does not nest one call per move; variations recurse (their depth is
    // the nesting of the PGN text).
    while (node != nullptr) {
        MoveNode* next = node->nextNode;
        freeMoveNodes(node->firstVariation);
        free(node->commentText);
        free(node->nagText);
        free(node);
        node = next;
    }
}

int appendGameMove(GameRecord* record, Move move)
{
    // The record's current position; a FEN tag that cannot be searched
    // gives no position, so no move can be appended to it.
    SearchContext scratch;
    if (setContextFromGame(&scratch, record) != 0)
        return -1;
    if (!isMoveLegal(&scratch.board.position, move))
        return -1;
    // A node with the position before the move, linked after the last one.
    MoveNode* node = createMoveNode(&scratch.board.position, record->lastNode);
    node->fromSquare = getFromSquare(move);
    node->toSquare = getToSquare(move);
    node->promotionPiece = getPromotionPiece(move);
    if (record->lastNode == nullptr)
        record->firstNode = node;
    else
        record->lastNode->nextNode = node;
    record->lastNode = node;
    return 0;
}

Move getNodeMove(const MoveNode* node)
{
    return packMove(node->fromSquare, node->toSquare, node->promotionPiece);
}
