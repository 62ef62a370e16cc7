/*
 * Checks how values are turned into text and where messages go. The formatting tests run each
 * formatter over a table of cases, some with marker bytes behind the buffer to show an overrun.
 * The output tests run an action in a scratch directory with both standard streams captured, then
 * compare the streams and the log file. Protocol mode must keep standard output empty and write to
 * the log, while offline mode prints. That mode outlives a single test, so the fixture saves and
 * restores it. The halt tests replace standard input and read one more character to see how much
 * the halt consumed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdio_ext.h>
#include <string>

#include "core/io.h"
#include "core/move.h"
#include "core/position.h"
#include "program_testing.h"

namespace {

// Each test works in a scratch directory of its own, so its log file is
// not shared with the other test programs running in the build directory.
class IoOutput : public ::testing::Test {
  protected:
    void SetUp() override
    {
        directory = makeScratchDirectory();
        // The mode is shared by the whole program, so the value found here has to be put back in
        // TearDown; otherwise the outcome of later tests would depend on their order.
        savedProtocolMode = isProtocolMode();
    }
    void TearDown() override
    {
        setProtocolMode(savedProtocolMode);
        removeScratchDirectory(directory);
    }
    std::string logText() { return readWholeFile(directory + "/" + LOG_FILE_NAME); }
    bool logExists() { return fileExists(directory + "/" + LOG_FILE_NAME); }
    // The action runs with the scratch directory as working directory, so a log file opened there
    // by its bare name is the one logText and logExists look at. The captured streams are handed
    // out through the reference once the action is over.
    CapturedOutput captureHere(const std::function<void()>& action)
    {
        CapturedOutput captured;
        runInDirectory(directory, [&] { captured = captureOutput(action); });
        return captured;
    }

    std::string directory;
    bool savedProtocolMode = true;
};

// A position with only the board and the side to move, from FEN placement text.
Position positionFromPlacement(const char* placement, int activeColor)
{
    Position position;
    // Squares the text skips stay 0, the code of an empty square, and the fields not set below are
    // 0 as well.
    memset(&position, 0, sizeof position);
    // The order of the letters is the order of the piece codes, which start at 4: K is 4, k is 5,
    // R is 6, up to q at 15. White and black alternate, so the low bit is the colour.
    const char* letters = "KkRrNnBbPpQq";
    // Placement text starts with the eighth rank, so ranks count down from 7 while files count up
    // from 0.
    int rank = 7;
    int file = 0;
    for (const char* c = placement; *c; c++) {
        if (*c == '/') {
            rank--;
            file = 0;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        } else {
            // In "4k3/..." the digit moves the file to 4, so k lands on square 7 * 8 + 4 = 60 (e8)
            // with code 5. The text must hold nothing but piece letters, digits and slashes, since
            // the letter is looked up without a check.
            position.board[rank * 8 + file] = 4 + (int)(strchr(letters, *c) - letters);
            file++;
        }
    }
    position.activeColor = activeColor;
    return position;
}

} // namespace

TEST(IoFormatting, ThousandsSeparators)
{
    struct Case {
        uint64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {65536, "65,536"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const Case& c : cases) {
        // The spare bytes catch an overrun inside the array, where the marker check can see it.
        // The largest value is the tightest case: 20 digits and 6 commas, plus the end mark.
        char text[THOUSANDS_TEXT_SIZE + 8];
        memset(text, '#', sizeof text);
        formatWithThousands(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
        EXPECT_EQ(text[THOUSANDS_TEXT_SIZE], '#') << "wrote past the buffer for " << c.value;
    }
}

TEST(IoFormatting, ScoresInPawnsOrAsMateDistances)
{
    // Up to 29500 either way a score is shown in pawns; beyond that it is a distance to mate,
    // taken from 30000. Halving rounds up for the winning side and down for the losing side: 29501
    // is 499 half-moves away, which gives #250, while -29501 gives -#249.
    struct Case {
        int value;
        const char* text;
    } cases[] = {
        {0, "0.00"},       {-1, "-0.01"},       {5, "0.05"},     {123, "1.23"},   {-250, "-2.50"},
        {29500, "295.00"}, {-29500, "-295.00"}, {29501, "#250"}, {29999, "#1"},   {30000, "#0"},
        {-29501, "-#249"}, {-29998, "-#1"},     {-29999, "-#0"}, {-30000, "-#0"},
    };
    for (const Case& c : cases) {
        char text[SCORE_TEXT_SIZE];
        formatScore(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST(IoFormatting, ScoresOutsideTheEngineRangeStayInsideTheBuffer)
{
    // INT32_MIN is included because its magnitude does not fit in 32 bits. The text for such
    // values is left open: only its length and the marker behind the buffer are checked.
    int values[] = {INT32_MAX, INT32_MIN, 1000000, -1000000};
    for (int value : values) {
        char text[SCORE_TEXT_SIZE + 8];
        memset(text, '#', sizeof text);
        formatScore(value, text);
        EXPECT_LT(strlen(text), (size_t)SCORE_TEXT_SIZE) << value;
        EXPECT_EQ(text[SCORE_TEXT_SIZE], '#') << value;
    }
}

TEST(IoFormatting, DurationsAsHoursMinutesSeconds)
{
    // The last row is 1000000 * 3600 + 5 seconds, so the hours field must be able to grow well
    // past two digits.
    struct Case {
        int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {59, "00:00:59"},
        {60, "00:01:00"},
        {3599, "00:59:59"},
        {3661, "01:01:01"},
        {86399, "23:59:59"},
        {360000, "100:00:00"},           // hours are not wrapped
        {3600000005LL, "1000000:00:05"}, // beyond 32-bit seconds
    };
    for (const Case& c : cases) {
        char text[DURATION_TEXT_SIZE];
        formatDuration(c.seconds, text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

TEST(IoFormatting, MoveTextWithPromotionLetters)
{
    // A third argument of 0 means no promotion. In the last row all sixteen value bits are set, so
    // any of them leaking into the squares or the promotion would change the text.
    struct Case {
        Move move;
        const char* text;
    } cases[] = {
        {packMove(E2, E4, 0), "e2-e4"},
        {packMove(A1, H8, 0), "a1-h8"},
        {packMove(A7, A8, QUEEN), "a7-a8=Q"},
        {packMove(B2, B1, KNIGHT), "b2-b1=N"}, // black promotes: the letter stays upper case
        {packMove(G7, H8, ROOK), "g7-h8=R"},
        {packMove(C2, C1, BISHOP), "c2-c1=B"},
        {packMove(E1, G1, 0), "e1-g1"}, // castling is the king's move
        {packMove(E8, C8, 0), "e8-c8"},
        {packMoveWithValue(D7, D8, QUEEN, 0xffff), "d7-d8=Q"}, // the value is not part of it
    };
    for (const Case& c : cases) {
        char text[MOVE_TEXT_SIZE];
        formatMoveText(c.move, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(IoFormatting, LetterTables)
{
    // The position in each string is the piece code, and a dot stands for an entry that must be 0.
    // Promotion letters exist only at even codes, while the diagram has a letter for both colours
    // and a star for code 0.
    const char promotions[] = "....K.R.N.B.P.Q.";
    const char diagram[] = "*...KkRrNnBbPpQq";
    for (int code = 0; code < 16; code++) {
        EXPECT_EQ(promotionLetters[code], promotions[code] == '.' ? 0 : promotions[code]) << code;
        EXPECT_EQ(diagramLetters[code], diagram[code] == '.' ? 0 : diagram[code]) << code;
    }
}

TEST(IoFormatting, BoardDiagramOfTheStartPosition)
{
    Position start = positionFromPlacement("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", WHITE);
    char text[DIAGRAM_TEXT_SIZE];
    drawPosition(&start, text);
    EXPECT_STREQ(text, "rnbqkbnr\npppppppp\n********\n********\n********\n********\n"
                       "PPPPPPPP\nRNBQKBNR\nWhite to move");
    // The text fills the buffer exactly: eight rows of nine characters and 13 for the last line
    // make 85, plus the end mark. "Black to move" is just as long.
    EXPECT_EQ(strlen(text), (size_t)DIAGRAM_TEXT_SIZE - 1);
}

TEST(IoFormatting, BoardDiagramShowsFilesLeftToRightAndBlackToMove)
{
    // The position has no symmetry, so a diagram that was mirrored or upside down would not match.
    Position endgame = positionFromPlacement("4k3/1P6/8/8/8/8/6q1/R3K3", BLACK);
    char text[DIAGRAM_TEXT_SIZE];
    drawPosition(&endgame, text);
    EXPECT_STREQ(text, "****k***\n*P******\n********\n********\n********\n********\n"
                       "******q*\nR***K***\nBlack to move");
}

TEST_F(IoOutput, ProtocolModeWritesOnlyTheLogFileInCallOrder)
{
    setProtocolMode(true);
    // The two functions are called in turn to show that their texts reach the one log file in call
    // order. Neither adds a line break, so "third" follows directly after "second x", and the
    // empty text leaves no trace.
    CapturedOutput out = captureHere([] {
        printMessage("first %d\n", 1);
        logLine("second %s", "x");
        printMessage("third");
        logLine("%s", "");
        logLine(" fourth\n");
    });
    EXPECT_EQ(out.standardOutput, "");
    EXPECT_EQ(out.standardError, "");
    EXPECT_EQ(logText(), "first 1\nsecond xthird fourth\n");
}

TEST_F(IoOutput, OfflinePrintMessageWritesStandardOutputOnly)
{
    setProtocolMode(false);
    CapturedOutput out = captureHere([] { printMessage("Module %s tested.\n", "Io"); });
    EXPECT_EQ(out.standardOutput, "Module Io tested.\n");
    EXPECT_EQ(out.standardError, "");
    // Not even an empty log file may appear.
    EXPECT_FALSE(logExists());
}

TEST_F(IoOutput, OfflineLogLineWritesStandardOutputAndTheLogFile)
{
    setProtocolMode(false);
    CapturedOutput out = captureHere([] {
        logLine("\nProcessing file '%s' [%ld game(s)]\n", "suite.pgn", 3L);
        logLine("%d: %s\n", 4, "e2e4");
    });
    // One expected text serves for both places, since offline the line must arrive unchanged in
    // each.
    const char* expected = "\nProcessing file 'suite.pgn' [3 game(s)]\n4: e2e4\n";
    EXPECT_EQ(out.standardOutput, expected);
    EXPECT_EQ(logText(), expected);
}

TEST_F(IoOutput, LinesLongerThanTheLineBufferArriveWhole)
{
    std::string line(5000, 'n');
    // Different end characters make a lost start or a cut tail visible in the comparison.
    line[0] = '<';
    line[4999] = '>';
    for (int mode = 0; mode <= 1; mode++) {
        setProtocolMode(mode != 0);
        // The log is emptied for each mode; without this the second pass would also find the lines
        // of the first.
        runInDirectory(directory, [] { initialiseIo(); });
        CapturedOutput out = captureHere([&] {
            logLine("Not solved: %s\n", line.c_str());
            // Two copies in one call make a message of more than 10000 characters.
            printMessage("%s|%s\n", line.c_str(), line.c_str());
        });
        std::string logged = "Not solved: " + line + "\n";
        std::string printed = line + "|" + line + "\n";
        // The log gets the logLine text in both modes but the printMessage text only in protocol
        // mode. Standard output is the reverse: empty in protocol mode, both texts offline.
        EXPECT_EQ(logText(), mode ? logged + printed : logged) << "mode " << mode;
        EXPECT_EQ(out.standardOutput, mode ? "" : logged + printed) << "mode " << mode;
    }
}

TEST_F(IoOutput, InitialisationEmptiesTheLogFile)
{
    writeWholeFile(directory + "/" + LOG_FILE_NAME, "left over from the last run\n");
    // A return of 0 means success. The old text must be gone, yet the file itself must still exist
    // afterwards.
    runInDirectory(directory, [] { EXPECT_EQ(initialiseIo(), 0); });
    EXPECT_TRUE(logExists());
    EXPECT_EQ(logText(), "");
}

// The log file cannot be opened when its name is taken by a directory (a
// read-only working directory has the same effect, but not for root), and
// cannot be closed cleanly when it is the always-full device.
TEST_F(IoOutput, LogFailuresStayOffStandardOutputInProtocolMode)
{
    struct Case {
        const char* fixture;
        const char* message;
    } cases[] = {
        {"directory", "Could not open file 'tarvendil.log'."},
        {"/dev/full", "Could not close file 'tarvendil.log'."},
    };
    std::string log = directory + "/" + LOG_FILE_NAME;
    for (const Case& c : cases) {
        if (strcmp(c.fixture, "directory") == 0) {
            ASSERT_EQ(mkdir(log.c_str(), 0755), 0);
        } else {
            // Systems without a writable /dev/full skip this case. Opening the device works but
            // writing to it fails for lack of space, so the failure comes only after the open.
            if (access("/dev/full", W_OK) != 0)
                continue;
            ASSERT_EQ(symlink("/dev/full", log.c_str()), 0);
        }

        setProtocolMode(true);
        CapturedOutput print = captureHere([] { printMessage("### Error while looking ###\n"); });
        EXPECT_EQ(print.standardOutput, "") << c.fixture;
        // Here it is enough that the message occurs somewhere in the error text; the offline check
        // below compares the entire output.
        EXPECT_NE(print.standardError.find(c.message), std::string::npos)
            << c.fixture << ": " << print.standardError;
        CapturedOutput line = captureHere([] { logLine("progress\n"); });
        EXPECT_EQ(line.standardOutput, "") << c.fixture;
        EXPECT_NE(line.standardError.find(c.message), std::string::npos) << c.fixture;

        // Offline the line is printed first, then the failure on standard output.
        setProtocolMode(false);
        CapturedOutput offline = captureHere([] { logLine("progress\n"); });
        EXPECT_EQ(offline.standardOutput, std::string("progress\n") + c.message) << c.fixture;
        EXPECT_EQ(offline.standardError, "") << c.fixture;

        // This removes the empty directory or the link itself, not the device it points to, and so
        // frees the name for the next case.
        remove(log.c_str());
    }
}

TEST_F(IoOutput, MoveWithValueShowsTheSignedValue)
{
    setProtocolMode(false);
    CapturedOutput out = captureHere([] {
        // The value is stored in 16 bits and read back as signed: 0xffff becomes -1 and 0x8000
        // becomes -32768, while 120 stays as it is.
        logMoveWithValue(packMoveWithValue(A7, A8, QUEEN, 0xffff));
        logMoveWithValue(packMoveWithValue(G1, F3, 0, 120));
        logMoveWithValue(packMoveWithValue(E1, G1, 0, 0x8000));
    });
    EXPECT_EQ(out.standardOutput, "a7-a8=Q (-1)\ng1-f3 (120)\ne1-g1 (-32768)\n");
}

// Replaces standard input by the descriptor for the action, then restores it.
static void withStandardInput(int descriptor, const std::function<void()>& action)
{
    // Characters buffered from the old input must not be read from the new one.
    int savedInput = dup(0);
    __fpurge(stdin);
    // Only the descriptor beneath stdin is exchanged; the stream object stays the same, so its
    // buffer and its end-of-file flag have to be reset by hand.
    dup2(descriptor, 0);
    clearerr(stdin);
    action();
    // Characters read ahead from the temporary input are dropped before the old one returns, or
    // later reads would receive them.
    __fpurge(stdin);
    dup2(savedInput, 0);
    close(savedInput);
    clearerr(stdin);
}

TEST_F(IoOutput, HaltLogsThePositionAndGoesOnAtOnceWithoutATerminal)
{
    Position start = positionFromPlacement("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", WHITE);
    std::string input = directory + "/input";
    // The two characters tell the outcomes apart: if the halt read a line, the next character
    // would be q instead of the line break.
    writeWholeFile(input, "\nq");
    int file = open(input.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    int next = 0;
    setProtocolMode(true);
    CapturedOutput out;
    // The input swap encloses both the halt and the getchar, so both read from the same file.
    withStandardInput(file, [&] {
        out = captureHere([&] { logPositionAndHalt(&start); });
        next = getchar(); // a file is no terminal: the halt took nothing
    });
    close(file);

    EXPECT_EQ(next, '\n');
    EXPECT_EQ(out.standardOutput, "");
    // The diagram comes first and then the halt notice, which ends without a line break.
    EXPECT_EQ(logText(), "rnbqkbnr\npppppppp\n********\n********\n********\n********\n"
                         "PPPPPPPP\nRNBQKBNR\nWhite to move\n"
                         "\nProgram halted. Hit RETURN to continue.");
}

TEST_F(IoOutput, HaltOnATerminalWaitsForReturn)
{
    // A pseudo-terminal as standard input, with two lines typed ahead.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The other end can be opened only after these calls have succeeded. A system that offers no
    // pseudo-terminal skips the test rather than failing it.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminal available; the terminal wait was not tested";
    // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test program.
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Writing to the master side acts as typing. A terminal hands over input a line at a time, so
    // the q needs its own line break, or the getchar below would wait for ever.
    ASSERT_EQ(write(master, "\nq\n", 3), 3);
    int next = 0;
    setProtocolMode(true);
    withStandardInput(terminal, [&] {
        captureHere([] { haltProgram(); });
        next = getchar(); // the halt took the first line, RETURN alone
    });
    // Both ends stay open until the action is over, because the halt and the getchar read through
    // them.
    close(terminal);
    close(master);
    EXPECT_EQ(next, 'q');
}
