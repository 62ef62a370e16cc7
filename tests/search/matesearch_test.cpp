// Mate search: known forced mates found with every mating first move, an
// independent full-width solver as oracle, the checkmate test against "in
// check and no legal move" over perft trees, positions without a mate, the
// result list's bounds, the stop flag and the table left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board_testing.h"
#include "build_budget.h"
#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"
#include "perft.h"
#include "search/hash.h"
#include "search/history.h"
#include "search/matesearch.h"
#include "search/searchcontext.h"
#include "search_testing.h"

namespace {

constexpr bool SLOW_BUILD = addressSanitizerBuild;

uint16_t testHistory[HISTORY_TABLE_SIZE];

using ContextPointer = std::unique_ptr<SearchContext>;

// A context set from the FEN text with a history table of its own.
ContextPointer newContext(const char* fen)
{
    ContextPointer context = makeTestContext(fen);
    context->historyValues = testHistory;
    return context;
}

std::string moveText(Move move)
{
    static const char letters[16] = {0, 0, 0, 0, 0, 0, 'r', 0, 'n', 0, 'b', 0, 0, 0, 'q', 0};
    std::string text;
    for (int square : {getFromSquare(move), getToSquare(move)}) {
        text += (char)('a' + (square & 7));
        text += (char)('1' + (square >> 3));
    }
    if (getPromotionPiece(move) != 0)
        text += letters[getPromotionPiece(move)];
    return text;
}

int signedValue(Move move) { return (int16_t)(uint16_t)(move >> 16); }

// Root value of a mate in k moves.
int mateValue(int k) { return 30001 - 2 * k; }

struct MateResult {
    MoveList list;
    ContextPointer context;
};

std::unique_ptr<MateResult> runMate(const char* fen, int n)
{
    auto result = std::make_unique<MateResult>();
    result->context = newContext(fen);
    std::memset(&result->list, 0, sizeof result->list);
    runMateSearch(result->context.get(), &result->list, n);
    return result;
}

// Independent full-width solver over the test's own legal-move generator:
// the shortest mate (in moves) that the side to move forces within limit,
// or 0 when there is none.
bool isMatedNow(SearchContext* context)
{
    Move moves[PERFT_MOVE_CAPACITY];
    return !isNotInCheck(&context->board.position) &&
           generateLegalMoves(&context->board.position, moves) == 0;
}

bool forcesMateWithin(SearchContext* context, int k);

// After the attacker's move: every defence runs into a mate within k moves.
bool defenderIsLost(SearchContext* context, int k)
{
    if (isMatedNow(context))
        return true;
    if (k <= 0)
        return false;
    Move moves[PERFT_MOVE_CAPACITY];
    int count = generateLegalMoves(&context->board.position, moves);
    if (count == 0)
        return false; // stalemate
    for (int i = 0; i < count; i++) {
        makeMove(&context->board, moves[i]);
        bool lost = forcesMateWithin(context, k);
        unmakeMove(&context->board);
        if (!lost)
            return false;
    }
    return true;
}

bool forcesMateWithin(SearchContext* context, int k)
{
    Move moves[PERFT_MOVE_CAPACITY];
    int count = generateLegalMoves(&context->board.position, moves);
    for (int i = 0; i < count; i++) {
        makeMove(&context->board, moves[i]);
        bool mates = defenderIsLost(context, k - 1);
        unmakeMove(&context->board);
        if (mates)
            return true;
    }
    return false;
}

// Every root move that mates within limit moves, with its shortest distance.
std::map<std::string, int> solveByBruteForce(const char* fen, int limit)
{
    auto context = newContext(fen);
    std::map<std::string, int> result;
    Move moves[PERFT_MOVE_CAPACITY];
    int count = generateLegalMoves(&context->board.position, moves);
    for (int i = 0; i < count; i++) {
        makeMove(&context->board, moves[i]);
        for (int k = 1; k <= limit; k++)
            if (defenderIsLost(context.get(), k - 1)) {
                result[moveText(moves[i])] = k;
                break;
            }
        unmakeMove(&context->board);
    }
    return result;
}

// The expected list: a move mating in k stands once for each iteration
// from k to n, with the value of a mate in k.
void expectMateList(const MateResult& result, const std::map<std::string, int>& mates, int n,
                    const std::string& label)
{
    std::map<std::string, int> entries;
    int expectedCount = 0;
    for (const auto& [move, k] : mates)
        expectedCount += n - k + 1;
    ASSERT_EQ(result.list.count, expectedCount) << label;
    for (int i = 0; i < result.list.count; i++) {
        Move entry = result.list.moves[i];
        std::string text = moveText(entry);
        auto found = mates.find(text);
        ASSERT_NE(found, mates.end()) << label << ": " << text << " listed";
        EXPECT_EQ(signedValue(entry), mateValue(found->second)) << label << ": " << text;
        entries[text]++;
    }
    for (const auto& [move, k] : mates)
        EXPECT_EQ(entries[move], n - k + 1) << label << ": " << move;
}

struct MateCase {
    const char* fen;
    int n;
    std::map<std::string, int> mates; // every root move mating within n, with its distance
};

// Forced mates checked against another engine's scores of every root move.
const std::vector<MateCase>& knownMates()
{
    static const std::vector<MateCase> cases = {
        // back-rank rook mate
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1, {{"a1a8", 1}}},
        // only the knight promotion mates; the queen promotion gives no check
        {"8/6Pp/6pk/6pp/3B4/8/8/K7 w - - 0 1", 1, {{"g7g8n", 1}}},
        // queen and rook promotions both mate
        {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1", 1, {{"c7c8q", 1}, {"c7c8r", 1}}},
        {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1", 3, {{"c7c8q", 1}, {"c7c8r", 1}, {"b6c6", 3}}},
        // castling mates, and so does the rook on its own
        {"4rkr1/4p1p1/8/8/2B5/8/8/4K2R w K - 0 1", 1, {{"e1g1", 1}, {"h1f1", 1}}},
        {"4rkr1/4p1p1/8/8/2B5/8/8/4K2R w K - 0 1", 2, {{"e1g1", 1}, {"h1f1", 1}}},
        // a sacrifice that mates in two
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2, {{"d5f6", 2}}},
        // rook endings: two king moves mate in two, ten rook moves in three,
        // four more in four
        {"7k/8/5K2/8/8/8/8/1R6 w - - 0 1", 2, {{"f6f7", 2}, {"f6g6", 2}}},
        {"7k/8/5K2/8/8/8/8/1R6 w - - 0 1",
         4,
         {{"f6f7", 2},
          {"f6g6", 2},
          {"b1a1", 3},
          {"b1b2", 3},
          {"b1b3", 3},
          {"b1b4", 3},
          {"b1b5", 3},
          {"b1b8", 3},
          {"b1c1", 3},
          {"b1d1", 3},
          {"b1e1", 3},
          {"b1h1", 3},
          {"b1b6", 4},
          {"b1b7", 4},
          {"b1f1", 4},
          {"b1g1", 4}}},
        {"6k1/8/4K3/8/8/8/8/1R6 w - - 0 1", 4, {{"e6f6", 3}, {"b1g1", 4}}},
        // the same ending with colours exchanged: black mates
        {"1r6/8/8/8/8/4k3/8/6K1 b - - 0 1", 4, {{"e3f3", 3}, {"b8g8", 4}}},
        // queen ending
        {"7k/8/8/5K2/8/8/8/1Q6 w - - 0 1", 3, {{"f5g6", 2}, {"b1b7", 3}, {"b1g1", 3}, {"f5f6", 3}}},
    };
    return cases;
}

} // namespace

TEST(MateSearch, KnownMatesListEveryMatingFirstMove)
{
    for (const MateCase& test : knownMates()) {
        std::string label = std::string(test.fen) + " mate " + std::to_string(test.n);
        auto result = runMate(test.fen, test.n);
        SearchContext* context = result->context.get();
        expectMateList(*result, test.mates, test.n, label);

        // The answer is a shortest mate, and the reported line starts with it.
        int shortest = 99;
        for (const auto& [move, k] : test.mates)
            shortest = std::min(shortest, k);
        std::string best = moveText(context->bestMove);
        ASSERT_TRUE(test.mates.count(best)) << label << ": best " << best;
        EXPECT_EQ(test.mates.at(best), shortest) << label;
        EXPECT_EQ(signedValue(context->bestMove), mateValue(shortest)) << label;
        EXPECT_EQ(context->principalVariation.value, mateValue(shortest)) << label;
        ASSERT_GE(context->principalVariation.length, 1) << label;
        EXPECT_TRUE(isSameMove(context->principalVariation.moves[0], context->bestMove)) << label;
        // A mate in k has a line of 2k - 1 moves that ends in mate.
        EXPECT_EQ(context->principalVariation.length, 2 * shortest - 1) << label;

        Move legal[PERFT_MOVE_CAPACITY];
        EXPECT_EQ(context->numberOfRootMoves, generateLegalMoves(&context->rootPosition, legal))
            << label;
        EXPECT_EQ(context->iteration, 2 * test.n - 1) << label;
        EXPECT_EQ(context->state, searchStopped) << label;
        EXPECT_GT(getNodeCount(context), 0) << label;
        EXPECT_EQ(context->board.ply, 0) << label;
        EXPECT_EQ(context->board.position.hashValue, context->rootPosition.hashValue) << label;
    }
}

// The principal variation of a found mate is a legal line that mates.
TEST(MateSearch, MatingLineIsLegalAndEndsInMate)
{
    for (const MateCase& test : knownMates()) {
        auto result = runMate(test.fen, test.n);
        SearchContext* context = result->context.get();
        const PrincipalVariation line = context->principalVariation;
        for (int i = 0; i < line.length; i++) {
            ASSERT_TRUE(isMoveLegal(&context->board.position, line.moves[i]))
                << test.fen << " ply " << i;
            makeMove(&context->board, line.moves[i]);
        }
        EXPECT_TRUE(isMatedNow(context)) << test.fen;
    }
}

// The known mates again, with the brute-force solver as the oracle, and
// with one move less than the shortest mate: nothing is listed.
TEST(MateSearch, AgreesWithFullWidthSolver)
{
    for (const MateCase& test : knownMates()) {
        if (SLOW_BUILD && test.n > 3)
            continue;
        std::string label = std::string(test.fen) + " mate " + std::to_string(test.n);
        auto expected = solveByBruteForce(test.fen, test.n);
        EXPECT_EQ(expected, test.mates) << label << ": the table disagrees with the solver";
        auto result = runMate(test.fen, test.n);
        expectMateList(*result, expected, test.n, label);
    }
}

TEST(MateSearch, NoMateWithinTheDepthListsNothing)
{
    struct Case {
        const char* fen;
        int n;
    };
    const Case cases[] = {
        {"7k/8/5K2/8/8/8/8/1R6 w - - 0 1", 1},
        {"6k1/8/4K3/8/8/8/8/1R6 w - - 0 1", 2},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 3},
        // the pawn's double step checks, but en passant takes the checker
        {"8/8/3ppp2/3pkp2/4pp2/2P5/3P4/7K w - - 0 1", 1},
    };
    for (const Case& test : cases) {
        auto result = runMate(test.fen, test.n);
        SearchContext* context = result->context.get();
        EXPECT_EQ(result->list.count, 0) << test.fen;
        // Still one legal answer, and its line and score agree with it.
        EXPECT_TRUE(isMoveLegal(&context->rootPosition, context->bestMove)) << test.fen;
        ASSERT_GE(context->principalVariation.length, 1) << test.fen;
        EXPECT_TRUE(isSameMove(context->principalVariation.moves[0], context->bestMove))
            << test.fen;
        EXPECT_LT(context->principalVariation.value, mateValue(test.n)) << test.fen;
        // Neither side mates here, so the score is no mate score at all.
        EXPECT_EQ(context->principalVariation.value, 0) << test.fen;
    }
}

// At its last move the attacker tries checks only. In check with legal
// moves that give no check it has failed to mate; it is not mated.
TEST(MateSearch, LastAttackingMoveInCheckWithoutCheckingReply)
{
    struct Case {
        const char* fen;
        int value; // at ply 2
    };
    const Case cases[] = {
        {"r6k/8/8/8/8/8/8/K6N w - - 0 1", 0},          // Kb1 or Kb2, no check among them
        {"rr5k/8/8/8/8/8/8/K6N w - - 0 1", 2 - 30000}, // no legal move at all: mated
    };
    for (const Case& test : cases) {
        auto context = newContext(test.fen);
        clearHashTable(context->hashTable);
        // Pretend two plies were played to get here.
        context->board.ply = 2;
        PrincipalVariation line;
        EXPECT_EQ(searchMateNode(context.get(), 29996, 29997, 2, 1, &line), test.value) << test.fen;
    }
}

TEST(MateSearch, RootWithoutLegalMoves)
{
    struct Case {
        const char* fen;
        int value; // mated, or stalemated
    };
    const Case cases[] = {
        {"R6k/6pp/8/8/8/8/8/6K1 b - - 0 1", -30000},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
    };
    for (const Case& test : cases) {
        for (int n : {1, 2}) {
            auto context = newContext(test.fen);
            int finished = 0;
            MoveList list;
            list.count = 0;
            static int* finishedCounter;
            finishedCounter = &finished;
            context->eventHandler = [](int event, SearchContext*) {
                if (event == searchFinished)
                    (*finishedCounter)++;
            };
            runMateSearch(context.get(), &list, n);
            EXPECT_EQ(list.count, 0) << test.fen;
            EXPECT_EQ(context->numberOfRootMoves, 0) << test.fen;
            EXPECT_TRUE(isSameMove(context->bestMove, NO_MOVE)) << test.fen;
            EXPECT_EQ(context->principalVariation.length, 0) << test.fen;
            EXPECT_EQ(context->principalVariation.value, test.value) << test.fen;
            EXPECT_EQ(finished, 1) << test.fen;
        }
    }
}

TEST(MateSearch, NoIterationBelowOneMove)
{
    for (int n : {0, -3}) {
        auto result = runMate("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", n);
        EXPECT_EQ(result->list.count, 0);
        EXPECT_EQ(getNodeCount(result->context.get()), 0);
        // The answer is the first legal root move.
        EXPECT_TRUE(isMoveLegal(&result->context->rootPosition, result->context->bestMove));
        EXPECT_EQ(result->context->state, searchStopped);
    }
}

// One newBestMove for every listed entry, then searchFinished once.
TEST(MateSearch, ReportsEveryListedMateThenTheEnd)
{
    static std::vector<int> events;
    events.clear();
    auto context = newContext("k7/2P5/1K6/8/8/8/8/8 w - - 0 1");
    context->eventHandler = [](int event, SearchContext* c) { events.push_back(event); };
    MoveList list;
    list.count = 0;
    runMateSearch(context.get(), &list, 2);
    std::vector<int> expected(4, newBestMove);
    expected.push_back(searchFinished);
    EXPECT_EQ(events, expected);
    EXPECT_EQ(list.count, 4);
}

// Depths past the ply records are clamped, and the list stops at its
// capacity however many mates are appended.
TEST(MateSearch, DepthClampedAndListBounded)
{
    auto bare = runMate("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 99);
    EXPECT_EQ(bare->context->iteration, 2 * MATE_SEARCH_MAX_MOVES - 1);
    EXPECT_EQ(bare->list.count, 0);

    // Five rooks mate within 33 moves from almost every root move: more
    // entries than the list holds. It fills up with legal mating moves,
    // the mates in one (iteration 1) first.
    const char* fen = "7k/8/6K1/8/8/8/8/RRRRR3 w - - 0 1";
    auto inOne = solveByBruteForce(fen, 1);
    ASSERT_EQ(inOne.size(), 5u);
    auto result = runMate(fen, 99);
    ASSERT_EQ(result->list.count, MOVE_LIST_SIZE);
    int ones = 0;
    for (int i = 0; i < result->list.count; i++) {
        Move entry = result->list.moves[i];
        EXPECT_TRUE(isMoveLegal(&result->context->rootPosition, entry)) << moveText(entry);
        EXPECT_GE(signedValue(entry), mateValue(MATE_SEARCH_MAX_MOVES)) << moveText(entry);
        if (signedValue(entry) == mateValue(1)) {
            EXPECT_EQ(inOne.count(moveText(entry)), 1u) << moveText(entry);
            ones++;
        }
        if (i < 5) {
            EXPECT_EQ(signedValue(entry), mateValue(1)) << i;
        }
    }
    EXPECT_GE(ones, 5);
    EXPECT_EQ(moveText(result->context->principalVariation.moves[0]),
              moveText(result->context->bestMove));
}

TEST(MateSearch, RepeatedPositionInTheLineScoresZero)
{
    // White mates with Ra8 at once; reached again by two knight shuffles the
    // same position is a repetition and scores 0.
    auto context = newContext("6k1/5ppp/8/8/8/8/5PPP/R3N1K1 w - - 10 30");
    clearHashTable(context->hashTable);
    const char* shuffle[] = {"e1d3", "g8h8", "d3e1", "h8g8"};
    for (const char* text : shuffle) {
        Move move = parseMoveName(text);
        ASSERT_TRUE(isMoveLegal(&context->board.position, move)) << text;
        makeMove(&context->board, move);
    }
    PrincipalVariation line;
    EXPECT_EQ(searchMateNode(context.get(), 29994, 29995, 4, 1, &line), 0);
    // Without the repetition (the clock says a pawn moved since) the same
    // node finds the mate.
    context->board.position.halfMoveClock = 3;
    EXPECT_EQ(searchMateNode(context.get(), 29994, 29995, 4, 1, &line), 29999 - 4);
    EXPECT_EQ(moveText(line.moves[0]), "a1a8");
}

TEST(MateSearch, StopFlagEndsTheSearchAtOnce)
{
    // Raised before the start: no iteration completes, the answer is legal.
    auto context = newContext("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    setStopRequested(context.get(), true);
    MoveList list;
    list.count = 0;
    runMateSearch(context.get(), &list, 33);
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(isMoveLegal(&context->rootPosition, context->bestMove));
    EXPECT_EQ(context->state, searchStopped);

    // Raised while a deep search runs, after the mate in two was found: the
    // mate found stays the answer with its line.
    struct Run {
        ContextPointer context;
        MoveList list;
        std::atomic<bool> done{false};
    };
    static std::atomic<bool> mateListed;
    mateListed = false;
    auto run = std::make_unique<Run>();
    run->context = newContext("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1");
    run->context->eventHandler = [](int event, SearchContext*) {
        if (event == newBestMove)
            mateListed = true;
    };
    run->list.count = 0;
    std::thread search([&run] {
        runMateSearch(run->context.get(), &run->list, 33);
        run->done = true;
    });
    // Wait for the mate in two (iteration 2) to be listed, then stop.
    for (int waited = 0; waited < HANG_TIMEOUT_MS && !mateListed; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    setStopRequested(run->context.get(), true);
    for (int waited = 0; waited < HANG_TIMEOUT_MS && !run->done; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!run->done) {
        search.detach();
        run.release(); // the runaway search keeps its context
        FAIL() << "the stopped mate search did not end";
    }
    search.join();
    SearchContext* c = run->context.get();
    ASSERT_GE(run->list.count, 1);
    for (int i = 0; i < run->list.count; i++)
        EXPECT_EQ(moveText(run->list.moves[i]), "d5f6");
    EXPECT_EQ(moveText(c->bestMove), "d5f6");
    EXPECT_EQ(c->principalVariation.value, mateValue(2));
    EXPECT_EQ(moveText(c->principalVariation.moves[0]), "d5f6");
    EXPECT_LT(c->iteration, 2 * 33 - 1);
}

TEST(MateSearch, TablesFilledByMateSearchesAreClearedOnceForTheNextSearch)
{
    // A mate search in each of the engine's two tables.
    const char* fen = "7k/8/5K2/8/8/8/8/1R6 w - - 0 1";
    auto inDefault = runMate(fen, 3);
    ASSERT_EQ(inDefault->context->hashTable, &defaultHashTable);
    auto context = newContext(fen);
    context->hashTable = &sharedHashTable;
    MoveList list;
    list.count = 0;
    runMateSearch(context.get(), &list, 3);
    EXPECT_GT(defaultHashTable.usedCount.load(), 0u);
    EXPECT_GT(sharedHashTable.usedCount.load(), 0u);
    // Each table is cleared by its own call, and only once.
    forgetMateSearchEntries(&sharedHashTable);
    EXPECT_EQ(sharedHashTable.usedCount.load(), 0u);
    EXPECT_GT(defaultHashTable.usedCount.load(), 0u);
    forgetMateSearchEntries(&defaultHashTable);
    EXPECT_EQ(defaultHashTable.usedCount.load(), 0u);
    HashEntry found;
    storeHashEntry(&defaultHashTable, 12345, 10, 3, NO_MOVE, exactValue);
    forgetMateSearchEntries(&defaultHashTable);
    forgetMateSearchEntries(&sharedHashTable);
    EXPECT_NE(probeHashEntry(&defaultHashTable, 12345, &found), nullptr);
}

// ---------------------------------------------------------------------------
// isCheckmate
// ---------------------------------------------------------------------------

TEST(MateSearch, CheckmateTestOnWorkedPositions)
{
    struct Case {
        const char* fen;
        bool mate;
        const char* why;
    };
    const Case cases[] = {
        {"R6k/6pp/8/8/8/8/8/6K1 b - - 0 1", true, "back rank"},
        {"R6k/6p1/8/8/8/8/8/6K1 b - - 0 1", false, "h7 is free"},
        {"3qkb2/3p1p2/3N4/8/8/8/8/4R1K1 b - - 0 1", true,
         "double check; the knight could be taken"},
        {"3qkb2/3p1p2/3N4/8/8/8/8/6K1 b - - 0 1", false, "single knight check, Bxd6"},
        {"R6k/6pn/8/8/8/8/8/6KR b - - 0 1", true, "the knight that could block is pinned"},
        {"R6k/6pn/8/8/8/8/8/6K1 b - - 0 1", false, "Nf8 blocks"},
        {"8/8/3ppp2/3pkp2/3Ppp2/2P5/8/7K b - d3 0 1", false, "en passant takes the checking pawn"},
        {"8/8/3ppp2/3pkp2/3Ppp2/2P5/8/7K b - - 0 1", true,
         "the same without the en-passant square"},
        {"1k6/8/1K6/8/8/8/8/7R w - - 0 1", false, "not in check"},
        {"4k3/4Q3/4K3/8/8/8/8/8 b - - 0 1", true, "protected queen"},
        {"4k3/4Q3/8/8/8/8/8/4K3 b - - 0 1", false, "the king takes the queen"},
        {"4k3/8/8/8/8/8/3PPP2/r3K3 w - - 0 1", true, "f1 lies on the rook's line behind the king"},
    };
    for (const Case& test : cases) {
        auto context = newContext(test.fen);
        EXPECT_EQ(isCheckmate(&context->board.position), test.mate)
            << test.fen << " (" << test.why << ")";
        if (!isNotInCheck(&context->board.position)) {
            EXPECT_EQ(isMatedNow(context.get()), test.mate) << test.fen << ": worked case is wrong";
        }
    }
}

// At every node in check of the perft trees (and of the mate positions'
// trees, which hold many mates), the test agrees with "no legal move".
TEST(MateSearch, CheckmateTestMatchesLegalMoveCountOverPerftTrees)
{
    const int depth = 3;
    std::vector<std::string> fens;
    for (const PerftRecord& record : readPerftRecords())
        fens.push_back(record.fen);
    ASSERT_GT(fens.size(), 50u);
    for (const MateCase& test : knownMates())
        fens.push_back(test.fen);
    long checks = 0, mates = 0;
    for (const std::string& fen : fens) {
        auto context = newContext(fen.c_str());
        // The walk makes its moves on the context's board.
        walkLegalTree(&context->board, depth, [&](BoardContext*, int) {
            SearchContext* c = context.get();
            if (isNotInCheck(&c->board.position))
                return;
            checks++;
            bool mated = isMatedNow(c);
            mates += mated;
            ASSERT_EQ(isCheckmate(&c->board.position), mated)
                << fen << " line ending in position " << c->board.ply;
        });
    }
    EXPECT_GT(checks, 1000);
    EXPECT_GT(mates, 20);
}
