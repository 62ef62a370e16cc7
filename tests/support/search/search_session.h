// Checks of what the program prints for one search: the info lines in their
// exact formats with moves legal where they stand, and a single closing
// "bestmove" legal in the searched position (the null move "0000" exactly
// when that position has no legal move).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarvendil.h"

struct SearchContext;
struct UciEngine;

// A game position kept in-process beside the program, for legality checks.
struct TrackedPosition {
    std::unique_ptr<SearchContext> context;
};

// False when the FEN text is rejected.
bool setTrackedPosition(TrackedPosition* tracked, const char* fen);
// The move in coordinate text ("e7e8q" or "e7e8Q"), or NO_MOVE when the text
// is no legal move of the tracked position.
Move findLegalMove(const TrackedPosition* tracked, const std::string& text);
// Plays a legal move (found by findLegalMove).
void playTrackedMove(TrackedPosition* tracked, Move move);
int countLegalMoves(const TrackedPosition* tracked);

// Reads lines until one starts with "bestmove"; the lines, that one
// included, go to *lines. False on timeout or end of output.
bool readUntilBestmove(UciEngine* engine, int timeoutMs, std::vector<std::string>* lines);

// Empty when the lines are the output of one search of the position: info
// lines in the three formats (moves of each line legal in turn, the current
// move legal at the root) and, last and only once, a legal bestmove with a
// ponder move legal after it. Otherwise what is wrong.
std::string checkSearchOutput(const std::vector<std::string>& lines, const TrackedPosition* root);

// The move of a "bestmove" line ("" when the line is none).
std::string getBestmoveText(const std::string& line);
