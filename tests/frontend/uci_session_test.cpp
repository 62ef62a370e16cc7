#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "build_budget.h"
#include "core/fen.h"
#include "core/position.h"
#include "core/tools.h"
#include "evaluation/evaluationtables.h"
#include "frontend/reports.h"
#include "frontend/uci.h"
#include "program_testing.h"
#include "protocol_fixture.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "uci_driver.h"

namespace {

// Expected position wherever a position line leaves the starting array without a move played,
// including lines whose first move is already illegal.
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// White is checkmated: a search of it ends at once.
const char* const MATED_FEN = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";

const int ANSWER_MS = HANG_TIMEOUT_MS;

// In-process tests of the command handlers.
class UciCommands : public ProtocolHandlerTest {
  protected:
    // Handles the line and returns what it wrote to standard output.
    std::string handle(const std::string& line)
    {
        // The lambda runs while output is being captured, and only the standard output part is
        // kept. An empty string therefore means that the command gave no protocol answer, not that
        // it had no effect: position and setoption lines are judged by the globals they change.
        return captureOutput([&] { handleProtocolLine(line.c_str()); }).standardOutput;
    }
    // The file is read again on each call, so a test can take the text before and after a command
    // and compare the two to isolate what that command added.
    std::string log() { return readWholeFile(scratch + "/tarvendil.log"); }
};

// Lists the game's moves by following the links from the first node, which gives an empty list for
// a game without moves. These are the moves the handler accepted, so the list can be shorter than
// the one sent.
std::vector<std::string> gameMoves()
{
    std::vector<std::string> moves;
    for (const MoveNode* node = protocolState.currentGame.firstNode; node; node = node->nextNode) {
        // In lower case, like the moves the tests send.
        char text[8];
        formatCoordinateMove(getNodeMove(node), text);
        // Index 4 holds the promotion letter or, for a four-character move, the terminating zero,
        // which tolower leaves alone. So a7a8Q is compared as a7a8q while e2e4 stays as it is. The
        // cast keeps the argument in the range tolower accepts.
        text[4] = (char)tolower((unsigned char)text[4]);
        moves.push_back(text);
    }
    return moves;
}

std::string gameFen()
{
    SearchContext context;
    EXPECT_EQ(setContextFromGame(&context, &protocolState.currentGame), 0);
    char fen[FEN_BUFFER_SIZE];
    writeFen(&context.board.position, fen);
    return fen;
}

// Counts occurrences of the part, not lines: two on one line count twice. Matches do not overlap,
// because the search resumes behind the last one. The part must not be empty, or the position
// would never advance and the loop would not end.
int countLines(const std::string& text, const std::string& part)
{
    int count = 0;
    size_t at = 0;
    while ((at = text.find(part, at)) != std::string::npos) {
        count++;
        at += part.size();
    }
    return count;
}

} // namespace

// ---------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------

TEST(UciText, FindWordMatchesWholeWordsOnly)
{
    struct Case {
        const char* text;
        const char* word;
        int offset; // -1 none
    };
    const Case cases[] = {
        {"go wtime 100", "wtime", 3},
        {"wtime 100", "wtime", 0},
        {"go wtime", "wtime", 3},
        {"go xwtime 5 wtime 6", "wtime", 12},
        {"go wtimex 5 wtime 6", "wtime", 12},
        {"go wtimewtime 5", "wtime", -1},
        {"namexname", "name", -1},
        {"xname", "name", -1},
        {"go\twtime\t1", "wtime", 3},
        {"position fen x moves e2e4", "moves", 15},
        {"", "go", -1},
        {"go", "", -1},
    };
    for (const Case& c : cases) {
        const char* found = findWord(c.text, c.word);
        EXPECT_EQ(found == nullptr ? -1 : (int)(found - c.text), c.offset)
            << c.text << " / " << c.word;
    }
}

TEST(UciText, NumbersAfterWordsAndTokens)
{
    struct Case {
        const char* text;
        const char* word;
        int64_t expected;
    };
    const Case cases[] = {
        {"go wtime 60000 btime 5", "wtime", 60000},
        {"go wtime 60000 btime 5", "btime", 5},
        {"go wtime 60000", "winc", -7}, // absent: the default
        {"go wtime", "wtime", 0},       // no token
        {"go wtime abc", "wtime", 0},   // no digits
        {"go wtime 12abc", "wtime", 12},
        {"go wtime -250", "wtime", -250},
        {"go movetime 12000000", "movetime", 12000000},
        {"go wtime 8589934592", "wtime", 8589934592LL}, // beyond 32 bits
        {"go wtime 99999999999999999999999", "wtime", INT64_MAX},
        {"go wtime -99999999999999999999999", "wtime", INT64_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getIntAfterWord(c.text, c.word, -7), c.expected) << c.text << " / " << c.word;

    char text[] = " \t\r\n isready \v\f\r\n";
    trimWhitespace(text);
    EXPECT_STREQ(text, "isready");
    char blank[] = " \t ";
    trimWhitespace(blank);
    EXPECT_STREQ(blank, "");

    char token[8];
    const char* rest = getNextToken("  e2e4  e7e5", token, sizeof token);
    EXPECT_STREQ(token, "e2e4");
    EXPECT_STREQ(rest, "  e7e5");
    rest = getNextToken("abcdefghijkl next", token, sizeof token); // cut, never overrun
    EXPECT_STREQ(token, "abcdefg");
    EXPECT_STREQ(rest, " next");
    getNextToken("   ", token, sizeof token);
    EXPECT_STREQ(token, "");
}

TEST(UciText, CoordinateMovesParseToMoveWords)
{
    struct Case {
        const char* text;
        Move expected;
    };
    const Case cases[] = {
        {"e2e4", packMove(E2, E4, 0)},
        {"a1h8", packMove(A1, H8, 0)},
        {"e7e8q", packMove(E7, E8, WHITE_QUEEN)},
        {"e7e8Q", packMove(E7, E8, WHITE_QUEEN)},
        {"b2b1r", packMove(B2, B1, WHITE_ROOK)},
        {"b2b1B", packMove(B2, B1, WHITE_BISHOP)},
        {"b2b1n", packMove(B2, B1, WHITE_KNIGHT)},
        {"e7e8k", packMove(E7, E8, 0)}, // no such promotion: none
        {"e7e8qxyz", packMove(E7, E8, WHITE_QUEEN)},
        {"e9e5", NO_MOVE},
        {"i2i4", NO_MOVE},
        {"e2e", NO_MOVE},
        {"e2", NO_MOVE},
        {"", NO_MOVE},
        {"E2E4", NO_MOVE},
        {"e0e4", NO_MOVE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCoordinateMove(c.text), c.expected) << c.text;
}

// A malformed line still returns 0 but leaves both texts empty, so a caller has to look at the
// name and not only at the result. The name runs up to the blank before "value" and may contain
// blanks; the value is a single token, so "/a/b /c/d" yields "/a/b".
TEST(UciText, SetOptionSplitsNameAndValue)
{
    struct Case {
        const char* line;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"setoption name Hash value 32", "Hash", "32"},
        {"setoption name Number Of Threads value 3", "Number Of Threads", "3"},
        {"setoption name NalimovPath value /a/b /c/d", "NalimovPath", "/a/b"},
        {"setoption name Hash  value 32", "Hash ", "32"}, // a second blank stays in the name
        {"setoption name Hash value", "Hash", ""},
        {"setoption name value 5", "", ""},
        {"setoption value x", "", ""},
        {"setoption name Hash", "", ""},
        {"setoption value 5 name Hash", "", ""},
        {"setoption", "", ""},
    };
    for (const Case& c : cases) {
        // Both buffers start with other text so that an expected empty string proves the function
        // wrote it, and was not just left over from the initialisation.
        char name[OPTION_TEXT_SIZE] = "junk";
        char value[OPTION_TEXT_SIZE] = "junk";
        EXPECT_EQ(splitSetOption(c.line, name, value), 0) << c.line;
        EXPECT_STREQ(name, c.name) << c.line;
        EXPECT_STREQ(value, c.value) << c.line;
    }
    // Over-long names are refused and long values cut, never overflowed.
    std::string longName = "setoption name " + std::string(1000, 'n') + " value 5";
    std::string longValue = "setoption name NalimovPath value " + std::string(1000, 'v');
    char name[OPTION_TEXT_SIZE];
    char value[OPTION_TEXT_SIZE];
    // The two limits behave differently: an over-long name gives -1 and an empty name, whereas an
    // over-long value is accepted and shortened to OPTION_TEXT_SIZE - 1 characters plus the
    // terminator.
    EXPECT_EQ(splitSetOption(longName.c_str(), name, value), -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(splitSetOption(longValue.c_str(), name, value), 0);
    EXPECT_STREQ(name, "NalimovPath");
    EXPECT_EQ(std::string(value), std::string(OPTION_TEXT_SIZE - 1, 'v'));
}

TEST(UciText, IntAndValueOptionRules)
{
    EXPECT_EQ(scaleByPercent(88, -10), 79);
    EXPECT_EQ(scaleByPercent(88, 10), 96);
    EXPECT_EQ(scaleByPercent(-88, 10), -96); // toward zero
    EXPECT_EQ(parseIntOption("0", 1, 90, 1100), 90);
    EXPECT_EQ(parseIntOption("x", 1, 90, 1100), 90);
    EXPECT_EQ(parseIntOption("5000", 1, 90, 1100), 1100);
    EXPECT_EQ(parseIntOption("-3", 1, 90, 1100), 1);
    EXPECT_EQ(parseIntOption("99999999999999999999", 1, 90, 1100), 1100);
    EXPECT_EQ(parseIntOption("0", -5, 3, 5), 0); // 0 is a value when the minimum allows it
    EXPECT_EQ(parseValueOption("5000", 998), 1097);
    EXPECT_EQ(parseValueOption("0", 998), 998);
    EXPECT_EQ(parseValueOption("1", 998), 898);
    EXPECT_EQ(parseValueOption("1000", 998), 1000);
}

// ---------------------------------------------------------------------------
// Command handlers in-process
// ---------------------------------------------------------------------------

TEST_F(UciCommands, CommandWordIsTheTrimmedFirstWord)
{
    const struct {
        const char* line;
        const char* output;
    } cases[] = {
        {"isready", "readyok\n"},
        {"  isready  ", "readyok\n"},
        {"\tisready\r\n", "readyok\n"},
        {"isready now", "readyok\n"},
        {"isready{ x }", ""}, // braces keep the blank inside the word
        {"ISREADY", ""},
        {"is ready", ""},
        {"readyisready", ""},
        {"", ""},
        {"   ", ""},
        {"stop", "readyok\n"}, // no search and the last bestmove printed
        {"ponder", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handle(c.line), c.output) << "'" << c.line << "'";
}

TEST_F(UciCommands, PositionSetsTheGameFromStartOrFenWithLegalMoves)
{
    const struct {
        const char* line;
        std::vector<std::string> moves;
        const char* fen;   // the game's FEN tag ("" without)
        const char* after; // FEN of the position after the moves
    } cases[] = {
        {"position startpos moves e2e4 e7e5 e9e5 g1f3",
         {"e2e4", "e7e5"},
         "",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {"position startpos  moves  e2e4  e7e5  e9e5  g1f3",
         {"e2e4", "e7e5"},
         "",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {"position startpos moves\tg1f3\t g8f6",
         {"g1f3", "g8f6"},
         "",
         "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2"},
        {"position moves g1f3",
         {"g1f3"},
         "",
         "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"},
        {"position startpos moves e2e4 e2 e7e5",
         {"e2e4"},
         "",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"position startpos moves e2e5 e2e4", {}, "", START_FEN},
        {"position startpos", {}, "", START_FEN},
        {"position", {}, "", START_FEN},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1 e8d8",
         {"e1g1", "e8d8"},
         "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         "3k4/8/8/8/8/8/8/5RK1 w - - 1 2"}, // castling resets the clock
        {"position fen   4k3/8/8/8/8/8/8/4K2R w K - 0 1   moves   e1g1",
         {"e1g1"},
         "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
        {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8Q e8d7",
         {"a7a8q", "e8d7"},
         "4k3/P7/8/8/8/8/8/4K3 w - - 0 1",
         "Q7/3k4/8/8/8/8/8/4K3 w - - 1 2"},
        {"position fen 4k3/8/8/8/8/8/8/4K2R b K - 5 9",
         {},
         "4k3/8/8/8/8/8/8/4K2R b K - 5 9",
         "4k3/8/8/8/8/8/8/4K2R b K - 5 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        handle(c.line);
        EXPECT_EQ(gameMoves(), c.moves);
        EXPECT_STREQ(protocolState.currentGame.tagValues[fenTag], c.fen);
        EXPECT_STREQ(protocolState.currentGame.tagValues[setUpTag], c.fen[0] ? "1" : "");
        EXPECT_EQ(gameFen(), c.after);
    }
    // The first illegal move is named in the log.
    EXPECT_NE(log().find("### Illegal move in position command: e9e5 ###"), std::string::npos);
    EXPECT_EQ(log().find("g1f3 ###"), std::string::npos);
}

TEST_F(UciCommands, RejectedPositionLinesLeaveTheGameAsItWas)
{
    const std::string tooLong = "position fen " + std::string(300, 'p') + " w - - 0 1";
    const std::string hugeFen = "position fen " + std::string(1 << 20, '8');
    const char* lines[] = {
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4", // no kings
        "position fen 4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1",      // side not to move in check
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "position fen P3k3/8/8/8/8/8/8/4K3 w - - 0 1", // pawn on the last rank
        "position fen nonsense",
        "position fen",
        "position fen   ",
        "position fen moves e2e4",
        "position moves e2e4 fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1",
        "position startpos moves e2e4 fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1",
        tooLong.c_str(),
        hugeFen.c_str(),
    };
    handle("position startpos moves g1f3 g8f6");
    protocolSearchTask.newGameRequested = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(std::string(line).substr(0, 80));
        std::string before = log();
        EXPECT_EQ(handle(line), "");
        EXPECT_EQ(gameMoves(), (std::vector<std::string>{"g1f3", "g8f6"}));
        EXPECT_STREQ(protocolState.currentGame.tagValues[setUpTag], "");
        EXPECT_EQ(previousMoveCount, 2);
        EXPECT_EQ(protocolSearchTask.newGameRequested, 0);
        // One "###" line in the log tells why.
        std::string added = log().substr(before.size());
        EXPECT_EQ(countLines(added, "###"), 2) << added.substr(0, 200);
    }
}

TEST_F(UciCommands, FewerMovesThanBeforeRequestANewGame)
{
    const struct {
        const char* line;
        int expectedCount;
        bool newGame;
    } steps[] = {
        // After start-up the previous count is 1000.
        {"position startpos moves e2e4", 1, true},
        {"position startpos moves e2e4 e7e5 g1f3", 3, false},
        {"position startpos moves e2e4 e7e5", 2, false}, // one fewer: the same game
        {"position startpos", 2, false},                 // no "moves": nothing changes
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1", 2, false},
        {"position startpos moves", 0, true}, // two fewer
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5", 5, false},
        {"position startpos moves e2e4 e7e5 g1f3 x", 3, true}, // counted up to the bad move
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        protocolSearchTask.newGameRequested = 0;
        protocolTemplateContext.expectedValue = 77;
        handle(step.line);
        EXPECT_EQ(previousMoveCount, step.expectedCount);
        EXPECT_EQ(protocolSearchTask.newGameRequested != 0, step.newGame);
        EXPECT_EQ(protocolTemplateContext.expectedValue, step.newGame ? 0 : 77);
    }
    protocolSearchTask.newGameRequested = 0;
    protocolTemplateContext.expectedValue = 77;
    EXPECT_EQ(handle("ucinewgame"), "");
    EXPECT_EQ(protocolSearchTask.newGameRequested, 1);
    EXPECT_EQ(protocolTemplateContext.expectedValue, 0);
}

TEST_F(UciCommands, OptionsAreClampedAndStored)
{
    int32_t savedTable[16][64];
    memcpy(savedTable, pieceSquareTable, sizeof savedTable);
    int32_t savedValues[16];
    memcpy(savedValues, pieceValue, sizeof savedValues);
    const EngineOptions savedOptions = engineOptions;

    const struct {
        const char* line;
        const char* option; // what to read back
        int expected;
    } cases[] = {
        {"setoption name Threat Limit value 0", "threat", 90},
        {"setoption name Threat Limit value 5000", "threat", 1100},
        {"setoption name Threat Limit value 250", "threat", 250},
        {"setoption name Threat Limit value -3", "threat", 1},
        {"setoption name Threat Limit value abc", "threat", 90},
        {"setoption name Number Of Threads value 8", "threads", 4},
        {"setoption name Number Of Threads value 0", "threads", 1},
        {"setoption name Number Of Threads value 3", "threads", 3},
        {"setoption name Number Of Threads value -2", "threads", 1},
        {"setoption name Number Of Threads value 99999999999999999999", "threads", 4},
        {"setoption name Value Queen Opening value 5000", "queen", 1097},
        {"setoption name Value Queen Opening value 1", "queen", 898},
        {"setoption name Value Queen Opening value 0", "queen", 998},
        {"setoption name Value Queen Opening value 1050", "queen", 1050},
        {"setoption name Value Pawn Endgame value 1", "pawnEndgame", 100},
        {"setoption name Value Bishop pair Opening value 100", "pairOpening", 57},
        {"setoption name Value Bishop pair Endgame value 1", "pairEndgame", 60},
        {"setoption name NalimovCache value 16", "cache", 16},
        {"setoption name NalimovCache value -5", "cache", -5}, // not clamped
        {"setoption name Hash value 1", "hashExponent", 19},   // 8 MB
        {"setoption name Hash value 24", "hashExponent", 20},  // 16 MB
        {"setoption name Hash value -99999999999999999999", "hashExponent", 19},
        {"setoption name Hash value", "hashExponent", 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(handle(c.line), "");
        std::string option = c.option;
        const EngineOptions& o = engineOptions;
        int actual = option == "threat"        ? o.search.threatLimit
                     : option == "threads"     ? engineOptions.threads
                     : option == "queen"       ? o.pieceValues.queenOpening
                     : option == "pawnEndgame" ? o.pieceValues.pawnEndgame
                     : option == "pairOpening" ? o.search.evaluation.bishopPairOpening
                     : option == "pairEndgame" ? o.search.evaluation.bishopPairEndgame
                     : option == "cache"       ? o.tablebaseCacheSizeMb
                                               : sharedHashTable.sizeExponent;
        EXPECT_EQ(actual, c.expected);
    }
    // The piece values change no table.
    EXPECT_EQ(memcmp(savedTable, pieceSquareTable, sizeof savedTable), 0);
    EXPECT_EQ(memcmp(savedValues, pieceValue, sizeof savedValues), 0);

    // The path keeps the first token.
    handle("setoption name NalimovPath value /tb/one /tb/two");
    EXPECT_STREQ(engineOptions.tablebasePath, "/tb/one");

    // Malformed lines and unknown names change nothing.
    engineOptions.search.threatLimit = 321;
    const char* ignored[] = {"setoption name value 5",
                             "setoption value 5",
                             "setoption name Threat Limit",
                             "setoption name Threat Limit  value 5",
                             "setoption name threat limit value 5",
                             "setoption value 5 name Threat Limit",
                             "setoption name Ponder value false",
                             "setoption",
                             "setoption name  value 5"};
    for (const char* line : ignored) {
        EXPECT_EQ(handle(line), "") << line;
        EXPECT_EQ(engineOptions.search.threatLimit, 321) << line;
    }

    // Back to the start-up values.
    engineOptions = savedOptions;
    setHashTableSize(&sharedHashTable, 18);
    clearHashTable(&sharedHashTable);
}

TEST(UciOptions, HashValueIsKeptWithinWhatTheBuildCanAllocate)
{
    EXPECT_EQ(MAX_HASH_MB, sizeof(void*) >= 8 ? 4096 : 1024);
    const struct {
        const char* value;
        int64_t megabytes;
    } cases[] = {
        {"1", 8},
        {"8", 8},
        {"24", 24},
        {"0", 8},
        {"abc", 8},
        {"-5", 8},
        {"-99999999999999999999", 8},
        {"1024", 1024},
        {"4096", MAX_HASH_MB},
        {"4097", MAX_HASH_MB},
        {"99999999999999999999", MAX_HASH_MB},
        {"4294967304", MAX_HASH_MB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getHashOptionMb(c.value), c.megabytes) << c.value;
}

TEST_F(UciCommands, GoSetsTheTemplateAndTheTask)
{
    const int64_t clockMax = MAX_CLOCK_MS;
    const struct {
        const char* position;
        const char* go;
        int limitMode;
        int64_t target;
        int64_t maximum;
        int taskType;
        int mateMoves; // checked for mate tasks
        int ponder;
    } cases[] = {
        {"position startpos", "go", timedMode, 31, 95, bestMoveTask, 0, 0},
        {"position startpos", "go movetime 1000", timedMode, 1900, 950, bestMoveTask, 0, 0},
        {"position startpos", "go movetime", timedMode, 1, 1, bestMoveTask, 0, 0},
        {"position startpos", "go movetime 12000000", timedMode, 22800000, 11400000, bestMoveTask,
         0, 0},
        {"position startpos", "go movetime -5", timedMode, 1, 1, bestMoveTask, 0, 0},
        {"position startpos", "go infinite", unlimitedMode, 0, 0, bestMoveTask, 0, 0},
        {"position startpos", "go depth 5", unlimitedMode, 0, 0, bestMoveTask, 0, 0},
        {"position startpos", "go nodes 1000", unlimitedMode, 0, 0, bestMoveTask, 0, 0},
        {"position startpos", "go wtime 60000 depth 5", unlimitedMode, 0, 0, bestMoveTask, 0, 0},
        {"position startpos", "go wtime 60000 btime 60000", timedMode, 1900, 14250, bestMoveTask, 0,
         0},
        {"position startpos", "go wtime 60000 btime 1 winc 1000", timedMode, 3800, 15200,
         bestMoveTask, 0, 0},
        {"position startpos moves e2e4", "go wtime 1 btime 60000 binc 1000", timedMode, 3800, 15200,
         bestMoveTask, 0, 0},
        {"position startpos", "go wtime 60000 movestogo 1", timedMode, 28500, 28500, bestMoveTask,
         0, 0},
        {"position startpos", "go wtime 60000 movestogo -3", timedMode, 1900, 14250, bestMoveTask,
         0, 0},
        {"position startpos", "go wtime 432000000", timedMode, 13680000, 102600000, bestMoveTask, 0,
         0},
        {"position startpos", "go wtime -5000 btime -5000", timedMode, 1, 1, bestMoveTask, 0, 0},
        {"position startpos", "go wtime 99999999999999999999 winc 99999999999999999999", timedMode,
         (clockMax / 20 + clockMax) * 95 / 100, (clockMax / 4 + clockMax) * 95 / 100, bestMoveTask,
         0, 0},
        {"position startpos", "go wtime 60000 movestogo 99999999999999999999", timedMode, 1, 1,
         bestMoveTask, 0, 0},
        {"position startpos", "go ponder wtime 60000 btime 60000", timedMode, 1900, 14250,
         bestMoveTask, 0, 1},
        {"position startpos", "go ponder infinite", unlimitedMode, 0, 0, bestMoveTask, 0, 1},
        {MATED_FEN, "go mate 2", unlimitedMode, 0, 0, mateTask, 2, 0},
        {MATED_FEN, "go mate", unlimitedMode, 0, 0, mateTask, 1, 0},
        {MATED_FEN, "go mate 0", unlimitedMode, 0, 0, mateTask, 1, 0},
        {MATED_FEN, "go mate -4", unlimitedMode, 0, 0, mateTask, 1, 0},
        {MATED_FEN, "go mate 1000", unlimitedMode, 0, 0, mateTask, MAX_MATE_MOVES, 0},
        {MATED_FEN, "go mate 2 movetime 1000", unlimitedMode, 0, 0, mateTask, 2, 0},
    };
    static_assert(2 * MAX_MATE_MOVES < PLY_RECORD_COUNT);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " / " + c.go);
        std::string position = c.position;
        if (position.find('/') != std::string::npos)
            position = "position fen " + position;
        handle(position);
        protocolTemplateContext.drawValue[WHITE] = 5;
        protocolTemplateContext.drawValue[BLACK] = 5;
        handle(c.go);
        EXPECT_EQ(protocolState.limitMode, c.limitMode);
        EXPECT_EQ(protocolTemplateContext.targetTime, c.target);
        EXPECT_EQ(protocolTemplateContext.maximumTime, c.maximum);
        EXPECT_EQ(protocolSearchTask.type, c.taskType);
        if (c.taskType == mateTask) {
            EXPECT_EQ(protocolSearchTask.mateMoves, c.mateMoves);
        }
        EXPECT_EQ(protocolTemplateContext.ponderMode, c.ponder);
        EXPECT_EQ(protocolSearchTask.templateContext, &protocolTemplateContext);
        EXPECT_EQ(protocolTemplateContext.eventHandler, &handleSearchEvent);
        EXPECT_EQ(protocolTemplateContext.collectLines, 1);
        EXPECT_EQ(protocolTemplateContext.drawValue[WHITE], 0);
        EXPECT_EQ(protocolTemplateContext.drawValue[BLACK], 0);
        EXPECT_EQ(protocolState.colourToMove, protocolTemplateContext.board.position.activeColor);
        // The template holds the game's position.
        char fen[FEN_BUFFER_SIZE];
        writeFen(&protocolTemplateContext.board.position, fen);
        EXPECT_EQ(std::string(fen), gameFen());
        stopSearch();
        waitForSearchThreads();
    }
}

TEST_F(UciCommands, GoHandsTheSearchOptionsAndANewGameToEveryThread)
{
    const EngineOptions savedOptions = engineOptions;
    handle("setoption name Threat Limit value 250");
    handle("setoption name Value Bishop pair Opening value 56");
    handle("setoption name Value Bishop pair Endgame value 61");
    handle("setoption name Number Of Threads value 2");
    handle("position startpos");
    handle("ucinewgame");
    EXPECT_EQ(protocolSearchTask.newGameRequested, 1);
    handle("go infinite");
    // The new game was consumed before the threads started.
    EXPECT_EQ(protocolSearchTask.newGameRequested, 0);
    for (const SearchContext* context :
         {&protocolTemplateContext, &searchThreadContexts[0], &searchThreadContexts[1]}) {
        EXPECT_EQ(context->settings.threatLimit, 250);
        EXPECT_EQ(context->settings.evaluation.bishopPairOpening, 56);
        EXPECT_EQ(context->settings.evaluation.bishopPairEndgame, 61);
    }
    handle("stop");
    waitForSearchThreads();
    engineOptions = savedOptions;
}

// The FEN is at move 31, so 30 moves are complete, and 20 more to go put the end of the period at
// move 50. Both clocks get these numbers, although only the side to move decides the search time.
TEST_F(UciCommands, GoReadsBothClocksWithMovesToGoFromTheMoveNumber)
{
    handle("position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 31");
    handle("go wtime 60000 btime 50000 winc 100 binc 200 movestogo 20");
    const TimeControl* white = &protocolState.clocks[WHITE];
    const TimeControl* black = &protocolState.clocks[BLACK];
    EXPECT_EQ(white->remainingMs, 60000);
    EXPECT_EQ(white->incrementMs, 100);
    EXPECT_EQ(black->remainingMs, 50000);
    EXPECT_EQ(black->incrementMs, 200);
    for (const TimeControl* clock : {white, black}) {
        EXPECT_EQ(clock->periodEndMove, 50);
        EXPECT_EQ(clock->movesPlayed, 30);
    }
    // 20 moves left: 3000 and 15000, stored at 95%.
    EXPECT_EQ(protocolTemplateContext.targetTime, 2850);
    EXPECT_EQ(protocolTemplateContext.maximumTime, 14250);
    stopSearch();
    waitForSearchThreads();

    // Without clock words both clocks get a second and no increment.
    handle("go");
    // The clocks still held the values of the previous command, so these checks also show that
    // each "go" starts from the defaults and inherits nothing.
    for (const TimeControl& clock : protocolState.clocks) {
        EXPECT_EQ(clock.remainingMs, 1000);
        EXPECT_EQ(clock.incrementMs, 0);
        EXPECT_EQ(clock.periodEndMove, 0);
    }
    stopSearch();
    waitForSearchThreads();
    // Movetime marks both clocks.
    handle("go movetime 700");
    // A remaining time of -1 marks a fixed time per move, which is then kept in the increment
    // field. Code that reads the clocks must test for the mark before it treats the number as time
    // left.
    for (const TimeControl& clock : protocolState.clocks) {
        EXPECT_EQ(clock.remainingMs, -1);
        EXPECT_EQ(clock.incrementMs, 700);
    }
}

// ---------------------------------------------------------------------------
// Sessions with the real program
// ---------------------------------------------------------------------------

// The answer to "uci" up to "uciok".
const std::vector<std::string> HANDSHAKE = {
    "id name Tarvendil 1.3.6 Linux",
    "id author Ansel Vorrik",
    "option name Hash type spin default 16 min 8 max 4096",
    "option name NalimovPath type string default <empty>",
    "option name NalimovCache type spin default 4 min 1 max 64",
    "option name Ponder type check default true",
    "option name Number Of Threads type spin default 1 min 1 max 4",
    "option name Value Pawn Opening type spin default 88 min 79 max 96",
    "option name Value Pawn Endgame type spin default 112 min 100 max 123",
    "option name Value Knight Opening type spin default 338 min 304 max 371",
    "option name Value Knight Endgame type spin default 352 min 316 max 387",
    "option name Value Bishop Opening type spin default 352 min 316 max 387",
    "option name Value Bishop Endgame type spin default 336 min 302 max 369",
    "option name Value Rook Opening type spin default 499 min 449 max 548",
    "option name Value Rook Endgame type spin default 540 min 486 max 594",
    "option name Value Queen Opening type spin default 998 min 898 max 1097",
    "option name Value Queen Endgame type spin default 1024 min 921 max 1126",
    "option name Value Bishop pair Opening type spin default 52 min 46 max 57",
    "option name Value Bishop pair Endgame type spin default 67 min 60 max 73",
    "option name Threat Limit type spin default 90 min 1 max 1100",
};

class UciProgram : public testing::Test {
  protected:
    void SetUp() override
    {
        scratch = makeScratchDirectory();
        // A fatal failure here makes the framework skip the test body, so the tests can rely on a
        // running engine.
        ASSERT_TRUE(startUciEngine(&engine, scratch));
    }
    void TearDown() override { removeScratchDirectory(scratch); }
    std::string log() { return readWholeFile(scratch + "/tarvendil.log"); }

    UciEngine engine;
    std::string scratch;
};

TEST_F(UciProgram, HandshakeListsIdentityAndOptionsInOrder)
{
    ASSERT_TRUE(sendUciLine(&engine, "uci"));
    std::vector<std::string> lines;
    ASSERT_TRUE(readUciLinesUntil(&engine, "uciok", ANSWER_MS, &lines));
    // Number, text and order of the lines must all agree, so a new or changed option needs the
    // list updated too. The limits of the piece values are ten percent either way with the
    // fraction dropped, as 79 and 96 for a default of 88.
    EXPECT_EQ(lines, HANDSHAKE);
    // Blanks around "isready" are trimmed, and nothing else is answered.
    for (const char* line : {"isready", "   isready   ", "\tisready\t", "isready\r"}) {
        ASSERT_TRUE(sendUciLine(&engine, line));
        std::string answer;
        ASSERT_TRUE(readUciLine(&engine, &answer, ANSWER_MS)) << line;
        EXPECT_EQ(answer, "readyok") << line;
    }
    ASSERT_TRUE(sendUciLine(&engine, "quit"));
    EXPECT_EQ(finishUciEngine(&engine, ANSWER_MS), 0);
    // Standard output carried nothing but the answers.
    std::string rest;
    // The program has ended, so everything it wrote is already there and no waiting time is
    // needed.
    EXPECT_FALSE(readUciLine(&engine, &rest, 0)) << rest;
}

TEST_F(UciProgram, PositionMovesEndAtTheFirstIllegalMoveAndBadFensAreLogged)
{
    ASSERT_TRUE(sendUciLine(&engine, "position startpos moves e2e4 e7e5 e9e5 g1f3"));
    ASSERT_TRUE(sendUciLine(&engine, "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4"));
    ASSERT_TRUE(
        sendUciLine(&engine, "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1 e8e7 g1g3"));
    std::vector<std::string> before;
    ASSERT_TRUE(synchroniseUciEngine(&engine, ANSWER_MS, &before));
    EXPECT_TRUE(before.empty());
    std::string text = log();
    EXPECT_NE(text.find("### Illegal move in position command: e9e5 ###"), std::string::npos)
        << text;
    EXPECT_NE(text.find("### Illegal FEN ignored: 8/8/8/8/8/8/8/8 w - - 0 1 ###"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("### Illegal move in position command: g1g3 ###"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("e2e4 ###"), std::string::npos) << text;
    // The end of input ends the program normally.
    EXPECT_EQ(finishUciEngine(&engine, ANSWER_MS, true), 0);
}

TEST_F(UciProgram, HostileInputIsSurvivedAndAnsweredByTheNextIsready)
{
    const std::string megabyte(1 << 20, 'x');
    // The entries run in order in one process, so each "stop" belongs to the "go" before it. Where
    // a command word follows a long run of characters, taking it as a line of its own would show
    // at once: "quit" would end the program, and "isready" or "uci" would add an answer. Most
    // searches here start from the mated position and end quickly.
    const std::vector<std::string> hostile = {
        // Over-long lines: read whole, no tail taken as a command.
        megabyte,
        std::string(8191, 'x') + "isready",
        std::string(8191, 'x') + "quit",
        std::string(8192, ' ') + "bogus" + std::string(8192, ' ') + "uci",
        "isready" + std::string(8191, 'x'),
        "go " + megabyte,
        std::string(1 << 20, '{') + " isready",
        // Malformed setoption.
        "setoption name value 5",
        "setoption value x",
        "setoption name",
        "setoption",
        "setoption name Hash value",
        "setoption name " + megabyte + " value 5",
        "setoption name NalimovPath value " + megabyte,
        "setoption name Hash value -99999999999999999999",
        "setoption name Hash value abc",
        "setoption name NalimovCache value 99999999999999999999",
        "setoption name Threat Limit value -99999999999999999999",
        "setoption name Number Of Threads value 99999999999999999999",
        // Malformed position lines and bad FEN texts.
        "position moves e2e4 fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1",
        "position fen",
        "position fen moves e2e4",
        "position fen " + megabyte,
        "position fen " + std::string(300, '/') + " w - - 0 1",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen kkkkkkkk/8/8/8/8/8/8/KKKKKKKK w - - 0 1",
        "position fen 9/9/9/9/9/9/9/9 w - - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -5 -99999999999",
        "position fen 4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1",
        "position fen PPPPkPPP/8/8/8/8/8/8/4K3 w - - 0 1",
        "position startpos moves " + std::string(1 << 20, 'e'),
        "position startpos moves e2e4 " + megabyte,
        "position startpos moves a",
        // Huge and negative clock values, each search stopped at once.
        "position fen " + std::string(MATED_FEN),
        "go wtime 99999999999999999999999 btime -99999999999999999999 winc 9223372036854775807",
        "stop",
        "go wtime -5000 btime -5000 winc -100 binc -100 movestogo -9",
        "stop",
        "go movetime 12000000",
        "stop",
        "go movetime -99999999999999999999",
        "stop",
        "go movestogo 9223372036854775807 wtime 9223372036854775807",
        "stop",
        "go depth 99999999999999999999 nodes -1",
        "stop",
        "go mate 99999999999",
        "stop",
        "ponderhit",
        "stop",
        "position startpos",
    };
    for (const std::string& line : hostile) {
        SCOPED_TRACE(line.substr(0, 60));
        // The line, then "isready" and "uci": the answers must be "readyok"
        // and the handshake and nothing else, but for the reports of a search
        // (and the "readyok" of a "stop" after the search ended). So no tail
        // of a long line was taken as a command.
        ASSERT_TRUE(sendUciLine(&engine, line));
        ASSERT_TRUE(sendUciLine(&engine, "isready"));
        // The handshake serves as the end mark of each round: once "uciok" arrives, the line under
        // test and the "isready" behind it have been dealt with.
        ASSERT_TRUE(sendUciLine(&engine, "uci"));
        std::vector<std::string> lines;
        ASSERT_TRUE(readUciLinesUntil(&engine, "uciok", ANSWER_MS, &lines));
        std::vector<std::string> answers;
        // A search writes its reports whenever it gets to them, so they can fall anywhere in a
        // round and are left out. Searching backwards from index 0 is a test for a prefix.
        for (const std::string& answer : lines)
            if (answer.rfind("info", 0) != 0 && answer.rfind("bestmove", 0) != 0)
                answers.push_back(answer);
        // Whether the search is still running when "stop" arrives is a matter of timing. If it is,
        // only "isready" yields a "readyok"; if it has ended, "stop" yields one more in front.
        // Removing the first of two makes both outcomes compare equal, and the size test guards
        // the indexing.
        if (line == "stop" && answers.size() >= 2 && answers[0] == "readyok" &&
            answers[1] == "readyok")
            answers.erase(answers.begin());
        std::vector<std::string> expected = {"readyok"};
        expected.insert(expected.end(), HANDSHAKE.begin(), HANDSHAKE.end());
        EXPECT_EQ(answers, expected);
    }
    ASSERT_TRUE(sendUciLine(&engine, "quit"));
    // A normal exit code at the end shows that the same process came through all the lines and
    // still obeys "quit".
    EXPECT_EQ(finishUciEngine(&engine, ANSWER_MS), 0);
}
