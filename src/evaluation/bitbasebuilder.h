// Builder of the king-and-pawn bitbase: an exact retrograde analysis of every
// ending with the two kings and at most one more man per side, which covers
// kings with at most one pawn each and every ending a promotion leads to
// (queen, rook, bishop or knight against king, king and pawn, or king and
// piece). Run at build time by tools/bitbasegenerator.cpp, whose output the
// engine embeds; the tests read the generator's solution to compare.
#pragma once

#include <cstdint>

// Kinds of the extra man of a side, in the order that decides which colour
// plays white in a stored table (the higher kind).
enum EndingMan {
    ENDING_NONE,
    ENDING_PAWN,
    ENDING_KNIGHT,
    ENDING_BISHOP,
    ENDING_ROOK,
    ENDING_QUEEN
};

// Results for the side to move.
constexpr int ENDING_DRAW = 0;
constexpr int ENDING_WIN = 1;
constexpr int ENDING_LOSS = 2;

// A placement in real colours: kings, each side's extra man (square -1 and
// kind ENDING_NONE when it has none) and the side to move.
struct EndingPlacement {
    int sideToMove;
    int king[2];
    int manSquare[2];
    int manKind[2];
};

struct EndingSolution;

// Solves every ending on up to threads threads; the caller releases it.
EndingSolution* solveKingPawnEndings(int threads);
void releaseEndingSolution(EndingSolution* solution);

// Writes a solution to a file and reads it back, so that the generator's run
// serves the tests of the same build tree; false or null when the file cannot
// be written or does not hold a whole solution.
bool saveEndingSolution(const EndingSolution* solution, const char* path);
EndingSolution* loadEndingSolution(const char* path);

// The solved result of a legal placement (no en-passant right) for its side
// to move; ENDING_DRAW for a placement that cannot occur.
int getEndingResult(const EndingSolution* solution, const EndingPlacement* placement);

// Fills the bitbase words (KING_PAWN_BITBASE_WORDS of them) in the layout
// the probe reads.
void writeKingPawnBitbase(const EndingSolution* solution, uint64_t* table);
