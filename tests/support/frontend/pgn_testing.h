// Helpers for the PGN tests: fixture paths, move trees written out as
// compact text for comparisons, and records read from text or files.
#pragma once

#include <string>
#include <vector>

#include "tarvendil.h"

struct GameRecord;
struct MoveNode;
struct Position;

// Path of a file in tests/data/pgn.
std::string pgnFixturePath(const char* name);

// "e2e4", "e7e8n": a move in coordinate notation with a lower-case
// promotion letter; "none" for NO_MOVE.
std::string coordinateMove(Move move);

// A line and everything hanging on it: each move in coordinate notation,
// then "{comment}" and "[NAGs]" when present, then "(...)" with its
// alternatives (which nest as they hang on each other), blank-separated.
std::string describeLine(const MoveNode* first);

// The coordinate moves of the main line, blank-separated.
std::string describeMainLine(const MoveNode* first);

// Deepest chain of variation links below the line (0 without variations).
int variationDepth(const MoveNode* first);

// The position of a FEN text (the test fails when it is rejected).
Position positionOf(const char* fen);

// Every game of a PGN file read into a record (null for an unreadable
// game); the caller deletes them with deleteGameRecords.
std::vector<GameRecord*> loadAllGames(const std::string& path);
void deleteGameRecords(std::vector<GameRecord*>& games);
