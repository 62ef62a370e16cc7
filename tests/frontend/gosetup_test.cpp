#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/fen.h"
#include "frontend/gamerecord.h"
#include "frontend/gosetup.h"
#include "frontend/uci.h"
#include "search/coordination.h"
#include "search/searchcontext.h"

namespace {

void clearRecord(GameRecord* record)
{
    memset(record, 0, sizeof *record);
    resetGameRecord(record);
}

void appendMoves(GameRecord* record, const std::vector<std::string>& moves)
{
    for (const std::string& text : moves)
        ASSERT_EQ(appendGameMove(record, parseCoordinateMove(text.c_str())), 0) << text;
}

uint64_t keyOfFen(const char* fen)
{
    SearchContext context;
    EXPECT_EQ(setContextFromFen(&context, fen), 0) << fen;
    return context.board.position.hashValue;
}

std::string fenOf(const Position* p)
{
    char fen[FEN_BUFFER_SIZE];
    writeFen(p, fen);
    return fen;
}

} // namespace

TEST(GoSetup, TargetAndMaximumTimeFollowTheClock)
{
    struct Case {
        TimeControl clock; // periodEndMove, incrementMs, movesPlayed, remainingMs
        int64_t target;
        int64_t maximum;
    };
    const int64_t days5 = 5LL * 24 * 3600 * 1000;
    const Case cases[] = {
        // The ordinary clocks.
        {{0, 0, 0, 60000}, 2000, 15000},    // sudden death
        {{0, 1000, 0, 60000}, 4000, 16000}, // increment
        {{20, 0, 0, 60000}, 3000, 15000},   // 20 moves to go
        {{1, 0, 0, 60000}, 30000, 30000},   // 1 move to go: at least 2 and 10 moves
        {{5, 0, 0, 10000}, 2000, 5000},     // 5 moves to go
        {{0, 1000, 0, -1}, 2000, 1000},     // movetime 1000
        {{0, 0, 0, 1000}, 33, 100},         // the default clock
        {{0, 0, 0, 0}, 0, 0},               // empty clock
        // Moves to go counted from the period's end: move 31 of a period ending at 50.
        {{50, 0, 30, 60000}, 3000, 15000},
        {{40, 0, 45, 60000}, 1714, 8571}, // second period: 35 moves left
        // Increment larger than the clock: the margin rule limits the maximum.
        {{0, 5000, 0, 1000}, 5050, 3750},
        // Long clocks stay exact in 64 bits.
        {{0, 0, 0, days5}, days5 / 30, days5 / 4},
        {{0, 12000000, 0, -1}, 24000000, 12000000}, // movetime of 200 minutes
        {{0, 0, 0, MAX_CLOCK_MS}, MAX_CLOCK_MS / 30, MAX_CLOCK_MS / 4},
        {{MAX_CLOCK_MS, 0, 0, MAX_CLOCK_MS}, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "end " << c.clock.periodEndMove << " inc " << c.clock.incrementMs
                     << " played " << c.clock.movesPlayed << " remaining " << c.clock.remainingMs);
        EXPECT_EQ(computeTargetTime(&c.clock), c.target);
        EXPECT_EQ(computeMaximumTime(&c.clock), c.maximum);
    }
}

TEST(GoSetup, GameWithoutMovesGivesItsStartingPosition)
{
    GameRecord record;
    clearRecord(&record);
    SearchContext context;
    ASSERT_EQ(setContextFromGame(&context, &record), 0);
    EXPECT_EQ(fenOf(&context.board.position), START_POSITION_FEN);
    EXPECT_EQ(fenOf(&context.rootPosition), START_POSITION_FEN);
    strcpy(record.tagValues[fenTag], "8/8/8/4k3/8/8/8/4K2R b K - 7 40");
    strcpy(record.tagValues[setUpTag], "1");
    ASSERT_EQ(setContextFromGame(&context, &record), 0);
    EXPECT_EQ(fenOf(&context.board.position), "8/8/8/4k3/8/8/8/4K2R b K - 7 40");
    // A FEN that cannot be searched is refused and the context kept.
    strcpy(record.tagValues[fenTag], "8/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(setContextFromGame(&context, &record), -1);
    EXPECT_EQ(fenOf(&context.board.position), "8/8/8/4k3/8/8/8/4K2R b K - 7 40");
}

TEST(GoSetup, RootIsThePositionAfterTheLastMoveWithItsKeyAndMoveNumber)
{
    // Knight moves only, so the key of each position can be read from its FEN
    // (no en-passant square to differ on).
    GameRecord record;
    clearRecord(&record);
    appendMoves(&record, {"g1f3"});
    SearchContext context;
    ASSERT_EQ(setContextFromGame(&context, &record), 0);
    EXPECT_EQ(fenOf(&context.board.position),
              "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1");
    EXPECT_EQ(context.board.ply, 0);
    EXPECT_EQ(context.nodeCount, 0);
    EXPECT_EQ(context.rootPosition.hashValue, context.board.position.hashValue);
    EXPECT_EQ(context.board.position.hashValue,
              keyOfFen("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"));
    // After black's move the full-move number goes up.
    appendMoves(&record, {"g8f6"});
    ASSERT_EQ(setContextFromGame(&context, &record), 0);
    EXPECT_EQ(fenOf(&context.board.position),
              "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2");
    EXPECT_EQ(context.board.position.moveNumber, record.lastNode->positionBefore.moveNumber + 1);
    EXPECT_EQ(context.drawValue[WHITE], 0);
    EXPECT_EQ(context.drawValue[BLACK], 0);
    releaseGameRecord(&record);
}

TEST(GoSetup, FullMoveNumberFromTheFenStaysInRangeAfterBlackMoves)
{
    // The largest number a FEN can carry, then a black move: the number stays
    // at its maximum instead of overflowing (and the search still sets up).
    GameRecord record;
    clearRecord(&record);
    strcpy(record.tagValues[fenTag], "4k3/8/8/8/8/8/8/4K3 b - - 0 2147483647");
    strcpy(record.tagValues[setUpTag], "1");
    appendMoves(&record, {"e8d7"});
    SearchContext context;
    ASSERT_EQ(setContextFromGame(&context, &record), 0);
    EXPECT_EQ(context.board.position.moveNumber, 2147483647);
    EXPECT_EQ(fenOf(&context.board.position), "8/3k4/8/8/8/8/8/4K3 w - - 1 2147483647");
    appendMoves(&record, {"e1e2", "d7e7"});
    ASSERT_EQ(setContextFromGame(&context, &record), 0);
    EXPECT_EQ(context.board.position.moveNumber, 2147483647);
    releaseGameRecord(&record);
}

TEST(GoSetup, KeyHistoryHoldsTheLastHundredPositionsBeforeTheRoot)
{
    const uint64_t MARK = 0x1234567887654321ULL;
    // Three moves: entries 97..99, the rest untouched.
    {
        GameRecord record;
        clearRecord(&record);
        appendMoves(&record, {"g1f3", "g8f6", "b1c3"});
        SearchContext context;
        for (uint64_t& key : context.board.keyHistory)
            key = MARK;
        ASSERT_EQ(setContextFromGame(&context, &record), 0);
        EXPECT_EQ(context.board.keyHistory[97], keyOfFen(START_POSITION_FEN));
        EXPECT_EQ(context.board.keyHistory[98],
                  keyOfFen("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"));
        EXPECT_EQ(context.board.keyHistory[99],
                  keyOfFen("rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2"));
        for (int i = 0; i < 97; i++)
            EXPECT_EQ(context.board.keyHistory[i], MARK) << i;
        releaseGameRecord(&record);
    }
    // 150 moves of knights going out and back: entry i holds the position
    // after 50 + i moves, one of the four positions of the cycle.
    {
        const uint64_t cycle[4] = {
            keyOfFen(START_POSITION_FEN),
            keyOfFen("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1"),
            keyOfFen("rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2"),
            keyOfFen("rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 3 2"),
        };
        const char* moves[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
        GameRecord record;
        clearRecord(&record);
        for (int i = 0; i < 150; i++)
            ASSERT_EQ(appendGameMove(&record, parseCoordinateMove(moves[i % 4])), 0) << i;
        SearchContext context;
        ASSERT_EQ(setContextFromGame(&context, &record), 0);
        for (int i = 0; i < 100; i++)
            EXPECT_EQ(context.board.keyHistory[i], cycle[(50 + i) % 4]) << i;
        EXPECT_EQ(context.board.position.hashValue, cycle[150 % 4]);
        EXPECT_EQ(context.board.position.moveNumber, 76);
        releaseGameRecord(&record);
    }
}

TEST(GoSetup, StopSearchRaisesTheStopFlagsAndEndsPondering)
{
    protocolState.ponderInProgress = 1;
    for (int i = 0; i < MAX_SEARCH_THREADS; i++)
        setStopRequested(&searchThreadContexts[i], false);
    stopSearch();
    EXPECT_EQ(protocolState.ponderInProgress, 0);
    for (int i = 0; i < MAX_SEARCH_THREADS; i++)
        EXPECT_TRUE(isStopRequested(&searchThreadContexts[i])) << i;
    waitForSearchThreads();
}
