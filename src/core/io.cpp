#include "core/io.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/attacks.h"
#include "core/move.h"
#include "core/position.h"

char promotionLetters[16];
char diagramLetters[16];

constexpr int LOG_LINE_SIZE = 1024;
constexpr int DIAGRAM_BUFFER_SIZE = 1032;
constexpr int MATE_DISPLAY_LIMIT = 29500;

// Written once at start-up, before any search thread exists.
static bool protocolMode = true;

void setProtocolMode(bool on) { protocolMode = on; }

bool isProtocolMode() { return protocolMode; }

int initialiseIo()
{
    memset(promotionLetters, 0, sizeof promotionLetters);
    promotionLetters[KING] = 'K';
    promotionLetters[ROOK] = 'R';
    promotionLetters[KNIGHT] = 'N';
    promotionLetters[BISHOP] = 'B';
    promotionLetters[PAWN] = 'P';
    promotionLetters[QUEEN] = 'Q';
    memset(diagramLetters, 0, sizeof diagramLetters);
    const char* letters = "*...KkRrNnBbPpQq";
    for (int code = 0; code < 16; code++)
        if (letters[code] != '.')
            diagramLetters[code] = letters[code];
    // Empty the log file; one that cannot be created is met by later messages.
    FILE* log = fopen(LOG_FILE_NAME, "w");
    if (log != nullptr)
        fclose(log);
    return 0;
}

// Log-file failures: on standard error in protocol mode, where standard
// output carries only protocol lines, else on standard output.
static void reportLogFailure(const char* format)
{
    FILE* stream = protocolMode ? stderr : stdout;
    fprintf(stream, format, LOG_FILE_NAME);
    if (stream == stderr)
        fputc('\n', stderr);
}

// A write that failed on the way (a full disk) counts as a failed close: a
// flush that fails leaves nothing for fclose to fail on.
static void closeLog(FILE* log)
{
    bool failed = fflush(log) != 0 || ferror(log) != 0;
    if (fclose(log) != 0 || failed)
        reportLogFailure("Could not close file '%s'.");
}

void printMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Offline: standard output only.
    if (!protocolMode) {
        vprintf(format, arguments);
        va_end(arguments);
        return;
    }
    // Protocol mode: append to the log file, which must open first.
    FILE* log = fopen(LOG_FILE_NAME, "a");
    if (log == nullptr) {
        va_end(arguments);
        reportLogFailure("Could not open file '%s'.");
        return;
    }
    vfprintf(log, format, arguments);
    va_end(arguments);
    closeLog(log);
}

void logLine(const char* format, ...)
{
    FILE* log = fopen(LOG_FILE_NAME, "a");
    // Format into the line buffer; a longer line is formatted whole on the heap.
    char lineBuffer[LOG_LINE_SIZE];
    char* line = lineBuffer;
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    int length = vsnprintf(lineBuffer, sizeof lineBuffer, format, arguments);
    va_end(arguments);
    if (length >= LOG_LINE_SIZE) {
        char* longLine = (char*)malloc((size_t)length + 1);
        if (longLine != nullptr) {
            vsnprintf(longLine, (size_t)length + 1, format, again);
            line = longLine;
        }
    }
    va_end(again);
    if (length < 0)
        lineBuffer[0] = 0;
    if (!protocolMode)
        fputs(line, stdout);
    if (log == nullptr) {
        reportLogFailure("Could not open file '%s'.");
    } else {
        fputs(line, log);
        closeLog(log);
    }
    if (line != lineBuffer)
        free(line);
}

void formatWithThousands(uint64_t value, char* out)
{
    char digits[24];
    int n = snprintf(digits, sizeof digits, "%llu", (unsigned long long)value);
    // The result's length with one comma per full group above the first.
    int length = n + (n - 1) / 3;
    out[length] = 0;
    // Copy the digits backwards, a comma after every third one that has more before it.
    int position = length;
    for (int copied = 1; copied <= n; copied++) {
        out[--position] = digits[n - copied];
        if (copied % 3 == 0 && copied < n)
            out[--position] = ',';
    }
}

void drawPosition(const Position* position, char* out)
{
    // Ranks 8 down to 1, files a to h; a code without a letter shows '?'.
    char* next = out;
    for (int rank = 7; rank >= 0; rank--) {
        for (int file = 0; file < 8; file++) {
            int code = position->board[rank * 8 + file];
            char letter = code >= 0 && code < 16 ? diagramLetters[code] : 0;
            *next++ = letter != 0 ? letter : '?';
        }
        *next++ = '\n';
    }
    // The side to move, without a newline.
    strcpy(next, position->activeColor == WHITE ? "White to move" : "Black to move");
}

void logPosition(const Position* position)
{
    char diagram[DIAGRAM_BUFFER_SIZE];
    drawPosition(position, diagram);
    logLine("%s\n", diagram);
}

void haltProgram()
{
    printMessage("\nProgram halted. Hit RETURN to continue.");
    // The prompt has no newline: show it before waiting.
    fflush(stdout);
    // Only a person at a terminal can answer; a batch run (input from a file
    // or a pipe) goes on at once, and at the end of input getchar returns.
    if (isatty(fileno(stdin)))
        getchar();
}

void logPositionAndHalt(const Position* position)
{
    logPosition(position);
    haltProgram();
}

void formatMoveText(Move move, char* out)
{
    writeSquareName(getFromSquare(move), out);
    out[2] = '-';
    writeSquareName(getToSquare(move), out + 3);
    // '=' and the letter for a promotion; castling is the king's move.
    char letter = promotionLetters[getPromotionPiece(move)];
    if (letter != 0) {
        out[5] = '=';
        out[6] = letter;
        out[7] = 0;
    }
}

void logMoveWithValue(Move move)
{
    char text[128];
    formatMoveText(move, text);
    printMessage("%s (%d)\n", text, (int)(int16_t)(uint16_t)(move >> 16));
}

void formatScore(int value, char* out)
{
    // Scores past the mate limit read as moves to mate; out-of-range values
    // are cut to the buffer size.
    char text[32];
    if (value >= -MATE_DISPLAY_LIMIT && value <= MATE_DISPLAY_LIMIT)
        snprintf(text, sizeof text, "%.2f", value / 100.0);
    else if (value > MATE_DISPLAY_LIMIT)
        snprintf(text, sizeof text, "#%lld", (long long)(((int64_t)VALUE_MATE + 1 - value) / 2));
    else
        snprintf(text, sizeof text, "-#%lld", (long long)(((int64_t)value + VALUE_MATE) / 2));
    text[SCORE_TEXT_SIZE - 1] = 0;
    strcpy(out, text);
}

void formatDuration(int64_t seconds, char* out)
{
    snprintf(out, DURATION_TEXT_SIZE, "%02lld:%02lld:%02lld", (long long)(seconds / 3600),
             (long long)((seconds / 60) % 60), (long long)(seconds % 60));
}
