// Attacks, checks, pins, pseudo-legality and legality.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board_testing.h"
#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"
#include "perft.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int TREE_DEPTH = 2;
constexpr int SAMPLE_EVERY = 151;
#elif defined(__i386__)
constexpr int TREE_DEPTH = 2;
constexpr int SAMPLE_EVERY = 97;
#else
constexpr int TREE_DEPTH = 2;
constexpr int SAMPLE_EVERY = 31;
#endif

// An en-passant capture whose two pawns stand on the rank of the enemy king
// between it and a rook or queen of the capturer: the only check that
// doesMoveGiveCheck leaves out.
bool isRankDiscoveryByEnPassant(const Position* p, Move move)
{
    int from = getFromSquare(move);
    int to = getToSquare(move);
    if ((p->board[from] & 14) != PAWN || to != p->enPassantSquare || p->board[to] != 0)
        return false;
    int k = p->kingSquare[1 - p->activeColor];
    return rankOf(k) == rankOf(from);
}

} // namespace

TEST(Attacks, StartPositionAttackersAndChecks)
{
    auto context = makeBoardContext("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const Position* p = &context->position;
    EXPECT_EQ(getAttackers(p, E3, WHITE, p->occupied), squareSet("d2 f2"));
    EXPECT_EQ(getAttackers(p, F3, WHITE, p->occupied), squareSet("e2 g2 g1"));
    EXPECT_EQ(getAttackers(p, E4, WHITE, p->occupied), 0u);
    EXPECT_EQ(isNotInCheck(p), 1);
    EXPECT_EQ(isPositionLegal(p), 1);
    EXPECT_EQ(countUnpinnedMobility(p, WHITE, 100), 4);
    EXPECT_EQ(countUnpinnedMobility(p, BLACK, 100), 4);
}

TEST(Attacks, AttackersFollowTheGivenOccupancy)
{
    // Rook a1 behind rook a4 on the a-file, bishop b2 behind queen c3.
    auto context = makeBoardContext("6k1/8/8/8/R7/2Q5/1B6/R6K w - - 0 1");
    const Position* p = &context->position;
    // The occupancy decides only what blocks: the front piece still counts.
    EXPECT_EQ(getAttackers(p, A8, WHITE, p->occupied), squareSet("a4"));
    EXPECT_EQ(getAttackers(p, A8, WHITE, p->occupied & ~squareSet("a4")), squareSet("a1 a4"));
    EXPECT_EQ(getAttackers(p, E5, WHITE, p->occupied), squareSet("c3"));
    EXPECT_EQ(getAttackers(p, E5, WHITE, p->occupied & ~squareSet("c3")), squareSet("b2 c3"));
    EXPECT_EQ(isNotInCheck(p), 1);
}

TEST(Attacks, CheckAndIllegalPositionTests)
{
    auto inCheck = makeBoardContext("4k3/8/8/8/8/8/8/4K2r w - - 0 1");
    EXPECT_EQ(isNotInCheck(&inCheck->position), 0);
    EXPECT_EQ(isPositionLegal(&inCheck->position), 1);
    // The same placement with black to move: black's rook attacks the king
    // of the side not to move, so this is not a position to search.
    Position flipped = inCheck->position;
    flipped.activeColor = BLACK;
    derivePositionData(&flipped);
    EXPECT_EQ(isPositionLegal(&flipped), 0);
    EXPECT_EQ(isNotInCheck(&flipped), 1);
}

TEST(Attacks, PinnedPiecesAndMobility)
{
    // White: Bb5 pins the d7 knight, Re1 pins the e7 bishop; between the h5
    // queen and the king stand two black men (g6, f7): no pin.
    auto context = makeBoardContext("4k3/3nbp2/6p1/1B5Q/8/8/8/4RK2 w - - 0 1");
    const Position* p = &context->position;
    EXPECT_EQ(getPiecesPinnedBy(p, WHITE), squareSet("d7 e7"));
    EXPECT_EQ(getPiecesPinnedBy(p, BLACK), 0u);
    // Black's mobility leaves out the pinned knight and bishop.
    EXPECT_EQ(countUnpinnedMobility(p, BLACK, 100), 0);
    auto queen = makeBoardContext("k7/8/8/8/3Q4/8/8/7K w - - 0 1");
    // The first piece already reaches the limit: its whole count comes back.
    EXPECT_EQ(countUnpinnedMobility(&queen->position, WHITE, 6), 27);
    auto knights = makeBoardContext("k7/8/8/8/3N4/8/8/N6K w - - 0 1");
    EXPECT_EQ(countUnpinnedMobility(&knights->position, WHITE, 100), 8 + 2);
    EXPECT_EQ(countUnpinnedMobility(&knights->position, WHITE, 8), 8); // d4 first, then stop
    EXPECT_EQ(countUnpinnedMobility(&queen->position, WHITE, 100), 27);
}

TEST(Attacks, PseudoLegalityRejectsAndAcceptsMoveWords)
{
    struct Case {
        const char* fen;
        const char* move;
        int expected;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e3e4", 0},  // empty from
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e7e5", 0},  // enemy piece
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "d1d2", 0},  // own piece
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a1a3", 0},  // through a piece
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3q", 0}, // promotion field
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4q", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e2", 0}, // null move
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", "e4e5", 1},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", "e4e5", 0}, // blocked
        {"rnbqkbnr/pppp1ppp/8/8/8/4p3/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 0},   // jumps
        {"rnbqkbnr/pppp1ppp/8/8/8/4p3/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "d2e3", 1},   // capture
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "d2e3", 0},     // no victim
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", 0},  // seventh rank without promotion
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8k", 0}, // king code
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8p", 0}, // pawn code
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 1},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", 1},
        {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", "b2b1r", 1}, // black uses the white codes
        {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", "b2b1", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1}, // en passant
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", 0},
        // Castling: rights and empty squares only, even out of check.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1g1", 0},
        {"4k3/8/8/8/8/8/8/4KN1R w K - 0 1", "e1g1", 0},
        {"4k3/8/8/8/8/8/8/4K1NR w K - 0 1", "e1g1", 0},
        {"4r1k1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", 1},
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1c1", 0},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8", 1},
        {"r3k2r/8/8/8/8/8/8/4K3 w kq - 0 1", "e8c8", 0}, // not the side to move
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        EXPECT_EQ(isMovePseudoLegal(&context->position, parseMoveName(c.move)), c.expected)
            << c.fen << " " << c.move;
    }
}

TEST(Attacks, LegalityTestsKingSafetyAndCastlingSquares)
{
    struct Case {
        const char* fen;
        const char* move;
        int expected;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1},
        {"4r1k1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0}, // out of check
        {"5rk1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0},  // across f1
        {"k5r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0},  // onto g1
        {"k7/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1},
        {"1r4k1/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", 1},  // b1 attacked is fine
        {"4k3/8/8/8/b7/8/8/R3K3 w Q - 0 1", "e1c1", 0},   // d1 by the a4 bishop
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", 0}, // pinned knight
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", 1}, // pinned rook on its line
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", 0}, // ... and off it
        {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1d2", 1},   // capture the queen
        {"4k3/8/8/8/8/2b5/3q4/4K3 w - - 0 1", "e1d2", 0}, // defended queen
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e1", 0},     // null move
        // En passant that would expose the king along the rank.
        {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5d6", 0},
        {"8/8/8/K2pP3/8/8/8/7k w - d6 0 1", "e5d6", 1},
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        Position before = context->position;
        EXPECT_EQ(isMoveLegal(&context->position, parseMoveName(c.move)), c.expected)
            << c.fen << " " << c.move;
        EXPECT_EQ(std::memcmp(&before, &context->position, sizeof before), 0);
    }
}

TEST(Attacks, MoveGivesCheckCases)
{
    struct Case {
        const char* fen;
        const char* move;
        bool expected;
    };
    const Case cases[] = {
        {"r3k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1c3", false},
        {"r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1", "b5c7", true},   // knight fork of king and rook
        {"4k3/8/8/8/4B3/8/8/4R1K1 w - - 0 1", "e4d5", true},  // bishop leaves the rook's file
        {"4k3/8/8/8/4B3/8/8/4R1K1 w - - 0 1", "e4c6", true},  // ... and checks itself too
        {"4k3/8/8/8/8/4P3/8/4R1K1 w - - 0 1", "e3e4", false}, // the pawn stays on the file
        {"4k3/8/8/8/4N3/8/8/4Q1K1 w - - 0 1", "e4c5", true},  // discovered by the queen
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e2c1", true},  // knight uncovers the rook
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e2d4", true},
        {"8/5P1k/8/8/8/8/8/4K3 w - - 0 1", "f7f8n", true}, // knight promotion checks h7
        {"8/5P1k/8/8/8/8/8/4K3 w - - 0 1", "f7f8q", false},
        {"7k/5P2/8/8/8/8/8/4K3 w - - 0 1", "f7f8q", true}, // along the eighth rank
        {"7k/5P2/8/8/8/8/8/4K3 w - - 0 1", "f7f8r", true},
        {"7k/5P2/8/8/8/8/8/4K3 w - - 0 1", "f7f8b", false},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true}, // castled rook on the f-file
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},      // rook to d1
        {"7k/8/8/3pP3/8/8/8/B3K3 w - d6 0 1", "e5d6", true},   // the capturer leaves the diagonal
        {"3k4/8/8/3pP3/8/8/8/3QK3 w - d6 0 1", "e5d6", false}, // the capturer now blocks d6
        {"3k4/8/8/3pP3/8/8/8/3QK3 w - d6 0 1", "e5e6", false},
        {"4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", "e5d6", false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},
        {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8q", true},
    };
    for (const Case& c : cases) {
        auto context = makeBoardContext(c.fen);
        Move move = parseMoveName(c.move);
        ASSERT_TRUE(isMoveLegal(&context->position, move)) << c.fen << " " << c.move;
        EXPECT_EQ(doesMoveGiveCheck(move, &context->position), c.expected)
            << c.fen << " " << c.move;
        // The same verdict from making the move.
        makeMove(context.get(), move);
        EXPECT_EQ(isNotInCheck(&context->position) == 0, c.expected) << "made: " << c.fen;
        unmakeMove(context.get());
    }
}

// En passant uncovering a line through the captured pawn's square checks;
// when both pawns stand on the king's rank the test does not see it.
TEST(Attacks, EnPassantDiscoveredChecks)
{
    // The captured pawn on d5 blocks the diagonal between the bishop on b7
    // and the king on f3.
    auto diagonal = makeBoardContext("8/1B6/8/3pP3/8/5k2/8/4K3 w - d6 0 1");
    Move ep = parseMoveName("e5d6");
    ASSERT_TRUE(isMoveLegal(&diagonal->position, ep));
    EXPECT_TRUE(doesMoveGiveCheck(ep, &diagonal->position));
    // Rook a5, pawns d5 (black) and e5 (white), black king h5: the capture
    // clears both squares of the rank.
    auto rank = makeBoardContext("8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1");
    ASSERT_TRUE(isMoveLegal(&rank->position, ep));
    EXPECT_TRUE(isRankDiscoveryByEnPassant(&rank->position, ep));
    EXPECT_FALSE(doesMoveGiveCheck(ep, &rank->position));
    makeMove(rank.get(), ep);
    EXPECT_EQ(isNotInCheck(&rank->position), 0);
}

// In the trees of the published positions: the pseudo-legality test over
// all 65,536 move words at sampled nodes equals the candidate set built
// from the target sets; doesMoveGiveCheck agrees with making each legal
// move and testing, apart from the en-passant rank discovery.
TEST(Attacks, PseudoLegalityAndCheckDetectionAgreeInPerftTrees)
{
    std::vector<PerftRecord> records = readPerftRecords();
    ASSERT_FALSE(records.empty());
    int sampled = 0;
    long nodes = 0;
    for (const PerftRecord& record : records) {
        SCOPED_TRACE(record.fen);
        auto context = makeBoardContext(record.fen.c_str());
        int mismatches = 0;
        walkLegalTree(context.get(), TREE_DEPTH, [&](BoardContext* ctx, int) {
            if (mismatches > 3)
                return;
            const Position* p = &ctx->position;
            if (nodes++ % SAMPLE_EVERY == 0) {
                sampled++;
                Move candidates[PERFT_MOVE_CAPACITY];
                int n = generateCandidateMoves(p, candidates);
                std::vector<uint8_t> expected(65536, 0);
                for (int i = 0; i < n; i++)
                    expected[candidates[i] & 0xffff] = 1;
                for (unsigned word = 0; word < 65536; word++) {
                    if (isMovePseudoLegal(p, (Move)word) != expected[word]) {
                        ADD_FAILURE() << "move word " << word << " from " << (word & 63) << " to "
                                      << ((word >> 6) & 63) << " promotion " << (word >> 12);
                        if (++mismatches > 3)
                            return;
                    }
                }
            }
            Move moves[PERFT_MOVE_CAPACITY];
            int n = generateLegalMoves(p, moves);
            for (int i = 0; i < n; i++) {
                bool predicted = doesMoveGiveCheck(moves[i], p);
                bool leftOut = isRankDiscoveryByEnPassant(p, moves[i]);
                makeMove(ctx, moves[i]);
                bool actual = isNotInCheck(&ctx->position) == 0;
                unmakeMove(ctx);
                if (predicted != actual && !(leftOut && actual && !predicted)) {
                    ADD_FAILURE() << "check of " << getFromSquare(moves[i]) << "-"
                                  << getToSquare(moves[i]) << " predicted " << predicted;
                    mismatches++;
                }
            }
        });
    }
    EXPECT_GT(sampled, 40);
}

TEST(Attacks, PassedPawnTests)
{
    // White pawns e5 and a2, black pawns d7 and h7.
    auto context = makeBoardContext("4k3/3p3p/8/4P3/8/8/P7/4K3 w - - 0 1");
    const Position* p = &context->position;
    EXPECT_EQ(isPawnPassedOn(E5, E5, p), 0); // d7 guards e6
    EXPECT_EQ(isPawnPassedOn(A2, A2, p), 1);
    EXPECT_EQ(isPawnPassedOn(H7, H7, p), 1);
    EXPECT_EQ(isPawnPassedOn(D7, D7, p), 0); // e5 stands beside its path
    EXPECT_EQ(isPawnPassedOn(E4, E5, p), 0); // no pawn on e4
    EXPECT_EQ(isPawnPassedOn(E5, E7, p), 1); // beyond d7's reach
    EXPECT_EQ(isPassedPawn(p, E5, WHITE), 0);
    EXPECT_EQ(isPassedPawn(p, G3, WHITE), 0); // h7 ahead on the adjacent file
    EXPECT_EQ(isPassedPawn(p, B4, WHITE), 1);
    EXPECT_EQ(isPassedPawn(p, C3, BLACK), 1);
    EXPECT_EQ(isPassedPawn(p, F7, BLACK), 0);
}

TEST(Attacks, CountingAndNamingHelpers)
{
    auto context = makeBoardContext("4k3/8/8/8/8/8/PPP5/3QK2R w K - 0 1");
    const Position* p = &context->position;
    EXPECT_EQ(getNonPawnCount(p, WHITE), 3);
    EXPECT_EQ(getNonPawnCount(p, BLACK), 1);
    EXPECT_TRUE(hasMoreThanKing(p, WHITE));
    EXPECT_FALSE(hasMoreThanKing(p, BLACK));
    EXPECT_TRUE(hasPiecesOfCode(p, WHITE_QUEEN));
    EXPECT_FALSE(hasPiecesOfCode(p, BLACK_QUEEN));
    EXPECT_EQ(getRooksAndQueens(p, WHITE), squareSet("d1 h1"));
    EXPECT_TRUE(hasQueen(p, WHITE));
    EXPECT_FALSE(hasQueen(p, BLACK));
    EXPECT_TRUE(isValueAgainstSideToMove(p, -5));
    EXPECT_FALSE(isValueAgainstSideToMove(p, 5));
    EXPECT_FALSE(isValueAgainstSideToMove(p, 0));
    Position black = *p;
    black.activeColor = BLACK;
    EXPECT_TRUE(isValueAgainstSideToMove(&black, 5));
    EXPECT_FALSE(isValueAgainstSideToMove(&black, -5));
    char name[3];
    writeSquareName(A1, name);
    EXPECT_STREQ(name, "a1");
    writeSquareName(H8, name);
    EXPECT_STREQ(name, "h8");
    writeSquareName(E4, name);
    EXPECT_STREQ(name, "e4");
    EXPECT_EQ(mirrorSquareIf(E2, 1), E7);
    EXPECT_EQ(mirrorSquareIf(E2, 0), E2);
    EXPECT_EQ(getOpponent(WHITE), BLACK);
}
