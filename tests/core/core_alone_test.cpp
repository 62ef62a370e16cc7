// The core fills every table it reads with its own initialisers: the
// pawn-front masks of the passed-pawn test and the piece-square table of the
// incremental balance. Each test empties those tables and starts only the
// core (square tables, bitboards, position), so nothing of the evaluation or
// the front end can have filled them.
#include <gtest/gtest.h>

#include <cstring>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/fen.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"

namespace {

void startCoreOnly()
{
    std::memset(pieceSquareTable, 0, sizeof pieceSquareTable);
    std::memset(frontFile, 0, sizeof frontFile);
    std::memset(adjacentAhead, 0, sizeof adjacentAhead);
    bitboardsInitialised = 0;
    fillSquareTables();
    initialiseBitboards();
    initialisePosition(&defaultPieceValues);
}

void setBoard(BoardContext* context, const char* fen)
{
    std::memset(context, 0, sizeof *context);
    ASSERT_EQ(parseFen(fen, &context->position), 0) << fen;
    derivePositionData(&context->position);
}

// White-relative sum of the piece-square values of the men on the board.
PackedScore sumOfPieceSquareValues(const Position* p)
{
    uint32_t sum = 0;
    for (int s = 0; s < 64; s++) {
        const int c = p->board[s];
        if (c == NO_PIECE)
            continue;
        const uint32_t v = (uint32_t)pieceSquareTable[c][s];
        sum = (c & 1) == WHITE ? sum + v : sum - v;
    }
    return (PackedScore)sum;
}

Move moveOf(const char* text)
{
    const int from = (text[0] - 'a') + 8 * (text[1] - '1');
    const int to = (text[2] - 'a') + 8 * (text[3] - '1');
    const int promotion = text[4] == 'q' ? WHITE_QUEEN : text[4] == 'n' ? WHITE_KNIGHT : 0;
    return packMove(from, to, promotion);
}

} // namespace

TEST(CoreAlone, PassedPawnTestAnswersRightFromTheCoreInitialisers)
{
    startCoreOnly();
    // White pawns e5, a2 and g4, black pawns d7, h7 and b3.
    BoardContext context;
    setBoard(&context, "4k3/3p3p/8/4P3/6P1/1p6/P7/4K3 w - - 0 1");
    const Position* p = &context.position;
    const struct {
        int pawnSquare, square, passed;
        const char* note;
    } cases[] = {
        {E5, E5, 0, "d7 guards e6"},
        {A2, A2, 0, "b3 stands on the adjacent file ahead"},
        {G4, G4, 0, "h7 stands on the adjacent file ahead"},
        {H7, H7, 0, "g4 stands on the adjacent file ahead"},
        {D7, D7, 0, "e5 stands beside its path"},
        {B3, B3, 0, "a2 stands on the adjacent file ahead"},
        {E5, E7, 1, "beyond d7's reach"},
        {G4, G7, 1, "level with h7: not ahead of it"},
        {B3, B1, 1, "beyond a2"},
        {E4, E5, 0, "no pawn on e4"},
        {E5, D6, 0, "d7 stands ahead on its own file"},
        {D7, E6, 0, "e5 stands ahead on its own file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPawnPassedOn(c.pawnSquare, c.square, p), c.passed) << c.note;
}

TEST(CoreAlone, IncrementalBalanceMatchesThePieceSquareSum)
{
    startCoreOnly();
    // Hand values with the default piece values: a pawn on e2 (93, 112) and
    // on e4 (113, 112), a knight on a8 (203, 312), a king on g1 (40, -48).
    EXPECT_EQ(pieceSquareTable[WHITE_PAWN][E2], packScore(93, 112));
    EXPECT_EQ(pieceSquareTable[WHITE_PAWN][E4], packScore(113, 112));
    EXPECT_EQ(pieceSquareTable[WHITE_KNIGHT][A8], packScore(203, 312));
    EXPECT_EQ(pieceSquareTable[BLACK_KNIGHT][A1], packScore(203, 312));
    EXPECT_EQ(pieceSquareTable[WHITE_KING][G1], packScore(40, -48));

    BoardContext context;
    setBoard(&context, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ASSERT_EQ(makeMove(&context, moveOf("e2e4")), MAKE_DONE);
    EXPECT_EQ(context.position.balance, packScore(20, 0));

    // Quiet moves, captures, castling, en passant and promotions, each
    // checked against the sum over the board.
    setBoard(&context, "r3k2r/1P4pp/8/3pP3/8/8/6PP/R3K2R w KQkq d6 0 1");
    const char* moves[] = {"e5d6", "e8g8", "e1c1", "g8h8",  "b7a8q",
                           "f8a8", "d6d7", "a8b8", "d7d8n", "b8d8"};
    ASSERT_EQ(context.position.balance, sumOfPieceSquareValues(&context.position));
    for (const char* move : moves) {
        SCOPED_TRACE(move);
        ASSERT_EQ(makeMove(&context, moveOf(move)), MAKE_DONE);
        ASSERT_EQ(context.position.balance, sumOfPieceSquareValues(&context.position));
    }
    for (int i = 0; i < (int)(sizeof moves / sizeof moves[0]); i++) {
        unmakeMove(&context);
        ASSERT_EQ(context.position.balance, sumOfPieceSquareValues(&context.position));
    }
}
