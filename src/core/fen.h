// FEN text: reading and writing the basic fields of a position.
#pragma once

#include <cstdint>

struct Position;

constexpr int FEN_BUFFER_SIZE = 106; // longest text (105 characters) and the NUL

extern int32_t fenLetterToPiece[256];
extern char fenPieceLetters[16];
extern uint8_t fenTablesInitialised;

void initialiseFenTables();

// Fills board, activeColor, castlingRights, enPassantSquare, halfMoveClock
// and moveNumber from the text; 0 on success, -1 when the text is rejected
// (the fields read before the fault keep their new values).
int parseFen(const char* text, Position* position);

// Reads the text into a derived position the search can work on: one king
// per side, at most 16 men and 8 pawns a side with no more promoted pieces
// than missing pawns, no pawn on the first or last rank, a sane clock, and
// the side not to move not in check. 0 on success; -1 otherwise, with the
// position left as it was.
int parseSearchableFen(const char* text, Position* position);

// Writes the six basic fields as FEN text; buffer holds FEN_BUFFER_SIZE.
void writeFen(const Position* position, char* buffer);
