// Go set-up: the game's position for a search, and the time allocation.
#pragma once

#include <cstdint>

struct GameRecord;
struct SearchContext;

// The clock of one colour as the last "go" gave it. Times are 64-bit so
// that long clocks neither wrap nor lose their high part.
struct TimeControl {
    int64_t periodEndMove; // move number at which the time period ends, 0 = no moves-to-go
    int64_t incrementMs;   // increment per move; in movetime mode the movetime
    int64_t movesPlayed;   // full-move number of the position minus 1
    int64_t remainingMs;   // remaining clock time; -1 marks movetime mode
};

// Clock values are kept within [0, MAX_CLOCK_MS] (about 34 years), so the
// time formulas cannot overflow.
constexpr int64_t MAX_CLOCK_MS = (int64_t)1 << 40;

constexpr const char* START_POSITION_FEN =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Sets the context to the game's current position, with the keys of the
// game's last 100 positions before it. 0, or -1 when the game has no move
// and its FEN tag gives no searchable position (the context is unchanged).
int setContextFromGame(SearchContext* context, const GameRecord* game);
// Raises the stop flags of the search threads and ends pondering.
void stopSearch();
int64_t computeTargetTime(const TimeControl* clock);
int64_t computeMaximumTime(const TimeControl* clock);

// Below this much on the clock the maximum time is a tenth of it, and the
// search may end its first iteration at the hard limit once it has a move.
constexpr int64_t CLOCK_SAFETY_MARGIN_MS = 2250;
// A running clock (not movetime) below the safety margin.
bool isClockNearlyEmpty(const TimeControl* clock);
