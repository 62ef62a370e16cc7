// Shared types, piece and square codes, constants and pure helpers used by
// every module; no state.
#pragma once

#include <cstdint>

typedef uint64_t Bitboard;
typedef int Square;          // a1 = 0, b1 = 1, ..., h8 = 63
typedef int Piece;           // 2 x type + colour, 0 = empty
typedef uint32_t Move;       // from 0-5, to 6-11, promotion 12-15, value 16-31
typedef int32_t PackedScore; // opening + endgame x 65536
typedef uint32_t MaterialSignature;

enum Colour { WHITE = 0, BLACK = 1 };

enum PieceCode {
    NO_PIECE = 0,
    KING = 4,
    WHITE_KING = 4,
    BLACK_KING = 5,
    ROOK = 6,
    WHITE_ROOK = 6,
    BLACK_ROOK = 7,
    KNIGHT = 8,
    WHITE_KNIGHT = 8,
    BLACK_KNIGHT = 9,
    BISHOP = 10,
    WHITE_BISHOP = 10,
    BLACK_BISHOP = 11,
    PAWN = 12,
    WHITE_PAWN = 12,
    BLACK_PAWN = 13,
    QUEEN = 14,
    WHITE_QUEEN = 14,
    BLACK_QUEEN = 15
};

enum SquareName {
    A1,
    B1,
    C1,
    D1,
    E1,
    F1,
    G1,
    H1,
    A2,
    B2,
    C2,
    D2,
    E2,
    F2,
    G2,
    H2,
    A3,
    B3,
    C3,
    D3,
    E3,
    F3,
    G3,
    H3,
    A4,
    B4,
    C4,
    D4,
    E4,
    F4,
    G4,
    H4,
    A5,
    B5,
    C5,
    D5,
    E5,
    F5,
    G5,
    H5,
    A6,
    B6,
    C6,
    D6,
    E6,
    F6,
    G6,
    H6,
    A7,
    B7,
    C7,
    D7,
    E7,
    F7,
    G7,
    H7,
    A8,
    B8,
    C8,
    D8,
    E8,
    F8,
    G8,
    H8,
    NO_SQUARE = -1
};

// Ends move lists and marks empty move slots: a1 to b4 is no piece's move.
constexpr Move NO_MOVE = 1600;

constexpr int VALUE_MATE = 30000;
constexpr int MAX_PLY = 66;

// Search threads at most; every table kept per thread has one row a thread.
constexpr int MAX_SEARCH_THREADS = 4;

inline int getOpponent(int colour) { return 1 - colour; }
inline int fileOf(int square) { return square & 7; }
inline int rankOf(int square) { return square >> 3; }
inline int colourOf(int piece) { return piece & 1; }
inline int pieceType(int piece) { return piece & 14; }

// Opening half: the signed low 16 bits; endgame half rounded from the high half.
inline PackedScore packScore(int opening, int endgame) { return opening + endgame * 65536; }
inline int getOpeningValue(PackedScore v) { return (int16_t)(uint16_t)(uint32_t)v; }
inline int getEndgameValue(PackedScore v) { return (v + 32768) >> 16; }
