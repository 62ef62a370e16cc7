// The staged picker: its tables, the order of stages on fixed positions,
// the killer rules, the capture split, and what a finished list returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_testing.h"
#include "core/attacks.h"
#include "core/makemove.h"
#include "core/movegeneration.h"
#include "core/movepicker.h"
#include "core/position.h"
#include "picker_testing.h"

namespace {

// Values are held as 16 unsigned bits, so the casts bring the sign back: -24000 is stored as 41536
// and would print as that without the int16_t step.
int valueOf(Move move) { return (int16_t)(uint16_t)getMoveValue(move); }

const char* stageName(int stage)
{
    // The position in this table is the stage number, so the order must match the stage constants.
    // A stage added past 10 prints as "?" until both this list and the bound below grow.
    static const char* names[] = {"hash", "end",      "captures", "qcaptures",  "killers", "quiet",
                                  "bad",  "evasions", "checks",   "safechecks", "pushes"};
    return stage >= 0 && stage <= 10 ? names[stage] : "?";
}

// "stage:move:value" for every move until NO_MOVE.
std::string drainWithStages(MoveList* list)
{
    std::string text;
    Move move;
    // The guard ends the loop when a faulty list never returns NO_MOVE, so the test fails on its
    // text instead of hanging.
    int guard = 0;
    while ((move = getNextMove(list)) != NO_MOVE && guard++ < 1000) {
        if (!text.empty())
            text += ' ';
        // The stage is read after getNextMove, since that call may step over several empty stages
        // before it finds a move. Read earlier, the name could belong to the previous move's
        // stage.
        text += std::string(stageName(moveStageSequence[list->stageIndex])) + ":" + moveName(move) +
                ":" + std::to_string(valueOf(move));
    }
    return text;
}

// A killer carries the code of the piece that made it in the bits from 16 up, where a generated
// move has its value. The killer stage compares that code with the piece now on the from square.
Move killerWord(const char* name, int pieceCode)
{
    return parseMoveName(name) | ((Move)pieceCode << 16);
}

} // namespace

TEST(MovePicker, InitialiserWritesOrderTables)
{
    EXPECT_EQ(initialiseMoveGeneration(), 0);
    // Entries 2k and 2k+1 are equal, so the low bit of a piece code does not affect ordering. The
    // capture values expected further down all fit 6 * victim key - mover key: pawn (1) takes
    // knight (2) gives 12 - 1 = 11, rook (4) takes knight gives 8.
    const int keys[16] = {0, 0, 0, 0, 6, 6, 4, 4, 2, 2, 3, 3, 1, 1, 5, 5};
    // Only a queen gets a positive value. The other three pieces lie below -24000, the value of a
    // quiet move without history, in the order rook, bishop, knight.
    const int promotions[16] = {0,      0,      0,      0,      0, 0, -27996, -27996,
                                -27998, -27998, -27997, -27997, 0, 0, 4000,   4000};
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(captureOrderKey[i], keys[i]) << i;
        EXPECT_EQ(promotionOrderValue[i], promotions[i]) << i;
    }
}

TEST(MovePicker, QuietMoveAndPromotionOrderHelpers)
{
    // The position offers the two moves that reach an empty square and still are not quiet: the
    // en-passant capture e5d6 and the promotion b7b8q.
    auto context = makeBoardContext("r3k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1");
    const Position* p = &context->position;
    struct Case {
        const char* move;
        bool quiet;
    } cases[] = {{"e1e2", true},   {"e5e6", true},   {"e5d6", false},
                 {"b7b8q", false}, {"b7a8q", false}, {"e1d1", true}};
    for (const Case& c : cases)
        EXPECT_EQ(isQuietMove(parseMoveName(c.move), p), c.quiet) << c.move;
    // A promotion that captures adds 6 * victim key to the piece's own value. The rook on a8 has
    // key 4, so a queen gives 4000 + 24 = 4024 and a bishop -27997 + 24 = -27973. On the empty b8
    // nothing is added.
    EXPECT_EQ(getPromotionOrderValue(p->board, A8, QUEEN), 4024);
    EXPECT_EQ(getPromotionOrderValue(p->board, B8, KNIGHT), -27998);
    EXPECT_EQ(getPromotionOrderValue(p->board, A8, BISHOP), -27973);
}

TEST(MovePicker, StandardPlanRunsHashGoodCapturesKillersQuietAndLosingCaptures)
{
    // e4xd5 and Nc3xd5 win or trade the knight; Rd1xd5 loses the rook to
    // e6xd5 and waits for the end.
    auto context = makeBoardContext("6k1/8/4p3/3n4/4P3/2N5/8/3R2K1 w - - 0 1");
    Position* p = &context->position;
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    // A quiet move is valued at -24000 plus its history, so d1d4 comes out at -23900 and leads the
    // quiet stage.
    history[getHistoryIndex(parseMoveName("d1d4"), p)] = 100;
    // With 900 this move would head the quiet stage at -23100 if the killer stage did not keep it
    // from coming again.
    history[getHistoryIndex(parseMoveName("c3b5"), p)] = 900; // a killer: returned once only
    // The third killer, g1f2, is playable but sits in the older pair, which is not consulted once
    // one of the first two is returned. It therefore turns up among the quiet moves.
    Move killers[4] = {killerWord("c3b5", WHITE_KNIGHT), killerWord("g1h1", WHITE_KING),
                       killerWord("g1f2", WHITE_KING), NO_MOVE};
    MoveList list;
    initMoveList(&list, p, killers, history.data(), packMoveWithValue(D1, D2, 0, 77), false);
    // The text also fixes the order among moves of equal value, so a change in the order of
    // generation fails here even when the stages are right.
    EXPECT_EQ(
        drainWithStages(&list),
        "hash:d1d2:77 captures:e4d5:11 captures:c3d5:10 killers:c3b5:4 killers:g1h1:3 "
        "quiet:d1d4:-23900 quiet:c3e2:-24000 quiet:c3a2:-24000 quiet:c3b1:-24000 quiet:c3a4:-24000 "
        "quiet:d1f1:-24000 quiet:d1e1:-24000 quiet:d1c1:-24000 quiet:d1b1:-24000 quiet:d1a1:-24000 "
        "quiet:d1d3:-24000 quiet:g1h2:-24000 quiet:g1g2:-24000 quiet:g1f2:-24000 quiet:g1f1:-24000 "
        "quiet:e4e5:-24000 bad:d1d5:8");

    // The quiescence plans keep the good captures and drop the losing one.
    initQuiescenceMoveList(&list, p, killers, history.data(), -1, false);
    EXPECT_EQ(drainWithStages(&list), "qcaptures:e4d5:11 qcaptures:c3d5:10");
    initQuiescenceMoveList(&list, p, killers, history.data(), 0, false);
    EXPECT_EQ(drainWithStages(&list), "captures:e4d5:11 captures:c3d5:10");
}

TEST(MovePicker, HashMoveComesFirstExactlyAsPassedAndNeverAgain)
{
    auto context = makeBoardContext("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Position* p = &context->position;
    const Move hash = packMoveWithValue(E2, E4, 0, 1234);
    for (int plan = 0; plan < 2; plan++) {
        MoveList list;
        if (plan == 0)
            initMoveList(&list, p, nullptr, nullptr, hash, false);
        else
            initReducedMoveList(&list, p, nullptr, nullptr, hash, false);
        // The whole word is compared, so the value 1234 must survive as well as the squares.
        EXPECT_EQ(getNextMove(&list), hash);
        const std::vector<Move> rest = drainMoveList(&list);
        for (Move move : rest)
            EXPECT_FALSE(isSameMove(move, hash)) << plan;
        // The start position has 20 moves, which leaves 19 after the hash move. The reduced plan
        // is not counted because it leaves out ordinary quiet moves.
        if (plan == 0) {
            EXPECT_EQ(rest.size(), 19u);
        }
    }

    // In check the evasion stage lifts the hash move to the front.
    auto check = makeBoardContext("4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1");
    MoveList list;
    initMoveList(&list, &check->position, nullptr, nullptr, parseMoveName("e4f3"), true);
    // Nothing is generated at initialisation. The evasions are produced by the first getNextMove,
    // so the position must still be the same at that point.
    EXPECT_EQ(list.count, 0);
    const std::vector<Move> evasions = drainMoveList(&list);
    ASSERT_FALSE(evasions.empty());
    EXPECT_EQ(moveName(evasions[0]), "e4f3");
    // In this plan the hash move is not handed back as passed: it is found among the generated
    // evasions and gets 32000, close to the int16_t maximum of 32767, to sort first.
    EXPECT_EQ(valueOf(evasions[0]), 32000);
    EXPECT_FALSE(hasRepeatedMove(evasions));
}

TEST(MovePicker, StartPositionGivesTwentyQuietMovesThenEnds)
{
    auto context = makeBoardContext("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Move killers[4] = {NO_MOVE, NO_MOVE, NO_MOVE, NO_MOVE};
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    MoveList list;
    initMoveList(&list, &context->position, killers, history.data(), NO_MOVE, false);
    // With no captures, killers or history, all 20 moves fall in the quiet stage with the same
    // value, so this pins the plain generation order: knights first, then pawns from the h-file to
    // the a-file.
    EXPECT_EQ(drainWithStages(&list),
              "quiet:g1h3:-24000 quiet:g1f3:-24000 quiet:b1c3:-24000 quiet:b1a3:-24000 "
              "quiet:h2h4:-24000 quiet:h2h3:-24000 quiet:g2g4:-24000 quiet:g2g3:-24000 "
              "quiet:f2f4:-24000 quiet:f2f3:-24000 quiet:e2e4:-24000 quiet:e2e3:-24000 "
              "quiet:d2d4:-24000 quiet:d2d3:-24000 quiet:c2c4:-24000 quiet:c2c3:-24000 "
              "quiet:b2b4:-24000 quiet:b2b3:-24000 quiet:a2a4:-24000 quiet:a2a3:-24000");
}

TEST(MovePicker, KillerStageAcceptsOnlyPlayableQuietKillersOfTheSamePiece)
{
    struct Case {
        const char* fen;
        // Slots 0 and 1 belong to this ply, slots 2 and 3 to two plies up. A returned killer has
        // the value 4 minus its slot, so a move from slot 2 shows 2 even when it is the first one
        // returned.
        Move killers[4];
        const char* hash;
        const char* killerStage; // the killers returned, in order
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {killerWord("g1f3", WHITE_KNIGHT), killerWord("e2e4", WHITE_PAWN),
          killerWord("b1c3", WHITE_KNIGHT), killerWord("d2d4", WHITE_PAWN)},
         "",
         "g1f3:4 e2e4:3"},
        // Neither of this ply's killers is playable: those of two plies up.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {killerWord("g1e2", WHITE_KNIGHT), killerWord("e2e5", WHITE_PAWN),
          killerWord("b1c3", WHITE_KNIGHT), killerWord("d2d4", WHITE_PAWN)},
         "",
         "b1c3:2 d2d4:1"},
        // One of this ply's killers is playable: the older ones are ignored.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {killerWord("g1e2", WHITE_KNIGHT), killerWord("e2e4", WHITE_PAWN),
          killerWord("b1c3", WHITE_KNIGHT), NO_MOVE},
         "",
         "e2e4:3"},
        // Another piece's code, the hash move, a capture, en passant.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {killerWord("g1f3", WHITE_BISHOP), killerWord("e2e4", WHITE_PAWN), NO_MOVE, NO_MOVE},
         "e2e4",
         ""},
        {"4k3/8/8/3pP3/8/8/3r4/R3K3 w - d6 0 1",
         {killerWord("e5d6", WHITE_PAWN), killerWord("e1d2", WHITE_KING),
          killerWord("a1a7", WHITE_ROOK), killerWord("e1f1", WHITE_KING)},
         "",
         "a1a7:2 e1f1:1"},
        // Castling is a killer like any quiet king move.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         {killerWord("e1g1", WHITE_KING), NO_MOVE, NO_MOVE, NO_MOVE},
         "",
         "e1g1:4"},
        // A stored black piece code on a white move never matches.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         {killerWord("h1h5", BLACK_ROOK), NO_MOVE, NO_MOVE, NO_MOVE},
         "",
         ""},
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        Move killers[4] = {c.killers[0], c.killers[1], c.killers[2], c.killers[3]};
        MoveList list;
        initMoveList(&list, &context->position, killers, nullptr,
                     *c.hash ? parseMoveName(c.hash) : NO_MOVE, false);
        std::string killerStage;
        std::vector<Move> all;
        Move move;
        while ((move = getNextMove(&list)) != NO_MOVE && all.size() < 1000) {
            // Each move is recorded before the stage test below skips it, because the checks after
            // the loop need the moves of all stages.
            all.push_back(move);
            if (moveStageSequence[list.stageIndex] != stageKillerMoves)
                continue;
            if (!killerStage.empty())
                killerStage += ' ';
            killerStage += moveName(move) + ":" + std::to_string(valueOf(move));
        }
        EXPECT_EQ(killerStage, c.killerStage) << c.fen;
        // Returned or not, each killer's move comes exactly as often as it is
        // pseudo-legal: a rejected killer still comes in its own stage.
        EXPECT_FALSE(hasRepeatedMove(all)) << c.fen << ": " << moveNames(all);
        // Both sides are sorted, so only the set of moves counts and not the stage that gave them.
        // The list is pseudo-legal: a caller still has to reject moves that leave its king
        // attacked.
        EXPECT_EQ(sortedMoveBits(all), sortedMoveBits(pseudoLegalMoves(&context->position)))
            << c.fen;
    }
}

TEST(MovePicker, CaptureSplitReturnsEvenTradesAtOnceAndDefersLosingOnes)
{
    // In the first row e4f5 scores 6 * 2 - 1 = 11 and e4d5 scores 6 * 1 - 1 = 5. En passant lands
    // on an empty square, whose key is 0, hence -1. The last row shows that the standard plan
    // still returns a king capture of a protected pawn, which is not legal.
    struct Case {
        const char* fen;
        const char* plan; // "standard" or "quiescence"
        const char* expected;
    } cases[] = {
        // Pawn takes knight and pawn at once; the knight's capture of a
        // pawn that a pawn protects is deferred, and dropped here.
        {"4k3/8/4p3/3p1n2/4P3/2N5/8/4K3 w - - 0 1", "quiescence",
         "qcaptures:e4f5:11 qcaptures:e4d5:5"},
        // An undefended en-passant capture after the other good captures.
        {"4k3/8/8/2npP3/8/8/8/2R1K3 w - d6 0 1", "quiescence",
         "qcaptures:c1c5:8 qcaptures:e5d6:-1"},
        // A king capture is good only where the opponent does not attack.
        {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", "quiescence", "qcaptures:e1e2:0"},
        {"4k3/8/8/8/8/5p2/4p3/4K3 w - - 0 1", "quiescence", ""},
        {"4k3/8/8/8/8/5p2/4p3/4K3 w - - 0 1", "standard", "bad:e1e2:0"},
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        MoveList list;
        // Any other plan text runs the standard plan, so a misspelt name in a row would not be
        // reported as such.
        const bool quiescence = std::string(c.plan) == "quiescence";
        if (quiescence)
            initQuiescenceMoveList(&list, &context->position, nullptr, nullptr, -1, false);
        else
            initMoveList(&list, &context->position, nullptr, nullptr, NO_MOVE, false);
        std::string text = drainWithStages(&list);
        if (!quiescence) {
            // Only the captures and bad captures matter here.
            std::string kept;
            size_t start = 0;
            while (start < text.size()) {
                size_t end = text.find(' ', start);
                if (end == std::string::npos)
                    end = text.size();
                const std::string item = text.substr(start, end - start);
                // Searching backwards from position 0 can match only at the start of the item,
                // which makes this a prefix test.
                if (item.rfind("quiet:", 0) != 0)
                    kept += (kept.empty() ? "" : " ") + item;
                // For the last item this goes one past the end of the text, and the loop condition
                // then stops.
                start = end + 1;
            }
            text = kept;
        }
        EXPECT_EQ(text, c.expected) << c.fen;
    }

    // The standard plan returns the losing knight capture after every quiet move.
    auto context = makeBoardContext("4k3/8/4p3/3p1n2/4P3/2N5/8/4K3 w - - 0 1");
    MoveList list;
    initMoveList(&list, &context->position, nullptr, nullptr, NO_MOVE, false);
    const std::vector<Move> moves = drainMoveList(&list);
    // Three moves are the least for which the first, second and last are different entries. The
    // assertion also keeps the indexing below within bounds.
    ASSERT_GE(moves.size(), 3u);
    EXPECT_EQ(moveName(moves[0]), "e4f5");
    EXPECT_EQ(moveName(moves[1]), "e4d5");
    EXPECT_EQ(moveName(moves.back()), "c3d5");
    // The bounds leave out the two good captures at the front and the deferred one at the back, so
    // everything between them must be quiet.
    for (size_t i = 2; i + 1 < moves.size(); i++)
        EXPECT_TRUE(isQuietMove(moves[i], &context->position)) << moveName(moves[i]);
}

TEST(MovePicker, UnderpromotionsComeOnlyInTheBadCaptureStage)
{
    auto context = makeBoardContext("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    MoveList list;
    initMoveList(&list, &context->position, nullptr, nullptr, NO_MOVE, false);
    const std::string standard = drainWithStages(&list);
    EXPECT_EQ(standard.substr(0, standard.find(' ')), "captures:b7b8q:4000");
    const std::string underpromotions = "bad:b7b8r:-27996 bad:b7b8b:-27997 bad:b7b8n:-27998";
    // Without this the unsigned subtraction below could wrap around when the text is too short.
    ASSERT_GT(standard.size(), underpromotions.size());
    EXPECT_EQ(standard.substr(standard.size() - underpromotions.size()), underpromotions);
    // In the expected tail "b8r" starts at offset 6, after "bad:b7". As find gives the first
    // occurrence, this proves that the rook promotion did not also appear in an earlier stage.
    EXPECT_EQ(standard.find("b8r"), standard.size() - underpromotions.size() + 6);
    initQuiescenceMoveList(&list, &context->position, nullptr, nullptr, -1, false);
    EXPECT_EQ(drainWithStages(&list), "qcaptures:b7b8q:4000");
    initCheckingMoveList(&list, &context->position, nullptr);
    // A rook on b8 would check the king on e8 along the empty rank, yet the checking plan leaves
    // this promotion out too.
    EXPECT_EQ(drainWithStages(&list).find("b8r"), std::string::npos);
}

TEST(MovePicker, SafeQuietChecksSkipChecksThatLoseThePiece)
{
    // Ra8+ loses the rook to the knight; Rh8+ and Re1+ are safe.
    auto context = makeBoardContext("4k3/8/1n6/8/8/8/8/R5KR w - - 0 1");
    MoveList list;
    // The argument 0 is what brings in the safe check stage. There is nothing to capture, so the
    // list starts directly with the checks.
    initQuiescenceMoveList(&list, &context->position, nullptr, nullptr, 0, false);
    EXPECT_EQ(drainWithStages(&list), "safechecks:h1h8:-24000 safechecks:a1e1:-24000");
    // The checking plan keeps the unsafe check.
    initCheckingMoveList(&list, &context->position, nullptr);
    EXPECT_EQ(drainWithStages(&list), "checks:h1h8:-24000 checks:a1a8:-24000 checks:a1e1:-24000");
}

TEST(MovePicker, ReducedPlanReturnsACheckingPushToTheSeventhTwice)
{
    auto context = makeBoardContext("3k4/8/4P3/8/8/8/8/4K3 w - - 0 1");
    MoveList list;
    Move killers[4] = {NO_MOVE, NO_MOVE, NO_MOVE, NO_MOVE};
    // The check stage and the push stage generate separately, and neither drops what the other has
    // returned. Code that walks this plan must cope with seeing e6e7 twice. The king's quiet moves
    // do not come at all.
    initReducedMoveList(&list, &context->position, killers, nullptr, NO_MOVE, false);
    EXPECT_EQ(drainWithStages(&list), "checks:e6e7:-24000 pushes:e6e7:-24000");
}

TEST(MovePicker, FinishedListsKeepReturningNoMove)
{
    auto context =
        makeBoardContext("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    Position* p = &context->position;
    Move killers[4] = {NO_MOVE, NO_MOVE, NO_MOVE, NO_MOVE};
    // The default case takes any number not listed, so a new plan needs its own case and a higher
    // bound here.
    for (int plan = 0; plan < 7; plan++) {
        MoveList list;
        switch (plan) {
        case 0:
            initMoveList(&list, p, killers, nullptr, NO_MOVE, false);
            break;
        case 1:
            initMoveList(&list, p, killers, nullptr, NO_MOVE, true);
            break;
        case 2:
            initReducedMoveList(&list, p, killers, nullptr, NO_MOVE, false);
            break;
        case 3:
            initQuiescenceMoveList(&list, p, killers, nullptr, 0, false);
            break;
        case 4:
            initQuiescenceMoveList(&list, p, killers, nullptr, -1, false);
            break;
        case 5:
            initCheckingMoveList(&list, p, nullptr);
            break;
        default:
            initRootMoveList(&list, p);
            break;
        }
        drainMoveList(&list);
        const int endIndex = list.stageIndex;
        // A drained list must rest on its end entry. If later calls moved the index on,
        // getNextMove would go on to read whatever follows that entry in moveStageSequence.
        EXPECT_EQ(moveStageSequence[endIndex], stageEnd) << plan;
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(getNextMove(&list), NO_MOVE) << plan;
        EXPECT_EQ(list.stageIndex, endIndex) << plan;
    }
}
