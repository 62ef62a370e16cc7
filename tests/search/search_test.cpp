// Tests of the main alpha-beta search and of the null-move verification and
// threat tests: forced mates, draws, the transposition-table rules, stops,
// the null move, the ply limit and principal-variation collection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board_testing.h"
#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/fen.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "evaluation/bitbase.h"
#include "evaluation_testing.h"
#include "node_testing.h"
#include "search/hash.h"
#include "search/quiescence.h"
#include "search/rootsearch.h"
#include "search/search.h"
#include "search/searchcontext.h"
#include "search/timecheck.h"
#include "search/verification.h"

namespace {

// Mates in 2 to 4 moves from middlegames and basic endings; the distances
// are those another engine finds at depth 34.
struct MateCase {
    const char* fen;
    int moves;
};

const MateCase mateCases[] = {
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2},
    {"r1bq2r1/b4pk1/p1pp1p2/1p2pP2/1P2P1PB/3P4/1PPQ2P1/R3K2R w - - 0 1", 2},
    {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2},
    {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", 2},
    {"r1b3kr/ppp1Bp1p/1b6/n2P4/2p3q1/2Q2N2/P4PPP/RN2R1K1 w - - 1 1", 3},
    {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3},
    {"2k5/8/8/2K5/8/8/8/7R w - - 0 1", 3},
    {"k7/8/8/3K4/8/8/8/6R1 w - - 0 1", 3},
    {"k7/8/8/8/3K4/8/8/6Q1 w - - 0 1", 4},
    {"1k6/8/8/8/3K4/8/8/6Q1 w - - 0 1", 4},
};

// True when the line is legal from the position and ends with the side to
// move checkmated.
bool isMatingLine(const Position* start, const uint16_t* moves, int length)
{
    auto context = makeNodeContext(start, false);
    for (int i = 0; i < length; i++) {
        if (!isMoveLegal(&context->board.position, moves[i]))
            return false;
        makeMove(&context->board, moves[i]);
    }
    if (isNotInCheck(&context->board.position))
        return false;
    MoveList list;
    initMoveList(&list, &context->board.position, nullptr, nullptr, NO_MOVE, true);
    for (Move m = getNextMove(&list); m != NO_MOVE; m = getNextMove(&list))
        if (isMoveLegal(&context->board.position, m))
            return false;
    return true;
}

int searchAtFirstPly(SearchContext* context, int alpha, int beta, int depth, bool pvNode)
{
    PrincipalVariation line;
    enterPly(context, 1);
    return searchNode(context, alpha, beta, 1, depth, pvNode, false, &line);
}

// The entry of the context's position in its table, or false.
bool readEntry(SearchContext* context, HashEntry* entry)
{
    return probeHashEntry(context->hashTable, context->board.position.hashValue, entry) != nullptr;
}

int entryValue(const HashEntry* e) { return (int16_t)getHashValue(e); }
int entryDepth(const HashEntry* e) { return (int8_t)getHashDepth(e); }
int entryBound(const HashEntry* e) { return (int)(getHashFlag(e) & 0xff); }
Move entryMove(const HashEntry* e) { return (Move)(getHashMove(e) & 0xffff); }

} // namespace

TEST(SearchNode, FindsForcedMatesWithTheirDistanceAndALegalMatingLine)
{
    for (const MateCase& c : mateCases) {
        for (int flipped = 0; flipped < 2; flipped++) {
            Position position;
            ASSERT_TRUE(setTestPosition(&position, c.fen)) << c.fen;
            if (flipped) {
                Position original = position;
                flipPositionColours(&original, &position);
            }
            SCOPED_TRACE(testing::Message() << c.fen << (flipped ? " colour-flipped" : ""));
            auto context = makeNodeContext(&position, true);
            const int plies = 2 * c.moves - 1;
            Move best;
            const int value = searchRootForTest(context.get(), plies + 1, &best);
            EXPECT_EQ(value, VALUE_MATE - plies);
            const PrincipalVariation* line = &context->principalVariation;
            EXPECT_EQ(line->length, plies);
            EXPECT_TRUE(isMatingLine(&position, line->moves, line->length));
        }
    }
}

// A node at ply 2, depth 8, on a fresh table: the king-and-pawn draw rule
// returned 0 before searching a move exactly when one node was counted and
// the value is 0 (a mate without moves scores otherwise).
std::string getFenText(const Position* position)
{
    char fen[FEN_BUFFER_SIZE];
    writeFen(position, fen);
    return fen;
}

bool doesKingPawnDrawRuleFire(const Position* position)
{
    auto context = makeNodeContext(position, false);
    enterPly(context.get(), 2);
    PrincipalVariation line;
    const int64_t before = context->nodeCount;
    const int v = searchNode(context.get(), -VALUE_MATE, VALUE_MATE, 2, 8, false, false, &line);
    return v == 0 && context->nodeCount - before == 1;
}

TEST(SearchNode, KingPawnDrawRuleFiresExactlyWhereTheBitbaseSaysDraw)
{
    // Over every placement with one pawn, the ones the rule could confuse:
    // evaluated exactly 0 (the material stage can scale a rook pawn to
    // nothing) though the bitbase knows a win or loss; then a sample of the
    // bitbase's draws and of its other decided placements.
    auto scratch = makeNodeContext("8/8/4k3/8/8/3K4/8/8 w - - 0 1", false);
    std::vector<Position> zeroButDecided, drawn, decided;
    TestRandom random = {0x51ed270b27a3c1e5ULL};
    for (int side = WHITE; side <= BLACK; side++)
        for (int pawnColour = WHITE; pawnColour <= BLACK; pawnColour++)
            for (int pawn = 8; pawn < 56; pawn++)
                for (int wk = 0; wk < 64; wk++)
                    for (int bk = 0; bk < 64; bk++) {
                        if (wk == bk || wk == pawn || bk == pawn || kingDistance[wk][bk] <= 1)
                            continue;
                        Position p;
                        std::memset(&p, 0, sizeof p);
                        clearPosition(&p);
                        p.board[wk] = WHITE_KING;
                        p.board[bk] = BLACK_KING;
                        p.board[pawn] = PAWN | pawnColour;
                        p.activeColor = side;
                        derivePositionData(&p);
                        if (!isPositionLegal(&p))
                            continue;
                        setContextPosition(scratch.get(), &p);
                        const bool draw = probeKingPawnBitbase(&p) == 0;
                        if (!draw && evaluateNodePosition(scratch.get()) == 0)
                            zeroButDecided.push_back(p);
                        else if (nextTestRandom(&random) % 1000 == 0)
                            (draw ? drawn : decided).push_back(p);
                    }
    EXPECT_GE(zeroButDecided.size(), 100u);
    EXPECT_GE(drawn.size(), 50u);
    for (const Position& p : zeroButDecided)
        EXPECT_FALSE(doesKingPawnDrawRuleFire(&p)) << getFenText(&p);
    for (const Position& p : decided)
        EXPECT_FALSE(doesKingPawnDrawRuleFire(&p)) << getFenText(&p);
    for (const Position& p : drawn)
        EXPECT_TRUE(doesKingPawnDrawRuleFire(&p)) << getFenText(&p);
}

TEST(SearchNode, DrawnPositionsScoreZero)
{
    // Without mating material the evaluation scales the endgame half to 0
    // and keeps a few centipawns of the opening half, so a lone minor piece
    // is worth almost nothing but not exactly 0.
    struct DrawCase {
        const char* fen;
        const char* why;
        int tolerance;
    };
    const DrawCase cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "stalemate", 0},
        {"k7/P7/K7/8/8/8/8/8 b - - 0 1", "stalemate by a pawn", 0},
        {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", "bare kings", 0},
        {"8/8/4k3/8/8/3K4/8/7Q w - - 100 80", "fifty moves", 0},
        {"8/8/4k3/8/8/3K4/8/r6Q w - - 100 80", "fifty moves, capture at hand", 0},
        {"8/8/4k3/8/8/3KN3/8/8 w - - 0 1", "king and knight", 10},
        {"8/8/4k3/8/8/3KB3/8/8 b - - 0 1", "king and bishop", 10},
        {"8/8/4k3/8/3b4/3KN3/8/8 w - - 0 1", "knight against bishop", 10},
    };
    for (const DrawCase& c : cases) {
        for (int pv = 0; pv < 2; pv++) {
            for (int depth : {2, 5, 8}) {
                SCOPED_TRACE(testing::Message() << c.why << " pv " << pv << " depth " << depth);
                auto context = makeNodeContext(c.fen, true);
                const int v =
                    searchAtFirstPly(context.get(), -VALUE_MATE, VALUE_MATE, depth, pv != 0);
                EXPECT_LE(v < 0 ? -v : v, c.tolerance);
            }
        }
    }
}

TEST(SearchNode, FiftyMoveDrawComesBeforeTheTableAndOnlyAtOneHundredPlies)
{
    // With 99 plies on the clock the capture of the rook resets it.
    auto open = makeNodeContext("8/8/4k3/8/8/3K4/8/r6Q w - - 99 80", false);
    EXPECT_GT(searchAtFirstPly(open.get(), -VALUE_MATE, VALUE_MATE, 4, true), 500);

    auto drawn = makeNodeContext("8/8/4k3/8/8/3K4/8/r6Q w - - 100 80", false);
    storeHashEntry(drawn->hashTable, drawn->board.position.hashValue, 777, 20, NO_MOVE, exactValue);
    EXPECT_EQ(searchAtFirstPly(drawn.get(), -VALUE_MATE, VALUE_MATE, 4, false), 0);
    EXPECT_EQ(drawn->nodeCount, 1);
}

TEST(SearchNode, CheckmateOnTheHundredthPlyIsAMateNotADraw)
{
    // The rook has just mated with the clock at 100: the game ends in mate.
    // In check with a way out, or not in check, the fifty moves still draw.
    const struct {
        const char* fen;
        int value; // at ply 1
    } cases[] = {
        {"R6k/8/6K1/8/8/8/8/8 b - - 100 150", 1 - VALUE_MATE},
        {"R6k/8/5K2/8/8/8/8/8 b - - 100 150", 0}, // Kh7 escapes
        {"7k/R7/6K1/8/8/8/8/8 b - - 100 150", 0}, // no check
        {"8/8/8/8/8/6k1/8/r6K w - - 100 150", 1 - VALUE_MATE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        for (int depth : {2, 8}) {
            auto context = makeNodeContext(c.fen, false);
            EXPECT_EQ(searchAtFirstPly(context.get(), -VALUE_MATE, VALUE_MATE, depth, false),
                      c.value);
        }
    }
}

TEST(SearchNode, RepetitionLookBackInAllThreeSearches)
{
    // Queen against bare king: far from 0 unless the node is a repetition.
    struct RepetitionCase {
        int halfMoveClock;
        int entry; // key-history entry holding the node's key (node at ply 1)
        bool draw; // for the searches without a fifty-move test
    };
    const RepetitionCase cases[] = {
        {10, 97, true},  // 4 plies back
        {10, 91, true},  // as far back as the clock reaches
        {10, 89, false}, // beyond the clock
        {10, 99, false}, // 2 plies back is never compared
        {10, 98, false}, // the other side to move
        {3, 97, false},  // fewer than 4 plies on the clock
        {150, 1, true},  // a long clock reads down to the first entry
        {150, 0, false}, // ... in steps of two from entry 97
    };
    for (const RepetitionCase& c : cases) {
        char fen[80];
        std::snprintf(fen, sizeof fen, "8/8/4k3/8/8/3K4/8/7Q w - - %d 90", c.halfMoveClock);
        for (int search = 0; search < 3; search++) {
            SCOPED_TRACE(testing::Message() << "clock " << c.halfMoveClock << " entry " << c.entry
                                            << " search " << search);
            auto context = makeNodeContext(fen, false);
            enterPly(context.get(), 1);
            context->board.keyHistory[c.entry] = context->board.position.hashValue;
            PrincipalVariation line;
            int v;
            bool draw = c.draw;
            if (search == 0) {
                v = searchNode(context.get(), -VALUE_MATE, VALUE_MATE, 1, 4, true, false, &line);
                draw = draw || c.halfMoveClock >= 100;
            } else if (search == 1) {
                v = searchQuiescence(context.get(), -VALUE_MATE, VALUE_MATE, 1, 0, true, &line);
            } else {
                // Depth 1: the children are quiescence nodes, which know no fifty-move rule.
                v = searchNullMoveVerification(context.get(), -VALUE_MATE, VALUE_MATE, 1, 1,
                                               NO_MOVE, &line);
            }
            if (draw)
                EXPECT_EQ(v, 0);
            else
                EXPECT_GT(v, 500);
        }
    }
}

TEST(SearchNode, RepetitionReachedByMovesInsideTheSearch)
{
    // Both knights out and back: the position of the root comes again at ply 4.
    auto context =
        makeNodeContext("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true);
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (const char* name : moves) {
        ASSERT_TRUE(isMoveLegal(&context->board.position, parseMoveName(name))) << name;
        makeMove(&context->board, parseMoveName(name));
        context->board.plyRecords[context->board.ply - 1].givesCheck = 0;
    }
    ASSERT_EQ(context->board.ply, 4);
    PrincipalVariation line;
    EXPECT_EQ(searchNode(context.get(), -VALUE_MATE, VALUE_MATE, 4, 6, true, false, &line), 0);
    EXPECT_EQ(searchQuiescence(context.get(), -VALUE_MATE, VALUE_MATE, 4, 0, true, &line), 0);
    EXPECT_EQ(context->nodeCount, 2);
}

TEST(SearchNode, TableEntriesCutOffOnlyOutsidePvNodesAndWhenDeepEnough)
{
    struct TableCase {
        int bound;
        int value;       // root-relative, stored for ply 1
        int storedDepth; // plies
        int depth;       // units
        bool pvNode;
        int alpha, beta;
        bool cut;
        int expected;
    };
    const TableCase cases[] = {
        {exactValue, 1234, 3, 6, false, -100, 100, true, 1234},
        {exactValue, 1234, 3, 7, false, -100, 100, false, 0},     // 3 plies answer 6 units, not 7
        {exactValue, 1234, 3, 6, true, -100, 100, false, 0},      // PV nodes never cut
        {exactValue, 29990, 3, 6, false, -100, 100, true, 29990}, // mate value as stored
        {exactValue, -29990, 3, 6, false, -100, 100, true, -29990},
        {lowerBound, 1234, 3, 6, false, -100, 100, true, 1234},
        {lowerBound, 29950, 3, 6, false, -100, 100, true, 100}, // mate lower bound gives beta
        {lowerBound, 50, 3, 6, false, -100, 100, false, 0},
        {upperBound, -1234, 3, 6, false, -100, 100, true, -1234},
        {upperBound, -29950, 3, 6, false, -100, 100, true, -100}, // mate upper bound gives alpha
        {upperBound, 50, 3, 6, false, -100, 100, false, 0},
    };
    const char* fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    for (const TableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "bound " << c.bound << " value " << c.value << " depth "
                                        << c.depth << " pv " << c.pvNode);
        auto context = makeNodeContext(fen, false);
        storeHashEntry(context->hashTable, context->board.position.hashValue,
                       adjustMateValueForHash(c.value, 1), c.storedDepth, NO_MOVE, c.bound);
        const int v = searchAtFirstPly(context.get(), c.alpha, c.beta, c.depth, c.pvNode);
        if (c.cut) {
            EXPECT_EQ(v, c.expected);
            EXPECT_EQ(context->nodeCount, 1);
        } else {
            EXPECT_GT(context->nodeCount, 1);
        }
    }
}

TEST(SearchNode, StoresItsResultWithTheBoundOfItsWindow)
{
    struct StoreCase {
        const char* fen;
        int alpha, beta;
        bool pvNode;
        int depth;
    };
    const StoreCase cases[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", -VALUE_MATE,
         VALUE_MATE, true, 6},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", -1001, -1000, false,
         6},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 1000, 1001, false,
         6},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", -1001, -1000, false,
         12},
        {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", -VALUE_MATE, VALUE_MATE, true, 8},
        {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", 0, 1, false, 8},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fen << " window " << c.alpha << " " << c.beta << " depth " << c.depth);
        auto context = makeNodeContext(c.fen, true);
        const int v = searchAtFirstPly(context.get(), c.alpha, c.beta, c.depth, c.pvNode);
        HashEntry entry;
        ASSERT_TRUE(readEntry(context.get(), &entry));
        const int expectedBound = v <= c.alpha ? upperBound : v < c.beta ? exactValue : lowerBound;
        EXPECT_EQ(entryBound(&entry), expectedBound);
        EXPECT_EQ(entryDepth(&entry), c.depth / 2);
        EXPECT_EQ(adjustMateValueFromHash(entryValue(&entry), 1), v);
    }
    // The mate in 2 from ply 1 is a mate at ply 4, held node-relative.
    auto context = makeNodeContext("k7/8/2K5/8/8/8/8/1R6 w - - 0 1", true);
    EXPECT_EQ(searchAtFirstPly(context.get(), -VALUE_MATE, VALUE_MATE, 8, true), VALUE_MATE - 4);
    HashEntry entry;
    ASSERT_TRUE(readEntry(context.get(), &entry));
    EXPECT_EQ(entryValue(&entry), VALUE_MATE - 3);
    EXPECT_EQ(entryBound(&entry), exactValue);
    EXPECT_TRUE(isMoveLegal(&context->board.position, entryMove(&entry)));
}

namespace {

std::vector<HashEntry> tableAtStop;
int stopHookCalls = 0;

void snapshotTableAndStop(SearchContext* context)
{
    stopHookCalls++;
    const HashTable* table = context->hashTable;
    tableAtStop.assign(table->entries, table->entries + table->entryCount);
    setStopRequested(context, true);
}

bool tableEquals(const HashTable* table, const std::vector<HashEntry>& copy)
{
    return copy.size() == table->entryCount &&
           std::memcmp(copy.data(), table->entries, copy.size() * sizeof(HashEntry)) == 0;
}

} // namespace

TEST(SearchNode, StopIsHonouredOnlyWithABestMoveAndFromIterationTwo)
{
    // The first time check (node TIME_CHECK_PERIOD) raises a periodic report: the hook
    // asks for the stop there and keeps a copy of the table.
    struct StopCase {
        int iteration;
        bool hasBestMove;
        bool stops;
    };
    const StopCase cases[] = {
        {2, true, true},
        {5, true, true},
        {1, true, false},  // the first iteration always completes
        {2, false, false}, // no best move at the root yet
    };
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    for (const StopCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "iteration " << c.iteration << " best move " << c.hasBestMove);
        auto context = makeNodeContext(fen, true);
        context->iteration = c.iteration;
        context->bestMove = c.hasBestMove ? parseMoveName("e1g1") : NO_MOVE;
        tableAtStop.clear();
        stopHookCalls = 0;
        nodeTestPeriodicHook = snapshotTableAndStop;
        timeCheckCount.store(0);
        const int v = searchAtFirstPly(context.get(), -VALUE_MATE, VALUE_MATE, 18, true);
        nodeTestPeriodicHook = nullptr;
        ASSERT_GE(stopHookCalls, 1) << "the search is too small to reach a time check";
        if (c.stops) {
            // The node of the time check returns at once and every node
            // above it unwinds without a further child or store.
            EXPECT_EQ(getSearchState(context.get()), searchStopped);
            EXPECT_EQ(context->nodeCount, TIME_CHECK_PERIOD);
            EXPECT_EQ(v, 0);
            EXPECT_TRUE(tableEquals(context->hashTable, tableAtStop));
            EXPECT_EQ(stopHookCalls, 1);
        } else {
            // The request marks the state once there is a best move, but
            // the first iteration searches on.
            EXPECT_EQ(getSearchState(context.get()), c.hasBestMove ? searchStopped : searchRunning);
            EXPECT_GT(context->nodeCount, TIME_CHECK_PERIOD);
            EXPECT_FALSE(tableEquals(context->hashTable, tableAtStop));
        }
    }
}

TEST(SearchNode, StopDuringNullMoveVerificationOrIterativeDeepeningStoresNothing)
{
    // Deep nodes of each kind: a non-PV node (null moves and their
    // verification below it) and a PV node without a table move (internal
    // iterative deepening). Whichever child the time check falls into, the node
    // stores nothing after the stop.
    struct DeepCase {
        const char* fen;
        bool pvNode;
        int alpha, beta;
    };
    const DeepCase cases[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", false, -1, 0},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", true, -VALUE_MATE,
         VALUE_MATE},
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.fen);
        auto context = makeNodeContext(c.fen, true);
        context->bestMove = parseMoveName("g1h1");
        tableAtStop.clear();
        stopHookCalls = 0;
        nodeTestPeriodicHook = snapshotTableAndStop;
        timeCheckCount.store(0);
        searchAtFirstPly(context.get(), c.alpha, c.beta, 30, c.pvNode);
        nodeTestPeriodicHook = nullptr;
        EXPECT_EQ(stopHookCalls, 1);
        EXPECT_EQ(context->nodeCount, TIME_CHECK_PERIOD);
        EXPECT_TRUE(tableEquals(context->hashTable, tableAtStop));
    }
}

TEST(SearchNode, NullMoveCutOffsAreStoredWithoutAMoveUnlessVerified)
{
    // White a queen and a rook up: passing still beats beta = 100. At depth
    // 10 the cut-off is taken as it is (no move); at 12 a verification
    // search confirms it and its best move is stored when lines are built.
    // Without pieces, in a PV node or in check there is no null move and the
    // node is cut off by a real move.
    struct NullCase {
        const char* fen;
        int depth;
        bool pvNode;
        bool collectLines;
        int alpha, beta;
        bool storesMove;
    };
    const char* ahead = "6k1/5ppp/8/8/8/8/5PPP/1Q1R2K1 w - - 0 1";
    const NullCase cases[] = {
        {ahead, 4, false, true, 99, 100, false},
        {ahead, 10, false, true, 99, 100, false},
        {ahead, 12, false, true, 99, 100, true},
        {ahead, 12, false, false, 99, 100, false},
        {ahead, 10, true, true, 99, 100, true},
        {"6k1/5ppp/8/8/8/8/PPPPPPPP/6K1 w - - 0 1", 10, false, true, -201, -200, true},
        {"4k3/8/8/8/8/8/5PPP/1Q1Rr1K1 w - - 0 1", 10, false, true, 99, 100, true},
    };
    for (const NullCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fen << " depth " << c.depth << " pv " << c.pvNode << " lines "
                     << c.collectLines << " window " << c.alpha << " " << c.beta);
        auto context = makeNodeContext(c.fen, c.collectLines);
        const int v = searchAtFirstPly(context.get(), c.alpha, c.beta, c.depth, c.pvNode);
        EXPECT_GE(v, c.beta);
        HashEntry entry;
        ASSERT_TRUE(readEntry(context.get(), &entry));
        EXPECT_EQ(entryBound(&entry), lowerBound);
        EXPECT_EQ(adjustMateValueFromHash(entryValue(&entry), 1), v);
        if (c.storesMove)
            EXPECT_TRUE(isMoveLegal(&context->board.position, entryMove(&entry)));
        else
            EXPECT_EQ(entryMove(&entry), NO_MOVE);
    }
}

TEST(SearchNode, NoMoveIsMadeFromPly64)
{
    // At ply 64 every node search returns the static evaluation; from ply
    // 63 the children stop there.
    const char* fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", // in check
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        auto context = makeNodeContext(fen, true);
        enterPly(context.get(), SEARCH_PLY_LIMIT);
        const int e = evaluateNodePosition(context.get());
        PrincipalVariation line;
        EXPECT_EQ(searchNode(context.get(), -VALUE_MATE, VALUE_MATE, 64, 10, true, false, &line),
                  e);
        EXPECT_EQ(searchQuiescence(context.get(), -VALUE_MATE, VALUE_MATE, 64, 0, true, &line), e);
        EXPECT_EQ(searchNullMoveVerification(context.get(), -VALUE_MATE, VALUE_MATE, 64, 10,
                                             NO_MOVE, &line),
                  e);
        EXPECT_EQ(context->nodeCount, 3);
        EXPECT_EQ(context->board.ply, 64);

        enterPly(context.get(), SEARCH_PLY_LIMIT - 1);
        searchNode(context.get(), -VALUE_MATE, VALUE_MATE, 63, 10, true, false, &line);
        EXPECT_EQ(context->board.ply, 63);
        EXPECT_LE(context->selectiveDepth, 65);
        EXPECT_LE(line.length, 1);
    }
}

TEST(SearchNode, LinesAreBuiltOnlyWhenLineCollectionIsOn)
{
    const char* fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "k7/8/2K5/8/8/8/8/1R6 w - - 0 1",
    };
    for (const char* fen : fens) {
        // The flag decides, whether or not a handler is installed.
        for (int combination = 0; combination < 4; combination++) {
            const int lines = combination & 1;
            const bool handler = (combination & 2) != 0;
            SCOPED_TRACE(testing::Message() << fen << " lines " << lines << " handler " << handler);
            auto context = makeNodeContext(fen, handler);
            context->collectLines = (uint8_t)lines;
            PrincipalVariation line;
            line.length = 7;
            enterPly(context.get(), 1);
            searchNode(context.get(), -VALUE_MATE, VALUE_MATE, 1, 8, true, false, &line);
            if (!lines) {
                EXPECT_EQ(line.length, 0);
                continue;
            }
            // A legal line from the node's position.
            ASSERT_GE(line.length, 1);
            auto replay = makeNodeContext(&context->board.position, false);
            for (int i = 0; i < line.length; i++) {
                ASSERT_TRUE(isMoveLegal(&replay->board.position, line.moves[i])) << i;
                makeMove(&replay->board, line.moves[i]);
            }
        }
    }
}

TEST(NullMoveVerification, SearchesEveryMoveWithoutTheTable)
{
    // Stalemate: the draw value.
    auto stalemate = makeNodeContext("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", true);
    PrincipalVariation line;
    enterPly(stalemate.get(), 1);
    EXPECT_EQ(searchNullMoveVerification(stalemate.get(), -100, 100, 1, 6, NO_MOVE, &line), 0);

    // An exact entry for the position cuts the main search off but not the
    // verification.
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    auto verified = makeNodeContext(fen, true);
    storeHashEntry(verified->hashTable, verified->board.position.hashValue, 1234, 40, NO_MOVE,
                   exactValue);
    enterPly(verified.get(), 1);
    EXPECT_NE(
        searchNullMoveVerification(verified.get(), -VALUE_MATE, VALUE_MATE, 1, 4, NO_MOVE, &line),
        1234);
    EXPECT_GT(verified->nodeCount, 1);
    EXPECT_EQ(searchAtFirstPly(verified.get(), -VALUE_MATE, VALUE_MATE, 4, false), 1234);

    // A forced mate is found with its distance: mate in 2 from ply 1 is a
    // mate at ply 4; the line mates.
    auto mate = makeNodeContext("k7/8/2K5/8/8/8/8/1R6 w - - 0 1", true);
    enterPly(mate.get(), 1);
    EXPECT_EQ(searchNullMoveVerification(mate.get(), -VALUE_MATE, VALUE_MATE, 1, 6, NO_MOVE, &line),
              VALUE_MATE - 4);
    EXPECT_EQ(line.length, 3);
    EXPECT_TRUE(isMatingLine(&mate->board.position, line.moves, line.length));

    // A given table move is tried and may be the result.
    auto hinted = makeNodeContext("k7/8/2K5/8/8/8/8/1R6 w - - 0 1", true);
    enterPly(hinted.get(), 1);
    EXPECT_EQ(searchNullMoveVerification(hinted.get(), -VALUE_MATE, VALUE_MATE, 1, 6,
                                         parseMoveName("c6c7"), &line),
              VALUE_MATE - 4);
    EXPECT_EQ(line.moves[0], parseMoveName("c6c7"));
}

TEST(ThreatTests, ThreatConnectedWithThePreviousMove)
{
    struct ConnectedCase {
        const char* fen; // after the previous move
        const char* previous;
        const char* threat;
        bool connected;
    };
    const ConnectedCase cases[] = {
        {"4k3/8/8/8/8/5N2/8/4K3 b - - 0 1", "g1f3", "f3h2", false}, // next to the square left
        {"4k3/8/8/8/8/5N2/8/4K3 b - - 0 1", "g1f3", "f3e5", true},
        {"4k3/8/8/8/8/5N2/8/4K3 b - - 0 1", "g1f3", "f3g1", false}, // back where it came from
        {"4k3/8/8/8/R7/8/8/4K3 b - - 0 1", "a1a4", "a4a8", false},  // on along the same line
        {"4k3/8/8/8/R7/8/8/4K3 b - - 0 1", "a1a4", "a4h4", true},
        {"4k3/8/8/8/R7/8/8/4K3 b - - 0 1", "a1a4", "a4a2", true},    // inside the segment
        {"4k3/8/8/3P4/8/8/1B6/4K3 b - - 0 1", "d4d5", "b2g7", true}, // the move opened the diagonal
        {"4k3/8/8/3P4/8/8/1B6/4K3 b - - 0 1", "d4d5", "b2a3", false},
        {"4k3/8/8/8/4P3/8/8/3QK3 b - - 0 1", "e2e4", "d1e2", true},  // to the square left
        {"4k3/8/8/8/8/P7/8/4K1N1 b - - 0 1", "a2a3", "g1f3", false}, // unrelated
    };
    for (const ConnectedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " " << c.previous << " " << c.threat);
        auto context = makeNodeContext(c.fen, false);
        EXPECT_EQ(isThreatConnected(parseMoveName(c.previous), parseMoveName(c.threat),
                                    &context->board.position),
                  c.connected);
    }
}

TEST(ThreatTests, QuietMoveParriesTheThreat)
{
    struct ParryCase {
        const char* fen;
        const char* move;
        const char* threat;
        bool parried;
    };
    const ParryCase cases[] = {
        // The attacked knight goes to a safe square, or to one a pawn guards.
        {"4k3/8/4p3/8/1b6/2N5/8/6K1 w - - 0 1", "c3e4", "b4c3", true},
        {"4k3/8/4p3/8/1b6/2N5/8/6K1 w - - 0 1", "c3d5", "b4c3", false},
        // Interposition on the rook's file: on a square a pawn defends, or not.
        {"4k3/r7/8/2N5/8/1P6/B7/4K3 w - - 0 1", "c5a4", "a7a2", true},
        {"4k3/r7/8/2N5/8/1P6/B7/4K3 w - - 0 1", "c5a6", "a7a2", false},
        // Defending the attacked knight helps against a rook, not a queen
        // attacked by a pawn; the queen can still step away.
        {"k3r3/8/8/8/4N3/8/3P4/K7 w - - 0 1", "d2d3", "e8e4", true},
        {"k7/8/8/3p4/4Q3/8/3P4/K7 w - - 0 1", "d2d3", "d5e4", false},
        {"k7/8/8/3p4/4Q3/8/3P4/K7 w - - 0 1", "e4e5", "d5e4", true},
        // A move elsewhere does nothing.
        {"k3r3/8/8/8/4N3/8/3P4/K7 w - - 0 1", "a1b1", "e8e4", false},
    };
    for (const ParryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " " << c.move << " against " << c.threat);
        auto context = makeNodeContext(c.fen, false);
        const Position before = context->board.position;
        EXPECT_EQ(isThreatParried(parseMoveName(c.move), parseMoveName(c.threat),
                                  &context->board.position),
                  c.parried);
        EXPECT_EQ(std::memcmp(&before, &context->board.position, sizeof before), 0);
    }
}
