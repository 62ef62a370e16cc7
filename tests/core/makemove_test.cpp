// Making and unmaking moves: published perft counts, incremental fields
// against a full recomputation, exact restoration, and the special moves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "board_testing.h"
#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"
#include "perft.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The budget caps the leaf count of one record at its chosen depth, not the work of the whole
// test. From the usual starting position the counts run 20, 400, 8902, 197281, 4865609, so this
// branch stops at depth 4 while the 5000000 of the default branch allows depth 5.
constexpr uint64_t PERFT_NODE_BUDGET = 400000;
constexpr int CHECKED_TREE_DEPTH = 2;
#elif defined(__i386__)
constexpr uint64_t PERFT_NODE_BUDGET = 1000000;
constexpr int CHECKED_TREE_DEPTH = 3;
#else
constexpr uint64_t PERFT_NODE_BUDGET = 5000000;
constexpr int CHECKED_TREE_DEPTH = 3;
#endif

// Every field that a make keeps incrementally, against derivePositionData
// on a copy of the same board.
void expectConsistent(const Position* p, const char* where)
{
    // The derivation overwrites fields in place, so it runs on a copy and the position under test
    // stays as the make left it.
    Position derived = *p;
    derivePositionData(&derived);
    // The label is attached to each failure below, since one make may break several fields and the
    // expectations do not stop at the first.
    SCOPED_TRACE(where);
    EXPECT_EQ(p->hashValue, derived.hashValue);
    EXPECT_EQ(p->pawnKey, derived.pawnKey);
    EXPECT_EQ(p->balance, derived.balance);
    EXPECT_EQ(p->materialSignature, derived.materialSignature);
    EXPECT_EQ(p->materialWeight, derived.materialWeight);
    EXPECT_EQ(p->phase, derived.phase);
    EXPECT_EQ(p->castlingRights, derived.castlingRights);
    EXPECT_EQ(p->enPassantSquare, derived.enPassantSquare);
    EXPECT_EQ(p->occupied, derived.occupied);
    for (int c = 0; c < 2; c++) {
        EXPECT_EQ(p->piecesOfColor[c], derived.piecesOfColor[c]);
        EXPECT_EQ(p->kingSquare[c], derived.kingSquare[c]);
        EXPECT_EQ(p->pieceCount[c], derived.pieceCount[c]);
        EXPECT_EQ(p->pawnCount[c], derived.pawnCount[c]);
    }
    for (int code = 0; code < 16; code++)
        EXPECT_EQ(p->piecesOfCode[code], derived.piecesOfCode[code]) << "code " << code;
}

// The largest published depth whose count fits the budget.
int affordableDepth(const PerftRecord& record)
{
    // Stays 0 when the record has no counts or even depth 1 exceeds the budget; callers must check
    // this before using depth - 1 as an index.
    int depth = 0;
    // counts[d] belongs to depth d + 1. The loop does not stop at the first count over the budget,
    // so a deeper but smaller count would still be chosen.
    for (size_t d = 0; d < record.counts.size(); d++)
        if (record.counts[d] <= PERFT_NODE_BUDGET)
            depth = (int)d + 1;
    return depth;
}

} // namespace

TEST(MakeMove, PerftMatchesPublishedCounts)
{
    std::vector<PerftRecord> records = readPerftRecords();
    // Without this check an unreadable file would give an empty list, and the loop would pass
    // without testing anything.
    ASSERT_GE(records.size(), 10u) << "tests/data/perft.epd missing or unreadable";
    for (const PerftRecord& record : records) {
        auto context = makeBoardContext(record.fen.c_str());
        int depth = affordableDepth(record);
        // Depth 0 would turn the index depth - 1 below into an access outside the counts.
        ASSERT_GT(depth, 0) << record.fen;
        EXPECT_EQ(countPerftLeaves(context.get(), depth), record.counts[depth - 1])
            << record.fen << " depth " << depth;
        // A ply other than 0 means that some make in the tree was not paired with an unmake, which
        // a correct leaf count alone would not reveal.
        EXPECT_EQ(context->ply, 0);
    }
}

// In the trees of every published position: after each make the
// incremental fields equal a recomputation and the ply record and key
// history hold the position before the move; the unmake restores the
// position byte for byte; both make forms give the same position.
TEST(MakeMove, IncrementalFieldsAndExactRestorationInPerftTrees)
{
    std::vector<PerftRecord> records = readPerftRecords();
    ASSERT_FALSE(records.empty());
    // One heap copy is reused for all nodes; it is overwritten with the walk's context at each of
    // them.
    auto searchCopy = std::make_unique<BoardContext>();
    for (const PerftRecord& record : records) {
        SCOPED_TRACE(record.fen);
        auto context = makeBoardContext(record.fen.c_str());
        // Counted per record. Above 3, the remaining nodes return at once, so one broken make does
        // not flood the output.
        int failures = 0;
        // The walk gets one ply less because the callback itself makes each legal move of the node
        // it visits, which adds the last ply.
        walkLegalTree(context.get(), CHECKED_TREE_DEPTH - 1, [&](BoardContext* ctx, int) {
            if (failures > 3)
                return;
            Move moves[PERFT_MOVE_CAPACITY];
            int n = generateLegalMoves(&ctx->position, moves);
            Position before;
            // Copies the raw bytes, padding included, because the comparison after the unmake
            // covers all bytes of the structure.
            std::memcpy(&before, &ctx->position, sizeof before);
            int ply = ctx->ply;
            // The search form works on a copy: savePlyState, then makeSearchMove.
            std::memcpy(searchCopy.get(), ctx, sizeof(BoardContext));
            // Saved once for all n moves: each unmake brings the copy back to this ply, so the
            // same record serves the next makeSearchMove.
            savePlyState(searchCopy.get());
            for (int i = 0; i < n; i++) {
                EXPECT_EQ(makeMove(ctx, moves[i]), MAKE_DONE);
                EXPECT_EQ(ctx->ply, ply + 1);
                // The key of the position at ply n lies at KEY_HISTORY_ROOT + n, so the slot for
                // the old ply must hold the key from before the move.
                EXPECT_EQ(ctx->keyHistory[KEY_HISTORY_ROOT + ply], before.hashValue);
                // The move is stored in the record of the ply it was played from, not in that of
                // the ply it leads to.
                EXPECT_EQ(ctx->plyRecords[ply].currentMove, moves[i]);
                expectConsistent(&ctx->position, "after makeMove");
                EXPECT_EQ(makeSearchMove(searchCopy.get(), moves[i]), MAKE_DONE);
                // Compared while the move stands in both contexts, so this must come before the
                // two unmakes.
                EXPECT_EQ(std::memcmp(&searchCopy->position, &ctx->position, sizeof(Position)), 0)
                    << "makeSearchMove differs from makeMove";
                unmakeMove(searchCopy.get());
                unmakeMove(ctx);
                EXPECT_EQ(ctx->ply, ply);
                if (std::memcmp(&before, &ctx->position, sizeof before) != 0 ||
                    std::memcmp(&before, &searchCopy->position, sizeof before) != 0) {
                    ADD_FAILURE() << "unmake did not restore " << getFromSquare(moves[i]) << "-"
                                  << getToSquare(moves[i]);
                    failures++;
                    // Puts the right position back, so that the remaining moves of this node do
                    // not fail merely because an earlier unmake did.
                    std::memcpy(&ctx->position, &before, sizeof before);
                }
            }
            // HasFailure stays true for the rest of the test once anything has failed. From then
            // on each node adds at least one, so a record gets at most four checked nodes before
            // the early return takes over.
            if (::testing::Test::HasFailure())
                failures++;
        });
    }
}

TEST(MakeMove, NullMovePassesTheTurnOnly)
{
    // White has a castling right, an en-passant square and a clock of 7, so each field that a null
    // move must keep or clear starts with a telling value.
    auto context = makeBoardContext("4k3/8/8/3pP3/8/8/8/4K2R w K d6 7 30");
    Position before = context->position;
    // If the set-up had dropped d6, the later check for -1 would pass without proving that the
    // make clears the square.
    ASSERT_EQ(before.enPassantSquare, D6);
    // A move whose from and to squares are equal is the null move.
    EXPECT_EQ(makeMove(context.get(), packMove(E1, E1, 0)), MAKE_DONE);
    const Position* p = &context->position;
    EXPECT_EQ(p->activeColor, BLACK);
    EXPECT_EQ(p->enPassantSquare, -1);
    // Neither counted up nor reset, unlike any other move.
    EXPECT_EQ(p->halfMoveClock, 7);
    EXPECT_EQ(p->castlingRights, 1);
    EXPECT_EQ(p->occupied, before.occupied);
    expectConsistent(p, "null move");
    unmakeMove(context.get());
    // p points into the context, so it now shows the position after the unmake.
    EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0);
}

TEST(MakeMove, DoubleStepSetsEnPassantSquareEvenWithoutCapturer)
{
    auto context = makeBoardContext("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // The expected key is built by hand from this one instead of through derivePositionData, so an
    // error shared by the make and the derivation would still show.
    uint64_t keyBefore = context->position.hashValue;
    makeMove(context.get(), parseMoveName("e2e4"));
    EXPECT_EQ(context->position.enPassantSquare, E3);
    // Key: complemented for the side, the pawn moved, plus the e3 key.
    uint64_t expected =
        ~keyBefore ^ zobristKeys[WHITE_PAWN][E2] ^ zobristKeys[WHITE_PAWN][E4] ^ zobristKeys[0][E3];
    EXPECT_EQ(context->position.hashValue, expected);
}

// Castling results: 1 when the king starts on or crosses an attacked
// square, 0 otherwise (the target square is left to the legality test).
TEST(MakeMove, CastlingReportsAttackedStartOrCrossing)
{
    struct Case {
        const char* fen;
        const char* move;
        int result;
        // Read only when the result is MAKE_DONE; the rows with an attacked start or crossing
        // leave it false.
        bool kingAttackedAfter;
    };
    // The rook on g8 attacks only the target g1, so that make succeeds and the legality test must
    // reject it. The rook on b8 attacks only b1, which the white rook crosses but the king does
    // not, so that castling is legal.
    const Case cases[] = {
        {"5rk1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", MAKE_CASTLING_ATTACKED, false},  // f1 attacked
        {"k5r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", MAKE_DONE, true},                // g1 only
        {"4r1k1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", MAKE_CASTLING_ATTACKED, false}, // in check
        {"3r2k1/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", MAKE_CASTLING_ATTACKED, false}, // d1 attacked
        {"1r4k1/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", MAKE_DONE, false}, // b1 only: legal
        {"r3k3/8/8/8/7B/8/8/6K1 b q - 0 1", "e8c8", MAKE_CASTLING_ATTACKED, false}, // d8 by bishop
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", MAKE_DONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        auto context = makeBoardContext(c.fen);
        Position before = context->position;
        EXPECT_EQ(makeMove(context.get(), parseMoveName(c.move)), c.result);
        // Each FEN starts with clock 0, so this fails if castling is counted as a quiet move.
        EXPECT_EQ(context->position.halfMoveClock, 0);
        if (c.result == MAKE_DONE) {
            // isPositionLegal looks at the position after the move and returns 0 when the side
            // that just moved has left its king attacked.
            EXPECT_EQ(isPositionLegal(&context->position) == 0, c.kingAttackedAfter);
        }
        expectConsistent(&context->position, c.move);
        // Unmade whatever the result was: after MAKE_CASTLING_ATTACKED too, the pair must give
        // back the starting position exactly.
        unmakeMove(context.get());
        EXPECT_EQ(std::memcmp(&before, &context->position, sizeof before), 0);
    }
}

TEST(MakeMove, RookCaptureOnCornerRemovesThatRight)
{
    // One move costs two rights: the white rook leaves h1 and the black rook on h8 is taken.
    auto context = makeBoardContext("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1");
    uint64_t keyBefore = context->position.hashValue;
    makeMove(context.get(), parseMoveName("h1h8"));
    const Position* p = &context->position;
    // The queen-side rights remain, 2 for white and 8 for black: 15 without 1 and 4 is 10.
    EXPECT_EQ(p->castlingRights, 2 | 8);
    // Castling keys sit in row 0, indexed by the whole rights value: the key for 15 goes out and
    // the key for 10 comes in. The captured rook's key goes out as well.
    uint64_t expected = ~keyBefore ^ zobristKeys[WHITE_ROOK][H1] ^ zobristKeys[WHITE_ROOK][H8] ^
                        zobristKeys[BLACK_ROOK][H8] ^ zobristKeys[0][15] ^ zobristKeys[0][10];
    EXPECT_EQ(p->hashValue, expected);
    EXPECT_EQ(p->halfMoveClock, 0);
    expectConsistent(p, "h1xh8");
}

TEST(MakeMove, HalfMoveClockCountsQuietPieceMovesOnly)
{
    struct Case {
        const char* fen;
        const char* move;
        int clock;
    };
    // Each row starts at 5, so a counted move gives 6, a reset 0 and an untouched clock 5.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 5 1", "a1a5", 6},  // quiet rook move
        {"4k3/8/8/8/8/8/8/R3K2R w K - 5 1", "e1g1", 0}, // castling
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 5 1", "e2e3", 0}, // pawn move
        {"4k3/8/8/r7/8/8/8/R3K3 w - - 5 1", "a1a5", 0}, // capture
        {"4k3/8/8/8/8/8/8/R3K3 w - - 5 1", "e1e1", 5},  // null move
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        makeMove(context.get(), parseMoveName(c.move));
        EXPECT_EQ(context->position.halfMoveClock, c.clock) << c.fen << " " << c.move;
    }
}

TEST(MakeMove, PromotionWithCaptureMovesMaterialBetweenCounts)
{
    const char* promotions[] = {"b7a8q", "b7a8r", "b7a8b", "b7a8n"};
    // Runs parallel to promotions: entry i is the piece that promotion i must place on a8.
    const int newPiece[] = {WHITE_QUEEN, WHITE_ROOK, WHITE_BISHOP, WHITE_KNIGHT};
    for (int i = 0; i < 4; i++) {
        auto context = makeBoardContext("r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1");
        Position before = context->position;
        EXPECT_EQ(makeMove(context.get(), parseMoveName(promotions[i])), MAKE_DONE);
        const Position* p = &context->position;
        EXPECT_EQ(p->board[A8], newPiece[i]);
        EXPECT_EQ(p->pawnCount[WHITE], 0);
        // The king counts as a piece and pawns do not: king plus promoted piece make 2. Black
        // falls from 2 to 1 with the rook.
        EXPECT_EQ(p->pieceCount[WHITE], 2);
        EXPECT_EQ(p->pieceCount[BLACK], 1);
        // Black's only right depended on the rook taken on a8.
        EXPECT_EQ(p->castlingRights, 0);
        EXPECT_EQ(getPieceCount(p, newPiece[i]), 1);
        EXPECT_EQ(getPieceCount(p, BLACK_ROOK), 0);
        expectConsistent(p, promotions[i]);
        unmakeMove(context.get());
        EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0) << promotions[i];
    }
}

// An en-passant square with a piece on it (FEN set-up drops such a square,
// but a position may be built by other means): a pawn capturing that piece
// makes an ordinary capture, and the pawn beside it stays.
TEST(MakeMove, CaptureOntoOccupiedEnPassantSquareIsOrdinary)
{
    auto context = makeBoardContext("4k3/8/4n3/3Pp3/8/8/8/4K3 w - - 0 1");
    Position* p = &context->position;
    // Field and key must change together: the make takes the en-passant key out again, and without
    // the line below the final key would be wrong by exactly that key.
    p->enPassantSquare = E6;
    p->hashValue ^= zobristKeys[0][E6];
    // Taken after the edit, so the unmake must also bring back the unusual en-passant square.
    Position before = *p;
    Move capture = parseMoveName("d5e6");
    ASSERT_TRUE(isMoveLegal(p, capture));
    makeMove(context.get(), capture);
    // A make that judged by the target square alone would treat this as en passant, remove this
    // pawn and leave the knight uncounted.
    EXPECT_EQ(p->board[E5], BLACK_PAWN);
    EXPECT_EQ(p->board[E6], WHITE_PAWN);
    EXPECT_EQ(p->pawnCount[BLACK], 1);
    expectConsistent(p, "d5xe6");
    unmakeMove(context.get());
    EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0);
}

// The ply records end at 66: a make at ply 65 is refused and changes
// nothing; an unmake at ply 0 does nothing.
TEST(MakeMove, MakeRefusedAtLastPlyRecord)
{
    auto context = makeBoardContext("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    Position root = context->position;
    unmakeMove(context.get());
    EXPECT_EQ(context->ply, 0);
    for (int i = 0; i < MAKE_PLY_LIMIT; i++) {
        // Null moves by whichever king is to move fill the ply records without changing the
        // placement, so no legal line of that length is needed.
        int king = context->position.kingSquare[context->position.activeColor];
        ASSERT_EQ(makeMove(context.get(), packMove(king, king, 0)), MAKE_DONE);
    }
    EXPECT_EQ(context->ply, MAKE_PLY_LIMIT);
    Position last = context->position;
    EXPECT_EQ(makeMove(context.get(), packMove(E1, E1, 0)), MAKE_REFUSED);
    // Saving the state is still allowed at this ply, which has the last record; only the make that
    // follows is refused.
    savePlyState(context.get());
    EXPECT_EQ(makeSearchMove(context.get(), packMove(E1, E1, 0)), MAKE_REFUSED);
    EXPECT_EQ(context->ply, MAKE_PLY_LIMIT);
    EXPECT_EQ(std::memcmp(&last, &context->position, sizeof last), 0);
    // The refused makes added no ply, so exactly MAKE_PLY_LIMIT unmakes lead back to the root.
    for (int i = 0; i < MAKE_PLY_LIMIT; i++)
        unmakeMove(context.get());
    EXPECT_EQ(context->ply, 0);
    EXPECT_EQ(std::memcmp(&root, &context->position, sizeof root), 0);
}
