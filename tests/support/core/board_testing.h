// Helpers shared by the board-level tests: contexts set from FEN, squares and
// square sets as bitboards built without the engine's tables, and moves from
// their coordinate names.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "tarvendil.h"

struct BoardContext;

// A zeroed board context at ply 0 set from the FEN text (the test fails when
// it is rejected).
std::unique_ptr<BoardContext> makeBoardContext(const char* fen);

// The bit of one square.
Bitboard bit(int square);
// The bits of the listed squares.
Bitboard setOf(std::initializer_list<int> squares);
// Bitboard of space-separated square names ("d4 e5"); "" is empty.
Bitboard squareSet(const char* names);

// The move named in the position ("e1g1", "e7e8n"); NO_MOVE when a square is
// malformed. Besides q, r, b and n the letters k and p give the king and pawn
// codes, for move words that no generator makes.
Move parseMoveName(const char* name);

// The FEN with files mirrored (a <-> h); the other fields kept (for
// positions without castling rights or an en-passant square).
std::string mirrorFenFiles(const std::string& fen);
// The FEN with the ranks turned over, the colours exchanged and the other
// side to move.
std::string reverseFenColours(const std::string& fen);
