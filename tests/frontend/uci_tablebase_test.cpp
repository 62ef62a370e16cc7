// Tablebases through the program: "setoption name NalimovPath" on the test
// solver's KRK and KQK tables, then "go" reports the solver's mate distance
// and non-zero "tbhits"; a new "NalimovCache" and four probing threads; the
// module test's Tablebase group with "-e".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include <string>
#include <vector>

#include "build_budget.h"
#include "program_testing.h"
#include "table_generator.h"
#include "uci_driver.h"

namespace {

// Limit for one wait on the engine, not for a whole search: searchPosition passes it afresh to
// each line it reads.
const int ANSWER_MS = HANG_TIMEOUT_MS;

// Searches the position for the time and returns the lines up to bestmove.
std::vector<std::string> searchPosition(UciEngine* engine, const std::string& fen, int milliseconds)
{
    // The loop also ends when no further line can be read, so the result may be empty or lack
    // bestmove. Callers have to check before they index from the end.
    std::vector<std::string> lines;
    sendUciLine(engine, "position fen " + fen);
    sendUciLine(engine, "go movetime " + std::to_string(milliseconds));
    std::string line;
    while (readUciLine(engine, &line, ANSWER_MS)) {
        lines.push_back(line);
        if (startsWith(line, "bestmove"))
            break;
    }
    return lines;
}

// A position given twice, as FEN for the engine and as squares for the generated table; the two
// must agree. Squares count from a1 = 0 along the ranks, so e5 is 4 * 8 + 4 = 36.
struct MateCase {
    const char* fen;
    GeneratedEnding ending;
    int whiteKing, blackKing, man;
};

} // namespace

TEST(UciTablebases, SearchReportsTheTablesMateDistanceAndCountsHits)
{
    for (GeneratedEnding ending : {endingKrk, endingKqk})
        if (!getGeneratedTable(ending).fault.empty())
            GTEST_SKIP() << getGeneratedTable(ending).fault;
    const std::string directory = makeScratchDirectory();
    const std::string tables = directory + "/tables";
    ASSERT_EQ(mkdir(tables.c_str(), 0700), 0);
    writeGeneratedTable(tables, endingKrk);
    writeGeneratedTable(tables, endingKqk);
    UciEngine engine;
    ASSERT_TRUE(startUciEngine(&engine, directory));
    sendUciLine(&engine, "uci");
    ASSERT_TRUE(readUciLinesUntil(&engine, "uciok", ANSWER_MS));
    sendUciLine(&engine, "setoption name NalimovPath value " + tables);
    ASSERT_TRUE(synchroniseUciEngine(&engine, ANSWER_MS));
    const MateCase cases[] = {
        {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", endingKrk, 4, 36, 0},
        {"8/8/3k4/8/8/8/8/2Q1K3 w - - 0 1", endingKqk, 4, 43, 2},
        {"8/8/8/8/8/2k5/8/K6R b - - 0 1", endingKrk, 0, 18, 7},
    };
    for (const MateCase& c : cases) {
        // "w - - 0 1" is nine characters long, so this index hits the side letter. It holds only
        // for FENs with no castling or en passant field and one-digit counters.
        const int side = c.fen[strlen(c.fen) - 9] == 'b' ? 1 : 0;
        // Both endings have a single man beside the kings; the second entry is filler.
        const int men[2] = {c.man, 0};
        const int moves = lookupGeneratedValue(c.ending, side, c.whiteKing, c.blackKing, men);
        ASSERT_NE(moves, 0);
        ASSERT_NE(moves, GENERATED_ILLEGAL);
        // The table value goes in with its sign, so it has to count from the side to move as the
        // UCI score does.
        const std::string expected = "mate " + std::to_string(moves);
        std::vector<std::string> lines = searchPosition(&engine, c.fen, 1500);
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(startsWith(lines.back(), "bestmove")) << c.fen;
        // The line before bestmove is read next; with fewer than two lines, size() - 2 would wrap
        // around.
        ASSERT_GE(lines.size(), 2u);
        const std::string& last = lines[lines.size() - 2];
        // The closing space keeps "mate 1" from matching "mate 12".
        EXPECT_NE(last.find(" score " + expected + " "), std::string::npos)
            << c.fen << ": " << last;
        EXPECT_GT(std::stoll(fieldAfter(last + " ", "tbhits")), 0) << last;
    }
    // A new cache size between searches keeps the tables usable; four
    // threads probe them at once.
    sendUciLine(&engine, "setoption name NalimovCache value 1");
    sendUciLine(&engine, "setoption name Number Of Threads value 4");
    std::vector<std::string> lines = searchPosition(&engine, cases[0].fen, 500);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_GT(std::stoll(fieldAfter(lines[lines.size() - 2] + " ", "tbhits")), 0);
    sendUciLine(&engine, "quit");
    EXPECT_EQ(finishUciEngine(&engine, ANSWER_MS), 0);
    removeScratchDirectory(directory);
}

TEST(ModuleTestTablebases, ProbesTheTablesGivenWithDashE)
{
    for (GeneratedEnding ending : {endingKrk, endingKbnk})
        if (!getGeneratedTable(ending).fault.empty())
            GTEST_SKIP() << getGeneratedTable(ending).fault;
    const std::string directory = makeScratchDirectory();
    ASSERT_EQ(mkdir((directory + "/tb").c_str(), 0700), 0);
    writeGeneratedTable(directory + "/tb", endingKrk);
    writeGeneratedTable(directory + "/tb", endingKbnk);
    // An empty game file, placed in the directory the program is started with, as is the "tb"
    // folder named by a relative path.
    writeWholeFile(directory + "/moduletest.pgn", "");
    ProgramRun run = runEngineProgram({"-m", "-e", "tb"}, directory);
    EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
    // Searched as one string, so the Tablebase line must directly follow the Xboard line.
    EXPECT_NE(run.standardOutput.find("Module Xboard tested successfully.\n"
                                      "Module Tablebase tested successfully.\n"),
              std::string::npos)
        << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("Moduletest finished successfully."), std::string::npos);
    removeScratchDirectory(directory);
}
