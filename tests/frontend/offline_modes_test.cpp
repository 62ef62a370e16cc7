// The offline modes run as the real program in a scratch directory: the
// test-suite runner ("-t", "-d"), the book builder ("-b") and the module
// test ("-m"), judged by exit status, standard output, the log file and the
// book files' bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board_testing.h"
#include "core/io.h"
#include "core/makemove.h"
#include "frontend/book.h"
#include "program_testing.h"

namespace {

const std::string DATA_DIRECTORY = TARVENDIL_SOURCE_DIR "/tests/data/";
const std::string MODULE_TEST_SUITE_PATH = TARVENDIL_SOURCE_DIR "/moduletest.pgn";

class OfflineRun : public ::testing::Test {
  protected:
    void SetUp() override { directory = makeScratchDirectory(); }
    void TearDown() override { removeScratchDirectory(directory); }

    void copyFixture(const std::string& source, const std::string& name)
    {
        writeWholeFile(directory + "/" + name, readWholeFile(source));
    }
    void copyData(const std::string& name) { copyFixture(DATA_DIRECTORY + name, name); }

    ProgramRun run(const std::vector<std::string>& arguments)
    {
        ProgramRun result = runEngineProgram(arguments, directory, nullptr, 600);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.standardError, "");
        return result;
    }
    std::string file(const std::string& name) { return readWholeFile(directory + "/" + name); }

    std::string directory;
};

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The summary at the end of a run: solved count, total and the list.
void expectSummary(const std::string& output, const std::string& path, const std::string& score,
                   const std::string& unsolved)
{
    std::regex summary("\nTestsuite '" + path + "': " + score +
                       " solved, [0-9,]+ nodes\nNot solved: " + unsolved + "\n");
    EXPECT_TRUE(std::regex_search(output, summary)) << output;
}

const char* const START_DIAGRAM = "r*bqkb*r\npppp*ppp\n**n**n**\n****p**Q\n**B*P***\n"
                                  "********\nPPPP*PPP\nRNB*K*NR\nWhite to move\n";

} // namespace

// Five tests: a solution in the second variation (solved), a wrong solution
// (unsolved, listed; the mate in one it misses ends its search at once), a mate in two with one key (solved), a "mate in two"
// that also mates in one (unsolved: the mate stands twice in the list, not
// listed), and a black mate (solved, scored from White's side).
TEST_F(OfflineRun, TestSuiteCountsSolvedPositionsAndMateProblems)
{
    copyData("suite.pgn");
    ProgramRun result = run({"-t", "suite.pgn"});
    EXPECT_EQ(result.exitStatus, 0);
    const std::string& out = result.standardOutput;
    EXPECT_EQ(out.rfind("\nProcessing file 'suite.pgn' [5 game(s)]\n\n1 (5): Second "
                        "variation-Scholar's mate\n",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find(std::string("Scholar's mate\n") + START_DIAGRAM), std::string::npos);
    for (const char* title :
         {"\n2 (5): Wrong solution-Mate missed\n", "\n3 (5): Mate in two [#2]-Unique key\n",
          "\n4 (5): Mate in two [# 2]-Mates in one too\n", "\n5 (5): Black mates-Back rank\n"})
        EXPECT_NE(out.find(title), std::string::npos) << title;
    expectSummary(out, "suite.pgn", "3/5", "2 ");
    EXPECT_TRUE(endsWith(out, "\nNot solved: 2 \nMain thread terminated.\n"));
    // Progress lines: depth, time, the line in SAN and White's score.
    EXPECT_TRUE(std::regex_search(
        out, std::regex("\n[0-9]+: 00:00:[0-9]{2} 4\\. Qxf7# \\(#1\\) [0-9,]+\n")))
        << out;
    EXPECT_TRUE(std::regex_search(
        out, std::regex("\n[0-9]+: 00:00:[0-9]{2} 1\\.\\.\\. Rb1# \\(-#1\\) [0-9,]+\n")))
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\n[0-9]+ nodes in [0-9]+ msec\n")));
    // Every line but the last went through logLine: the log file holds them.
    EXPECT_EQ(file(LOG_FILE_NAME) + "Main thread terminated.\n", out);
}

// With "-d" ordinary positions are only evaluated: their boards are shown,
// but they are neither solved nor listed; mate problems are still searched.
TEST_F(OfflineRun, EvaluateOnlySearchesNothingButMateProblems)
{
    copyData("suite.pgn");
    ProgramRun result = run({"-d", "-t", "suite.pgn"});
    EXPECT_EQ(result.exitStatus, 0);
    const std::string& out = result.standardOutput;
    expectSummary(out, "suite.pgn", "1/5", "");
    size_t boards = 0;
    for (size_t at = out.find(" to move\n"); at != std::string::npos;
         at = out.find(" to move\n", at + 1))
        boards++;
    EXPECT_EQ(boards, 5u);
    EXPECT_EQ(out.find("Qxf7#"), std::string::npos) << "an ordinary test was searched";
    // Both mate problems report their search.
    std::regex finished("\n[0-9]+ nodes in [0-9]+ msec\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(out.begin(), out.end(), finished),
                            std::sregex_iterator()),
              2);
}

TEST_F(OfflineRun, MissingSuiteFailsWithoutOutput)
{
    ProgramRun result = run({"-t", "missing.pgn"});
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(file(LOG_FILE_NAME), "");
}

// Thousands of games are read one at a time; each shows its progress line
// and the summary counts all of them.
TEST_F(OfflineRun, LongSuiteShowsEveryTest)
{
    std::string suite;
    const int games = 2000;
    for (int i = 1; i <= games; i++)
        suite += "[White \"Test " + std::to_string(i) +
                 "\"]\n[Black \"x\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 "
                 "1\"]\n\n1. Rd8# *\n\n";
    writeWholeFile(directory + "/long.pgn", suite);
    ProgramRun result = run({"-d", "-t", "long.pgn"});
    EXPECT_EQ(result.exitStatus, 0);
    const std::string& out = result.standardOutput;
    for (int i : {1, 2, 999, 2000})
        EXPECT_NE(
            out.find("\n" + std::to_string(i) + " (2000): Test " + std::to_string(i) + "-x\n"),
            std::string::npos)
            << i;
    expectSummary(out, "long.pgn", "0/2000", "");
}

namespace {

// A second reader of the book's bytes, independent of the builder's code.
struct BookReader {
    std::string index;
    std::string moves;

    uint64_t at(const std::string& bytes, size_t offset, int size) const
    {
        uint64_t value = 0;
        for (int i = size - 1; i >= 0; i--)
            value = value << 8 | (uint8_t)bytes.at(offset + i);
        return value;
    }
    int32_t offsetAt(const std::string& bytes, size_t offset) const
    {
        return (int32_t)(uint32_t)at(bytes, offset, 4);
    }
    // Byte offset of the key's first move record, -1 when the key is absent.
    int32_t firstMove(uint64_t key) const
    {
        for (int32_t offset = (int32_t)(key % 10007 * 16); offset != -1;
             offset = offsetAt(index, offset + 8))
            if (at(index, offset, 8) == key)
                return offsetAt(index, offset + 12);
        return -1;
    }
    // (timesPlayed, resultScore) of the move in the position; (0, 0) when absent.
    std::pair<int, int> counters(uint64_t key, Move move) const
    {
        for (int32_t offset = firstMove(key); offset != -1; offset = offsetAt(moves, offset + 12))
            if (at(moves, offset, 2) == (move & 0xffff))
                return {(int)at(moves, offset + 2, 2), (int)(int16_t)at(moves, offset + 4, 2)};
        return {0, 0};
    }
    int movesOf(uint64_t key) const
    {
        int n = 0;
        for (int32_t offset = firstMove(key); offset != -1; offset = offsetAt(moves, offset + 12))
            n++;
        return n;
    }
};

// Key of the position after the moves from the start position.
uint64_t keyAfter(std::initializer_list<const char*> moves)
{
    auto context = makeBoardContext("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (const char* move : moves)
        EXPECT_EQ(makeMove(context.get(), parseMoveName(move)), 0) << move;
    return context->position.hashValue;
}

} // namespace

// Seven games: three decided or drawn short games, one unfinished and one
// set-up game (both skipped), one of sixty plies of which fifty count, and
// one whose variation is ignored.
TEST_F(OfflineRun, BookBuilderCountsTheFirstFiftyPliesOfDecidedGames)
{
    copyData("book.pgn");
    writeWholeFile(directory + "/empty.pgn", "");
    ProgramRun result = run({"-t", "empty.pgn", "-b", "book.pgn"});
    EXPECT_EQ(result.exitStatus, 0);
    const std::string& out = result.standardOutput;
    EXPECT_NE(out.find("\nProcessing book file 'book.pgn' [7 game(s)]\nProcessing book game #1.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Processing book game #4.\nSkipping book game Open-Game.\n"),
              std::string::npos);
    EXPECT_NE(out.find("Processing book game #5.\nSkipping book game Set-Up.\n"),
              std::string::npos);
    EXPECT_TRUE(endsWith(out, "Processing book game #7.\nMain thread terminated.\n")) << out;
    // The skip messages reach standard output only; progress lines the log too.
    std::string log = file(LOG_FILE_NAME);
    EXPECT_EQ(log.find("Skipping"), std::string::npos);
    EXPECT_NE(log.find("Processing book game #7.\n"), std::string::npos);

    BookReader book{file(BOOK_INDEX_FILE_NAME), file(BOOK_MOVES_FILE_NAME)};
    // Fourteen different moves in twelve positions.
    EXPECT_EQ(book.moves.size(), 14u * 16);
    ASSERT_GE(book.index.size(), 160112u);
    EXPECT_EQ((book.index.size() - 160112) % 16, 0u);
    uint64_t start = keyAfter({});
    uint64_t afterE4 = keyAfter({"e2e4"});
    uint64_t afterNf3 = keyAfter({"e2e4", "e7e5", "g1f3"});
    uint64_t shuffled = keyAfter({"g1f3", "g8f6", "f3g1"});
    // 1. e4 in four games: won, lost, drawn, won; 1. d4 only in a skipped
    // game and a variation.
    EXPECT_EQ(book.counters(start, parseMoveName("e2e4")), std::make_pair(4, 1));
    EXPECT_EQ(book.counters(start, parseMoveName("d2d4")), std::make_pair(0, 0));
    EXPECT_EQ(book.movesOf(start), 2);
    // Black's 1... e5 in two games white won and one draw; 1... c5 won.
    EXPECT_EQ(book.counters(afterE4, parseMoveName("e7e5")), std::make_pair(3, -2));
    EXPECT_EQ(book.counters(afterE4, parseMoveName("c7c5")), std::make_pair(1, 1));
    // After 1. e4 e5 2. Nf3: two moves chained in one position.
    EXPECT_EQ(book.movesOf(afterNf3), 2);
    EXPECT_EQ(book.counters(afterNf3, parseMoveName("b8c6")), std::make_pair(1, -1));
    EXPECT_EQ(book.counters(afterNf3, parseMoveName("g8f6")), std::make_pair(1, 0));
    // Plies 1 to 50 of the shuffle: Nf3 13 times, Ng8 12 times (not 15).
    EXPECT_EQ(book.counters(start, parseMoveName("g1f3")), std::make_pair(13, 13));
    EXPECT_EQ(book.counters(shuffled, parseMoveName("f6g8")), std::make_pair(12, -12));
}

// A book whose source or files cannot be opened is a failure with a "###"
// line, never a success; a missing source leaves no book files behind.
TEST_F(OfflineRun, BookBuilderFailsLoudlyWithoutItsFiles)
{
    writeWholeFile(directory + "/empty.pgn", "");
    ProgramRun missing = run({"-t", "empty.pgn", "-b", "missing.pgn"});
    EXPECT_EQ(missing.exitStatus, 255);
    EXPECT_TRUE(endsWith(missing.standardOutput,
                         "### Book source file 'missing.pgn' could not be opened. ###\n"))
        << missing.standardOutput;

    EXPECT_FALSE(fileExists(directory + "/" + BOOK_INDEX_FILE_NAME)) << "a book was started";

    copyData("book.pgn");
    ASSERT_EQ(mkdir((directory + "/" + BOOK_MOVES_FILE_NAME).c_str(), 0755), 0);
    ProgramRun blocked = run({"-t", "empty.pgn", "-b", "book.pgn"});
    EXPECT_EQ(blocked.exitStatus, 255);
    EXPECT_TRUE(endsWith(blocked.standardOutput, std::string("### Book file '") +
                                                     BOOK_MOVES_FILE_NAME +
                                                     "' could not be created. ###\n"))
        << blocked.standardOutput;
    EXPECT_EQ(blocked.standardOutput.find("Processing book"), std::string::npos);
}

// A run that fails before its first game goes into the book leaves the
// book's two files byte for byte as they were: a source that opens but
// cannot be read (a directory), and a first game with an illegal move,
// which halts the program. A run whose games are all skipped succeeds and
// writes the empty book.
TEST_F(OfflineRun, BookBuilderKeepsTheOldBookWhenItFailsBeforeTheFirstGame)
{
    writeWholeFile(directory + "/empty.pgn", "");
    const std::string oldIndex = "old index bytes";
    const std::string oldMoves = "old moves bytes";
    writeWholeFile(directory + "/" + BOOK_INDEX_FILE_NAME, oldIndex);
    writeWholeFile(directory + "/" + BOOK_MOVES_FILE_NAME, oldMoves);
    ASSERT_EQ(mkdir((directory + "/games").c_str(), 0755), 0);
    writeWholeFile(directory + "/illegal.pgn",
                   "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Ke3 1-0\n");
    writeWholeFile(directory + "/skipped.pgn",
                   "[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 *\n");

    ProgramRun unreadable = run({"-t", "empty.pgn", "-b", "games"});
    EXPECT_EQ(unreadable.exitStatus, 255);
    EXPECT_TRUE(endsWith(unreadable.standardOutput,
                         "### Book source file 'games' could not be opened. ###\n"))
        << unreadable.standardOutput;
    EXPECT_EQ(file(BOOK_INDEX_FILE_NAME), oldIndex);
    EXPECT_EQ(file(BOOK_MOVES_FILE_NAME), oldMoves);

    ProgramRun halted = run({"-t", "empty.pgn", "-b", "illegal.pgn"});
    EXPECT_EQ(halted.exitStatus, 255);
    EXPECT_NE(halted.standardOutput.find("### Illegal move: Ke3"), std::string::npos)
        << halted.standardOutput;
    EXPECT_EQ(file(BOOK_INDEX_FILE_NAME), oldIndex);
    EXPECT_EQ(file(BOOK_MOVES_FILE_NAME), oldMoves);

    ProgramRun skipped = run({"-t", "empty.pgn", "-b", "skipped.pgn"});
    EXPECT_EQ(skipped.exitStatus, 0);
    EXPECT_NE(skipped.standardOutput.find("Skipping book game A-B.\n"), std::string::npos);
    EXPECT_EQ(file(BOOK_INDEX_FILE_NAME).size(), 160112u);
    EXPECT_EQ(file(BOOK_MOVES_FILE_NAME), "");
}

namespace {

const char* const BOOK_GAME = "[White \"a\"]\n[Black \"b\"]\n[Result \"1-0\"]\n\n"
                              "1. e4 e5 2. Nf3 Nc6 1-0\n\n";
// A second game with an illegal move: the reader halts the program there.
const char* const ILLEGAL_GAME = "[White \"c\"]\n[Black \"d\"]\n[Result \"0-1\"]\n\n"
                                 "1. d4 d5 2. Ke3 0-1\n";

// The names in the directory, sorted.
std::set<std::string> directoryEntries(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t permissionsOf(const std::string& path)
{
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

} // namespace

// A game that halts the program after another game already went into the
// new book: the old book stays byte for byte and the new book's files are
// gone.
TEST_F(OfflineRun, BookBuilderKeepsTheOldBookWhenALaterGameFails)
{
    writeWholeFile(directory + "/empty.pgn", "");
    writeWholeFile(directory + "/games.pgn", BOOK_GAME);
    writeWholeFile(directory + "/later.pgn",
                   std::string("[White \"e\"]\n[Black \"f\"]\n[Result \"1-0\"]\n\n"
                               "1. e4 c5 1-0\n\n") +
                       ILLEGAL_GAME);
    ASSERT_EQ(run({"-t", "empty.pgn", "-b", "games.pgn"}).exitStatus, 0);
    const std::string oldIndex = file(BOOK_INDEX_FILE_NAME);
    const std::string oldMoves = file(BOOK_MOVES_FILE_NAME);
    ASSERT_EQ(oldMoves.size(), 4u * 16);
    std::set<std::string> before = directoryEntries(directory);

    ProgramRun halted = run({"-t", "empty.pgn", "-b", "later.pgn"});
    EXPECT_EQ(halted.exitStatus, 255);
    EXPECT_NE(halted.standardOutput.find("Processing book game #1.\n### Illegal move: Ke3"),
              std::string::npos)
        << halted.standardOutput;
    // Compared whole, shown by size: the index alone is 160112 bytes.
    std::string index = file(BOOK_INDEX_FILE_NAME), moves = file(BOOK_MOVES_FILE_NAME);
    EXPECT_TRUE(index == oldIndex) << index.size() << " bytes";
    EXPECT_TRUE(moves == oldMoves) << moves.size() << " bytes";
    EXPECT_EQ(directoryEntries(directory), before);
}

// Failed runs in a directory without a book: no book file and no temporary
// file appears, whether the program halts in the second game or in the
// first, or the moves file cannot be created after the index file was.
TEST_F(OfflineRun, BookBuilderLeavesNoBookWhenItFailsWithoutOne)
{
    struct Case {
        const char* name;
        std::string games;
        bool movesFileTaken; // a directory stands where the moves file goes
        const char* output;
    };
    const Case cases[] = {
        {"second game", std::string(BOOK_GAME) + ILLEGAL_GAME, false, "### Illegal move: Ke3"},
        {"first game", ILLEGAL_GAME, false, "### Illegal move: Ke3"},
        {"moves file", BOOK_GAME, true,
         "### Book file 'book-moves.bin' could not be created. ###\n"},
    };
    writeWholeFile(directory + "/empty.pgn", "");
    for (const Case& c : cases) {
        writeWholeFile(directory + "/games.pgn", c.games);
        std::string moves = directory + "/" + BOOK_MOVES_FILE_NAME;
        if (c.movesFileTaken) {
            ASSERT_EQ(mkdir(moves.c_str(), 0755), 0) << c.name;
        }
        std::set<std::string> before = directoryEntries(directory);
        before.insert(LOG_FILE_NAME);
        ProgramRun failed = run({"-t", "empty.pgn", "-b", "games.pgn"});
        EXPECT_EQ(failed.exitStatus, 255) << c.name;
        EXPECT_NE(failed.standardOutput.find(c.output), std::string::npos)
            << c.name << failed.standardOutput;
        EXPECT_FALSE(fileExists(directory + "/" + BOOK_INDEX_FILE_NAME)) << c.name;
        EXPECT_EQ(directoryEntries(directory), before) << c.name;
        if (c.movesFileTaken) {
            ASSERT_EQ(rmdir(moves.c_str()), 0) << c.name;
        }
    }
}

// A new book gets the permissions of a file created under the umask; a
// rebuilt one keeps those of the files it replaces.
TEST_F(OfflineRun, BookBuilderKeepsThePermissionsOfTheBookItReplaces)
{
    writeWholeFile(directory + "/empty.pgn", "");
    writeWholeFile(directory + "/games.pgn", BOOK_GAME);
    mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(run({"-t", "empty.pgn", "-b", "games.pgn"}).exitStatus, 0);
    EXPECT_EQ(permissionsOf(directory + "/" + BOOK_INDEX_FILE_NAME), 0666 & ~mask);
    EXPECT_EQ(permissionsOf(directory + "/" + BOOK_MOVES_FILE_NAME), 0666 & ~mask);

    ASSERT_EQ(chmod((directory + "/" + BOOK_INDEX_FILE_NAME).c_str(), 0640), 0);
    ASSERT_EQ(chmod((directory + "/" + BOOK_MOVES_FILE_NAME).c_str(), 0604), 0);
    writeWholeFile(directory + "/games.pgn", std::string(BOOK_GAME) + BOOK_GAME);
    ASSERT_EQ(run({"-t", "empty.pgn", "-b", "games.pgn"}).exitStatus, 0);
    BookReader book{file(BOOK_INDEX_FILE_NAME), file(BOOK_MOVES_FILE_NAME)};
    EXPECT_EQ(book.counters(keyAfter({}), parseMoveName("e2e4")), std::make_pair(2, 2));
    EXPECT_EQ(permissionsOf(directory + "/" + BOOK_INDEX_FILE_NAME), 0640u);
    EXPECT_EQ(permissionsOf(directory + "/" + BOOK_MOVES_FILE_NAME), 0604u);
}

// The same games as exporters and hand edits write them (blanks in the tag
// brackets, games joined without a blank line, braces and ";" in quoted tag
// values, comments, NAGs and variations glued to moves, moves right after
// the tags, a lower-case promotion letter, a tag-like text in a comment)
// and written plainly: the suites score alike and the books are the same
// bytes, with no game skipped.
TEST_F(OfflineRun, ExportedFormsGiveTheSuiteAndBookOfThePlainForms)
{
    for (const char* name : {"exported-suite.pgn", "exported-suite-plain.pgn", "exported-games.pgn",
                             "exported-games-plain.pgn"})
        copyFixture(DATA_DIRECTORY + "pgn/" + name, name);
    writeWholeFile(directory + "/empty.pgn", "");

    for (const char* suite : {"exported-suite.pgn", "exported-suite-plain.pgn"}) {
        ProgramRun result = run({"-t", suite});
        EXPECT_EQ(result.exitStatus, 0) << suite;
        expectSummary(result.standardOutput, suite, "4/4", "");
        for (const char* title :
             {"\n1 (4): Back rank-Rook mates\n", "\n2 (4): Knight promotion-Smothered\n",
              "\n3 (4): Mate in two [#2]-Unique key\n", "\n4 (4): Black mates-Back rank; twice\n"})
            EXPECT_NE(result.standardOutput.find(title), std::string::npos) << suite << title;
    }

    std::string books[2][2];
    const char* sources[2] = {"exported-games.pgn", "exported-games-plain.pgn"};
    for (int i = 0; i < 2; i++) {
        ProgramRun result = run({"-t", "empty.pgn", "-b", sources[i]});
        EXPECT_EQ(result.exitStatus, 0) << sources[i];
        EXPECT_EQ(result.standardOutput.find("Skipping"), std::string::npos)
            << sources[i] << result.standardOutput;
        books[i][0] = file(BOOK_INDEX_FILE_NAME);
        books[i][1] = file(BOOK_MOVES_FILE_NAME);
    }
    EXPECT_TRUE(books[0][0] == books[1][0]) << "the index files differ";
    EXPECT_TRUE(books[0][1] == books[1][1]) << "the moves files differ";
    // The drawn game whose comment holds a tag-like SetUp is in the book,
    // and the knight promotion is a knight's.
    BookReader book{books[0][0], books[0][1]};
    EXPECT_EQ(book.counters(keyAfter({}), parseMoveName("d2d4")), std::make_pair(1, 0));
    uint64_t beforePromotion =
        keyAfter({"e2e4", "d7d5", "e4d5", "c7c6", "d5c6", "g8f6", "c6b7", "b8d7"});
    EXPECT_EQ(book.counters(beforePromotion, parseMoveName("b7a8n")), std::make_pair(1, 1));
}

// The project's own suite: every position is solved.
TEST_F(OfflineRun, ModuleTestRunsEveryGroupAndSolvesItsSuite)
{
    copyFixture(MODULE_TEST_SUITE_PATH, "moduletest.pgn");
    ProgramRun result = run({"-m"});
    EXPECT_EQ(result.exitStatus, 0);
    const std::string& out = result.standardOutput;
    EXPECT_EQ(out.rfind(std::string(MODULE_TEST_GROUP_LINES) +
                            "\nProcessing file 'moduletest.pgn' [6 game(s)]\n",
                        0),
              0u)
        << out;
    expectSummary(out, "moduletest.pgn", "6/6", "");
    EXPECT_TRUE(endsWith(out, "\nNot solved: \nModule Test tested successfully.\n"
                              "\nModuletest finished successfully.\nMain thread terminated.\n"))
        << out;
}

TEST_F(OfflineRun, ModuleTestFailsWithoutItsSuite)
{
    ProgramRun result = run({"-m"});
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardOutput,
              std::string(MODULE_TEST_GROUP_LINES) + "\n##### Moduletest failed! #####\n");
}

TEST_F(OfflineRun, ModuleTestPassesWithAnEmptySuite)
{
    writeWholeFile(directory + "/moduletest.pgn", "");
    ProgramRun result = run({"-m"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput,
              std::string(MODULE_TEST_GROUP_LINES) +
                  "\nProcessing file 'moduletest.pgn' [0 game(s)]\n"
                  "\nTestsuite 'moduletest.pgn': 0/0 solved, 0 nodes\nNot solved: \n"
                  "Module Test tested successfully.\n"
                  "\nModuletest finished successfully.\nMain thread terminated.\n");
}
