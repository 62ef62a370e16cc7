// Move words, move lists and the stage plans of the staged picker.
#pragma once

#include <cstdint>

#include "core/position.h"
#include "tarvendil.h"

struct Position;

// ---------------------------------------------------------------------------
// Move word: from 0-5, to 6-11, promotion 12-15, value 16-31
// ---------------------------------------------------------------------------

inline Move packMove(int from, int to, int promotion)
{
    return (Move)from | ((Move)to << 6) | ((Move)promotion << 12);
}

inline Move packMoveWithValue(int from, int to, int promotion, int value)
{
    return packMove(from, to, promotion) | ((Move)value << 16);
}

inline int getFromSquare(Move m) { return (int)(m & 63); }
inline int getToSquare(Move m) { return (int)((m >> 6) & 63); }
inline int getPromotionPiece(Move m) { return (int)((m >> 12) & 15); }

// The value bits as 0..65535; read as int16_t for the signed value.
inline int getMoveValue(Move m) { return (int)(m >> 16); }

inline void setMoveValue(Move* m, int value)
{
    *m = (*m & 0xffffu) | ((Move)(uint16_t)value << 16);
}

inline bool isSameMove(Move a, Move b) { return ((a ^ b) & 0xffffu) == 0; }

// ---------------------------------------------------------------------------
// Stages and plans of the picker
// ---------------------------------------------------------------------------

enum MoveStage {
    stageHashMove = 0,
    stageEnd = 1,
    stageCaptures = 2,
    stageQuiescenceCaptures = 3,
    stageKillerMoves = 4,
    stageQuietMoves = 5,
    stageBadCaptures = 6,
    stageEvasions = 7,
    stageCheckingMoves = 8,
    stageSafeQuietChecks = 9,
    stagePawnPushesToSeventh = 10
};

// Each plan is named by the index where it starts in moveStageSequence.
enum MovePlan {
    standardPlan = 0,
    evasionPlan = 6,
    quiescenceCheckPlan = 9,
    quiescencePlan = 13,
    reducedPlan = 16,
    checkingPlan = 23
};

// The six plans one after another, each from the hash move to its end.
inline constexpr int moveStageSequence[27] = {
    // standard
    stageHashMove, stageCaptures, stageKillerMoves, stageQuietMoves, stageBadCaptures, stageEnd,
    // evasions
    stageHashMove, stageEvasions, stageEnd,
    // quiescence with checks
    stageHashMove, stageCaptures, stageSafeQuietChecks, stageEnd,
    // quiescence
    stageHashMove, stageQuiescenceCaptures, stageEnd,
    // reduced: no plain quiet moves
    stageHashMove, stageCaptures, stageKillerMoves, stageCheckingMoves, stagePawnPushesToSeventh,
    stageBadCaptures, stageEnd,
    // checking
    stageHashMove, stageCaptures, stageCheckingMoves, stageEnd};

inline constexpr int movePlanStart[6] = {standardPlan,   evasionPlan, quiescenceCheckPlan,
                                         quiescencePlan, reducedPlan, checkingPlan};

// ---------------------------------------------------------------------------
// Move list
// ---------------------------------------------------------------------------

constexpr int MOVE_LIST_SIZE = 500;
constexpr int STAGE_MOVE_LIMIT = 250;    // entries 0..249 current stage
constexpr int DEFERRED_MOVE_START = 250; // entries 250..499 deferred area

// The squares one piece of the side to move may go to.
struct TargetSet {
    int square;
    Bitboard targets;
};

struct MoveList {
    Position* position;
    Move* killers; // 4 killers of the ply, or null
    Move hashMove;
    Move moves[MOVE_LIST_SIZE];
    uint8_t killerTried[4];
    TargetSet targetSets[16];
    int count;
    int badCaptureCount;
    int next;
    int stageIndex;
    int targetSetCount;
    uint16_t* history;        // historyValues of the searching context, or null
    int historyMaterialIndex; // getHistoryMaterialIndex of the position, once for all its moves
};

void initMoveList(MoveList* list, Position* position, Move* killers, uint16_t* history,
                  Move hashMove, bool inCheck);
void initReducedMoveList(MoveList* list, Position* position, Move* killers, uint16_t* history,
                         Move hashMove, bool inCheck);
void initCheckingMoveList(MoveList* list, Position* position, uint16_t* history);
void initQuiescenceMoveList(MoveList* list, Position* position, Move* killers, uint16_t* history,
                            int depth, bool inCheck);
void initRootMoveList(MoveList* list, Position* position);

// Start of each piece's block in the per-thread history tables, by piece
// code: 4096 x slot, with the slots king 0, queen 1, rook 2, bishop 3,
// knight 4, pawn 5 for white and the same plus 6 for black.
extern int historyPieceOffset[16];
void fillHistoryPieceOffsets();
// Entries of one history table: 12 pieces x 8 x 8 material counts x 64 squares.
constexpr int HISTORY_TABLE_SIZE = 49152;

// historyPieceOffset[piece on the from square] + min(w, 7) * 64
// + min(b, 7) * 512 + to square, with w and b the white and black knights,
// bishops, rooks and queens on the board (position before the move). The
// material part is the same for every move of a position: a move list takes
// it once, and its generators and the search's move loop read it there.
inline int getHistoryMaterialIndex(const Position* position)
{
    const int white = position->pieceCount[WHITE] - position->pawnCount[WHITE] - 1;
    const int black = position->pieceCount[BLACK] - position->pawnCount[BLACK] - 1;
    return (white > 7 ? 7 : white) * 64 + (black > 7 ? 7 : black) * 512;
}

inline int getHistoryIndexWith(int materialIndex, Move move, const Position* position)
{
    return historyPieceOffset[position->board[getFromSquare(move)]] + materialIndex +
           getToSquare(move);
}

inline int getHistoryIndex(Move move, const Position* position)
{
    return getHistoryIndexWith(getHistoryMaterialIndex(position), move, position);
}

// The history index of a move of the list's position.
inline int getListHistoryIndex(const MoveList* list, Move move)
{
    return getHistoryIndexWith(list->historyMaterialIndex, move, list->position);
}

// Comparator for sorting: negative when a has the higher signed value.
int compareMoveValues(const Move* a, const Move* b);

// Stable sort of entries 0..count-1 by descending signed value.
void sortMoveList(MoveList* list);

// True when one of the count entries has the move's bits 0-15; *index is
// its first position, or count when none matches.
bool findMoveInList(const MoveList* list, Move move, int* index);

// Removes the first entry with the move's bits 0-15, if any.
void removeMoveFromList(MoveList* list, Move move);
