// UCI: the command loop, its option table and the protocol state that
// connects the commands with the search threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/position.h"
#include "frontend/gamerecord.h"
#include "frontend/gosetup.h"
#include "search/coordination.h"
#include "search/searchcontext.h"
#include "tarvendil.h"

// Limits of the current "go".
enum ProtocolMode {
    unlimitedMode = 2, // no time limit
    timedMode = 4      // limits from the clock of the side to move
};

struct ProtocolState {
    TimeControl clocks[2];      // white, black: clock values of the last "go"
    int32_t limitMode;          // a ProtocolMode
    int32_t colourToMove;       // side to move at the last "go"
    uint8_t searchInProgress;   // a search was started and has not reported its end
    uint8_t ponderInProgress;   // the search was started with "ponder"; its bestmove is held back
    uint8_t infiniteInProgress; // started with "infinite": its bestmove waits for "stop"
    uint8_t bestMoveSent;       // the bestmove of the last search was printed
    Move ponderMove;            // announced with the last bestmove, NO_MOVE when none
    GameRecord currentGame;     // the game of the last "position"
};

extern ProtocolState protocolState;
// The context that "go" sets from currentGame and every search thread copies.
extern SearchContext protocolTemplateContext;
// The task that "go" hands to the search threads.
extern SearchTask protocolSearchTask;
// Moves accepted by the last "position" with "moves"; 1000 at start.
extern int32_t previousMoveCount;

constexpr int OPTION_TEXT_SIZE = 256; // 255 characters and the NUL

// The values of the engine's options, set by "setoption" and handed to the
// layers that use them: the piece values to the start-up tables once (later
// changes are stored and change nothing), the search settings to every
// search through the template context, the thread count to every search
// through the task, the tablebase values to the tablebase modules when set.
// "Hash" is handed on when set and not kept here.
struct EngineOptions {
    PieceValues pieceValues;
    SearchSettings search;                // "Threat Limit", the bishop-pair values
    int32_t threads;                      // "Number Of Threads", 1..MAX_SEARCH_THREADS
    char tablebasePath[OPTION_TEXT_SIZE]; // "NalimovPath": first token of the value
    int32_t tablebaseCacheSizeMb;         // "NalimovCache"
};

extern EngineOptions engineOptions;

// Largest "Hash" value the build can allocate, in MB.
constexpr int64_t MAX_HASH_MB = sizeof(void*) >= 8 ? 4096 : 1024;
constexpr int64_t MIN_HASH_MB = 8;
// Deepest "go mate": 2N plies stay below the 66 ply records.
constexpr int MAX_MATE_MOVES = 32;

// The protocol defaults and the template context with its event handler.
void initialiseUci();
// The protocol mutex serialises the command loop and the search reports:
// the loop holds it while it handles one line, every report of search
// thread 0 is printed under it.
void lockProtocolMutex();
void unlockProtocolMutex();
// Reads and handles lines until "quit" or the end of input.
void runUciLoop();
// Handles one input line under the protocol mutex; returns 1 after "quit".
int handleProtocolLine(const char* line);

// "e2e4", "e7e8q": the move, or NO_MOVE when the first four characters are
// not two squares.
Move parseCoordinateMove(const char* text);
// "name N value V": the name and the first token of the value, each cut to
// OPTION_TEXT_SIZE - 1 characters; both empty when the line is malformed.
// Returns 0, or -1 when the name does not fit (the name is then empty).
int splitSetOption(const char* line, char* name, char* value);
int parseIntOption(const char* text, int minimum, int defaultValue, int maximum);
int parseValueOption(const char* text, int defaultValue);
int scaleByPercent(int value, int percent);
// The "Hash" value in MB: read as a decimal number, raised to MIN_HASH_MB and
// cut to MAX_HASH_MB.
int64_t getHashOptionMb(const char* value);
void printSpinOption(const char* name, int defaultValue, int minimum, int maximum);
// Formats one protocol line (at most 4095 characters), writes it with a
// newline to standard output and flushes.
void sendLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
