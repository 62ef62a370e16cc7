// Io: diagnostic output, the log file and small text formatters.
//
// In protocol mode standard output belongs to the UCI dialogue: messages go
// to the log file only, and a log file that cannot be opened or closed is
// reported on standard error. In the offline modes printMessage writes to
// standard output and logLine to standard output and the log file.
#pragma once

#include <cstdint>

#include "tarvendil.h"

struct Position;

constexpr const char* LOG_FILE_NAME = "tarvendil.log";

// Smallest buffers the formatters write into.
constexpr int MOVE_TEXT_SIZE = 8;
constexpr int SCORE_TEXT_SIZE = 8;
constexpr int DURATION_TEXT_SIZE = 32;
constexpr int THOUSANDS_TEXT_SIZE = 27;
constexpr int DIAGRAM_TEXT_SIZE = 86;

// Letter of a promotion piece by its white code; 0 elsewhere.
extern char promotionLetters[16];
// Board-diagram letter of each piece code, '*' for the empty square.
extern char diagramLetters[16];

int initialiseIo();

// Protocol mode (the default) or an offline mode; the start-up sets it from
// the command line before initialiseIo.
void setProtocolMode(bool on);
bool isProtocolMode();

void printMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

void formatWithThousands(uint64_t value, char* out);
void drawPosition(const Position* position, char* out);
void logPosition(const Position* position);
void haltProgram();
void logPositionAndHalt(const Position* position);
void formatMoveText(Move move, char* out);
void logMoveWithValue(Move move);
void formatScore(int value, char* out);
void formatDuration(int64_t seconds, char* out);
