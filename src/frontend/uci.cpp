#include "frontend/uci.h"

#include <pthread.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/io.h"
#include "core/move.h"
#include "core/tools.h"
#include "evaluation/evaluation.h"
#include "frontend/reports.h"
#include "search/hash.h"
#include "tablebase/cache.h"
#include "tablebase/registration.h"

ProtocolState protocolState;
static pthread_mutex_t protocolMutex = PTHREAD_MUTEX_INITIALIZER;
SearchContext protocolTemplateContext;
SearchTask protocolSearchTask;
int32_t previousMoveCount = 1000;
EngineOptions engineOptions = {defaultPieceValues, defaultSearchSettings, 1, "", 4};

constexpr int COMMAND_WORD_SIZE = 256;
constexpr int SEND_LINE_SIZE = 4096;

// ---------------------------------------------------------------------------
// The option table of the spin options announced through printSpinOption, in
// the order of the "uci" answer and of the "setoption" comparison.
// ---------------------------------------------------------------------------

enum SpinOptionRule {
    threadCountRule, // the search stopped first, then parseIntOption
    valueRule,       // parseValueOption: 90% .. 110% of the built-in default
    clampRule        // parseIntOption with the table's minimum and maximum
};

struct SpinOption {
    const char* name;
    int32_t rule; // a SpinOptionRule
    int32_t defaultValue;
    int32_t minimum; // valueRule: computed from the default
    int32_t maximum;
    int32_t* store; // the value in engineOptions
};

static PieceValues* const pieces = &engineOptions.pieceValues;
static EvaluationSettings* const evaluation = &engineOptions.search.evaluation;

static const SpinOption spinOptions[] = {
    {"Number Of Threads", threadCountRule, 1, 1, MAX_SEARCH_THREADS, &engineOptions.threads},
    {"Value Pawn Opening", valueRule, defaultPieceValues.pawnOpening, 0, 0, &pieces->pawnOpening},
    {"Value Pawn Endgame", valueRule, defaultPieceValues.pawnEndgame, 0, 0, &pieces->pawnEndgame},
    {"Value Knight Opening", valueRule, defaultPieceValues.knightOpening, 0, 0,
     &pieces->knightOpening},
    {"Value Knight Endgame", valueRule, defaultPieceValues.knightEndgame, 0, 0,
     &pieces->knightEndgame},
    {"Value Bishop Opening", valueRule, defaultPieceValues.bishopOpening, 0, 0,
     &pieces->bishopOpening},
    {"Value Bishop Endgame", valueRule, defaultPieceValues.bishopEndgame, 0, 0,
     &pieces->bishopEndgame},
    {"Value Rook Opening", valueRule, defaultPieceValues.rookOpening, 0, 0, &pieces->rookOpening},
    {"Value Rook Endgame", valueRule, defaultPieceValues.rookEndgame, 0, 0, &pieces->rookEndgame},
    {"Value Queen Opening", valueRule, defaultPieceValues.queenOpening, 0, 0,
     &pieces->queenOpening},
    {"Value Queen Endgame", valueRule, defaultPieceValues.queenEndgame, 0, 0,
     &pieces->queenEndgame},
    {"Value Bishop pair Opening", valueRule, defaultEvaluationSettings.bishopPairOpening, 0, 0,
     &evaluation->bishopPairOpening},
    {"Value Bishop pair Endgame", valueRule, defaultEvaluationSettings.bishopPairEndgame, 0, 0,
     &evaluation->bishopPairEndgame},
    {"Threat Limit", clampRule, DEFAULT_THREAT_LIMIT, 1, 1100, &engineOptions.search.threatLimit},
};

static int getSpinMinimum(const SpinOption* option)
{
    return option->rule == valueRule ? scaleByPercent(option->defaultValue, -10) : option->minimum;
}

static int getSpinMaximum(const SpinOption* option)
{
    return option->rule == valueRule ? scaleByPercent(option->defaultValue, 10) : option->maximum;
}

// ---------------------------------------------------------------------------
// Protocol text (the generic text helpers are in core/tools)
// ---------------------------------------------------------------------------

static int64_t clampValue(int64_t value, int64_t minimum, int64_t maximum)
{
    return value < minimum ? minimum : value > maximum ? maximum : value;
}

void sendLine(const char* format, ...)
{
    char buffer[SEND_LINE_SIZE];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    printf("%s\n", buffer);
    fflush(stdout);
}

static bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
static bool isRankDigit(char c) { return c >= '1' && c <= '8'; }

Move parseCoordinateMove(const char* text)
{
    // Each character is tested before the next is read, so a short token
    // never reads past its end.
    if (!isFileLetter(text[0]) || !isRankDigit(text[1]) || !isFileLetter(text[2]) ||
        !isRankDigit(text[3]))
        return NO_MOVE;
    int from = (text[0] - 'a') + 8 * (text[1] - '1');
    int to = (text[2] - 'a') + 8 * (text[3] - '1');
    int promotion = 0;
    switch (text[4]) {
    case 'q':
    case 'Q':
        promotion = WHITE_QUEEN;
        break;
    case 'r':
    case 'R':
        promotion = WHITE_ROOK;
        break;
    case 'b':
    case 'B':
        promotion = WHITE_BISHOP;
        break;
    case 'n':
    case 'N':
        promotion = WHITE_KNIGHT;
        break;
    default:
        break;
    }
    return packMove(from, to, promotion);
}

int splitSetOption(const char* line, char* name, char* value)
{
    name[0] = 0;
    value[0] = 0;
    const char* nameWord = findWord(line, "name");
    const char* valueWord = findWord(line, "value");
    if (nameWord == nullptr || valueWord == nullptr || valueWord < nameWord)
        return 0;
    // The name runs from one blank after "name" to one blank before "value".
    const char* nameStart = nameWord + 5;
    ptrdiff_t nameLength = (valueWord - 1) - nameStart;
    if (nameLength <= 0)
        return 0;
    if (nameLength >= OPTION_TEXT_SIZE)
        return -1; // longer than any option name: refused, not cut
    memcpy(name, nameStart, (size_t)nameLength);
    name[nameLength] = 0;
    getNextToken(valueWord + 5, value, OPTION_TEXT_SIZE);
    return 0;
}

int parseIntOption(const char* text, int minimum, int defaultValue, int maximum)
{
    int64_t v = readDecimal(text);
    if (v == 0 && minimum > 0)
        return defaultValue;
    return (int)clampValue(v, minimum, maximum);
}

int parseValueOption(const char* text, int defaultValue)
{
    return parseIntOption(text, scaleByPercent(defaultValue, -10), defaultValue,
                          scaleByPercent(defaultValue, 10));
}

int scaleByPercent(int value, int percent) { return (int)((int64_t)value * (percent + 100) / 100); }

int64_t getHashOptionMb(const char* value)
{
    return clampValue(readDecimal(value), MIN_HASH_MB, MAX_HASH_MB);
}

void printSpinOption(const char* name, int defaultValue, int minimum, int maximum)
{
    sendLine("option name %s type spin default %d min %d max %d", name, defaultValue, minimum,
             maximum);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

// Stops a running search and joins every search thread, with the mutex
// released so that the ending search can report.
static void stopAndJoinSearchThreads()
{
    stopSearch();
    unlockProtocolMutex();
    waitForSearchThreads();
    lockProtocolMutex();
}

static void handleUci()
{
    sendLine("id name Tarvendil %s", "1.3.6 Linux");
    sendLine("id author Ansel Vorrik");
    sendLine("option name Hash type spin default 16 min 8 max 4096");
    sendLine("option name NalimovPath type string default <empty>");
    sendLine("option name NalimovCache type spin default 4 min 1 max 64");
    sendLine("option name Ponder type check default true");
    for (const SpinOption& option : spinOptions)
        printSpinOption(option.name, option.defaultValue, getSpinMinimum(&option),
                        getSpinMaximum(&option));
    sendLine("uciok");
}

static void handleNewGame()
{
    // The tables are cleared by the next search, so none may still run.
    stopAndJoinSearchThreads();
    protocolSearchTask.newGameRequested = 1;
    protocolTemplateContext.expectedValue = 0;
}

static void handleSetOption(const char* line)
{
    // 1. Name and value; a malformed command is ignored.
    char name[OPTION_TEXT_SIZE];
    char value[OPTION_TEXT_SIZE];
    if (splitSetOption(line, name, value) != 0 || name[0] == 0)
        return;
    // 2. The options that replace tables the search uses: the search is
    //    stopped and its threads joined first.
    if (strcmp(name, "NalimovPath") == 0) {
        stopAndJoinSearchThreads();
        strcpy(engineOptions.tablebasePath, value);
        setTablebasePath(engineOptions.tablebasePath);
        return;
    }
    if (strcmp(name, "NalimovCache") == 0) {
        stopAndJoinSearchThreads();
        engineOptions.tablebaseCacheSizeMb =
            (int32_t)clampValue(readDecimal(value), INT32_MIN, INT32_MAX);
        setTablebaseCacheSize((uint32_t)engineOptions.tablebaseCacheSizeMb);
        return;
    }
    if (strcmp(name, "Hash") == 0) {
        stopAndJoinSearchThreads();
        setHashSizeMb((unsigned)getHashOptionMb(value));
        return;
    }
    // 3. The spin options of the table.
    for (const SpinOption& option : spinOptions) {
        if (strcmp(name, option.name) != 0)
            continue;
        switch (option.rule) {
        case threadCountRule:
            stopAndJoinSearchThreads();
            *option.store =
                parseIntOption(value, option.minimum, option.defaultValue, option.maximum);
            break;
        case valueRule:
        case clampRule: {
            int v = option.rule == valueRule ? parseValueOption(value, option.defaultValue)
                                             : parseIntOption(value, option.minimum,
                                                              option.defaultValue, option.maximum);
            *option.store = v;
            break;
        }
        }
        return;
    }
}

static void handlePosition(const char* line)
{
    const char* fenWord = findWord(line, "fen");
    const char* movesWord = findWord(line, "moves");
    // 1. The FEN text between "fen" and the blank before "moves", checked
    //    before anything changes: a rejected text leaves the game as it was.
    char fenText[PGN_TAG_SIZE];
    fenText[0] = 0;
    if (fenWord != nullptr) {
        const char* start = fenWord + 3;
        if (movesWord != nullptr && movesWord < start) {
            printMessage("### Position command with moves before the FEN ignored ###\n");
            return;
        }
        const char* end = movesWord != nullptr ? movesWord - 1 : start + strlen(start);
        while (start < end && isWhitespace(*start))
            start++;
        while (end > start && isWhitespace(end[-1]))
            end--;
        size_t length = (size_t)(end - start);
        if (length == 0) {
            printMessage("### Position command without FEN text ignored ###\n");
            return;
        }
        if (length >= sizeof fenText) {
            printMessage("### FEN text of %zu characters ignored ###\n", length);
            return;
        }
        memcpy(fenText, start, length);
        fenText[length] = 0;
        SearchContext scratch;
        if (setContextFromFen(&scratch, fenText) != 0) {
            printMessage("### Illegal FEN ignored: %s ###\n", fenText);
            return;
        }
    }
    // 2. A fresh game from the FEN, else from the start position.
    GameRecord* game = &protocolState.currentGame;
    releaseGameRecord(game);
    if (fenWord != nullptr) {
        strcpy(game->tagValues[fenTag], fenText);
        strcpy(game->tagValues[setUpTag], "1");
    }
    if (movesWord == nullptr)
        return;
    // 3. The moves, up to the first one that is malformed or illegal.
    int count = 0;
    char token[OPTION_TEXT_SIZE];
    for (const char* next = movesWord + 5;;) {
        next = getNextToken(next, token, sizeof token);
        if (token[0] == 0)
            break;
        Move move = parseCoordinateMove(token);
        if (move == NO_MOVE || appendGameMove(game, move) != 0) {
            printMessage("### Illegal move in position command: %.32s ###\n", token);
            break;
        }
        count++;
    }
    // 4. Fewer moves than before (by two or more): a new game.
    if (count < previousMoveCount - 1) {
        protocolSearchTask.newGameRequested = 1;
        protocolTemplateContext.expectedValue = 0;
    }
    // 5. The move count that the next "position" is compared with.
    previousMoveCount = count;
}

static void handleStop()
{
    if (protocolState.searchInProgress) {
        protocolState.ponderInProgress = 0;
        stopSearch();
    } else if (!protocolState.bestMoveSent) {
        protocolState.infiniteInProgress = 0;
        sendBestMove(getMainSearchContext());
    } else {
        sendLine("readyok");
    }
}

static void handlePonderHit()
{
    SearchContext* main = getMainSearchContext();
    // Outside pondering only a held ponder result is printed: a running
    // search answers when it ends, an answered one is not answered twice, and
    // an infinite one waits for "stop".
    if (!protocolState.ponderInProgress) {
        if (!protocolState.searchInProgress && !protocolState.bestMoveSent &&
            !protocolState.infiniteInProgress)
            sendBestMove(main);
        return;
    }
    protocolState.ponderInProgress = 0;
    if (isTimeUpWhilePondering(main) && !isRootUnstable(main))
        stopSearchThreads();
    else
        clearPonderFlags();
}

// The limits of "go" for timedMode: clocks and increments within
// [0, MAX_CLOCK_MS], so a negative value reads as an empty clock.
static int64_t readClockValue(const char* line, const char* word, int64_t defaultValue)
{
    return clampValue(getIntAfterWord(line, word, defaultValue), 0, MAX_CLOCK_MS);
}

static void handleGo(const char* line)
{
    ProtocolState* state = &protocolState;
    SearchContext* context = &protocolTemplateContext;
    const int64_t requested = getTimeMs();
    // 1. The previous search is stopped and all its threads joined before
    //    the task is touched; a running search reports meanwhile, and a held
    //    ponder result is answered now, so every "go" gets its bestmove.
    stopAndJoinSearchThreads();
    if (!state->bestMoveSent)
        sendBestMove(getMainSearchContext());
    // 2. A new best-move search.
    state->searchInProgress = 1;
    protocolSearchTask.type = bestMoveTask;
    // 3. The game's current position (checked when it was set) and the
    //    settings of the options for this search.
    if (setContextFromGame(context, &state->currentGame) != 0) {
        printMessage("### Game position rejected; searching the start position ###\n");
        setContextFromFen(context, START_POSITION_FEN);
    }
    state->colourToMove = context->board.position.activeColor;
    int64_t n = context->board.position.moveNumber;
    context->settings = engineOptions.search;
    protocolSearchTask.threadCount = engineOptions.threads;
    // 4. The limit keywords; the first present one decides.
    state->infiniteInProgress = 0;
    if (findWord(line, "depth") != nullptr || findWord(line, "nodes") != nullptr) {
        state->limitMode = unlimitedMode;
    } else if (findWord(line, "mate") != nullptr) {
        protocolSearchTask.type = mateTask;
        protocolSearchTask.mateMoves =
            (int32_t)clampValue(getIntAfterWord(line, "mate", 1), 1, MAX_MATE_MOVES);
        state->limitMode = unlimitedMode;
    } else if (findWord(line, "movetime") != nullptr) {
        state->limitMode = timedMode;
        int64_t movetime = readClockValue(line, "movetime", 5000);
        for (TimeControl& clock : state->clocks) {
            clock.remainingMs = -1;
            clock.incrementMs = movetime;
        }
    } else if (findWord(line, "infinite") != nullptr) {
        state->limitMode = unlimitedMode;
        state->infiniteInProgress = 1;
    } else {
        state->limitMode = timedMode;
        state->clocks[WHITE].remainingMs = readClockValue(line, "wtime", 1000);
        state->clocks[WHITE].incrementMs = readClockValue(line, "winc", 0);
        state->clocks[BLACK].remainingMs = readClockValue(line, "btime", 1000);
        state->clocks[BLACK].incrementMs = readClockValue(line, "binc", 0);
        int64_t movesToGo = clampValue(getIntAfterWord(line, "movestogo", 0), 0, MAX_CLOCK_MS);
        for (TimeControl& clock : state->clocks) {
            clock.movesPlayed = n - 1;
            clock.periodEndMove = movesToGo > 0 ? movesToGo + n - 1 : 0;
        }
    }
    // 5. Pondering holds the bestmove back.
    bool ponder = findWord(line, "ponder") != nullptr;
    context->ponderMode = ponder ? 1 : 0;
    state->ponderInProgress = ponder ? 1 : 0;
    // 6. Target and maximum time from the clock of the side to move, a
    //    little under the computed values, at least 1 ms.
    if (state->limitMode == unlimitedMode) {
        context->targetTime = 0;
        context->maximumTime = 0;
    } else {
        TimeControl* clock = &state->clocks[state->colourToMove];
        clock->movesPlayed = n - 1;
        int64_t target = computeTargetTime(clock) * 95 / 100;
        int64_t maximum = computeMaximumTime(clock) * 95 / 100;
        context->targetTime = target > 0 ? target : 1;
        context->maximumTime = maximum > 0 ? maximum : 1;
        context->lowClock = isClockNearlyEmpty(clock) ? 1 : 0;
    }
    // 7. This search's bestmove is still to come, with draws valued 0; its
    //    limits count from the arrival of the "go".
    context->requestTime = requested;
    state->bestMoveSent = 0;
    context->drawValue[WHITE] = 0;
    context->drawValue[BLACK] = 0;
    // 8. The threads take over; the loop goes on reading commands.
    startSearchThreads(&protocolSearchTask);
}

// The command word: up to the first whitespace outside braces.
static void getCommandWord(const char* line, char* word)
{
    bool insideBraces = false;
    size_t kept = 0;
    for (const char* c = line; *c != 0; c++) {
        if (!insideBraces && isWhitespace(*c))
            break;
        if (*c == '{')
            insideBraces = true;
        else if (*c == '}')
            insideBraces = false;
        if (kept + 1 < COMMAND_WORD_SIZE)
            word[kept++] = *c;
    }
    word[kept] = 0;
    trimWhitespace(word);
}

// Runs the handler of the line's command with the mutex held; 1 after "quit".
static int handleCommand(const char* line)
{
    char word[COMMAND_WORD_SIZE];
    getCommandWord(line, word);
    if (strcmp(word, "uci") == 0)
        handleUci();
    else if (strcmp(word, "isready") == 0)
        sendLine("readyok");
    else if (strcmp(word, "ucinewgame") == 0)
        handleNewGame();
    else if (strcmp(word, "setoption") == 0)
        handleSetOption(line);
    else if (strcmp(word, "position") == 0)
        handlePosition(line);
    else if (strcmp(word, "stop") == 0)
        handleStop();
    else if (strcmp(word, "ponderhit") == 0)
        handlePonderHit();
    else if (strcmp(word, "go") == 0)
        handleGo(line);
    else if (strcmp(word, "quit") == 0) {
        stopSearch();
        return 1;
    }
    return 0;
}

int handleProtocolLine(const char* line)
{
    // A private copy, trimmed (this also drops the line end).
    std::vector<char> text(line, line + strlen(line) + 1);
    trimWhitespace(text.data());
    lockProtocolMutex();
    int quit = handleCommand(text.data());
    unlockProtocolMutex();
    // "quit" joins the stopped search threads before the program ends.
    if (quit)
        waitForSearchThreads();
    return quit;
}

void runUciLoop()
{
    // Lines are read whole, of any length; the mutex is not held while waiting.
    std::string line;
    while (std::getline(std::cin, line)) {
        if (handleProtocolLine(line.c_str()))
            return;
    }
}

void lockProtocolMutex() { pthread_mutex_lock(&protocolMutex); }
void unlockProtocolMutex() { pthread_mutex_unlock(&protocolMutex); }

void initialiseUci()
{
    ProtocolState* state = &protocolState;
    for (TimeControl& clock : state->clocks)
        clock = TimeControl{0, 0, 0, 300000};
    state->limitMode = timedMode;
    state->colourToMove = WHITE;
    state->searchInProgress = 0;
    state->ponderInProgress = 0;
    state->infiniteInProgress = 0;
    state->bestMoveSent = 1;
    state->ponderMove = NO_MOVE;
    releaseGameRecord(&state->currentGame);
    previousMoveCount = 1000;
    protocolTemplateContext.maximumTime = 5000;
    protocolTemplateContext.ponderMode = 0;
    protocolTemplateContext.eventHandler = handleSearchEvent;
    protocolTemplateContext.collectLines = 1;
    protocolTemplateContext.expectedValue = 0;
    protocolSearchTask.type = bestMoveTask;
    protocolSearchTask.templateContext = &protocolTemplateContext;
    engineOptions.tablebasePath[0] = 0;
    engineOptions.tablebaseCacheSizeMb = 4;
}
