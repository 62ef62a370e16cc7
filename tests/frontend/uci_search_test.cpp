// Search reports: the score, move and line texts, the event handler's lines
// in-process, and scripted UCI sessions with the real program in which every
// "go" must be answered by exactly one legal "bestmove".
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "build_budget.h"
#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "frontend/reports.h"
#include "frontend/uci.h"
#include "program_testing.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "search/searchcontext.h"
#include "search_session.h"
#include "uci_driver.h"
#include "uci_program_fixture.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The text is parsed without a board, so a test can build lines holding moves that are illegal in
// the position, as the ponder cases below need.
Move moveFromText(const char* text) { return parseCoordinateMove(text); }

// A context at the position with the root line given as coordinate texts.
void setUpReportedSearch(SearchContext* context, const char* fen,
                         const std::vector<const char*>& line, int value)
{
    // A fatal assertion in a helper returns from the helper alone: after a bad FEN the calling
    // test would go on with a context whose report fields were not filled in.
    ASSERT_EQ(setContextFromFen(context, fen), 0);
    context->iteration = 7;
    context->selectiveDepth = 12;
    // The report shows the difference of the two times, so the fixed pair makes every line read
    // "time 1234" however fast the test runs.
    context->startTime = 1000000;
    context->currentTime = 1000000 + 1234;
    setNodeCount(context, 987654);
    context->tablebaseHits = 3;
    context->pvLinesSent = 0;
    context->principalVariation.length = (int)line.size();
    // The line holds 16-bit moves, so the value bits of a packed move are cut off here; the value
    // of the whole line is stored once, below.
    for (size_t i = 0; i < line.size(); i++)
        context->principalVariation.moves[i] = (uint16_t)moveFromText(line[i]);
    context->principalVariation.value = value;
    Move best = line.empty() ? NO_MOVE : moveFromText(line[0]);
    // The best move carries its score in the upper 16 bits and the move in the lower 16. The cast
    // through uint16_t keeps a negative score from spilling beyond its field: -15 becomes 0xFFF1
    // and is shifted to 0xFFF10000. With an empty line the move bits are those of NO_MOVE, and the
    // value is still present.
    context->bestMove = (best & 0xffffu) | ((Move)(uint16_t)value << 16);
}

// Cuts the text at each newline without keeping it. "a\nb\n" gives two lines, not a third empty
// one, and an empty text gives no lines at all, which the tests that expect silence rely on. An
// empty line in the middle is kept.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        // Without a final newline, end is text.size(), so start moves past the end and the loop
        // stops after the last piece.
        start = end + 1;
    }
    return lines;
}

class SearchReports : public testing::Test {
  protected:
    void SetUp() override { initialiseUci(); }
    void TearDown() override { initialiseUci(); }
    std::vector<std::string> run(const std::function<void()>& action)
    {
        return splitLines(captureOutput(action).standardOutput);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

TEST(SearchReportText, ScoresAreCentipawnsUpTo29500AndMateDistancesBeyond)
{
    struct Case {
        int value;
        const char* text;
    };
    const Case cases[] = {
        {0, "cp 0"},           {37, "cp 37"},       {-412, "cp -412"},     {29500, "cp 29500"},
        {-29500, "cp -29500"}, {29501, "mate 250"}, {-29501, "mate -249"}, {29999, "mate 1"},
        {29998, "mate 1"},     {29997, "mate 2"},   {-29998, "mate -1"},   {-29997, "mate -1"},
        {-29996, "mate -2"},
    };
    for (const Case& c : cases) {
        char text[24];
        formatUciScore(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST(SearchReportText, MovesAreCoordinatesWithUpperCasePromotionLetters)
{
    struct Case {
        Move move;
        const char* text;
    };
    // The promotion piece is given as a white one for the black pawn moves b2a1 and c2c1 as well:
    // the letter depends on the kind of piece, and the colour follows from the move itself.
    const Case cases[] = {
        {packMove(E2, E4, 0), "e2e4"},
        {packMove(A1, H8, 0), "a1h8"},
        {packMove(E1, G1, 0), "e1g1"},
        {packMove(E7, E8, WHITE_QUEEN), "e7e8Q"},
        {packMove(G7, G8, WHITE_KNIGHT), "g7g8N"},
        {packMove(B2, A1, WHITE_ROOK), "b2a1R"},
        {packMove(C2, C1, WHITE_BISHOP), "c2c1B"},
        // The value bits are not part of the text.
        {packMoveWithValue(D7, D5, 0, -77), "d7d5"},
    };
    for (const Case& c : cases) {
        // Four characters for the squares, one for a promotion letter and the terminating zero:
        // six is exactly enough for the longest text.
        char text[6];
        formatCoordinateMove(c.move, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(SearchReportText, LineTextHoldsAtMostEightMovesAndStopsAtAnEmptySlot)
{
    SearchContext context;
    const std::vector<const char*> twelve = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6",
                                             "b5a4", "g8f6", "e1g1", "f8e7", "f1e1", "b7b5"};
    // Twelve moves are more than the text may hold, so the expected string ends with the eighth,
    // g8f6, while the stored length stays 12.
    setUpReportedSearch(&context, START_FEN, twelve, 20);
    char* text = formatPrincipalVariation(&context);
    EXPECT_STREQ(text, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6");
    // The formatter returns allocated memory that belongs to the caller, so each of the three
    // results is released before the pointer is used again.
    free(text);

    // The length is still 12 here, so only the check for an empty slot can end the text after two
    // moves.
    context.principalVariation.moves[2] = (uint16_t)NO_MOVE;
    text = formatPrincipalVariation(&context);
    EXPECT_STREQ(text, "e2e4 e7e5");
    free(text);

    // A length of 0 must win over the moves still in the array, and the result is an empty string
    // that has to be freed like the others, not a null pointer.
    context.principalVariation.length = 0;
    text = formatPrincipalVariation(&context);
    EXPECT_STREQ(text, "");
    free(text);
}

// ---------------------------------------------------------------------------
// Lines of the event handler and the final answer
// ---------------------------------------------------------------------------

TEST_F(SearchReports, FinalAnswerIsTheInfoLineThenBestmoveWithALegalPonderMove)
{
    SearchContext context;
    setUpReportedSearch(&context, START_FEN, {"e2e4", "e7e5", "g1f3"}, 31);
    protocolState.bestMoveSent = 0;
    std::vector<std::string> lines = run([&] { sendBestMove(&context); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0],
        "info depth 7 seldepth 12 time 1234 nodes 987654 pv e2e4 e7e5 g1f3 score cp 31 tbhits 3");
    EXPECT_EQ(lines[1], "bestmove e2e4 ponder e7e5");
    EXPECT_EQ(protocolState.bestMoveSent, 1);
    EXPECT_TRUE(isSameMove(protocolState.ponderMove, moveFromText("e7e5")));
    EXPECT_EQ(protocolTemplateContext.expectedValue, 31);
    EXPECT_EQ(context.pvLinesSent, 1u);
}

TEST_F(SearchReports, PonderMoveIsDroppedWhenMissingOrIllegalAfterTheBestMove)
{
    struct Case {
        std::vector<const char*> line;
        const char* bestmove;
    };
    const Case cases[] = {
        {{"e2e4"}, "bestmove e2e4"},         // a one-move line
        {{"e2e4", "e2e4"}, "bestmove e2e4"}, // not a move of the reply side
        {{"e2e4", "e4e5"}, "bestmove e2e4"}, // white's pawn, black to move
        {{"g1f3", "g8f6"}, "bestmove g1f3 ponder g8f6"},
    };
    for (const Case& c : cases) {
        SearchContext context;
        setUpReportedSearch(&context, START_FEN, c.line, -15);
        std::vector<std::string> lines = run([&] { sendBestMove(&context); });
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.bestmove);
        if (c.line.size() < 2 || std::strstr(c.bestmove, "ponder") == nullptr) {
            EXPECT_EQ(protocolState.ponderMove, NO_MOVE);
        }
        // The searched context is left as it was.
        EXPECT_EQ(context.board.ply, 0);
        EXPECT_EQ(context.board.position.hashValue, context.rootPosition.hashValue);
    }
}

TEST_F(SearchReports, PromotionsAndMatesAreWrittenAsTheProtocolLinesShowThem)
{
    SearchContext context;
    // A promotion with check, and the king's reply.
    setUpReportedSearch(&context, "8/P7/1K6/8/8/8/8/k7 w - - 0 1", {"a7a8Q", "a1b2"}, 29999);
    std::vector<std::string> lines = run([&] { sendBestMove(&context); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0],
        "info depth 7 seldepth 12 time 1234 nodes 987654 pv a7a8Q a1b2 score mate 1 tbhits 3");
    EXPECT_EQ(lines[1], "bestmove a7a8Q ponder a1b2");
}

TEST_F(SearchReports, RootWithoutLegalMoveIsAnsweredWithTheNullMove)
{
    // Fool's mate: white is checkmated.
    SearchContext context;
    setUpReportedSearch(&context, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                        {}, -30000);
    protocolState.bestMoveSent = 0;
    protocolTemplateContext.expectedValue = 44;
    std::vector<std::string> lines = run([&] { sendBestMove(&context); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("info depth 7 seldepth 12 time 1234 nodes 987654 pv  score ", 0), 0u);
    EXPECT_EQ(lines[1], "bestmove 0000");
    EXPECT_EQ(protocolState.bestMoveSent, 1);
    EXPECT_EQ(protocolTemplateContext.expectedValue, 44);
}

TEST_F(SearchReports, EventsPrintTheirLinesAfterTheirDelays)
{
    SearchContext context;
    setUpReportedSearch(&context, START_FEN, {"d2d4", "d7d5"}, 12);
    context.hashTable = &sharedHashTable;
    context.currentRootMove = moveFromText("c2c4");
    context.rootMoveNumber = 5;
    struct Case {
        int event;
        int elapsed;
        uint64_t pvLinesBefore;
        std::vector<std::string> prefixes; // the lines, by their beginnings
        uint64_t pvLinesAfter;
    };
    const std::string pv = "info depth 7 seldepth 12 time ";
    const std::string current = "info depth 7 seldepth 12 currmove c2c4 currmovenumber 5";
    const Case cases[] = {
        {rootMoveStarted, 300, 0, {}, 0},
        {rootMoveStarted, 600, 0, {current}, 0},
        {newBestMove, 10, 0, {pv + "10 nodes 987654 pv d2d4 d7d5 score cp 12 tbhits 3"}, 1},
        {periodicUpdate, 100, 0, {"info time 100 nodes "}, 0},
        {periodicUpdate, 300, 0, {"info time 300 nodes ", pv + "300 nodes"}, 1},
        {periodicUpdate, 700, 0, {"info time 700 nodes ", current, pv + "700 nodes"}, 1},
        {periodicUpdate, 700, 4, {"info time 700 nodes ", current}, 4},
        {99, 700, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " at " << c.elapsed);
        context.currentTime = context.startTime + c.elapsed;
        context.pvLinesSent = c.pvLinesBefore;
        std::vector<std::string> lines = run([&] { handleSearchEvent(c.event, &context); });
        ASSERT_EQ(lines.size(), c.prefixes.size());
        for (size_t i = 0; i < lines.size(); i++)
            EXPECT_EQ(lines[i].rfind(c.prefixes[i], 0), 0u) << lines[i];
        EXPECT_EQ(context.pvLinesSent, c.pvLinesAfter);
    }
}

TEST_F(SearchReports, StatisticsLineCountsSpeedAndHashFill)
{
    SearchContext context;
    setUpReportedSearch(&context, START_FEN, {"d2d4"}, 0);
    context.hashTable = &sharedHashTable;
    context.currentTime = context.startTime + 2000;
    std::vector<std::string> lines = run([&] { handleSearchEvent(periodicUpdate, &context); });
    ASSERT_GE(lines.size(), 1u);
    std::smatch match;
    const std::regex format("info time 2000 nodes (\\d+) nps (\\d+) hashfull (\\d+) tbhits 3");
    ASSERT_TRUE(std::regex_match(lines[0], match, format)) << lines[0];
    uint64_t nodes = std::stoull(match[1]);
    EXPECT_EQ(nodes, getTotalNodeCount());
    EXPECT_NEAR((double)std::stoull(match[2]), nodes / 2.0, 1.0);
    // A search that has not started its clock is never divided by zero.
    context.currentTime = context.startTime;
    lines = run([&] { handleSearchEvent(periodicUpdate, &context); });
    ASSERT_GE(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex("info time 0 nodes \\d+ nps \\d+ hashfull \\d+ tbhits 3")))
        << lines[0];
}

TEST_F(SearchReports, FinishedSearchAnswersUnlessPonderingAndEndsTheSearchState)
{
    SearchContext context;
    setUpReportedSearch(&context, START_FEN, {"e2e4", "c7c5"}, 25);
    // Searching: the final line and the bestmove.
    protocolState.searchInProgress = 1;
    protocolState.ponderInProgress = 0;
    protocolState.bestMoveSent = 0;
    std::vector<std::string> lines = run([&] { handleSearchEvent(searchFinished, &context); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "bestmove e2e4 ponder c7c5");
    EXPECT_EQ(protocolState.searchInProgress, 0);
    EXPECT_EQ(protocolState.bestMoveSent, 1);
    // Pondering: nothing, the result is held.
    protocolState.searchInProgress = 1;
    protocolState.ponderInProgress = 1;
    protocolState.bestMoveSent = 0;
    lines = run([&] { handleSearchEvent(searchFinished, &context); });
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(protocolState.searchInProgress, 0);
    EXPECT_EQ(protocolState.ponderInProgress, 0);
    EXPECT_EQ(protocolState.bestMoveSent, 0);
}

// ---------------------------------------------------------------------------
// Sessions with the real program
// ---------------------------------------------------------------------------

namespace {

const int SLOWDOWN = perBuild(1, 1, 4, 4);
const int ANSWER_MS = HANG_TIMEOUT_MS;

// The "time" the engine reports in the last "info depth" line of the lines
// (milliseconds from the start of its search to its last look at the clock),
// -1 when there is none.
long long readReportedTime(const std::vector<std::string>& lines)
{
    for (size_t i = lines.size(); i-- > 0;)
        if (startsWith(lines[i], "info depth")) {
            std::string time = fieldAfter(lines[i], "time");
            return time.empty() ? -1 : std::atoll(time.c_str());
        }
    return -1;
}

class UciSearchSession : public UciProgramTest {
  protected:
    // Sets the program's position and the tracked one to the FEN and moves.
    void setPosition(const char* fen, const std::vector<const char*>& moves = {})
    {
        ASSERT_TRUE(setTrackedPosition(&tracked, fen));
        std::string command = std::string("position fen ") + fen;
        if (!moves.empty())
            command += " moves";
        for (const char* text : moves) {
            Move move = findLegalMove(&tracked, text);
            ASSERT_NE(move, NO_MOVE) << text;
            playTrackedMove(&tracked, move);
            command += std::string(" ") + text;
        }
        ASSERT_TRUE(sendUciLine(&engine, command));
    }
    // Reads the rest of one search's output after the lines already read,
    // checks it, and checks that nothing follows the bestmove: the next
    // answer is the "readyok" of an "isready".
    std::vector<std::string> expectOneAnswer(std::vector<std::string> lines = {},
                                             int timeoutMs = ANSWER_MS)
    {
        EXPECT_TRUE(readUntilBestmove(&engine, timeoutMs, &lines));
        EXPECT_EQ(checkSearchOutput(lines, &tracked), "");
        expectNothingPending();
        return lines;
    }
    // The lines that arrive within the time.
    std::vector<std::string> collectFor(int ms)
    {
        std::vector<std::string> lines;
        std::string line;
        int64_t until = monotonicMs() + ms;
        for (int64_t left = ms; left > 0; left = until - monotonicMs())
            if (readUciLine(&engine, &line, (int)left))
                lines.push_back(line);
        return lines;
    }
    void expectNothingPending()
    {
        std::vector<std::string> extra;
        EXPECT_TRUE(synchroniseUciEngine(&engine, ANSWER_MS, &extra));
        EXPECT_TRUE(extra.empty()) << extra.front();
    }

    TrackedPosition tracked;
};

} // namespace

TEST_F(UciSearchSession, EveryGoIsAnsweredByOneLegalBestmove)
{
    struct Case {
        const char* fen;
        std::vector<const char*> moves;
        const char* go;
        int stopAfterMs;      // -1: the search ends by itself
        const char* bestmove; // the only right answer, or null
    };
    const Case cases[] = {
        {START_FEN, {}, "go movetime 150", -1, nullptr},
        {START_FEN,
         {"e2e4", "c7c5", "g1f3"},
         "go wtime 3000 btime 3000 winc 20 binc 20",
         -1,
         nullptr},
        {START_FEN, {"d2d4"}, "go btime 2000 wtime 1 movestogo 3", -1, nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         {},
         "go depth 6",
         300,
         nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         {},
         "go infinite",
         300,
         nullptr},
        {START_FEN, {}, "go nodes 5000", 100, nullptr},
        // The mate task is answered too.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {}, "go mate 1", -1, nullptr},
        // A promotion that mates, printed with its upper-case letter.
        {"7k/P7/6K1/8/8/8/8/8 w - - 0 1", {}, "go movetime 300", -1, "a7a8Q"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {}, "go movetime 5000", -1, "a1a8"},
        // No legal move: the final line and the null move.
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
         {},
         "go movetime 200",
         -1,
         "0000"},
        // An infinite search that ends by itself waits for "stop".
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {}, "go infinite", 100, "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.go);
        setPosition(c.fen, c.moves);
        ASSERT_TRUE(sendUciLine(&engine, c.go));
        std::vector<std::string> lines;
        if (c.stopAfterMs >= 0) {
            lines = collectFor(c.stopAfterMs);
            ASSERT_TRUE(sendUciLine(&engine, "stop"));
        }
        lines = expectOneAnswer(lines);
        if (c.bestmove != nullptr && !lines.empty()) {
            EXPECT_EQ(getBestmoveText(lines.back()), c.bestmove);
        }
        // A "stop" after the answer is only acknowledged.
        ASSERT_TRUE(sendUciLine(&engine, "stop"));
        std::string line;
        ASSERT_TRUE(readUciLine(&engine, &line, ANSWER_MS));
        EXPECT_EQ(line, "readyok");
    }
}

TEST_F(UciSearchSession, PonderSearchWaitsForPonderhitOrStop)
{
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    // Pondering: nothing but info lines until "ponderhit"; then the clock
    // of 3 s decides.
    // The engine's own clock must show that it ended by the maximum time of
    // that clock (712 ms), or at once when "ponderhit" came later.
    setPosition(fen);
    int64_t goSent = monotonicMs();
    ASSERT_TRUE(sendUciLine(&engine, "go ponder wtime 3000 btime 3000"));
    std::vector<std::string> lines = collectFor(600);
    for (const std::string& info : lines)
        EXPECT_EQ(info.rfind("info", 0), 0u) << info;
    int64_t released = monotonicMs() - goSent;
    ASSERT_TRUE(sendUciLine(&engine, "ponderhit"));
    EXPECT_TRUE(readUntilBestmove(&engine, ANSWER_MS, &lines));
    EXPECT_EQ(checkSearchOutput(lines, &tracked), "");
    EXPECT_LE(readReportedTime(lines), withLoadMargin(std::max<int64_t>(712, released)))
        << "ponderhit after " << released << " ms, start-up " << startupMs << " ms";
    expectNothingPending();

    // Stopped while pondering: answered at once.
    goSent = monotonicMs();
    ASSERT_TRUE(sendUciLine(&engine, "go ponder infinite"));
    lines = collectFor(200);
    int64_t stopped = monotonicMs() - goSent;
    ASSERT_TRUE(sendUciLine(&engine, "stop"));
    lines = expectOneAnswer(lines);
    EXPECT_LE(readReportedTime(lines), withLoadMargin(stopped))
        << "stop after " << stopped << " ms, start-up " << startupMs << " ms";

    // A ponder search that ends by itself holds its answer back ...
    setPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    ASSERT_TRUE(sendUciLine(&engine, "go ponder wtime 5000 btime 5000"));
    lines = collectFor(400 * SLOWDOWN);
    for (const std::string& held : lines)
        EXPECT_EQ(held.rfind("info", 0), 0u) << held;
    // ... until "ponderhit", which prints it once.
    ASSERT_TRUE(sendUciLine(&engine, "ponderhit"));
    EXPECT_TRUE(readUntilBestmove(&engine, ANSWER_MS, &lines));
    EXPECT_EQ(checkSearchOutput(lines, &tracked), "");
    EXPECT_EQ(getBestmoveText(lines.back()), "a1a8");
    // The held answer repeats the search's last line before the bestmove.
    ASSERT_GE(lines.size(), 2u);
    expectNothingPending();
    // Neither a second "ponderhit" nor "stop" prints it again.
    ASSERT_TRUE(sendUciLine(&engine, "ponderhit"));
    expectNothingPending();
    ASSERT_TRUE(sendUciLine(&engine, "stop"));
    std::string line;
    ASSERT_TRUE(readUciLine(&engine, &line, ANSWER_MS));
    EXPECT_EQ(line, "readyok");
}

TEST_F(UciSearchSession, HundredMillisecondClockIsAnsweredInTime)
{
    // 100 ms on the clock give a maximum time of 9 ms. The engine's own
    // clock shows that its search kept that limit; the answer as a whole
    // (thread start, search, the pipes) arrives within the 100 ms a match
    // runner allows. Both bounds grow by this run's start-up time, which
    // tells how much a busy machine slows the program down.
    const std::vector<const char*> games[] = {
        {},
        {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"},
        {"d2d4", "g8f6", "c2c4", "e7e6", "b1c3", "f8b4", "e2e3"},
    };
    for (const std::vector<const char*>& moves : games) {
        setPosition(START_FEN, moves);
        expectNothingPending();
        int64_t start = monotonicMs();
        ASSERT_TRUE(sendUciLine(&engine, "go wtime 100 btime 100"));
        {
            std::vector<std::string> lines;
            EXPECT_TRUE(readUntilBestmove(&engine, ANSWER_MS, &lines));
            int64_t used = monotonicMs() - start;
            EXPECT_EQ(checkSearchOutput(lines, &tracked), "");
            long long reported = readReportedTime(lines);
            EXPECT_GE(reported, 0);
            EXPECT_LE(reported, withLoadMargin(9)) << "start-up " << startupMs << " ms";
            EXPECT_LT(used, withLoadMargin(100 * SLOWDOWN))
                << "bestmove after " << used << " ms, start-up " << startupMs << " ms";
        }
    }
}

TEST_F(UciSearchSession, OptionsRightAfterBestmoveAndBetweenSearches)
{
    setPosition(START_FEN, {"e2e4"});
    for (const char* option :
         {"setoption name Hash value 64", "setoption name Number Of Threads value 3",
          "setoption name Hash value 8", "setoption name Number Of Threads value 1"}) {
        SCOPED_TRACE(option);
        ASSERT_TRUE(sendUciLine(&engine, "go movetime 60"));
        std::vector<std::string> lines;
        EXPECT_TRUE(readUntilBestmove(&engine, ANSWER_MS, &lines));
        EXPECT_EQ(checkSearchOutput(lines, &tracked), "");
        // Straight after the answer, while the threads may still unwind.
        ASSERT_TRUE(sendUciLine(&engine, option));
        ASSERT_TRUE(sendUciLine(&engine, "ucinewgame"));
        expectNothingPending();
    }
    // An option or a new game in the middle of a search ends it first: the
    // search is answered once, before the "readyok".
    for (const char* interrupt : {"setoption name Hash value 32", "ucinewgame",
                                  "setoption name Number Of Threads value 2"}) {
        SCOPED_TRACE(interrupt);
        ASSERT_TRUE(sendUciLine(&engine, "go infinite"));
        std::vector<std::string> lines = collectFor(100);
        ASSERT_TRUE(sendUciLine(&engine, interrupt));
        ASSERT_TRUE(sendUciLine(&engine, "isready"));
        EXPECT_TRUE(readUntilBestmove(&engine, ANSWER_MS, &lines));
        EXPECT_EQ(checkSearchOutput(lines, &tracked), "");
        std::string line;
        ASSERT_TRUE(readUciLine(&engine, &line, ANSWER_MS));
        EXPECT_EQ(line, "readyok");
    }
}

TEST_F(UciSearchSession, QuitInTheMiddleOfAFourThreadSearch)
{
    ASSERT_TRUE(sendUciLine(&engine, "setoption name Number Of Threads value 4"));
    setPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    ASSERT_TRUE(sendUciLine(&engine, "go infinite"));
    std::vector<std::string> lines = collectFor(300);
    ASSERT_TRUE(sendUciLine(&engine, "quit"));
    int64_t start = monotonicMs();
    EXPECT_EQ(finishUciEngine(&engine, ANSWER_MS), 0);
    // Far less than the hours the search would take; on a busy machine the
    // exit of a program is slowed like its start.
    EXPECT_LT(monotonicMs() - start, withLoadMargin(5000 * SLOWDOWN));
    // The stopped search was answered once on the way out.
    for (const std::string& line : splitLines(engine.received))
        lines.push_back(line);
    EXPECT_EQ(checkSearchOutput(lines, &tracked), "");
}

TEST_F(UciSearchSession, ManyShortSearchesInARow)
{
    // A game of short searches, each answered before the next "go".
    const int plies = perBuild(40, 16, 16, 16);
    ASSERT_TRUE(sendUciLine(&engine, "setoption name Number Of Threads value 2"));
    ASSERT_TRUE(setTrackedPosition(&tracked, START_FEN));
    std::vector<std::string> played;
    // Ends early if the game does: a position without legal moves would be answered with the null
    // move, which cannot be played on.
    for (int ply = 0; ply < plies && countLegalMoves(&tracked) > 0; ply++) {
        std::string command = std::string("position fen ") + START_FEN;
        if (!played.empty())
            command += " moves";
        for (const std::string& move : played)
            command += " " + move;
        // The root is replayed from the same list that goes into the command, so the answer is
        // judged against exactly what the program was told.
        TrackedPosition root;
        ASSERT_TRUE(setTrackedPosition(&root, START_FEN));
        for (const std::string& move : played)
            playTrackedMove(&root, findLegalMove(&root, move));
        ASSERT_TRUE(sendUciLine(&engine, command));
        ASSERT_TRUE(sendUciLine(&engine, "go movetime 10"));
        std::vector<std::string> lines;
        ASSERT_TRUE(readUntilBestmove(&engine, ANSWER_MS, &lines));
        // Fatal, because the answer is played on the tracked board and added to the list: one
        // illegal move would spoil every later command.
        ASSERT_EQ(checkSearchOutput(lines, &root), "") << command;
        std::string best = getBestmoveText(lines.back());
        playTrackedMove(&tracked, findLegalMove(&tracked, best));
        played.push_back(best);
    }
    // "go" after "go": each search is answered, the stopped ones included.
    setPosition(START_FEN);
    // All six are sent before anything is read. The second "go" cuts the 2000 ms search short, and
    // the later ones may also arrive while a search is running.
    for (int i = 0; i < 6; i++)
        ASSERT_TRUE(sendUciLine(&engine, i == 0 ? "go movetime 2000" : "go movetime 10"));
    for (int i = 0; i < 6; i++) {
        std::vector<std::string> lines;
        ASSERT_TRUE(readUntilBestmove(&engine, ANSWER_MS, &lines)) << i;
        EXPECT_EQ(checkSearchOutput(lines, &tracked), "") << i;
    }
    // Together with the six reads above this proves exactly six answers: none is lost for a
    // stopped search and none is printed twice.
    expectNothingPending();
}
