// Search reports: the score, move and line texts, the event handler's lines
// in-process, and scripted UCI sessions with the real program in which every
// "go" must be answered by exactly one legal "bestmove".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "frontend/reports.h"
#include "frontend/xboard.h"
#include "program_testing.h"
#include "search/coordination.h"
#include "search/hash.h"
#include "search/searchcontext.h"
#include "uci_driver.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Move moveFromText(const char* text) { return parseCoordinateMove(text); }

// A context at the position with the root line given as coordinate texts.
void setUpReportedSearch(SearchContext* context, const char* fen,
                         const std::vector<const char*>& line, int value)
{
    ASSERT_EQ(setContextFromFen(context, fen), 0);
    context->iteration = 7;
    context->selectiveDepth = 12;
    context->startTime = 1000000;
    context->currentTime = 1000000 + 1234;
    setNodeCount(context, 987654);
    context->tablebaseHits = 3;
    context->pvLinesSent = 0;
    context->principalVariation.length = (int)line.size();
    for (size_t i = 0; i < line.size(); i++)
        context->principalVariation.moves[i] = (uint16_t)moveFromText(line[i]);
    context->principalVariation.value = value;
    Move best = line.empty() ? NO_MOVE : moveFromText(line[0]);
    context->bestMove = (best & 0xffffu) | ((Move)(uint16_t)value << 16);
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class SearchReports : public testing::Test {
protected:
    void SetUp() override { initialiseXboard(); }
    void TearDown() override { initialiseXboard(); }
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
        {0, "cp 0"},         {37, "cp 37"},        {-412, "cp -412"},
        {29500, "cp 29500"}, {-29500, "cp -29500"}, {29501, "mate 250"},
        {-29501, "mate -249"}, {29999, "mate 1"},  {29998, "mate 1"},
        {29997, "mate 2"},   {-29998, "mate -1"},   {-29997, "mate -1"},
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
    setUpReportedSearch(&context, START_FEN, twelve, 20);
    char* text = formatPrincipalVariation(&context);
    EXPECT_STREQ(text, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6");
    free(text);

    context.principalVariation.moves[2] = (uint16_t)NO_MOVE;
    text = formatPrincipalVariation(&context);
    EXPECT_STREQ(text, "e2e4 e7e5");
    free(text);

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
    EXPECT_EQ(lines[0],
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
        {{"e2e4"}, "bestmove e2e4"},                 // a one-move line
        {{"e2e4", "e2e4"}, "bestmove e2e4"},         // not a move of the reply side
        {{"e2e4", "e4e5"}, "bestmove e2e4"},         // white's pawn, black to move
        {{"g1f3", "g8f6"}, "bestmove g1f3 ponder g8f6"},
    };
    for (const Case& c : cases) {
        SearchContext context;
        setUpReportedSearch(&context, START_FEN, c.line, -15);
        std::vector<std::string> lines = run([&] { sendBestMove(&context); });
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.bestmove);
        if (c.line.size() < 2 || std::strstr(c.bestmove, "ponder") == nullptr)
            EXPECT_EQ(protocolState.ponderMove, NO_MOVE);
        // The searched context is left as it was.
        EXPECT_EQ(context.ply, 0);
        EXPECT_EQ(context.position.hashValue, context.rootPosition.hashValue);
    }
}

TEST_F(SearchReports, PromotionsAndMatesAreWrittenAsTheProtocolLinesShowThem)
{
    SearchContext context;
    // A promotion with check, and the king's reply.
    setUpReportedSearch(&context, "8/P7/1K6/8/8/8/8/k7 w - - 0 1", {"a7a8Q", "a1b2"}, 29999);
    std::vector<std::string> lines = run([&] { sendBestMove(&context); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "info depth 7 seldepth 12 time 1234 nodes 987654 pv a7a8Q a1b2 score mate 1 tbhits 3");
    EXPECT_EQ(lines[1], "bestmove a7a8Q ponder a1b2");
}

TEST_F(SearchReports, RootWithoutLegalMoveIsAnsweredWithTheNullMove)
{
    // Fool's mate: white is checkmated.
    SearchContext context;
    setUpReportedSearch(&context, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", {},
                        -30000);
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
        {pvRequested, 200, 0, {}, 0},
        {pvRequested, 260, 0, {pv + "260 nodes"}, 1},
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
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("info time 0 nodes \\d+ nps \\d+ hashfull \\d+ tbhits 3")))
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
