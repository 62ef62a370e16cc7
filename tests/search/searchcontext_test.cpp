// Search context: setting positions from FEN text, resets, principal
// variation lines and the cross-thread accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/fen.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"
#include "search/hash.h"
#include "search/searchcontext.h"

namespace {

std::unique_ptr<SearchContext> newContext()
{
    auto context = std::make_unique<SearchContext>();
    std::memset(context.get(), 0, sizeof(SearchContext));
    return context;
}

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

} // namespace

TEST(SearchContext, FenTextsAcceptedAndRejected)
{
    struct Case {
        const char* fen;
        bool accepted;
    };
    const Case cases[] = {
        {START, true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4K3 b - - 120 80", true},           // long clock
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", true},             // side to move in check
        {"4k2R/8/8/8/8/8/8/4K3 b - - 0 1", true},             // black to move in check
        {"QQQQkQQQ/QQQQQQQQ/8/8/8/8/8/4K3 w - - 0 1", false}, // 16 queens
        {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", false},            // black, not to move, in check
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", false},               // no white king
        {"8/8/8/8/8/8/8/8 w - - 0 1", false},                 // empty board
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", false},            // two white kings
        {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", false},            // two black kings
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", false},            // pawn on rank 1
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", false},            // pawn on rank 8
        {"4k2p/8/8/8/8/8/8/4K3 w - - 0 1", false},            // black pawn on rank 8
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", false},     // nine pawns
        {"4k3/8/8/8/8/8/PPPPPPPP/NNNNKNNN w - - 0 1", false}, // promoted knights, no pawn gone
        {"4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", true},  // 16 men
        {"4k3/8/8/8/8/8/1PPPPPPP/QNBQKBNR w - - 0 1", true},  // a promoted queen, a pawn gone
        {"4k3/8/8/8/8/8/PPPPPPPP/QNBQKBNR w - - 0 1", false}, // ... with all pawns still there
        {"4k3/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", true},         // six promoted queens
        {"4k3/8/8/8/8/8/8/QQQQKQQQ w - - 0 1 extra", true},   // trailing text ignored
        {"QQQQQQQQ/8/8/8/8/8/8/QQQQKQQk w - - 0 1", false},   // too much material
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", false}, // counters missing
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", false}, // seven ranks
        {"", false},
        {"4k3/8/8/8/8/8/8/4K3 w KKKKKKKKKKKKKKKKK - 0 1", true}, // rights without rooks dropped
        {"4k3/8/8/8/8/8/8/4K3 w - - 2147483647 1", false},       // clock would overflow
    };
    for (const Case& c : cases) {
        auto context = newContext();
        EXPECT_EQ(setContextFromFen(context.get(), c.fen) == 0, c.accepted) << "'" << c.fen << "'";
    }
}

// A rejected text leaves the context exactly as it was.
TEST(SearchContext, RejectedFenKeepsThePreviousPosition)
{
    auto context = newContext();
    ASSERT_EQ(setContextFromFen(context.get(), START), 0);
    makeMove(&context->board, packMove(E2, E4, 0));
    auto copy = newContext();
    std::memcpy(copy.get(), context.get(), sizeof(SearchContext));
    const char* rejected[] = {"8/8/8/8/8/8/8/8 w - - 0 1", "4k2R/8/8/8/8/8/8/4K3 w - - 0 1",
                              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1"};
    for (const char* fen : rejected) {
        EXPECT_EQ(setContextFromFen(context.get(), fen), -1) << fen;
        EXPECT_EQ(std::memcmp(copy.get(), context.get(), sizeof(SearchContext)), 0) << fen;
    }
}

TEST(SearchContext, FenSetsCurrentAndRootPositionAndPreparesTheSearch)
{
    auto context = newContext();
    context->board.ply = 7;
    context->nodeCount = 12345;
    context->drawValue[0] = 3;
    context->drawValue[1] = -3;
    for (int ply = 0; ply < PLY_RECORD_COUNT; ply++)
        for (int i = 0; i < 4; i++)
            context->killerMoves[ply][i] = packMove(B1, C3, 0);
    ASSERT_EQ(setContextFromFen(context.get(), "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 4 30"), 0);
    EXPECT_EQ(context->board.ply, 0);
    EXPECT_EQ(context->nodeCount, 0);
    EXPECT_EQ(context->hashTable, &defaultHashTable);
    EXPECT_EQ(context->drawValue[0], 0);
    EXPECT_EQ(context->drawValue[1], 0);
    for (int ply = 0; ply < 64; ply++)
        for (int i = 0; i < 4; i++)
            ASSERT_EQ(context->killerMoves[ply][i], NO_MOVE) << ply;
    for (int ply = 64; ply < PLY_RECORD_COUNT; ply++)
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(context->killerMoves[ply][i], packMove(B1, C3, 0));
    const Position* p = &context->board.position;
    EXPECT_EQ(p->activeColor, BLACK);
    EXPECT_EQ(p->castlingRights, 15);
    EXPECT_EQ(p->halfMoveClock, 4);
    EXPECT_EQ(p->moveNumber, 30);
    EXPECT_EQ(p->pieceCount[WHITE], 3);
    EXPECT_EQ(std::memcmp(&context->rootPosition, p, sizeof(Position)), 0);
    char text[FEN_BUFFER_SIZE];
    writeFen(p, text);
    EXPECT_STREQ(text, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 4 30");
}

TEST(SearchContext, ResetClearsCountersAndKillersBelowPly64)
{
    auto context = newContext();
    ASSERT_EQ(setContextFromFen(context.get(), START), 0);
    context->nodeCount = 99;
    context->hashTable = nullptr;
    context->drawValue[1] = 5;
    for (int ply = 0; ply < PLY_RECORD_COUNT; ply++)
        context->killerMoves[ply][ply % 4] = packMove(G1, F3, 0);
    // A position whose derived data went stale is recomputed.
    context->board.position.hashValue = 0;
    resetSearchContext(context.get());
    EXPECT_EQ(context->nodeCount, 0);
    EXPECT_EQ(context->hashTable, &defaultHashTable);
    EXPECT_EQ(context->drawValue[1], 0);
    EXPECT_EQ(context->board.position.hashValue, context->rootPosition.hashValue);
    for (int ply = 0; ply < 64; ply++)
        EXPECT_EQ(context->killerMoves[ply][ply % 4], NO_MOVE);
    EXPECT_EQ(context->killerMoves[64][0], packMove(G1, F3, 0));
    EXPECT_EQ(context->killerMoves[65][1], packMove(G1, F3, 0));
}

TEST(SearchContext, SetPositionCopiesIntoWorkingAndRoot)
{
    auto source = newContext();
    ASSERT_EQ(setContextFromFen(source.get(), "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), 0);
    auto context = newContext();
    context->board.ply = 12;
    setContextPosition(context.get(), &source->board.position);
    EXPECT_EQ(context->board.ply, 0);
    EXPECT_EQ(std::memcmp(&context->board.position, &source->board.position, sizeof(Position)), 0);
    EXPECT_EQ(std::memcmp(&context->rootPosition, &source->board.position, sizeof(Position)), 0);
}

TEST(SearchContext, PrependPvMoveBuildsLines)
{
    PrincipalVariation child, line;
    std::memset(&child, 0, sizeof child);
    std::memset(&line, 0, sizeof line);
    line.value = 77;
    Move head = packMoveWithValue(E2, E4, 0, 500);
    // Empty child: a one-move line of the move's low 16 bits.
    prependPvMove(&child, &line, head);
    EXPECT_EQ(line.length, 1);
    EXPECT_EQ(line.moves[0], (uint16_t)packMove(E2, E4, 0));
    EXPECT_EQ(line.value, 77);
    // A child of three moves is shifted by one.
    child.length = 3;
    child.moves[0] = (uint16_t)packMove(E7, E5, 0);
    child.moves[1] = (uint16_t)packMove(G1, F3, 0);
    child.moves[2] = (uint16_t)packMove(B8, C6, 0);
    prependPvMove(&child, &line, head);
    EXPECT_EQ(line.length, 4);
    EXPECT_EQ(line.moves[0], (uint16_t)packMove(E2, E4, 0));
    EXPECT_EQ(line.moves[1], child.moves[0]);
    EXPECT_EQ(line.moves[2], child.moves[1]);
    EXPECT_EQ(line.moves[3], child.moves[2]);
    // The child may be the line itself.
    prependPvMove(&line, &line, packMove(D2, D4, 0));
    EXPECT_EQ(line.length, 5);
    EXPECT_EQ(line.moves[0], (uint16_t)packMove(D2, D4, 0));
    EXPECT_EQ(line.moves[1], (uint16_t)packMove(E2, E4, 0));
    EXPECT_EQ(line.moves[4], (uint16_t)packMove(B8, C6, 0));
}

// A full child line cannot push the parent past its 66 slots.
TEST(SearchContext, PrependPvMoveNeverOverflowsTheLine)
{
    PrincipalVariation child, line;
    std::memset(&child, 0, sizeof child);
    for (int i = 0; i < MAX_PV_LENGTH; i++)
        child.moves[i] = (uint16_t)(100 + i);
    child.length = MAX_PV_LENGTH;
    prependPvMove(&child, &line, packMove(A2, A3, 0));
    EXPECT_EQ(line.length, MAX_PV_LENGTH);
    EXPECT_EQ(line.moves[0], (uint16_t)packMove(A2, A3, 0));
    EXPECT_EQ(line.moves[MAX_PV_LENGTH - 1], (uint16_t)(100 + MAX_PV_LENGTH - 2));
}

TEST(SearchContext, CrossThreadFieldAccessors)
{
    auto context = newContext();
    setStopRequested(context.get(), true);
    setPonderMode(context.get(), true);
    setTimeUpWhilePondering(context.get(), true);
    setRootUnstable(context.get(), true);
    setSearchState(context.get(), searchStopped);
    setNodeCount(context.get(), 40);
    addNodes(context.get(), 2);
    EXPECT_EQ(context->stopRequested, 1);
    EXPECT_TRUE(isStopRequested(context.get()));
    EXPECT_TRUE(isPonderMode(context.get()));
    EXPECT_TRUE(isTimeUpWhilePondering(context.get()));
    EXPECT_TRUE(isRootUnstable(context.get()));
    EXPECT_EQ(getSearchState(context.get()), searchStopped);
    EXPECT_EQ(getNodeCount(context.get()), 42);
    setStopRequested(context.get(), false);
    EXPECT_FALSE(isStopRequested(context.get()));
    // Contexts are plain records copied whole.
    auto copy = newContext();
    *copy = *context;
    EXPECT_EQ(getNodeCount(copy.get()), 42);
    EXPECT_EQ(searchRunning, 0);
    EXPECT_EQ(searchStopped, 1);
    EXPECT_EQ(searchIdle, 3);
    EXPECT_EQ(searchFinished, 1);
    EXPECT_EQ(periodicUpdate, 5);
}

// The look-back runs 4, 6, ... plies back within the half-move clock and
// stops at the first entry whatever the clock says.
TEST(SearchContext, RepetitionLookBackStaysInsideTheKeyHistory)
{
    struct Case {
        int clock;
        int ply;
        int entry; // where the position's key is planted
        bool found;
    };
    const Case cases[] = {
        {4, 0, 96, true},                      // four plies back
        {3, 0, 97, false},                     // clock too short
        {10, 0, 90, true},                     // at the clock's limit
        {10, 0, 88, false},                    // beyond it
        {10, 0, 95, false},                    // odd distance: the other side was to move
        {10, 0, 98, false},                    // two plies back is never a repetition
        {120, 0, 0, true},                     // a long clock reaches the first entry
        {120, 3, 1, true},  {120, 6, 0, true}, // 106 plies back, the first entry
        {4, 6, 102, true},                     // inside the search
        {5, 6, 101, false},
    };
    for (const Case& c : cases) {
        auto context = newContext();
        ASSERT_EQ(setContextFromFen(context.get(), "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), 0);
        for (int i = 0; i < KEY_HISTORY_SIZE; i++)
            context->board.keyHistory[i] = 0x1234 + i;
        context->board.ply = c.ply;
        context->board.position.halfMoveClock = c.clock;
        context->board.keyHistory[c.entry] = context->board.position.hashValue;
        EXPECT_EQ(isRepeatedInKeyHistory(context.get()), c.found)
            << "clock " << c.clock << " ply " << c.ply << " entry " << c.entry;
    }
}
