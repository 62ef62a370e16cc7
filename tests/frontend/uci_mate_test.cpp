// "go mate N": scripted sessions with the real program (the mate reported
// with its score and played, on one and four threads; a legal answer without
// a mate; "stop", "isready", a new "go" and "quit" answered at once while a
// deep mate search runs; a clamped depth), and in-process checks that the
// mate task runs in thread 0 alone and that the next search of another kind
// starts from a cleared table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "board_testing.h"
#include "build_budget.h"
#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "frontend/gosetup.h"
#include "frontend/uci.h"
#include "perft.h"
#include "program_testing.h"
#include "protocol_fixture.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "uci_driver.h"

namespace {

const int ANSWER_MS = HANG_TIMEOUT_MS;

// White is checkmated.
const char* const MATED_FEN = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// A mate search of a dozen moves here runs for hours.
const char* const BUSY_FEN = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Reads lines up to and including the first "bestmove" line.
bool readUntilBestmove(UciEngine* engine, std::vector<std::string>* lines)
{
    std::string line;
    while (readUciLine(engine, &line, ANSWER_MS)) {
        lines->push_back(line);
        if (startsWith(line, "bestmove"))
            return true;
    }
    return false;
}

// The move of a "bestmove" line.
std::string playedMove(const std::string& line)
{
    if (!startsWith(line, "bestmove "))
        return "";
    std::string move = line.substr(9);
    return move.substr(0, move.find(' '));
}

std::string scoreOf(const std::string& infoLine)
{
    size_t at = infoLine.find(" score ");
    if (at == std::string::npos)
        return "";
    size_t end = infoLine.find(" tbhits", at);
    return infoLine.substr(at + 7, end - at - 7);
}

class UciMateProgram : public testing::Test {
  protected:
    void SetUp() override
    {
        scratch = makeScratchDirectory();
        ASSERT_TRUE(startUciEngine(&engine, scratch));
    }
    void TearDown() override
    {
        sendUciLine(&engine, "quit");
        finishUciEngine(&engine, ANSWER_MS);
        removeScratchDirectory(scratch);
    }
    // The lines of one "go" up to its bestmove.
    std::vector<std::string> search(const std::string& fen, const std::string& go)
    {
        std::vector<std::string> lines;
        EXPECT_TRUE(sendUciLine(&engine, "position fen " + fen));
        EXPECT_TRUE(sendUciLine(&engine, go));
        EXPECT_TRUE(readUntilBestmove(&engine, &lines)) << fen << " " << go;
        return lines;
    }

    UciEngine engine;
    std::string scratch;
};

} // namespace

TEST_F(UciMateProgram, MateIsReportedWithItsScoreAndPlayedOnOneAndFourThreads)
{
    struct Case {
        const char* fen;
        const char* go;
        std::vector<std::string> bestMoves; // the shortest mates
        const char* score;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "go mate 1", {"a1a8"}, "mate 1"},
        {"8/6Pp/6pk/6pp/3B4/8/8/K7 w - - 0 1", "go mate 1", {"g7g8N"}, "mate 1"},
        {"4rkr1/4p1p1/8/8/2B5/8/8/4K2R w K - 0 1", "go mate 1", {"e1g1", "h1f1"}, "mate 1"},
        {"7k/8/5K2/8/8/8/8/1R6 w - - 0 1", "go mate 2", {"f6f7", "f6g6"}, "mate 2"},
        {"7k/8/5K2/8/8/8/8/1R6 w - - 0 1", "go mate 4", {"f6f7", "f6g6"}, "mate 2"},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1",
         "go mate 2",
         {"d5f6"},
         "mate 2"},
        {"1r6/8/8/8/8/4k3/8/6K1 b - - 0 1", "go mate 3", {"e3f3"}, "mate 3"},
    };
    for (int threads : {1, 4}) {
        ASSERT_TRUE(sendUciLine(&engine, "setoption name Number Of Threads value " +
                                             std::to_string(threads)));
        for (const Case& test : cases) {
            std::string label =
                std::string(test.fen) + " " + test.go + " threads " + std::to_string(threads);
            std::vector<std::string> lines = search(test.fen, test.go);
            ASSERT_GE(lines.size(), 2u) << label;
            // Only info lines before the bestmove, each with a score.
            for (size_t i = 0; i + 1 < lines.size(); i++) {
                EXPECT_TRUE(startsWith(lines[i], "info depth ")) << label << ": " << lines[i];
                EXPECT_NE(scoreOf(lines[i]), "") << label << ": " << lines[i];
            }
            // The final info line reports the mate and starts its line with
            // the move played.
            const std::string& final = lines[lines.size() - 2];
            std::string played = playedMove(lines.back());
            EXPECT_EQ(scoreOf(final), test.score) << label << ": " << final;
            EXPECT_EQ(fieldAfter(final, "pv"), played) << label << ": " << final;
            bool expected = false;
            for (const std::string& move : test.bestMoves)
                expected = expected || move == played;
            EXPECT_TRUE(expected) << label << ": " << lines.back();
        }
    }
}

TEST_F(UciMateProgram, WithoutMateTheAnswerIsStillALegalMove)
{
    struct Case {
        const char* fen;
        const char* go;
    };
    const Case cases[] = {
        {START_FEN, "go mate 2"},
        {"7k/8/5K2/8/8/8/8/1R6 w - - 0 1", "go mate 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "go mate 3"},
    };
    for (const Case& test : cases) {
        std::vector<std::string> lines = search(test.fen, test.go);
        ASSERT_GE(lines.size(), 2u) << test.fen;
        auto context = makeBoardContext(test.fen);
        std::string played = playedMove(lines.back());
        EXPECT_TRUE(isMoveLegal(&context->position, parseCoordinateMove(played.c_str())))
            << test.fen << ": " << lines.back();
        EXPECT_TRUE(startsWith(scoreOf(lines[lines.size() - 2]), "cp ")) << lines[lines.size() - 2];
    }
    // No legal move at all: the null move.
    std::vector<std::string> lines = search(MATED_FEN, "go mate 2");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove 0000");
}

TEST_F(UciMateProgram, StopIsreadyGoAndQuitAreAnsweredWhileAMateSearchRuns)
{
    // A short mate search, then "stop" and "isready": one bestmove, one readyok.
    ASSERT_TRUE(sendUciLine(&engine, std::string("position fen ") + BUSY_FEN));
    ASSERT_TRUE(sendUciLine(&engine, "go mate 3"));
    ASSERT_TRUE(sendUciLine(&engine, "stop"));
    ASSERT_TRUE(sendUciLine(&engine, "isready"));
    std::vector<std::string> lines;
    ASSERT_TRUE(readUntilBestmove(&engine, &lines));
    ASSERT_TRUE(synchroniseUciEngine(&engine, ANSWER_MS));

    // A search of hours: "isready" is answered while it runs, "stop" ends it.
    ASSERT_TRUE(sendUciLine(&engine, "go mate 12"));
    ASSERT_TRUE(sendUciLine(&engine, "isready"));
    std::vector<std::string> before;
    ASSERT_TRUE(readUciLinesUntil(&engine, "readyok", ANSWER_MS, &before));
    for (const std::string& line : before)
        EXPECT_FALSE(startsWith(line, "bestmove")) << line;
    ASSERT_TRUE(sendUciLine(&engine, "stop"));
    lines.clear();
    ASSERT_TRUE(readUntilBestmove(&engine, &lines));
    auto context = makeBoardContext(BUSY_FEN);
    std::string played = playedMove(lines.back());
    EXPECT_TRUE(isMoveLegal(&context->position, parseCoordinateMove(played.c_str())))
        << lines.back();

    // A new "go" ends the running one: two bestmoves.
    ASSERT_TRUE(sendUciLine(&engine, "go mate 12"));
    ASSERT_TRUE(sendUciLine(&engine, "go mate 1"));
    lines.clear();
    ASSERT_TRUE(readUntilBestmove(&engine, &lines));
    lines.clear();
    ASSERT_TRUE(readUntilBestmove(&engine, &lines));

    // "quit" ends the program while a deep mate search runs.
    ASSERT_TRUE(sendUciLine(&engine, "go mate 12"));
    ASSERT_TRUE(sendUciLine(&engine, "quit"));
    EXPECT_EQ(finishUciEngine(&engine, ANSWER_MS), 0);
}

TEST_F(UciMateProgram, HugeMateDepthIsClamped)
{
    // Five rooks: mates from almost every move, more than the list holds.
    std::vector<std::string> lines = search("7k/8/6K1/8/8/8/8/RRRRR3 w - - 0 1", "go mate 99");
    ASSERT_GE(lines.size(), 2u);
    const std::string& final = lines[lines.size() - 2];
    EXPECT_EQ(fieldAfter(final, "depth"), std::to_string(2 * MAX_MATE_MOVES - 1)) << final;
    EXPECT_EQ(scoreOf(final), "mate 1") << final;
    std::string played = playedMove(lines.back());
    EXPECT_TRUE(played == "a1a8" || played == "b1b8" || played == "c1c8" || played == "d1d8" ||
                played == "e1e8")
        << lines.back();
    ASSERT_TRUE(sendUciLine(&engine, "quit"));
    EXPECT_EQ(finishUciEngine(&engine, ANSWER_MS), 0);
}

// In-process: the protocol handlers with the real search threads.
class UciMateTask : public ProtocolHandlerTest {
  protected:
    void TearDown() override
    {
        ProtocolHandlerTest::TearDown();
        engineOptions.threads = 1;
    }
    // Handles the lines and waits for the search they started; returns the output.
    std::string run(const std::vector<std::string>& lines)
    {
        return captureOutput([&] {
                   for (const std::string& line : lines)
                       handleProtocolLine(line.c_str());
                   waitForSearchThreads();
               })
            .standardOutput;
    }
};

TEST_F(UciMateTask, MateTaskRunsInThreadZeroAlone)
{
    run({"setoption name Number Of Threads value 4", "position fen 7k/8/5K2/8/8/8/8/1R6 w - - 0 1",
         "go mate 2"});
    // Two mates in two, listed once each; only thread 0 counted nodes.
    ASSERT_EQ(protocolSearchTask.mateResult.count, 2);
    EXPECT_GT(getNodeCount(&searchThreadContexts[0]), 0);
    for (int i = 1; i < MAX_SEARCH_THREADS; i++)
        EXPECT_EQ(getNodeCount(&searchThreadContexts[i]), 0) << "slot " << i;
    EXPECT_EQ(protocolSearchTask.totalNodes, (uint64_t)getNodeCount(&searchThreadContexts[0]));
}

TEST_F(UciMateTask, SearchAfterAMateTaskStartsFromAClearedTable)
{
    const char* fen = "7k/8/5K2/8/8/8/8/1R6 w - - 0 1";
    // The key of a position the mate search stores: after the first legal move.
    auto context = makeBoardContext(fen);
    Move legal[PERFT_MOVE_CAPACITY];
    ASSERT_GT(generateLegalMoves(&context->position, legal), 0);
    makeMove(context.get(), legal[0]);
    uint64_t key = context->position.hashValue;

    run({std::string("position fen ") + fen, "go mate 3"});
    HashEntry found;
    ASSERT_NE(probeHashEntry(&sharedHashTable, key, &found), nullptr);
    // A best-move search of a position without moves stores nothing of its
    // own; the mate search's entries are gone all the same.
    run({std::string("position fen ") + MATED_FEN, "go infinite"});
    EXPECT_EQ(probeHashEntry(&sharedHashTable, key, &found), nullptr);
}
