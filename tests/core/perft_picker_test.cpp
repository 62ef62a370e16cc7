// Perft through the staged picker: each node's moves come from the
// generators (standard plan, evasion plan in check) and legality from making
// the move as the search does. The published counts are the oracle; sampled
// nodes are also compared with a plain legal-move generator, and the
// checking-move generator with making each move and testing check.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board_testing.h"
#include "core/attacks.h"
#include "core/fen.h"
#include "core/makemove.h"
#include "core/movegeneration.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "perft.h"
#include "picker_testing.h"

namespace {

// Leaf limits per position: release trees of a few million nodes, the
// sanitizer and i386 builds shallower.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t PLAIN_LEAF_LIMIT = 300000;
constexpr uint64_t PERTURBED_LEAF_LIMIT = 100000;
constexpr uint64_t SAMPLED_LEAF_LIMIT = 10000;
#elif defined(__i386__)
constexpr uint64_t PLAIN_LEAF_LIMIT = 1000000;
constexpr uint64_t PERTURBED_LEAF_LIMIT = 300000;
constexpr uint64_t SAMPLED_LEAF_LIMIT = 30000;
#else
constexpr uint64_t PLAIN_LEAF_LIMIT = 3000000;
constexpr uint64_t PERTURBED_LEAF_LIMIT = 1000000;
constexpr uint64_t SAMPLED_LEAF_LIMIT = 30000;
#endif

// The deepest published depth whose count fits the limit (at least 1).
int depthWithin(const PerftRecord& record, uint64_t limit)
{
    int depth = 1;
    for (size_t d = 1; d <= record.counts.size(); d++)
        if (record.counts[d - 1] <= limit)
            depth = (int)d;
    return depth;
}

// The walk's extra inputs: with perturbation every node gets a hash move
// (a move seen earlier at the same ply, if pseudo-legal here), killers
// learned from earlier nodes of the ply as the search keeps them, and a
// history table of varied values; without it the lists get none of these.
struct Walk {
    BoardContext* context;
    bool perturbed;
    uint16_t* history;
    Move seenAtPly[PLY_RECORD_COUNT];
    uint64_t hashMovesPassed;
    uint64_t killersReturned;
    // Per ply, the picker's four killer slots as the search fills them: the
    // ply's two killers, then those of two plies up.
    Move killers[PLY_RECORD_COUNT][4];
};

// A new killer goes first and pushes the older one down, as in the search.
void rememberKiller(Move* killers, Move killer)
{
    if (killers[0] == killer)
        return;
    killers[1] = killers[0];
    killers[0] = killer;
}

uint64_t pickerPerft(Walk* walk, int depth)
{
    BoardContext* context = walk->context;
    Position* p = &context->position;
    const int ply = context->ply;
    Move* killers = walk->killers[ply];
    const bool inCheck = !isNotInCheck(p);

    Move hashMove = NO_MOVE;
    if (walk->perturbed) {
        if (isMovePseudoLegal(p, walk->seenAtPly[ply]))
            hashMove = walk->seenAtPly[ply] & 0xffff;
        if (hashMove != NO_MOVE)
            walk->hashMovesPassed++;
        killers[2] = ply >= 2 ? walk->killers[ply - 2][0] : NO_MOVE;
        killers[3] = ply >= 2 ? walk->killers[ply - 2][1] : NO_MOVE;
    }

    MoveList list;
    initMoveList(&list, p, walk->perturbed ? killers : nullptr, walk->history, hashMove, inCheck);
    savePlyState(context);
    uint64_t leaves = 0;
    int legalMoves = 0;
    Move newKiller = NO_MOVE;
    Move move;
    while ((move = getNextMove(&list)) != NO_MOVE) {
        if (moveStageSequence[list.stageIndex] == stageKillerMoves)
            walk->killersReturned++;
        const int made = makeSearchMove(context, move);
        if (made < 0)
            continue;
        if (made == MAKE_DONE && isPositionLegal(&context->position)) {
            legalMoves++;
            leaves += depth > 1 ? pickerPerft(walk, depth - 1) : 1;
            // Every few legal moves, remember one for later nodes of this ply.
            if (walk->perturbed && (legalMoves % 3) == 1)
                walk->seenAtPly[ply] = move;
        }
        unmakeMove(context);
        if (made == MAKE_DONE && isQuietMove(move, p) && (legalMoves % 4) == 2)
            newKiller = ((Move)p->board[getFromSquare(move)] << 16) | (move & 0xffff);
    }
    // Like the search, the node's killers change only once its list is done.
    if (walk->perturbed && newKiller != NO_MOVE)
        rememberKiller(killers, newKiller);
    return leaves;
}

void fillVariedHistory(uint16_t* history)
{
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < HISTORY_TABLE_SIZE; i++) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        history[i] = (uint16_t)(state % 16385);
    }
}

void checkPerftCounts(bool perturbed, uint64_t leafLimit)
{
    const std::vector<PerftRecord> records = readPerftRecords();
    ASSERT_FALSE(records.empty()) << "tests/data/perft.epd missing";
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    if (perturbed)
        fillVariedHistory(history.data());
    uint64_t hashMovesPassed = 0, killersReturned = 0;
    for (const PerftRecord& record : records) {
        auto context = makeBoardContext(record.fen.c_str());
        const int depth = depthWithin(record, leafLimit);
        Walk walk{context.get(), perturbed, history.data(), {}, 0, 0, {}};
        for (Move& seen : walk.seenAtPly)
            seen = NO_MOVE;
        for (auto& slots : walk.killers)
            for (Move& killer : slots)
                killer = NO_MOVE;
        EXPECT_EQ(pickerPerft(&walk, depth), record.counts[depth - 1])
            << record.fen << " depth " << depth;
        hashMovesPassed += walk.hashMovesPassed;
        killersReturned += walk.killersReturned;
    }
    // The perturbed walk really feeds hash moves and killers to the lists.
    if (perturbed) {
        EXPECT_GT(hashMovesPassed, 10000u);
        EXPECT_GT(killersReturned, 10000u);
    }
}

// Visits every node of the picker's legal tree down to the depth.
template <typename Visit>
void walkPickerTree(BoardContext* context, int depth, Visit visit)
{
    visit(context);
    if (depth == 0)
        return;
    Position* p = &context->position;
    MoveList list;
    initMoveList(&list, p, nullptr, nullptr, NO_MOVE, !isNotInCheck(p));
    for (Move move : legalMovesOfList(context, &list)) {
        makeMove(context, move);
        walkPickerTree(context, depth - 1, visit);
        unmakeMove(context);
    }
}

// Calls visit at the nodes of every perft tree (depth within the limit,
// one ply less than the leaves), those whose key passes the sample mask.
template <typename Visit>
void visitSampledNodes(uint64_t sampleMask, Visit visit)
{
    const std::vector<PerftRecord> records = readPerftRecords();
    ASSERT_FALSE(records.empty());
    for (const PerftRecord& record : records) {
        auto context = makeBoardContext(record.fen.c_str());
        const int depth = depthWithin(record, SAMPLED_LEAF_LIMIT) - 1;
        walkPickerTree(context.get(), depth, [&](BoardContext* c) {
            if ((c->position.hashValue & sampleMask) == 0) {
                char fen[FEN_BUFFER_SIZE];
                writeFen(&c->position, fen);
                visit(c, std::string(fen));
            }
        });
    }
}

} // namespace

TEST(PickerPerft, PublishedCountsThroughStandardAndEvasionPlans)
{
    checkPerftCounts(false, PLAIN_LEAF_LIMIT);
}

TEST(PickerPerft, PublishedCountsWithHashMovesKillersAndHistory)
{
    checkPerftCounts(true, PERTURBED_LEAF_LIMIT);
}

// Drains a list and checks what every plan promises: pseudo-legal moves
// only, and no move twice unless it gives check (the checking stage may
// return a capture or a push that another stage returns too).
std::vector<Move> drainCheckedList(MoveList* list, const std::string& fen, const char* plan)
{
    const Position* p = list->position;
    const std::vector<Move> returned = drainMoveList(list);
    std::vector<Move> bits = sortedMoveBits(returned);
    for (size_t i = 0; i < bits.size(); i++) {
        EXPECT_TRUE(isMovePseudoLegal(p, bits[i]))
            << fen << " " << plan << ": " << moveName(bits[i]);
        if (i > 0 && bits[i] == bits[i - 1]) {
            EXPECT_TRUE(doesMoveGiveCheck(bits[i], p))
                << fen << " " << plan << " repeats " << moveName(bits[i]) << ": "
                << moveNames(returned);
        }
    }
    return returned;
}

TEST(PickerPerft, PlansReturnEachLegalMoveOnceAtSampledNodes)
{
    int visited = 0, withKillers = 0;
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    fillVariedHistory(history.data());
    visitSampledNodes(3, [&](BoardContext* c, const std::string& fen) {
        Position* p = &c->position;
        const bool inCheck = !isNotInCheck(p);
        const std::vector<Move> legal = legalMoveSet(p);
        visited++;

        // A hash move and killers taken from the legal moves (quiet ones
        // with their piece codes, one with a wrong code), as the search
        // would pass them.
        Move hashMove = legal.empty() ? NO_MOVE : legal[legal.size() / 2];
        Move killers[4] = {NO_MOVE, NO_MOVE, NO_MOVE, NO_MOVE};
        int k = 0;
        for (size_t i = 0; i < legal.size() && k < 4; i += 3)
            if (isQuietMove(legal[i], p) && !isSameMove(legal[i], hashMove))
                killers[k++] = legal[i] | ((Move)p->board[getFromSquare(legal[i])] << 16);
        if (k == 4)
            killers[1] ^= (Move)2 << 16; // another piece's code: never a killer here
        if (k > 0)
            withKillers++;

        for (bool extras : {false, true}) {
            Move* listKillers = extras ? killers : nullptr;
            uint16_t* listHistory = extras ? history.data() : nullptr;
            const Move listHash = extras ? hashMove : NO_MOVE;

            // The plan the search uses, then the standard plan whatever the
            // check state (the root list does that): every legal move once.
            for (bool evasions : {inCheck, false}) {
                MoveList list;
                initMoveList(&list, p, listKillers, listHistory, listHash, evasions);
                const std::vector<Move> returned = drainMoveList(&list);
                EXPECT_FALSE(hasRepeatedMove(returned)) << fen << ": " << moveNames(returned);
                initMoveList(&list, p, listKillers, listHistory, listHash, evasions);
                EXPECT_EQ(sortedMoveBits(legalMovesOfList(c, &list)), legal) << fen;
            }

            // The partial plans: pseudo-legal moves, repeated only as checks.
            MoveList list;
            initReducedMoveList(&list, p, listKillers, listHistory, listHash, inCheck);
            drainCheckedList(&list, fen, "reduced");
            initQuiescenceMoveList(&list, p, listKillers, listHistory, 0, inCheck);
            drainCheckedList(&list, fen, "quiescence with checks");
            initQuiescenceMoveList(&list, p, listKillers, listHistory, -1, inCheck);
            drainCheckedList(&list, fen, "quiescence");
            initCheckingMoveList(&list, p, listHistory);
            drainCheckedList(&list, fen, "checking");
        }
    });
    EXPECT_GT(visited, 100);
    EXPECT_GT(withKillers, 100);
}

TEST(PickerPerft, CheckingGeneratorFindsEveryCheckOfPiecesAndPushes)
{
    int visited = 0, withChecks = 0;
    visitSampledNodes(0, [&](BoardContext* c, const std::string& fen) {
        Position* p = &c->position;
        visited++;
        for (bool includeCaptures : {true, false}) {
            MoveList list;
            initCheckingMoveList(&list, p, nullptr);
            generateCaptures(&list);
            generateCheckingMoves(&list, includeCaptures);
            const std::vector<Move> generated(list.moves, list.moves + list.count);
            EXPECT_FALSE(hasRepeatedMove(generated)) << fen;
            const std::vector<Move> expected = checkingMovesByMaking(c, includeCaptures);
            if (!expected.empty())
                withChecks++;
            EXPECT_EQ(sortedMoveBits(generated), sortedMoveBits(expected))
                << fen << (includeCaptures ? " with captures" : " without captures")
                << "\n generated: " << moveNames(generated)
                << "\n expected:  " << moveNames(expected);
        }
    });
    EXPECT_GT(withChecks, 100);
    EXPECT_GT(visited, 1000);
}
