// Static exchange evaluation: known values, restoration of the position, and
// agreement with a brute-force exchange on random small positions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "board_testing.h"
#include "core/bitboard.h"
#include "core/fen.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"
#include "core/see.h"
#include "perft.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__i386__)
constexpr int RANDOM_POSITIONS = 600;
#else
constexpr int RANDOM_POSITIONS = 4000;
#endif

// The exchange value, checking that the call leaves the position as it was.
int exchangeValueRestoring(Position* p, Move move)
{
    Position before;
    std::memcpy(&before, p, sizeof before);
    int value = getExchangeValue(p, move);
    EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0) << "position changed";
    return value;
}

// --- Brute-force exchange over a plain board -------------------------------
// Attacks are found by walking the board square by square, and every
// capture really moves the piece, so x-rays come out of the board itself.

struct Board {
    int piece[64];
};

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Squares of the colour's pieces of the type that attack the square.
uint64_t walkAttackers(const Board* b, int square, int colour, int type)
{
    uint64_t found = 0;
    int f0 = square & 7, r0 = square >> 3;
    auto add = [&](int f, int r) {
        if (onBoard(f, r) && b->piece[r * 8 + f] == (type | colour))
            found |= 1ULL << (r * 8 + f);
    };
    static const int knight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                     {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static const int king[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                   {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    if (type == KNIGHT)
        for (auto& d : knight)
            add(f0 + d[0], r0 + d[1]);
    if (type == KING)
        for (auto& d : king)
            add(f0 + d[0], r0 + d[1]);
    if (type == PAWN) {
        int behind = colour == WHITE ? -1 : 1; // a white pawn captures upwards
        add(f0 - 1, r0 + behind);
        add(f0 + 1, r0 + behind);
    }
    if (type == ROOK || type == BISHOP || type == QUEEN) {
        for (auto& d : king) {
            bool straight = d[0] == 0 || d[1] == 0;
            if (type == ROOK && !straight)
                continue;
            if (type == BISHOP && straight)
                continue;
            for (int f = f0 + d[0], r = r0 + d[1]; onBoard(f, r); f += d[0], r += d[1]) {
                int q = b->piece[r * 8 + f];
                if (q == 0)
                    continue;
                if (q == (type | colour))
                    found |= 1ULL << (r * 8 + f);
                break;
            }
        }
    }
    return found;
}

// Value for its side of the capture from -> to (promotion: white code or 0),
// with every later recapture by the least valuable attacker optional.
int bruteExchange(Board b, int from, int to, int promotion, bool enPassant, int floor)
{
    int victim = b.piece[to];
    if ((victim & 14) == KING)
        return 30000;
    int mover = b.piece[from];
    int c = mover & 1, o = 1 - c;
    int value = pieceValue[victim];
    if (enPassant) {
        int s = (from & ~7) | (to & 7);
        value += pieceValue[b.piece[s]];
        b.piece[s] = 0;
    }
    b.piece[from] = 0;
    b.piece[to] = mover;
    if (promotion) {
        value += pieceValue[promotion | c] - pieceValue[PAWN | c];
        b.piece[to] = promotion | c;
    }
    static const int order[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
    for (int type : order) {
        uint64_t attackers = walkAttackers(&b, to, o, type);
        if (attackers) {
            int s = 63 - __builtin_clzll(attackers);
            int lastRank = o == WHITE ? 7 : 0;
            int promote = type == PAWN && (to >> 3) == lastRank ? QUEEN : 0;
            int result = value - bruteExchange(b, s, to, promote, false, 0);
            return result < floor ? floor : result;
        }
    }
    return value;
}

int bruteExchangeOfMove(const Position* p, Move move)
{
    Board b;
    std::memcpy(b.piece, p->board, sizeof b.piece);
    int from = getFromSquare(move), to = getToSquare(move);
    bool enPassant = (p->board[from] & 14) == PAWN && to == p->enPassantSquare && p->board[to] == 0;
    return bruteExchange(b, from, to, getPromotionPiece(move), enPassant, -30000);
}

// A random legal-looking FEN: two kings and a few other men.
std::string randomFen(std::mt19937* random)
{
    static const char letters[] = "PPPNBRQppppnbrq";
    char board[64];
    std::memset(board, 0, sizeof board);
    auto freeSquare = [&](bool pawn) {
        for (;;) {
            int s = (int)((*random)() % 64);
            if (board[s] == 0 && (!pawn || (s >= 8 && s < 56)))
                return s;
        }
    };
    board[freeSquare(false)] = 'K';
    board[freeSquare(false)] = 'k';
    int men = 2 + (int)((*random)() % 7);
    for (int i = 0; i < men; i++) {
        char letter = letters[(*random)() % (sizeof letters - 1)];
        board[freeSquare(letter == 'P' || letter == 'p')] = letter;
    }
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            char q = board[rank * 8 + file];
            if (!q) {
                empty++;
                continue;
            }
            if (empty)
                fen += (char)('0' + empty);
            empty = 0;
            fen += q;
        }
        if (empty)
            fen += (char)('0' + empty);
        if (rank)
            fen += '/';
    }
    fen += (*random)() % 2 ? " w - - 0 1" : " b - - 0 1";
    return fen;
}

} // namespace

TEST(StaticExchange, KnownExchangeValues)
{
    struct Case {
        const char* fen;
        const char* move;
        int value;
    };
    const Case cases[] = {
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 352},         // undefended knight
        {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 112 - 352}, // pawn defends the pawn
        {"4k3/8/8/3p3q/8/8/8/3RK3 w - - 0 1", "d1d5", 112 - 540},   // only the queen defends
        {"8/8/4k3/3r4/8/8/8/3QK3 w - - 0 1", "d1d5", 540 - 1024},   // the king recaptures
        {"8/8/4k3/R2r4/8/8/8/3QK3 w - - 0 1", "d1d5", 540},         // ... not into the rook
        {"4k3/8/8/8/3p4/8/8/1N2K3 w - - 0 1", "b1c3", -352},        // quiet move en prise
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1c3", 0},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 1024 - 112}, // promotion
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", 352 - 112},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 1024 - 112 - 1024},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 540 + 912},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 112},    // en passant
        {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},    // en passant, recaptured
        {"4k3/8/3r4/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 112}, // rear rook joins
        {"4k3/8/3r4/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 112 - 540},
        {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 112 - 540},       // both sides doubled
        {"4k3/8/8/3p4/8/5B2/8/Q3K3 w - - 0 1", "f3d5", 112},                // nothing recaptures
        {"4k3/8/2b5/3p4/4B3/5Q2/8/4K3 w - - 0 1", "e4d5", 112 - 352 + 352}, // queen behind bishop
        {"4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", "d5e4", 112},
    };
    for (const Case& c : cases) {
        auto context = std::make_unique<BoardContext>();
        std::memset(context.get(), 0, sizeof(BoardContext));
        ASSERT_EQ(parseSearchableFen(c.fen, &context->position), 0) << c.fen;
        Move move = parseMoveName(c.move);
        EXPECT_EQ(exchangeValueRestoring(&context->position, move), c.value)
            << c.fen << " " << c.move;
        EXPECT_EQ(bruteExchangeOfMove(&context->position, move), c.value) << "brute: " << c.fen;
    }
}

TEST(StaticExchange, CapturingTheKingIsWorthTheKing)
{
    // Not a position to search (black's king stands in check with white to
    // move), so it is set up directly.
    Position p;
    std::memset(&p, 0, sizeof p);
    clearPosition(&p);
    ASSERT_EQ(parseFen("4k3/8/8/8/8/8/8/4RK2 w - - 0 1", &p), 0);
    derivePositionData(&p);
    EXPECT_EQ(exchangeValueRestoring(&p, packMove(E1, E8, 0)), 30000);
}

// Random positions of up to ten men: every candidate move of the side to
// move, quiet or capture, against the brute-force exchange.
TEST(StaticExchange, AgreesWithBruteForceOnRandomSmallPositions)
{
    std::mt19937 random(20240611);
    auto context = std::make_unique<BoardContext>();
    std::memset(context.get(), 0, sizeof(BoardContext));
    int positions = 0, mismatches = 0, captures = 0;
    while (positions < RANDOM_POSITIONS && mismatches < 5) {
        std::string fen = randomFen(&random);
        if (parseSearchableFen(fen.c_str(), &context->position) != 0)
            continue;
        positions++;
        Position* p = &context->position;
        Move moves[PERFT_MOVE_CAPACITY];
        int n = generateCandidateMoves(p, moves);
        for (int i = 0; i < n; i++) {
            if (p->board[getToSquare(moves[i])] != 0)
                captures++;
            int expected = bruteExchangeOfMove(p, moves[i]);
            int actual = exchangeValueRestoring(p, moves[i]);
            if (actual != expected) {
                ADD_FAILURE() << fen << " move " << getFromSquare(moves[i]) << "-"
                              << getToSquare(moves[i]) << " see " << actual << " brute "
                              << expected;
                mismatches++;
            }
        }
    }
    EXPECT_GT(captures, RANDOM_POSITIONS / 2);
}

// The positions of the perft file hold en-passant captures, promotions and
// crowded lines: every candidate move there against the brute force.
TEST(StaticExchange, AgreesWithBruteForceOnPerftRoots)
{
    auto context = std::make_unique<BoardContext>();
    std::memset(context.get(), 0, sizeof(BoardContext));
    for (const PerftRecord& record : readPerftRecords()) {
        ASSERT_EQ(parseSearchableFen(record.fen.c_str(), &context->position), 0);
        Position* p = &context->position;
        Move moves[PERFT_MOVE_CAPACITY];
        int n = generateCandidateMoves(p, moves);
        for (int i = 0; i < n; i++)
            EXPECT_EQ(exchangeValueRestoring(p, moves[i]), bruteExchangeOfMove(p, moves[i]))
                << record.fen << " move " << getFromSquare(moves[i]) << "-"
                << getToSquare(moves[i]);
    }
}
