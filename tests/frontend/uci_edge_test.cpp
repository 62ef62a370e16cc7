// Sessions with the real program at the edges of play: tiny clocks, roots without a move, a mate on the
// fifty-move limit and infinite searches that end by themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board_testing.h"
#include "build_budget.h"
#include "program_testing.h"
#include "search/searchcontext.h"
#include "search_session.h"
#include "uci_driver.h"
#include "uci_program_fixture.h"

namespace {

const int SLOWDOWN = perBuild(1, 1, 4, 4);
const int ANSWER_MS = HANG_TIMEOUT_MS;

class UciEdgeSession : public UciProgramTest {
  protected:
    // Searches the position with the go command (in a new game unless
    // told otherwise); the output is checked and returned.
    std::vector<std::string> search(const std::string& fen, const std::string& go,
                                    bool newGame = true)
    {
        std::vector<std::string> lines;
        TrackedPosition tracked;
        EXPECT_TRUE(setTrackedPosition(&tracked, fen.c_str())) << fen;
        if (newGame) {
            EXPECT_TRUE(sendUciLine(&engine, "ucinewgame"));
        }
        EXPECT_TRUE(sendUciLine(&engine, "position fen " + fen));
        EXPECT_TRUE(sendUciLine(&engine, go));
        std::string line;
        while (readUciLine(&engine, &line, ANSWER_MS)) {
            lines.push_back(line);
            if (startsWith(line, "bestmove"))
                break;
        }
        EXPECT_TRUE(!lines.empty() && startsWith(lines.back(), "bestmove")) << fen;
        EXPECT_EQ(checkSearchOutput(lines, &tracked), "") << fen;
        return lines;
    }
};

} // namespace

namespace {

// The number after the word in the line, or -1.
long long readNumberAfter(const std::string& line, const std::string& word)
{
    size_t at = line.find(" " + word + " ");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + word.size() + 2);
}

// The last "info depth" line of the lines.
std::string findFinalInfoLine(const std::vector<std::string>& lines)
{
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].rfind("info depth", 0) == 0)
            return lines[i];
    return "";
}

} // namespace

TEST_F(UciEdgeSession, TinyClockIsAnsweredWithinTheMaximumTime)
{
    // 1 ms left and 10 ms increment: the maximum time is 1 ms, and the
    // search reads the clock often enough to stop within a few ms of it,
    // counted from the arrival of "go", on one thread and on four, even in
    // the first iteration. As in a game, the tables were cleared at its
    // start, not before these moves.
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R b KQ - 3 9",
    };
    for (int threads : {1, 4}) {
        ASSERT_TRUE(sendUciLine(&engine, "setoption name Number Of Threads value " +
                                             std::to_string(threads)));
        search(fens[0], "go movetime 20");
        for (const char* fen : fens) {
            // The machine is shared, so a thread may wait for a core: the
            // best of five answers shows the limit, every answer stays far
            // inside the 100 ms a match runner allows. The times are the
            // engine's own; both bounds grow by this run's start-up time,
            // which tells how much a busy machine slows the program down.
            SCOPED_TRACE(std::string(fen) + ", threads " + std::to_string(threads) + ", start-up " +
                         std::to_string(startupMs) + " ms");
            long long best = -1;
            for (int repeat = 0; repeat < 5; repeat++) {
                std::vector<std::string> lines =
                    search(fen, "go wtime 1 btime 1 winc 10 binc 10", false);
                long long reported = readNumberAfter(findFinalInfoLine(lines), "time");
                EXPECT_GE(reported, 0);
                EXPECT_LE(reported, withLoadMargin(50 * SLOWDOWN));
                best = best < 0 || reported < best ? reported : best;
            }
            EXPECT_LE(best, withLoadMargin(1 + 5 * SLOWDOWN));
        }
    }
}

TEST_F(UciEdgeSession, RootWithoutMovesReportsMateOrStalemate)
{
    const struct {
        const char* fen;
        const char* score;
    } cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "score mate 0"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "score cp 0"},
        {"k7/P7/K7/8/8/8/8/8 b - - 0 1", "score cp 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        std::vector<std::string> lines = search(c.fen, "go movetime 100");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "bestmove 0000");
        EXPECT_NE(findFinalInfoLine(lines).find(c.score), std::string::npos)
            << findFinalInfoLine(lines);
    }
}

TEST_F(UciEdgeSession, MateOnTheMoveThatCompletesFiftyMovesCounts)
{
    // The rook mate is the 100th ply without capture or pawn move: the game
    // ends in mate, not in a fifty-move draw. Mirrored and colour-reversed too.
    const char* fen = "7k/8/6K1/8/8/8/8/R7 w - - 99 150";
    const struct {
        std::string fen;
        const char* mate;
    } cases[] = {
        {fen, "a1a8"},
        {mirrorFenFiles(fen), "h1h8"},
        {reverseFenColours(fen), "a8a1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        std::vector<std::string> lines = search(c.fen, "go movetime 300");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(getBestmoveText(lines.back()), c.mate);
        EXPECT_NE(findFinalInfoLine(lines).find("score mate 1 "), std::string::npos)
            << findFinalInfoLine(lines);
    }
}

TEST_F(UciEdgeSession, InfiniteSearchHoldsItsBestmoveUntilStop)
{
    // A mate in one ends the search at once; in infinite mode the answer
    // still waits for "stop" ("ponderhit" does not release it), while
    // "go depth" answers when the search ends.
    const std::string fen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
    ASSERT_TRUE(sendUciLine(&engine, "position fen " + fen));
    ASSERT_TRUE(sendUciLine(&engine, "go infinite"));
    std::vector<std::string> lines;
    ASSERT_TRUE(synchroniseUciEngine(&engine, ANSWER_MS, &lines));
    std::string line;
    for (int i = 0; i < 5; i++)
        while (readUciLine(&engine, &line, 100))
            lines.push_back(line);
    ASSERT_TRUE(sendUciLine(&engine, "ponderhit"));
    while (readUciLine(&engine, &line, 300))
        lines.push_back(line);
    for (const std::string& seen : lines)
        EXPECT_NE(seen.rfind("bestmove", 0), 0u) << seen;
    ASSERT_TRUE(sendUciLine(&engine, "stop"));
    lines.clear();
    ASSERT_TRUE(readUntilBestmove(&engine, ANSWER_MS, &lines));
    EXPECT_EQ(getBestmoveText(lines.back()), "a1a8");
    EXPECT_NE(findFinalInfoLine(lines).find("score mate 1 "), std::string::npos);
    // Answered once: the next "stop" is only acknowledged.
    ASSERT_TRUE(sendUciLine(&engine, "stop"));
    ASSERT_TRUE(readUciLine(&engine, &line, ANSWER_MS));
    EXPECT_EQ(line, "readyok");
    // "go depth" ends by itself and answers.
    lines.clear();
    ASSERT_TRUE(sendUciLine(&engine, "go depth 5"));
    ASSERT_TRUE(readUntilBestmove(&engine, ANSWER_MS, &lines));
    EXPECT_EQ(getBestmoveText(lines.back()), "a1a8");
}
