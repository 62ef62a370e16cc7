// Helpers for the evaluation tests: positions from FEN, colour-flipped and
// left-right mirrored copies, and a small independent move walker that
// yields many legal positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/position.h"

// Sets a consistent position from FEN text; false when the text is rejected.
bool setTestPosition(Position* position, const char* fen);

// Ranks flipped and colours exchanged: side to move, castling rights and
// en-passant square follow.
void flipPositionColours(const Position* in, Position* out);

// Files mirrored (a <-> h); castling rights dropped, en-passant square mirrored.
void mirrorPositionFiles(const Position* in, Position* out);

// The same position without castling rights.
void dropCastlingRights(const Position* in, Position* out);

// Small deterministic random number generator (xorshift64*).
struct TestRandom {
    uint64_t state;
};
uint64_t nextTestRandom(TestRandom* random);

// Every position reached by one legal move from the position, found by a
// simple generator of its own (independent of the engine's move generator).
std::vector<Position> listLegalSuccessors(const Position* position);

// The FEN texts of an EPD file in tests/data (operations after ';' dropped).
std::vector<std::string> readEpdRoots(const char* name);

// The roots of tests/data/perft.epd with their successors to the given depth
// and the positions of random games of the given length from every root,
// then the positions of tests/data/openings.epd with one random game each.
std::vector<Position> collectTestPositions(int treeDepth, int gamesPerRoot, int gameLength);

// collectTestPositions at the size the piece-term and king-safety tests use
// (smaller in the sanitizer and i386 builds), collected once.
const std::vector<Position>& termTestPositions();

// Runs the check on each FEN position (traced with its text), then on each of
// the positions until a check has failed fatally.
void checkEveryPosition(const char* const* fens, size_t fenCount,
                        const std::vector<Position>& positions, void (*check)(const Position*));
