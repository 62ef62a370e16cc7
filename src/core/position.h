// Position: the position record, its keys and material codes.
#pragma once

#include <cstdint>

#include "tarvendil.h"

// The board twice over (piece codes by square and bitboards) together with
// every field that making a move keeps up to date.
struct Position {
    int32_t board[64];          // piece code on each square, 0 = empty
    int32_t activeColor;        // 0 white, 1 black to move
    uint8_t castlingRights;     // 1 white O-O, 2 white O-O-O, 4 black O-O, 8 black O-O-O
    int32_t enPassantSquare;    // square passed by a double step, -1 = none
    int32_t moveNumber;         // full-move number as read from FEN
    int32_t halfMoveClock;      // plies since the last capture, pawn move or castling
    Bitboard occupied;
    Bitboard piecesOfColor[2];
    Bitboard piecesOfCode[16];  // entries 0 to 3 stay empty
    int32_t kingSquare[2];
    int32_t pieceCount[2];      // king and pawns included
    int32_t pawnCount[2];
    MaterialSignature materialSignature;
    int32_t materialWeight;     // 24 with the full set of pieces
    int32_t phase;              // 0 full material .. 256 no piece left
    PackedScore balance;        // white-relative sum of the piece-square values
    uint64_t hashValue;
    uint64_t pawnKey;
};

constexpr int CASTLE_WHITE_KINGSIDE = 1;
constexpr int CASTLE_WHITE_QUEENSIDE = 2;
constexpr int CASTLE_BLACK_KINGSIDE = 4;
constexpr int CASTLE_BLACK_QUEENSIDE = 8;

// Index of materialCodeTable: q + 16 r + 256 n + 4096 p. The table has rows
// for every pawn count a board can hold, so a position set up with more
// than eight pawns of a colour still reads inside it.
constexpr int MATERIAL_CODE_TABLE_SIZE = 65 * 4096;

extern uint8_t castlingUpdateMask[64];
extern int32_t castlingRookOrigin[64];
extern int32_t pieceValue[16];
extern int32_t signatureShift[16];
extern uint32_t signatureUnit[16];
extern int32_t pieceWeight[16];
extern int32_t phaseByWeight[89];
extern int32_t materialCodeTable[MATERIAL_CODE_TABLE_SIZE];
extern const uint64_t zobristKeys[16][64];

// Piece-value options: the UCI option table writes them; read only while the
// start-up tables are built (initialisePosition, initialiseEvaluation).
constexpr int32_t defaultValuePawnOpening = 88;
constexpr int32_t defaultValuePawnEndgame = 112;
constexpr int32_t defaultValueKnightOpening = 338;
constexpr int32_t defaultValueKnightEndgame = 352;
constexpr int32_t defaultValueBishopOpening = 352;
constexpr int32_t defaultValueBishopEndgame = 336;
constexpr int32_t defaultValueRookOpening = 499;
constexpr int32_t defaultValueRookEndgame = 540;
constexpr int32_t defaultValueQueenOpening = 998;
constexpr int32_t defaultValueQueenEndgame = 1024;

// Read only while the start-up tables are built.
extern int32_t valuePawnOpening;
extern int32_t valuePawnEndgame;
extern int32_t valueKnightOpening;
extern int32_t valueKnightEndgame;
extern int32_t valueBishopOpening;
extern int32_t valueBishopEndgame;
extern int32_t valueRookOpening;
extern int32_t valueRookEndgame;
extern int32_t valueQueenOpening;
extern int32_t valueQueenEndgame;

// Material plus square bonus of every piece code on every square; black rows
// hold the white value of the mirrored square (positive). The incremental
// balance of make and unmake reads it; initialiseEvaluation fills it.
extern PackedScore pieceSquareTable[16][64];

void initialisePosition();
void buildMaterialCodeTable();

void clearPosition(Position* p);
void derivePositionData(Position* p);

// Number of queens, rooks, knights or bishops of the code; 0 for the codes
// the signature does not count (kings, pawns, empty).
inline int getPieceCount(const Position* p, int code)
{
    int shift = signatureShift[code & 15];
    return shift < 32 ? (int)((p->materialSignature >> shift) & 15) : 0;
}

// Adds value to the balance for white, subtracts it for black. The sum wraps
// like the packed halves do instead of overflowing on absurd set-ups.
inline void adjustBalance(int value, Position* p, int colour)
{
    if (colour == WHITE)
        p->balance = (PackedScore)((uint32_t)p->balance + (uint32_t)value);
    else
        p->balance = (PackedScore)((uint32_t)p->balance - (uint32_t)value);
}
