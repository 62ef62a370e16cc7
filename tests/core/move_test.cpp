/*
 * Checks the move word and the move list built on it. The low 16 bits of a word identify the move
 * and the high 16 hold its ordering value, so finding and removing compare only the low half,
 * while sorting reads the high half as a signed number. The later tests check what each list
 * initialiser must set before moves are drawn, and that the stage table its plan index points into
 * is laid out as the plans expect.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/move.h"
#include "core/position.h"

namespace {

MoveList listOf(std::initializer_list<Move> moves)
{
    MoveList list;
    // Sets the count to 0, where the appending below starts. The position may be null because
    // these tests use only the moves and the count.
    initRootMoveList(&list, nullptr);
    for (Move m : moves)
        list.moves[list.count++] = m;
    return list;
}

} // namespace

TEST(Move, WordFieldsAndAccessors)
{
    struct Case {
        Move move;
        int from, to, promotion, value;
    };
    const Case cases[] = {
        {packMove(12, 28, 0), 12, 28, 0, 0}, // e2-e4
        {packMove(A1, B4, 0), A1, B4, 0, 0}, // the NO_MOVE squares
        {packMove(H7, H8, WHITE_QUEEN), H7, H8, 14, 0},
        {packMove(H2, G1, WHITE_KNIGHT), H2, G1, 8, 0},
        {packMoveWithValue(E7, E8, WHITE_ROOK, 1234), E7, E8, 6, 1234},
        {packMoveWithValue(H8, A1, 15, 65535), H8, A1, 15, 65535}, // every bit set
        {packMoveWithValue(G1, F3, 0, -1), G1, F3, 0, 65535},      // -1 fills the value bits
        {packMoveWithValue(G1, F3, 0, -32768), G1, F3, 0, 32768},
        {NO_MOVE, 0, 25, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getFromSquare(c.move), c.from) << c.move;
        EXPECT_EQ(getToSquare(c.move), c.to) << c.move;
        EXPECT_EQ(getPromotionPiece(c.move), c.promotion) << c.move;
        EXPECT_EQ(getMoveValue(c.move), c.value) << c.move;
    }
    // Pins the layout: from in the lowest six bits, to in the next six, so 12 + 28 * 64 = 1804.
    EXPECT_EQ(packMove(12, 28, 0), 1804u);
    // No chess piece can go from a1 to b4, so the word for "no move" cannot collide with a real
    // one.
    EXPECT_EQ(packMove(A1, B4, 0), NO_MOVE);
    // A negative value must fill only the upper half; sign bits spilling lower would change the
    // move itself.
    EXPECT_EQ(packMoveWithValue(G1, F3, 0, -1) >> 16, 0xffffu);
}

TEST(Move, SetMoveValueKeepsTheMoveBits)
{
    // Values are kept modulo 65536: 70000 is stored as 4464, and 65536 as 0.
    const struct {
        int value;
        int stored;
    } cases[] = {{70000, 70000 % 65536}, {-1, 65535},     {0, 0},
                 {32767, 32767},         {-32768, 32768}, {65536, 0}};
    for (const auto& c : cases) {
        // Starts from a nonzero value, so a setter that merely merged in the new bits without
        // clearing the old ones would fail.
        Move m = packMoveWithValue(E7, E8, WHITE_QUEEN, 999);
        setMoveValue(&m, c.value);
        EXPECT_EQ(getMoveValue(m), c.stored) << c.value;
        EXPECT_EQ(m & 0xffff, packMove(E7, E8, WHITE_QUEEN)) << c.value;
    }
}

TEST(Move, SameMoveComparesOnlyTheLowSixteenBits)
{
    EXPECT_TRUE(isSameMove(packMoveWithValue(E2, E4, 0, 5), packMoveWithValue(E2, E4, 0, -7)));
    // Value bits on NO_MOVE do not turn it into a move, so it has to be tested with isSameMove and
    // not with ==.
    EXPECT_TRUE(isSameMove(NO_MOVE, NO_MOVE | 0x12340000u));
    // The promotion piece is part of a move's identity.
    EXPECT_FALSE(isSameMove(packMove(E7, E8, WHITE_QUEEN), packMove(E7, E8, WHITE_KNIGHT)));
    EXPECT_FALSE(isSameMove(packMove(E2, E4, 0), packMove(E2, E3, 0)));
    EXPECT_FALSE(isSameMove(packMove(A1, B4, 0) | 1, NO_MOVE));
}

TEST(Move, CompareMoveValuesReadsSignedValues)
{
    const Move high = packMoveWithValue(E2, E4, 0, 300);
    const Move minusOne = packMoveWithValue(D2, D4, 0, -1);
    const Move zero = packMove(C2, C4, 0);
    // The result has the sign of second minus first, here -1 - 300, which gives descending order.
    EXPECT_LT(compareMoveValues(&high, &minusOne), 0); // high sorts first
    EXPECT_GT(compareMoveValues(&minusOne, &zero), 0); // 65535 is -1, below 0
    EXPECT_EQ(compareMoveValues(&zero, &zero), 0);
    const Move lowest = packMoveWithValue(A2, A3, 0, -32768);
    const Move highest = packMoveWithValue(A2, A4, 0, 32767);
    // 32767 - (-32768) = 65535, the widest difference; it needs an int, as a 16-bit result would
    // wrap to -1 and reverse the order.
    EXPECT_EQ(compareMoveValues(&lowest, &highest), 65535);
}

TEST(Move, SortIsDescendingAndKeepsTheOrderOfEqualValues)
{
    MoveList list = listOf({packMoveWithValue(A2, A3, 0, 5), packMoveWithValue(B2, B3, 0, 7),
                            packMoveWithValue(C2, C3, 0, 5), packMoveWithValue(D2, D3, 0, -3)});
    // Both moves of value 5 must keep their order, a2a3 before c2c3, since callers rely on
    // generation order for ties.
    sortMoveList(&list);
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.moves[0], packMoveWithValue(B2, B3, 0, 7));
    EXPECT_EQ(list.moves[1], packMoveWithValue(A2, A3, 0, 5));
    EXPECT_EQ(list.moves[2], packMoveWithValue(C2, C3, 0, 5));
    EXPECT_EQ(list.moves[3], packMoveWithValue(D2, D3, 0, -3));

    // A full stage of 250 moves with few distinct values: every run of equal
    // values must come out in generation order (the from/to index here).
    MoveList big;
    // For entry i the squares i % 64 and i / 64 make the low twelve bits equal to i itself, and
    // the values take only the seven numbers from -3 to 3, so long runs of ties arise.
    initRootMoveList(&big, nullptr);
    for (int i = 0; i < STAGE_MOVE_LIMIT; i++)
        big.moves[big.count++] = packMoveWithValue(i % 64, i / 64, 0, (i * 37) % 7 - 3);
    sortMoveList(&big);
    for (int i = 1; i < big.count; i++) {
        // getMoveValue returns 0 to 65535; the cast recovers the sign, so 65533 is read as -3.
        const int previous = (int16_t)getMoveValue(big.moves[i - 1]);
        const int current = (int16_t)getMoveValue(big.moves[i]);
        ASSERT_GE(previous, current);
        if (previous == current) {
            // Strictly rising indices within a run prove that the sort is stable and repeats no
            // entry.
            ASSERT_LT(big.moves[i - 1] & 0xfff, big.moves[i] & 0xfff);
        }
    }

    MoveList empty = listOf({});
    sortMoveList(&empty);
    EXPECT_EQ(empty.count, 0);
}

TEST(Move, FindAndRemove)
{
    const Move a = packMoveWithValue(E2, E4, 0, 10);
    const Move b = packMoveWithValue(D2, D4, 0, 20);
    const Move c = packMoveWithValue(G1, F3, 0, 30);
    // A start value that no search returns, so the checks below show that the index is written
    // even when nothing is found.
    int index = -1;

    MoveList empty = listOf({});
    EXPECT_FALSE(findMoveInList(&empty, a, &index));
    EXPECT_EQ(index, 0);

    MoveList list = listOf({a, b, c, b});
    EXPECT_TRUE(findMoveInList(&list, packMove(D2, D4, 0), &index)); // value bits ignored
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(findMoveInList(&list, packMove(D2, D3, 0), &index));
    // On failure the index is the count, one past the last entry.
    EXPECT_EQ(index, 4);

    // A move present twice: only the first goes, the later ones move down.
    removeMoveFromList(&list, packMove(D2, D4, 0));
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.moves[0], a);
    EXPECT_EQ(list.moves[1], c);
    EXPECT_EQ(list.moves[2], b);

    // The last entry: only the count changes.
    removeMoveFromList(&list, b);
    EXPECT_EQ(list.count, 2);
    // This slot now lies beyond the count. Still holding b, it shows that removing the last entry
    // shifts nothing.
    EXPECT_EQ(list.moves[2], b);

    // Absent move: nothing happens.
    removeMoveFromList(&list, packMove(H2, H4, 0));
    EXPECT_EQ(list.count, 2);
    removeMoveFromList(&empty, a);
    EXPECT_EQ(empty.count, 0);
}

TEST(Move, InitialisersSetThePlanAndTheHashMove)
{
    Position position;
    clearPosition(&position);
    Move killers[4] = {NO_MOVE, NO_MOVE, NO_MOVE, NO_MOVE};
    uint16_t history[16];
    // Carries a value, so the check of moves[0] below can tell whether the whole word was copied
    // or only the move bits.
    const Move hash = packMoveWithValue(E2, E4, 0, 1234);

    struct Case {
        const char* name;
        int plan;
        int count;
        Move hashMove;
        bool killersKept;
        bool historyKept;
    };
    MoveList lists[10];
    // Fills the lists with leftovers first, so a field that an initialiser forgets to set shows up
    // as 77 instead of passing by chance.
    for (MoveList& l : lists) {
        l.count = l.next = l.badCaptureCount = l.targetSetCount = 77;
        l.killerTried[0] = l.killerTried[3] = 1;
    }
    initMoveList(&lists[0], &position, killers, history, hash, false);
    initMoveList(&lists[1], &position, killers, history, hash, true);
    initMoveList(&lists[2], &position, killers, history, NO_MOVE, false);
    initReducedMoveList(&lists[3], &position, killers, history, hash, false);
    initReducedMoveList(&lists[4], &position, killers, history, hash, true);
    initCheckingMoveList(&lists[5], &position, history);
    // Outside check, depth 0 selects the plan with checks and -1 the one without. In check the
    // evasion plan wins whatever the depth, here 3.
    initQuiescenceMoveList(&lists[6], &position, killers, history, 0, false);
    initQuiescenceMoveList(&lists[7], &position, killers, history, -1, false);
    initQuiescenceMoveList(&lists[8], &position, killers, history, 3, true);
    initRootMoveList(&lists[9], &position);
    // A count of 1 means the hash move is already placed as the first stage. In check it is only
    // remembered and the count stays 0, because the evasion generator lists it among its own
    // moves.
    const Case cases[10] = {
        {"main", standardPlan, 1, hash, true, true},
        {"main in check", evasionPlan, 0, hash, true, true},
        {"main without hash move", standardPlan, 0, NO_MOVE, true, true},
        {"reduced", reducedPlan, 1, hash, true, true},
        {"reduced in check", evasionPlan, 0, hash, true, true},
        {"checking", checkingPlan, 0, NO_MOVE, false, true},
        {"quiescence depth 0", quiescenceCheckPlan, 0, NO_MOVE, true, true},
        {"quiescence depth -1", quiescencePlan, 0, NO_MOVE, true, true},
        {"quiescence in check", evasionPlan, 0, NO_MOVE, true, true},
        {"root", checkingPlan, 0, NO_MOVE, false, false},
    };
    for (int i = 0; i < 10; i++) {
        const MoveList& l = lists[i];
        const Case& c = cases[i];
        EXPECT_EQ(l.position, &position) << c.name;
        EXPECT_EQ(l.stageIndex, c.plan) << c.name;
        EXPECT_EQ(l.count, c.count) << c.name;
        EXPECT_EQ(l.next, 0) << c.name;
        EXPECT_EQ(l.badCaptureCount, 0) << c.name;
        EXPECT_EQ(l.targetSetCount, 0) << c.name;
        EXPECT_EQ(l.hashMove, c.hashMove) << c.name;
        // Compares addresses: the list must point at the caller's tables, or hold null where its
        // initialiser takes none.
        EXPECT_EQ(l.killers, c.killersKept ? killers : nullptr) << c.name;
        EXPECT_EQ(l.history, c.historyKept ? history : nullptr) << c.name;
        if (c.count == 1) {
            EXPECT_EQ(l.moves[0], hash) << c.name; // value bits included
        }
    }
    // Lists without a killer stage start with every killer untried.
    for (int i : {5, 6, 7, 8, 9})
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(lists[i].killerTried[k], 0) << cases[i].name;
}

TEST(Move, StagePlansBeginWithTheHashMoveAndEnd)
{
    // Listed in the order in which the plans lie in the stage table; the end computed below
    // depends on that order.
    const int plans[6] = {standardPlan,   evasionPlan, quiescenceCheckPlan,
                          quiescencePlan, reducedPlan, checkingPlan};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(movePlanStart[i], plans[i]);
        EXPECT_EQ(moveStageSequence[plans[i]], stageHashMove);
        // The plans lie back to back, so each one ends just before the next begins; the last ends
        // at index 26. Adding a stage to a plan moves the start of all later ones.
        const int end = i < 5 ? plans[i + 1] - 1 : 26;
        EXPECT_EQ(moveStageSequence[end], stageEnd);
        // An end marker inside a plan would cut it short and silently drop the moves of its later
        // stages.
        for (int k = plans[i] + 1; k < end; k++)
            EXPECT_NE(moveStageSequence[k], stageEnd);
    }
}
