// Position: the position record, its keys and material codes.
#pragma once

#include <cstdint>

#include "tarvendil.h"

// The board twice over (piece codes by square and bitboards) together with
// every field that making a move keeps up to date.
struct Position {
    int32_t board[64];       // piece code on each square, 0 = empty
    int32_t activeColor;     // 0 white, 1 black to move
    uint8_t castlingRights;  // 1 white O-O, 2 white O-O-O, 4 black O-O, 8 black O-O-O
    int32_t enPassantSquare; // square passed by a double step, -1 = none
    int32_t moveNumber;      // full-move number as read from FEN
    int32_t halfMoveClock;   // plies since the last capture, pawn move or castling
    Bitboard occupied;
    Bitboard piecesOfColor[2];
    Bitboard piecesOfCode[16]; // entries 0 to 3 stay empty
    int32_t kingSquare[2];
    int32_t pieceCount[2]; // king and pawns included
    int32_t pawnCount[2];
    MaterialSignature materialSignature;
    int32_t materialWeight; // 24 with the full set of pieces
    int32_t phase;          // 0 full material .. 256 no piece left
    PackedScore balance;    // white-relative sum of the piece-square values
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

// Castling rights kept by a move from or to each square: ANDed with the
// rights for both squares of every move.
// clang-format off
inline constexpr uint8_t castlingUpdateMask[64] = { // rank 1 first
    13, 15, 15, 15, 12, 15, 15, 14,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
     7, 15, 15, 15,  3, 15, 15, 11};
// clang-format on

// The rook's start square for each castling king target (c1, g1, c8, g8);
// 0 elsewhere.
// clang-format off
inline constexpr int32_t castlingRookOrigin[64] = { // rank 1 first
     0,  0, A1,  0,  0,  0, H1,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
     0,  0, A8,  0,  0,  0, H8,  0};
// clang-format on

// Signature layout by piece code: the shift of the code's 4-bit counter,
// 32 for the codes not counted (empty, kings, pawns), and its unit.
inline constexpr int32_t signatureShift[16] = {0, 0,  0,  0,  32, 32, 4, 20,
                                               8, 24, 12, 28, 32, 32, 0, 16};
inline constexpr uint32_t signatureUnit[16] = {
    1, 1, 1, 1, 0, 0, 1u << 4, 1u << 20, 1u << 8, 1u << 24, 1u << 12, 1u << 28, 0, 0, 1, 1u << 16};
// Phase weight by piece code: rook 2, knight and bishop 1, queen 4.
inline constexpr int32_t pieceWeight[16] = {0, 0, 0, 0, 0, 0, 2, 2, 1, 1, 1, 1, 0, 0, 4, 4};

// Game phase by total weight w of the knights, bishops, rooks and queens:
// (max(24 - w, 0) x 256 + 12) / 24, so 0 from the full set (24) on.
inline constexpr int32_t phaseByWeight[89] = {256, 245, 235, 224, 213, 203, 192, 181,
                                              171, 160, 149, 139, 128, 117, 107, 96,
                                              85,  75,  64,  53,  43,  32,  21,  11};

extern int32_t pieceValue[16];
extern int32_t materialCodeTable[MATERIAL_CODE_TABLE_SIZE];
extern const uint64_t zobristKeys[16][64];

// The ten piece values, opening and endgame. The start-up builds the
// exchange values and the piece-square table from them once.
struct PieceValues {
    int32_t pawnOpening;
    int32_t pawnEndgame;
    int32_t knightOpening;
    int32_t knightEndgame;
    int32_t bishopOpening;
    int32_t bishopEndgame;
    int32_t rookOpening;
    int32_t rookEndgame;
    int32_t queenOpening;
    int32_t queenEndgame;
};

inline constexpr PieceValues defaultPieceValues = {88,  112, 338, 352, 352,
                                                   336, 499, 540, 998, 1024};

// Material plus square bonus of every piece code on every square; black rows
// hold the white value of the mirrored square (positive). The incremental
// balance of make and unmake reads it.
extern PackedScore pieceSquareTable[16][64];

// Fills the module tables: the exchange values and the piece-square table
// from the given piece values, the material codes and the FEN letters.
void initialisePosition(const PieceValues* values);
// The piece-square table alone from the given piece values.
void buildPieceSquareTable(const PieceValues* values);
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
