// Game records: PGN tags and the tree of moves, each node holding the
// position before its move.
#pragma once

#include "core/position.h"
#include "tarvendil.h"

constexpr int PGN_TAG_COUNT = 17;
constexpr int PGN_TAG_SIZE = 256; // 255 characters and the NUL

// Index of each tag in GameRecord::tagValues, in pgnTagNames order.
enum PgnTagIndex {
    eventTag,
    siteTag,
    dateTag,
    roundTag,
    whiteTag,
    blackTag,
    resultTag,
    setUpTag,
    fenTag,
    whiteTitleTag,
    blackTitleTag,
    whiteEloTag,
    blackEloTag,
    ecoTag,
    nicTag,
    timeControlTag,
    terminationTag
};

extern const char* const pgnTagNames[PGN_TAG_COUNT];

struct MoveNode {
    int fromSquare;     // -1 at creation
    int toSquare;       // -1 at creation
    int promotionPiece; // white code of the new piece, 0 none
    Position positionBefore;
    MoveNode* previousNode;   // for a variation's first move: the move before the one it replaces
    MoveNode* nextNode;       // next move of the same line (owned)
    MoveNode* firstVariation; // first alternative to this move (owned)
    char* commentText;        // owned, or null
    char* nagText;            // "$n" words joined by one blank, owned, or null
};

struct GameRecord {
    char tagValues[PGN_TAG_COUNT][PGN_TAG_SIZE];
    char* moveText;      // move-text section as read (owned), or null
    MoveNode* firstNode; // main line (owned), or null
    MoveNode* lastNode;  // last main-line move kept by appendGameMove
};

// Empties the FEN and SetUp tags and forgets the moves; frees nothing.
void resetGameRecord(GameRecord* record);
// Frees the move text and the node tree, then resets the record.
void releaseGameRecord(GameRecord* record);
// Releases the record and frees it.
void deleteGameRecord(GameRecord* record);
MoveNode* createMoveNode(const Position* before, MoveNode* previous);
// Frees the node, its next-move chain, its variations and its texts.
void freeMoveNodes(MoveNode* node);
// Appends the move after the last move when it is legal there: 0, else -1
// with the record unchanged.
int appendGameMove(GameRecord* record, Move move);
Move getNodeMove(const MoveNode* node);
