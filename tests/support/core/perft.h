// Perft over legal moves for the tests, with a move generator of its own
// (piece target sets, castling targets, en passant and the four promotions,
// filtered by the engine's pseudo-legality and legality tests), and the
// published perft counts of tests/data/perft.epd.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tarvendil.h"

struct Position;
struct BoardContext;

constexpr int PERFT_MOVE_CAPACITY = 512;

// Every move word the side to move's pieces could play apart from king
// safety, built from the target sets alone (no filter); returns the count.
int generateCandidateMoves(const Position* p, Move* moves);

// The legal moves: candidates accepted by isMovePseudoLegal and isMoveLegal.
int generateLegalMoves(const Position* p, Move* moves);

// Leaf count of the legal-move tree of the context's position, made and
// unmade with makeMove and unmakeMove.
uint64_t countPerftLeaves(BoardContext* context, int depth);

struct PerftRecord {
    std::string fen;
    std::vector<uint64_t> counts; // counts[d - 1] = leaves at depth d
};

// The records of tests/data/perft.epd.
std::vector<PerftRecord> readPerftRecords();

// Calls visit at every node of the legal-move tree down to the given depth
// (the root and the leaves included) with the context and the depth left;
// moves are made with makeMove and taken back with unmakeMove.
void walkLegalTree(BoardContext* context, int depth,
                   const std::function<void(BoardContext*, int)>& visit);
