/*
 * Checks the history tables that rate quiet moves, the two killer slots and the futility margins.
 * The plain tests call functions that need no more than a position or an array. The fixture tests
 * point a context at one row of the tables, mostly run updateHistoryAndKillers on it, and compare
 * single entries or a snapshot of a whole table. Their numbers follow from a few rules: a quiet
 * best move adds its depth to its value entry, tries and hits grow when the score reaches beta,
 * and halving rounds up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/fen.h"
#include "core/move.h"
#include "core/position.h"
#include "search/history.h"
#include "search/searchcontext.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// White can play a quiet rook move, a capture (a1xa7), a promotion (b7-b8)
// and an en-passant capture (e5xd6).
const char* const MIXED_FEN = "4k3/nP6/8/3pP3/8/8/8/R3K3 w - d6 0 1";

// A return of 0 from parseFen means success. The check is an EXPECT because the ASSERT macros
// return without a value and so cannot be used in a function that returns a Position. After a bad
// FEN the failure is reported with its text and the test still goes on.
Position positionFromFen(const char* fen)
{
    Position position{};
    EXPECT_EQ(parseFen(fen, &position), 0) << fen;
    derivePositionData(&position);
    return position;
}

// A context on one history row, its tables freshly reset, searching at ply 3.
class HistoryTest : public ::testing::Test {
  protected:
    std::unique_ptr<SearchContext> context = std::make_unique<SearchContext>();

    // The context holds only pointers into tables that outlive the test, so counts left by one
    // test would still be there in the next. The pointers must be set before resetHistoryTables,
    // which writes through them.
    void SetUp() override
    {
        context->historyValues = historyValueTables[3];
        context->historyTries = historyTryTables[3];
        context->historyHits = historyHitTables[3];
        resetHistoryTables(context.get());
        setBoard(START_FEN);
    }

    // Clears the killers of ply 3 only. A test that moves to another ply has to clear that row
    // itself. The history tables keep their contents, so a board can be changed in mid-test
    // without losing counts.
    void setBoard(const char* fen)
    {
        context->board.position = positionFromFen(fen);
        context->board.ply = 3;
        for (Move& killer : context->killerMoves[3])
            killer = NO_MOVE;
    }

    Move* killers() { return context->killerMoves[3]; }

    // Returns a copy of the full row, so a comparison also catches a write to an entry the test
    // did not name.
    std::vector<uint16_t> values() const
    {
        return std::vector<uint16_t>(context->historyValues,
                                     context->historyValues + HISTORY_TABLE_SIZE);
    }
    std::vector<uint16_t> tries() const
    {
        return std::vector<uint16_t>(context->historyTries,
                                     context->historyTries + HISTORY_TABLE_SIZE);
    }
    std::vector<uint16_t> hits() const
    {
        return std::vector<uint16_t>(context->historyHits,
                                     context->historyHits + HISTORY_TABLE_SIZE);
    }
};

} // namespace

TEST(HistoryIndex, CombinesPieceSlotMaterialAndTarget)
{
    struct Case {
        const char* fen;
        int from, to, expected;
    };
    // The index is slot * 4096 + black pieces * 512 + white pieces * 64 + target, where kings and
    // pawns are not counted as pieces. For e2-e4 from the start, with E4 as 28, that is 20480 +
    // 3584 + 448 + 28 = 24540. The cap of 7 keeps the fields apart: an eighth white piece would
    // add 8 * 64 = 512 and look like one more black piece, and an eighth black one would add 4096
    // and run into the next slot.
    const Case cases[] = {
        // White pawn (slot 5), seven pieces each side.
        {START_FEN, E2, E4, 5 * 4096 + 7 * 64 + 7 * 512 + E4},
        // White knight (slot 4); black knight (slot 10) in the same material.
        {START_FEN, G1, F3, 4 * 4096 + 7 * 64 + 7 * 512 + F3},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", G8, F6,
         10 * 4096 + 7 * 64 + 7 * 512 + F6},
        // Bare kings: both material terms are 0 (white king slot 0, black king slot 6).
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", E1, E2, E2},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", E8, D8, 6 * 4096 + D8},
        // Queen and rook against two bishops: white 2, black 2; queen slot 1, black bishop slot 9.
        {"2b1kb2/8/8/8/8/8/8/3QK2R w - - 0 1", D1, D5, 1 * 4096 + 2 * 64 + 2 * 512 + D5},
        {"2b1kb2/8/8/8/8/8/8/3QK2R b - - 0 1", C8, G4, 9 * 4096 + 2 * 64 + 2 * 512 + G4},
        // Rooks (slots 2 and 8) with pawns: pawns do not count.
        {"r3k3/pppppppp/8/8/8/8/PPPPPPPP/4K2R w - - 0 1", H1, H2, 2 * 4096 + 1 * 64 + 1 * 512 + H2},
        {"r3k3/pppppppp/8/8/8/8/PPPPPPPP/4K2R b - - 0 1", A8, B8, 8 * 4096 + 1 * 64 + 1 * 512 + B8},
        // Nine black knights: the black term is capped at 7; white bishop slot 3, black queen slot 7.
        {"nnnnnnnn/nk6/8/8/8/8/8/B6K w - - 0 1", A1, B2, 3 * 4096 + 1 * 64 + 7 * 512 + B2},
        {"nnnnnnnn/nk6/8/8/8/8/8/B6K b - - 0 1", A8, B6, 10 * 4096 + 1 * 64 + 7 * 512 + B6},
        {"4k3/8/8/3q4/8/8/8/QQQQQQQK b - - 0 1", D5, D4, 7 * 4096 + 7 * 64 + 1 * 512 + D4},
        // Black pawn (slot 11), promotion bits ignored.
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", A2, A1, 11 * 4096 + A1},
    };
    for (const Case& c : cases) {
        Position position = positionFromFen(c.fen);
        // Only the a2-a1 case carries promotion bits, and its expected index has no term for them.
        // The piece is not passed in either: it comes from the from-square of the position, which
        // is why each FEN must have the right piece there.
        EXPECT_EQ(getHistoryIndex(packMove(c.from, c.to, c.from == A2 ? 14 : 0), &position),
                  c.expected)
            << c.fen << " " << c.from << "-" << c.to;
    }
}

TEST(HistoryIndex, StaysInsideTheTableForEveryPieceAndTarget)
{
    // Seven white queens and nine black knights put both material terms at their maximum of 7.
    // With slot 11 and target 63 the index then reaches 45056 + 3584 + 448 + 63 = 49151, the
    // highest the formula can give.
    Position position = positionFromFen("nnnnnnnn/nk6/8/8/8/8/8/QQQQQQQK w - - 0 1");
    int lowest = HISTORY_TABLE_SIZE, highest = -1;
    for (int code = 4; code < 16; code++) {
        // Only the board entry is replaced. The derived data stays as it was built from the FEN,
        // so the material terms remain at their maximum for all twelve piece codes.
        position.board[C4] = code;
        for (int to = 0; to < 64; to++) {
            int index = getHistoryIndex(packMove(C4, to, 0), &position);
            lowest = index < lowest ? index : lowest;
            highest = index > highest ? index : highest;
        }
    }
    EXPECT_GE(lowest, 0);
    EXPECT_LT(highest, HISTORY_TABLE_SIZE);
}

TEST(Killers, NewKillerShiftsAndRepeatedKillerStays)
{
    // A killer is stored with its moving piece above the low 16 bits. The same from and to squares
    // with another piece therefore make a different killer, as the last case below expects.
    const Move e2e4ByPawn = packMove(E2, E4, 0) | WHITE_PAWN << 16;
    const Move e2e4ByQueen = packMove(E2, E4, 0) | WHITE_QUEEN << 16;
    const Move g1f3ByKnight = packMove(G1, F3, 0) | WHITE_KNIGHT << 16;
    struct Case {
        const char* what;
        Move before[2];
        Move killer;
        Move after[2];
    };
    const Case cases[] = {
        {"into empty slots", {NO_MOVE, NO_MOVE}, e2e4ByPawn, {e2e4ByPawn, NO_MOVE}},
        {"equal to slot 0", {e2e4ByPawn, g1f3ByKnight}, e2e4ByPawn, {e2e4ByPawn, g1f3ByKnight}},
        {"equal to slot 1", {g1f3ByKnight, e2e4ByPawn}, e2e4ByPawn, {e2e4ByPawn, g1f3ByKnight}},
        {"new move", {e2e4ByPawn, NO_MOVE}, g1f3ByKnight, {g1f3ByKnight, e2e4ByPawn}},
        {"same move, other piece",
         {e2e4ByPawn, g1f3ByKnight},
         e2e4ByQueen,
         {e2e4ByQueen, e2e4ByPawn}},
    };
    for (const Case& c : cases) {
        // The values 111 and 222 stand behind the two killer slots and show that the shift does
        // not write past slot 1.
        Move slots[4] = {c.before[0], c.before[1], 111, 222};
        addKillerMove(slots, c.killer);
        EXPECT_EQ(slots[0], c.after[0]) << c.what;
        EXPECT_EQ(slots[1], c.after[1]) << c.what;
        EXPECT_EQ(slots[2], 111u) << c.what;
        EXPECT_EQ(slots[3], 222u) << c.what;
    }
}

TEST(SearchTables, FutilityMarginsByDepth)
{
    // Entry i belongs to i + 1 remaining plies. The margin starts at 150 and grows by 200 after
    // every second ply.
    const int32_t expected[6] = {150, 150, 350, 350, 550, 550};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(futilityMargin[i], expected[i]) << "plies " << i + 1;
}

TEST_F(HistoryTest, ResetAndClearSetTheStartValues)
{
    // One entry is spoiled in each table, with a different index each time, so a reset that misses
    // a table is noticed.
    context->historyValues[5] = 9;
    context->historyTries[6] = 0;
    context->historyHits[7] = 300;
    resetHistoryTables(context.get());
    EXPECT_EQ(values(), std::vector<uint16_t>(HISTORY_TABLE_SIZE, 0));
    EXPECT_EQ(tries(), std::vector<uint16_t>(HISTORY_TABLE_SIZE, 1));
    EXPECT_EQ(hits(), std::vector<uint16_t>(HISTORY_TABLE_SIZE, 1));

    context->historyValues[100] = 44;
    context->historyTries[100] = 44;
    // Clears the values alone. The tries entry must keep its 44, which sets this call apart from a
    // full reset.
    clearHistoryValues(context.get());
    EXPECT_EQ(values(), std::vector<uint16_t>(HISTORY_TABLE_SIZE, 0));
    EXPECT_EQ(context->historyTries[100], 44);
}

TEST_F(HistoryTest, HalvingRoundsUpAndKeepsCountsPositive)
{
    struct Case {
        uint16_t before, after;
    };
    // Halving gives (n + 1) / 2, so 3 becomes 2 and 1 stays 1, while 0 stays 0. The 65535 case
    // guards the width of the sum: if 65535 + 1 wrapped to 16 bits, the result would be 0 and not
    // 32768.
    const Case cases[] = {{0, 0},        {1, 1},        {2, 1},        {3, 2},
                          {16383, 8192}, {16384, 8192}, {16385, 8193}, {65535, 32768}};
    for (int i = 0; i < 8; i++) {
        context->historyValues[1000 + i] = cases[i].before;
        context->historyTries[2000 + i] = cases[i].before;
        // The hits are filled backwards from the end of the table, so a loop that stops one entry
        // early fails here.
        context->historyHits[HISTORY_TABLE_SIZE - 1 - i] = cases[i].before;
    }
    halveHistoryValues(context.get());
    halveHistoryCounts(context.get());
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(context->historyValues[1000 + i], cases[i].after) << cases[i].before;
        EXPECT_EQ(context->historyTries[2000 + i], cases[i].after) << cases[i].before;
        EXPECT_EQ(context->historyHits[HISTORY_TABLE_SIZE - 1 - i], cases[i].after)
            << cases[i].before;
    }
    // Counts of 1 stay 1, so hits / tries is always defined.
    EXPECT_EQ(context->historyTries[0], 1);
    EXPECT_EQ(context->historyHits[0], 1);
    EXPECT_EQ(context->historyValues[0], 0);
}

TEST_F(HistoryTest, QuietBestMoveRaisesHistoryAndBecomesKiller)
{
    const Move best = packMove(G1, F3, 0) | 0x00420000u; // value bits of the search are ignored
    const int index = getHistoryIndex(best, &context->board.position);
    const int quiet[] = {index};
    killers()[0] = packMove(E2, E4, 0) | WHITE_PAWN << 16;

    // The score 10 is below beta 50, so this is a best move without a cut-off. The value entry
    // grows by the depth, 0 + 4, and the killer is stored with the knight in place of the value
    // bits.
    updateHistoryAndKillers(context.get(), best, 10, 50, 4, quiet, 1);
    EXPECT_EQ(context->historyValues[index], 4);
    EXPECT_EQ(killers()[0], packMove(G1, F3, 0) | WHITE_KNIGHT << 16);
    EXPECT_EQ(killers()[1], packMove(E2, E4, 0) | WHITE_PAWN << 16);
    // Below beta: no try and no hit is counted.
    EXPECT_EQ(tries(), std::vector<uint16_t>(HISTORY_TABLE_SIZE, 1));
    EXPECT_EQ(hits(), std::vector<uint16_t>(HISTORY_TABLE_SIZE, 1));

    // The same best move again adds depth and leaves the killers as they are.
    updateHistoryAndKillers(context.get(), best, 10, 50, 3, quiet, 1);
    EXPECT_EQ(context->historyValues[index], 7);
    EXPECT_EQ(killers()[0], packMove(G1, F3, 0) | WHITE_KNIGHT << 16);
    EXPECT_EQ(killers()[1], packMove(E2, E4, 0) | WHITE_PAWN << 16);
}

TEST_F(HistoryTest, CutOffCountsTriesOfQuietMovesAndOneHit)
{
    const Move best = packMove(B1, C3, 0);
    const int a = getHistoryIndex(packMove(A2, A3, 0), &context->board.position);
    const int b = getHistoryIndex(packMove(H2, H4, 0), &context->board.position);
    const int i = getHistoryIndex(best, &context->board.position);
    // Index a is listed twice and must be counted twice, 1 + 1 + 1 = 3. The best move is in the
    // list as well, so it gets its try from there and its hit from the cut-off.
    const int quiet[] = {a, b, a, i};

    // A score equal to beta already counts as a cut-off.
    updateHistoryAndKillers(context.get(), best, 50, 50, 2, quiet, 4);
    std::vector<uint16_t> expectedTries(HISTORY_TABLE_SIZE, 1);
    expectedTries[a] = 3;
    expectedTries[b] = 2;
    expectedTries[i] = 2;
    std::vector<uint16_t> expectedHits(HISTORY_TABLE_SIZE, 1);
    expectedHits[i] = 2;
    EXPECT_EQ(tries(), expectedTries);
    EXPECT_EQ(hits(), expectedHits);
    EXPECT_EQ(context->historyValues[i], 2);
}

TEST_F(HistoryTest, MovesThatAreNotQuietChangeNothing)
{
    setBoard(MIXED_FEN);
    struct Case {
        const char* what;
        Move move;
    };
    // The value bits must be masked off before the test for no move. The promotion and the
    // en-passant capture both land on an empty square, so looking at the target square alone would
    // take them for quiet moves.
    const Case cases[] = {
        {"no move", NO_MOVE},
        {"no move with value bits", NO_MOVE | 0x7FFF0000u},
        {"capture", packMove(A1, A7, 0)},
        {"promotion", packMove(B7, B8, 14)},
        {"en-passant capture", packMove(E5, D6, 0)},
    };
    for (const Case& c : cases) {
        const int quiet[] = {getHistoryIndex(packMove(A1, A5, 0), &context->board.position)};
        // The score is far above beta and a quiet move is listed, yet not even its try is counted:
        // a best move that is not quiet skips the whole update.
        updateHistoryAndKillers(context.get(), c.move, 900, 100, 5, quiet, 1);
        EXPECT_EQ(values(), std::vector<uint16_t>(HISTORY_TABLE_SIZE, 0)) << c.what;
        EXPECT_EQ(tries(), std::vector<uint16_t>(HISTORY_TABLE_SIZE, 1)) << c.what;
        EXPECT_EQ(hits(), std::vector<uint16_t>(HISTORY_TABLE_SIZE, 1)) << c.what;
        EXPECT_EQ(killers()[0], NO_MOVE) << c.what;
    }
    // The quiet rook move of the same position does count.
    const Move rook = packMove(A1, A5, 0);
    const int quiet[] = {getHistoryIndex(rook, &context->board.position)};
    updateHistoryAndKillers(context.get(), rook, 900, 100, 5, quiet, 1);
    EXPECT_EQ(context->historyValues[quiet[0]], 5);
    EXPECT_EQ(context->historyHits[quiet[0]], 2);
    EXPECT_EQ(killers()[0], rook | WHITE_ROOK << 16);
}

TEST_F(HistoryTest, ValueBeyondLimitHalvesTheWholeTable)
{
    const Move best = packMove(D2, D4, 0);
    const int i = getHistoryIndex(best, &context->board.position);
    const int other = getHistoryIndex(packMove(C2, C4, 0), &context->board.position);
    // The limit for values is 16384 and is tested after the depth has been added. It may be
    // reached but not passed: 16380 + 5 = 16385 is halved to 8193, and the unrelated entry goes
    // from 7 to 4 with it. Halving the whole table keeps the entries in proportion to each other.
    context->historyValues[i] = 16380;
    context->historyValues[other] = 7;

    // 16380 + 4 = 16384 is not beyond the limit.
    updateHistoryAndKillers(context.get(), best, 0, 100, 4, nullptr, 0);
    EXPECT_EQ(context->historyValues[i], 16384);
    EXPECT_EQ(context->historyValues[other], 7);

    context->historyValues[i] = 16380;
    updateHistoryAndKillers(context.get(), best, 0, 100, 5, nullptr, 0);
    EXPECT_EQ(context->historyValues[i], 8193);
    EXPECT_EQ(context->historyValues[other], 4);
}

TEST_F(HistoryTest, TryCountReachingLimitHalvesCountsBeforeTheRestAreCounted)
{
    const Move best = packMove(D2, D4, 0);
    const int full = getHistoryIndex(packMove(C2, C4, 0), &context->board.position);
    const int i = getHistoryIndex(best, &context->board.position);
    const int bystander = getHistoryIndex(packMove(B1, A3, 0), &context->board.position);
    // One more try brings this entry to 16384. Unlike the value limit, the try limit already
    // triggers when it is reached.
    context->historyTries[full] = 16383;
    context->historyTries[i] = 100;
    context->historyHits[i] = 51;
    context->historyTries[bystander] = 40;
    context->historyHits[bystander] = 9;
    // The full entry comes first, so the halving happens in the middle of the list. The hit is
    // added after the list is done: 51 is halved to 26 and becomes 27, whereas a hit counted
    // beforehand would give 52 / 2 = 26.
    const int quiet[] = {full, i};

    updateHistoryAndKillers(context.get(), best, 300, 100, 1, quiet, 2);
    EXPECT_EQ(context->historyTries[full], 8192); // 16384 halved
    EXPECT_EQ(context->historyTries[i], 51);      // 100 halved to 50, then counted
    EXPECT_EQ(context->historyHits[i], 27);       // 51 halved to 26, then the hit
    EXPECT_EQ(context->historyTries[bystander], 20);
    EXPECT_EQ(context->historyHits[bystander], 5);
    EXPECT_EQ(context->historyTries[0], 1);

    // Hits have no halving test of their own.
    context->historyHits[i] = 16383;
    // The tries stay below their limit here, 16000 + 1, so no halving of the counts can hide the
    // hit entry reaching 16384.
    context->historyTries[i] = 16000;
    const int alone[] = {i};
    updateHistoryAndKillers(context.get(), best, 300, 100, 1, alone, 1);
    EXPECT_EQ(context->historyHits[i], 16384);
    EXPECT_EQ(context->historyTries[i], 16001);
}

TEST_F(HistoryTest, KillerIsRecordedAtTheContextPly)
{
    // The update takes the killer row from board.ply, while killers() is fixed to row 3. Row 7 is
    // therefore cleared and read directly, and row 3 must stay empty.
    context->board.ply = 7;
    for (Move& killer : context->killerMoves[7])
        killer = NO_MOVE;
    const Move best = packMove(E2, E3, 0);
    updateHistoryAndKillers(context.get(), best, 0, 100, 2, nullptr, 0);
    EXPECT_EQ(context->killerMoves[7][0], best | WHITE_PAWN << 16);
    EXPECT_EQ(context->killerMoves[3][0], NO_MOVE);
}
