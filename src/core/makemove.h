// Making and unmaking moves on the working position of a board context.
//
// Every make saves what the unmake needs in the ply record of the ply it is
// made from, writes the position key into the key history and advances the
// ply. The search saves the move-independent part once per node with
// savePlyState and then uses makeSearchMove; every other caller uses
// makeMove, which saves the whole record itself.
#pragma once

#include "core/position.h"
#include "tarvendil.h"

constexpr int PLY_RECORD_COUNT = 66;  // plies 0..65
constexpr int KEY_HISTORY_SIZE = 166; // 100 game positions before the root, then one per ply
constexpr int KEY_HISTORY_ROOT = 100; // entry of the root position
// The node at ply p and the move made from it. The node part (pawnKey,
// enPassantSquare, kingSquare, castlingRights, halfMoveClock, occupied,
// piecesOfColor) is written once per node by savePlyState, the rest with
// each move.
struct PlyRecord {
    Move currentMove;          // the move made from this ply
    uint8_t givesCheck;        // that move gives check
    int32_t capturedPiece;     // piece on the target square before the move, 0 = none
    int32_t movedPiece;        // castling rook, en-passant victim, or promoting pawn
    int32_t displacedPiece;    // castling: former content of the rook's target square
    int32_t enPassantSquare;   // before the move, -1 = none
    int32_t movedPieceSquare;  // rook origin, en-passant victim square, or promotion from square
    int32_t displacedSquare;   // castling: the rook's target square
    int32_t kingSquare;        // king of the side to move
    uint8_t castlingRights;    // before the move
    int32_t halfMoveClock;     // before the move
    Bitboard occupied;         // before the move
    Bitboard piecesOfColor[2]; // before the move
    uint64_t hashValue;        // before the move
    uint64_t pawnKey;          // before the move
    PackedScore balance;       // before the move
};

// What make, unmake and the legality tests work on: the working position,
// the ply records, the key history and the ply. A search context holds one
// as its board and hands it to every make and unmake.
struct BoardContext {
    int32_t ply;       // distance from the root, below 66
    Position position; // working position
    PlyRecord plyRecords[PLY_RECORD_COUNT];
    // 0..99: keys of the game positions before the root, oldest first;
    // 100 + p: key of the position at ply p, written when a move is made from it
    uint64_t keyHistory[KEY_HISTORY_SIZE];
};

// A make from this ply or beyond is refused: the ply records end at 66 and
// the ply stays below 66.
constexpr int MAKE_PLY_LIMIT = 65;

// Result of a make: 0 made; 1 made, but a castling king started on or
// crossed an attacked square (the caller takes the move back as illegal);
// -1 refused at MAKE_PLY_LIMIT, nothing changed and nothing to take back.
constexpr int MAKE_DONE = 0;
constexpr int MAKE_CASTLING_ATTACKED = 1;
constexpr int MAKE_REFUSED = -1;

// Saves the node part of the ply record of the current ply.
void savePlyState(BoardContext* context);

// Preconditions: the move is pseudo-legal in the position or a null move
// (from = to), and for the search makes savePlyState ran at this node.
int makeSearchMove(BoardContext* context, Move move);

// Makes the move with makeSearchMove and keeps it only when it is legal:
// false, with the move taken back, for a castling king that started on or
// crossed an attacked square and for a move that leaves the own king
// attacked; false, with nothing made, when the ply records are full.
bool makeLegalSearchMove(BoardContext* context, Move move);
int makeSearchMoveWhite(BoardContext* context, Move move);
int makeSearchMoveBlack(BoardContext* context, Move move);
int makeMove(BoardContext* context, Move move);

// Takes back the move made from ply - 1; nothing at ply 0.
void unmakeMove(BoardContext* context);
