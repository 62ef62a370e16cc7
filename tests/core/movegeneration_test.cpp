// The move generators on fixed positions: target sets, ordering values on
// their one scale, generation order, exclusions, evasions, checks, and the
// pawn-push helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_testing.h"
#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/makemove.h"
#include "core/movegeneration.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "picker_testing.h"

namespace {

int valueOf(Move move) { return (int16_t)(uint16_t)getMoveValue(move); }

std::vector<Move> stageMoves(const MoveList* list)
{
    return std::vector<Move>(list->moves, list->moves + list->count);
}

std::vector<Move> deferredMoves(const MoveList* list)
{
    return std::vector<Move>(list->moves + DEFERRED_MOVE_START,
                             list->moves + DEFERRED_MOVE_START + list->badCaptureCount);
}

// The stage's moves with their values: "e2e4:-24000 ...".
std::string namesWithValues(const std::vector<Move>& moves)
{
    std::string text;
    for (Move move : moves) {
        if (!text.empty())
            text += ' ';
        text += moveName(move) + ":" + std::to_string(valueOf(move));
    }
    return text;
}

} // namespace

TEST(MoveGeneration, StartPositionRecordsPieceSetsThenPawnSetsAndOrdersQuietMoves)
{
    struct Case {
        const char* fen;
        int pieceSquares[8];
        const char* quietOrder;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {H1, G1, F1, D1, C1, B1, A1, E1},
         "g1h3 g1f3 b1c3 b1a3 h2h4 h2h3 g2g4 g2g3 f2f4 f2f3 e2e4 e2e3 d2d4 d2d3 c2c4 c2c3 "
         "b2b4 b2b3 a2a4 a2a3"},
        // Black's targets lie in the upper groups: within a group the highest
        // square comes first, so the single step precedes the double step.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
         {H8, G8, F8, D8, C8, B8, A8, E8},
         "g8h6 g8f6 b8c6 b8a6 h7h6 h7h5 g7g6 g7g5 f7f6 f7f5 e7e6 e7e5 d7d6 d7d5 c7c6 c7c5 "
         "b7b6 b7b5 a7a6 a7a5"},
    };
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        Position* p = &context->position;
        MoveList list;
        initMoveList(&list, p, nullptr, history.data(), NO_MOVE, false);
        generateCaptures(&list);
        EXPECT_EQ(list.count, 0);
        ASSERT_EQ(list.targetSetCount, 8);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(list.targetSets[i].square, c.pieceSquares[i]) << c.fen << " set " << i;

        generateQuietMoves(&list);
        EXPECT_EQ(list.targetSetCount, 16);
        EXPECT_EQ(moveNames(stageMoves(&list)), c.quietOrder);
        for (Move move : stageMoves(&list))
            EXPECT_EQ(valueOf(move), -24000);
    }
}

TEST(MoveGeneration, QuietMovesSortByHistoryAndKeepGenerationOrderOnTies)
{
    auto context = makeBoardContext("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Position* p = &context->position;
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    history[getHistoryIndex(parseMoveName("d2d4"), p)] = 300;
    history[getHistoryIndex(parseMoveName("b1c3"), p)] = 300;
    history[getHistoryIndex(parseMoveName("a2a3"), p)] = 7;
    MoveList list;
    initMoveList(&list, p, nullptr, history.data(), NO_MOVE, false);
    generateCaptures(&list);
    generateQuietMoves(&list);
    const std::vector<Move> moves = stageMoves(&list);
    ASSERT_EQ(moves.size(), 20u);
    EXPECT_EQ(namesWithValues({moves[0], moves[1], moves[2], moves[3]}),
              "b1c3:-23700 d2d4:-23700 a2a3:-23993 g1h3:-24000");
    EXPECT_EQ(moveName(moves[19]), "a2a4");
}

TEST(MoveGeneration, CaptureStageValuesLieOnOneScale)
{
    struct Case {
        const char* fen;
        const char* move;
        int value;
        bool deferred; // underpromotions wait in the deferred area
    } cases[] = {
        {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", "e1e2", 0, false},    // king takes a pawn
        {"4k3/8/8/8/3q4/4P3/8/4K3 w - - 0 1", "e3d4", 29, false}, // pawn takes a queen
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", -1, false}, // en passant
        {"4k3/8/8/8/8/2r5/8/N3K3 w - - 0 1", "a1c2", 0, true},    // no capture: not listed
        {"4k3/8/8/8/8/1r6/8/N3K3 w - - 0 1", "a1b3", 22, false},  // knight takes a rook
        {"4k3/8/8/8/8/8/p7/R3K3 w - - 0 1", "a1a2", 2, false},    // rook takes a pawn
        {"4k3/8/8/8/8/8/q7/Q3K3 w - - 0 1", "a1a2", 25, false},   // queen takes a queen
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 4000, false},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", -27996, true},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8b", -27997, true},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", -27998, true},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 4024, false},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", -27974, true},
        {"4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1", "a2b1q", 4012, false}, // black promotes on rank 1
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        MoveList list;
        initMoveList(&list, &context->position, nullptr, nullptr, NO_MOVE, false);
        generateCaptures(&list);
        const Move wanted = parseMoveName(c.move);
        const std::vector<Move> area = c.deferred ? deferredMoves(&list) : stageMoves(&list);
        const std::vector<Move> other = c.deferred ? stageMoves(&list) : deferredMoves(&list);
        int found = 0;
        for (Move move : area)
            if (isSameMove(move, wanted)) {
                found++;
                EXPECT_EQ(valueOf(move), c.value) << c.fen << " " << c.move;
            }
        for (Move move : other)
            EXPECT_FALSE(isSameMove(move, wanted)) << c.fen << " " << c.move;
        // A non-capture (a1c2 above) is in neither area.
        EXPECT_EQ(found, std::string(c.move) == "a1c2" ? 0 : 1) << c.fen << " " << c.move;
    }
}

TEST(MoveGeneration, PromotionsSplitIntoQueensByVictimAndDeferredUnderpromotions)
{
    // b7 can push to b8 and take the rook on a8 or the knight on c8.
    auto context = makeBoardContext("r1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    MoveList list;
    initMoveList(&list, &context->position, nullptr, nullptr, NO_MOVE, false);
    generateCaptures(&list);
    EXPECT_EQ(namesWithValues(stageMoves(&list)), "b7a8q:4024 b7c8q:4012 b7b8q:4000");
    EXPECT_EQ(namesWithValues(deferredMoves(&list)),
              "b7c8r:-27984 b7c8b:-27985 b7c8n:-27986 b7b8r:-27996 b7b8b:-27997 b7b8n:-27998 "
              "b7a8r:-27972 b7a8b:-27973 b7a8n:-27974");
}

TEST(MoveGeneration, HashMoveIsLeftOutOfTheStagesThatWouldRepeatIt)
{
    struct Case {
        const char* fen;
        const char* hash;
        const char* captures; // the capture stage, then the deferred area
        const char* deferred;
    } cases[] = {
        {"r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "", ""},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "", "b7b8r b7b8b b7b8n"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", "b7b8q", "b7b8r b7b8b"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "", ""},
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        MoveList list;
        initMoveList(&list, &context->position, nullptr, nullptr, parseMoveName(c.hash), false);
        generateCaptures(&list);
        EXPECT_EQ(moveNames(stageMoves(&list)), c.captures) << c.fen << " hash " << c.hash;
        EXPECT_EQ(moveNames(deferredMoves(&list)), c.deferred) << c.fen << " hash " << c.hash;
        generateQuietMoves(&list);
        for (Move move : stageMoves(&list))
            EXPECT_FALSE(isSameMove(move, parseMoveName(c.hash))) << c.fen;
    }

    // A quiet hash move: exactly that rook move is missing from the quiet stage.
    auto context = makeBoardContext("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    MoveList list;
    initMoveList(&list, &context->position, nullptr, nullptr, parseMoveName("a1a2"), false);
    generateCaptures(&list);
    generateQuietMoves(&list);
    EXPECT_EQ(moveNames(stageMoves(&list)),
              "a1d1 a1c1 a1b1 a1a4 a1a3 a1a6 a1a5 a1a8 a1a7 e1f2 e1e2 e1d2 e1f1 e1d1");
}

TEST(MoveGeneration, EvasionsComeSortedOnTheirScale)
{
    struct Case {
        const char* fen;
        const char* hash;
        const char* evasions; // names:values in the order returned
    } cases[] = {
        // Double check (rook e8, knight d3): king moves only.
        {"4r1k1/8/8/8/8/3n4/8/4K3 w - - 0 1", "", "e1d2:-24000 e1f1:-24000 e1d1:-24000"},
        // A knight check: the king moves or the knight is taken, no interposition.
        {"4k3/8/8/8/8/3n4/8/3RK3 w - - 0 1", "", "d1d3:8 e1e2:-24000 e1d2:-24000 e1f1:-24000"},
        // A pawn's double step checks: en passant first at the pawn's value.
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "",
         "e5d6:112 e4d5:0 e4f5:-24000 e4f4:-24000 e4d4:-24000 e4f3:-24000 e4e3:-24000 e4d3:-24000"},
        // The hash move goes to the front at 32000.
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "e4f3",
         "e4f3:32000 e5d6:112 e4d5:0 e4f5:-24000 e4f4:-24000 e4d4:-24000 e4e3:-24000 e4d3:-24000"},
        // Interpositions on the first rank: safe next to the king, losing
        // where the rook takes (28000 lower, minus the mover's key).
        {"k7/8/8/3R4/8/8/4N1PP/r6K w - - 0 1", "", "e2g1:-24000 e2c1:-28002 d5d1:-28004"},
        // The same with colours exchanged: interpositions on the eighth rank.
        {"R6k/4n1pp/8/3r4/8/8/8/K7 b - - 0 1", "", "e7g8:-24000 e7c8:-28002 d5d8:-28004"},
        // Taking the checker loses the queen to the pawn: after the king moves.
        {"4k3/8/8/8/8/3p4/1Q2r3/4K3 w - - 0 1", "", "e1f1:-24000 e1d1:-24000 b2e2:-27981"},
        // A pawn on the seventh rank takes the checker with its four promotions.
        {"1b2k3/P7/8/8/8/8/7K/8 w - - 0 1", "",
         "a7b8q:4018 h2h3:-24000 h2g2:-24000 h2h1:-24000 h2g1:-24000 "
         "a7b8r:-27978 a7b8b:-27979 a7b8n:-27980"},
        // A pawn interposes by a double step, onto a square the rook takes.
        {"4k3/8/8/8/K6r/8/3P4/8 w - - 0 1", "",
         "a4b5:-24000 a4a5:-24000 a4b3:-24000 a4a3:-24000 d2d4:-28001"},
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        Position* p = &context->position;
        ASSERT_FALSE(isNotInCheck(p)) << c.fen;
        std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
        MoveList list;
        const Move hash = *c.hash ? parseMoveName(c.hash) : NO_MOVE;
        initMoveList(&list, p, nullptr, history.data(), hash, true);
        generateEvasions(&list);
        EXPECT_EQ(namesWithValues(stageMoves(&list)), c.evasions) << c.fen;
        // Every legal move is among the evasions.
        initMoveList(&list, p, nullptr, history.data(), hash, true);
        EXPECT_EQ(sortedMoveBits(legalMovesOfList(context.get(), &list)), legalMoveSet(p)) << c.fen;
    }
}

TEST(MoveGeneration, EvasionsContainEveryLegalMoveInCheckPositions)
{
    // Checks by every kind of piece, pins, interpositions by pushes and
    // promotions, en passant that does and does not help.
    const char* fens[] = {
        "4k3/8/8/8/b7/8/1P6/3K4 w - - 0 1",   "4k3/8/8/8/8/8/1P6/K6r w - - 0 1",
        "3rk3/8/8/8/8/8/3B4/r2K4 w - - 0 1",  "r3k3/3P4/8/8/8/8/8/4K3 b - - 0 1",
        "4k3/1P6/8/8/8/8/8/r3K3 w - - 0 1",   "1r2k3/P7/8/8/8/8/8/1K6 w - - 0 1",
        "8/8/8/2k5/3Pp3/8/8/4K2B b - d3 0 1", "8/8/8/8/k2Pp3/8/1N6/4K3 b - d3 0 1",
        "4k3/8/8/8/1b6/8/2P5/4K3 w - - 0 1",  "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
        "4k3/8/8/8/7b/8/8/4K2R w K - 0 1",    "r3k2r/8/8/8/8/8/8/R3K1qR w KQkq - 0 1",
        "3k4/3r4/8/8/8/8/8/3K4 w - - 0 1",
    };
    for (const char* fen : fens) {
        auto context = makeBoardContext(fen);
        Position* p = &context->position;
        ASSERT_FALSE(isNotInCheck(p)) << fen;
        MoveList list;
        initMoveList(&list, p, nullptr, nullptr, NO_MOVE, true);
        const std::vector<Move> returned = drainMoveList(&list);
        EXPECT_FALSE(hasRepeatedMove(returned)) << fen << ": " << moveNames(returned);
        initMoveList(&list, p, nullptr, nullptr, NO_MOVE, true);
        EXPECT_EQ(sortedMoveBits(legalMovesOfList(context.get(), &list)), legalMoveSet(p)) << fen;
    }
}

TEST(MoveGeneration, PiecesReachingSquareUseShiftsForPawnsAndSkipCaptures)
{
    struct Case {
        const char* fen;
        int square;
        int colour;
        Bitboard expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", E4, WHITE, setOf({E2})},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", E4, WHITE, 0},
        {"4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", E4, WHITE, setOf({E3})},
        {"4k3/8/8/8/8/3P4/8/4K3 w - - 0 1", E4, WHITE, 0},
        {"4k3/8/8/8/8/3P4/8/4K3 w - - 0 1", D4, WHITE, setOf({D3})},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", E5, BLACK, setOf({E7})},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", E6, BLACK, setOf({E7})},
        {"4k3/4p3/4N3/8/8/8/8/4K3 b - - 0 1", E5, BLACK, 0},
        // First and last rank: nothing behind them, whatever stands ahead.
        {"4k3/2R5/8/8/8/1N6/2PK4/8 w - - 0 1", C1, WHITE, setOf({B3, D2})},
        {"8/2pk4/1n6/8/8/8/2r5/4K3 b - - 0 1", C8, BLACK, setOf({B6, D7})},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", A1, WHITE, 0},
        {"4k3/7p/8/8/8/8/8/4K3 b - - 0 1", H8, BLACK, 0},
        // Sliders through the occupancy (the rook on d1 is blocked by the
        // pawn, which pushes), a knight, the king next door.
        {"4k3/8/8/8/1N1Q4/8/3PK3/B2R4 w - - 0 1", D3, WHITE, setOf({B4, D4, D2, E2})},
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        EXPECT_EQ(getPiecesReachingSquare(&context->position, c.square, c.colour), c.expected)
            << c.fen << " square " << c.square;
    }
}

TEST(MoveGeneration, PawnPushTargetsStopAtBlockersAndTheBoardEdge)
{
    struct Case {
        int colour;
        int square;
        Bitboard occupancy;
        Bitboard expected;
    } cases[] = {
        {WHITE, E2, 0, setOf({E3, E4})}, {WHITE, E2, setOf({E4}), setOf({E3})},
        {WHITE, E2, setOf({E3}), 0},     {WHITE, E3, 0, setOf({E4})},
        {WHITE, H7, 0, setOf({H8})},     {WHITE, H8, 0, 0},
        {BLACK, D7, 0, setOf({D6, D5})}, {BLACK, D7, setOf({D5}), setOf({D6})},
        {BLACK, D2, 0, setOf({D1})},     {BLACK, A1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getPawnPushTargets(c.colour, c.square, c.occupancy), c.expected)
            << "colour " << c.colour << " square " << c.square;
}

TEST(MoveGeneration, CheckingMovesFindDirectDiscoveredAndCastlingChecks)
{
    struct Case {
        const char* fen;
        const char* mustContain; // space-separated checks that must be generated
    } cases[] = {
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1 h1f1 h1h8"},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1 a1a8"},
        // A knight in front of the rook on the file: every knight move
        // discovers check.
        {"4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", "e4d6 e4f6 e4c5 e4g5 e4c3 e4g3 e4d2 e4f2"},
        // A bishop behind a pawn on the long diagonal: both pushes discover.
        {"7k/8/8/8/8/8/1P6/B6K w - - 0 1", "b2b3 b2b4"},
        {"3k4/8/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7"},
        {"4k3/8/8/1N6/8/8/8/4K3 w - - 0 1", "b5c7 b5d6"},
        {"4k3/8/8/4n3/8/8/8/2B1K3 w - - 0 1", ""},
        // The king itself uncovers the rook.
        {"R1K1k3/8/8/8/8/8/8/8 w - - 0 1", "c8b7 c8c7 c8d7"},
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        Position* p = &context->position;
        for (bool includeCaptures : {true, false}) {
            MoveList list;
            initCheckingMoveList(&list, p, nullptr);
            generateCaptures(&list);
            generateCheckingMoves(&list, includeCaptures);
            const std::vector<Move> generated = stageMoves(&list);
            EXPECT_EQ(sortedMoveBits(generated),
                      sortedMoveBits(checkingMovesByMaking(context.get(), includeCaptures)))
                << c.fen << ": " << moveNames(generated);
            const std::string names = " " + moveNames(generated) + " ";
            std::string wanted = c.mustContain;
            for (size_t start = 0; start < wanted.size();) {
                size_t end = wanted.find(' ', start);
                if (end == std::string::npos)
                    end = wanted.size();
                const std::string name = wanted.substr(start, end - start);
                EXPECT_NE(names.find(" " + name + " "), std::string::npos)
                    << c.fen << " lacks " << name;
                start = end + 1;
            }
        }
    }
}

TEST(MoveGeneration, PushesToTheSeventhLeaveOutHashMoveAndTriedKillers)
{
    const char* fen = "4k3/4n3/1P2P2P/8/8/8/8/4K3 w - - 0 1";
    auto context = makeBoardContext(fen);
    Position* p = &context->position;
    MoveList list;
    initMoveList(&list, p, nullptr, nullptr, NO_MOVE, false);
    generatePawnPushesToSeventh(&list);
    EXPECT_EQ(namesWithValues(stageMoves(&list)), "h6h7:-24000 b6b7:-24000");

    initMoveList(&list, p, nullptr, nullptr, parseMoveName("h6h7"), false);
    generatePawnPushesToSeventh(&list);
    EXPECT_EQ(moveNames(stageMoves(&list)), "b6b7");

    Move killers[4] = {parseMoveName("b6b7") | (WHITE_PAWN << 16), NO_MOVE, NO_MOVE, NO_MOVE};
    initMoveList(&list, p, killers, nullptr, NO_MOVE, false);
    list.killerTried[0] = 1;
    list.killerTried[1] = list.killerTried[2] = list.killerTried[3] = 0;
    generatePawnPushesToSeventh(&list);
    EXPECT_EQ(moveNames(stageMoves(&list)), "h6h7");
}

TEST(MoveGeneration, PositionWithTheMostLegalMovesFitsTheStages)
{
    // 218 legal moves for white, the most any position has.
    auto context = makeBoardContext("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    Position* p = &context->position;
    MoveList list;
    initMoveList(&list, p, nullptr, nullptr, NO_MOVE, false);
    const std::vector<Move> returned = drainMoveList(&list);
    EXPECT_FALSE(hasRepeatedMove(returned));
    initMoveList(&list, p, nullptr, nullptr, NO_MOVE, false);
    const std::vector<Move> legal = legalMovesOfList(context.get(), &list);
    EXPECT_EQ(legal.size(), 218u);
    EXPECT_EQ(sortedMoveBits(legal), legalMoveSet(p));
}
