#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/fen.h"
#include "core/position.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::vector<std::string> readPerftFens()
{
    std::vector<std::string> fens;
    std::ifstream in(TARVENDIL_SOURCE_DIR "/tests/data/perft.epd");
    std::string line;
    while (std::getline(in, line)) {
        const size_t end = line.find(" ;");
        if (end != std::string::npos)
            fens.push_back(line.substr(0, end));
    }
    return fens;
}

// A position with guard words on both sides, filled with a pattern, so that
// a write outside the record or a field the parser must not touch shows.
struct GuardedPosition {
    uint64_t before[8];
    Position position;
    uint64_t after[8];
};

constexpr uint64_t GUARD = 0xa5a5a5a5a5a5a5a5ULL;

void fillGuarded(GuardedPosition* g) { memset(g, 0xa5, sizeof *g); }

bool guardsIntact(const GuardedPosition* g)
{
    for (int i = 0; i < 8; i++)
        if (g->before[i] != GUARD || g->after[i] != GUARD)
            return false;
    return true;
}

} // namespace

TEST(Fen, PublishedPerftPositionsReadAndWriteBackUnchanged)
{
    const std::vector<std::string> fens = readPerftFens();
    ASSERT_GE(fens.size(), 50u);
    for (const std::string& fen : fens) {
        Position p;
        clearPosition(&p);
        ASSERT_EQ(parseFen(fen.c_str(), &p), 0) << fen;
        char text[FEN_BUFFER_SIZE];
        writeFen(&p, text);
        EXPECT_EQ(fen, text);

        // The positions are legal, so completing them drops nothing.
        derivePositionData(&p);
        writeFen(&p, text);
        EXPECT_EQ(fen, text) << "after derivePositionData";
    }
}

TEST(Fen, StartPositionFields)
{
    Position p;
    ASSERT_EQ(parseFen(START_FEN, &p), 0);
    static const int backRank[8] = {WHITE_ROOK, WHITE_KNIGHT, WHITE_BISHOP, WHITE_QUEEN,
                                    WHITE_KING, WHITE_BISHOP, WHITE_KNIGHT, WHITE_ROOK};
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(p.board[f], backRank[f]);
        EXPECT_EQ(p.board[8 + f], WHITE_PAWN);
        EXPECT_EQ(p.board[48 + f], BLACK_PAWN);
        EXPECT_EQ(p.board[56 + f], backRank[f] + 1);
        for (int r = 2; r < 6; r++)
            EXPECT_EQ(p.board[r * 8 + f], NO_PIECE);
    }
    EXPECT_EQ(p.activeColor, WHITE);
    EXPECT_EQ(p.castlingRights, 15);
    EXPECT_EQ(p.enPassantSquare, -1);
    EXPECT_EQ(p.halfMoveClock, 0);
    EXPECT_EQ(p.moveNumber, 1);
}

// Texts the parser accepts, with the fields it must read from them.
TEST(Fen, AcceptedTextsGiveTheirFields)
{
    struct Case {
        const char* text;
        int activeColor;
        int castlingRights;
        int enPassantSquare;
        int halfMoveClock;
        int moveNumber;
    };
    static const Case cases[] = {
        {"8/8/8/8/8/8/8/8 w - - 0 1", 0, 0, -1, 0, 1}, // no pieces at all
        {"4k3/8/8/8/8/8/8/4K3 b - - 7 42", 1, 0, -1, 7, 42},
        {"4k3/8/8/8/8/8/8/4K3 w - - 3 ", 0, 0, -1, 3, 0},          // blank ends the clock
        {"4k3/8/8/8/8/8/8/4K3 wKQ - 0 1", 0, 3, -1, 0, 1},         // no blank after side
        {"4k3/8/8/8/8/8/8/4K3 w KK - 0 1", 0, 2, -1, 0, 1},        // letters add up
        {"4k3/8/8/8/8/8/8/4K3 w K-q - 0 1", 0, 8, -1, 0, 1},       // '-' resets
        {"4k3/8/8/8/8/8/8/4K3 w qq - 0 1", 0, 0, -1, 0, 1},        // 16 kept to 4 bits
        {"4k3/8/8/8/8/8/8/4K3 w KQkqKQkq - 0 1", 0, 14, -1, 0, 1}, // 30 kept to 4 bits
        {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", 0, 0, 44, 0, 1},        // unfit square kept here
        {"4k3/8/8/8/8/8/8/4K3 b - a3 0 1", 1, 0, 16, 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 b - h6 0 1", 1, 0, 47, 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 -5", 0, 0, -1, 0, -5}, // signed move number
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 +5 trailing words", 0, 0, -1, 0, 5},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 x", 0, 0, -1, 0, 0}, // no digits: 0
        {"4k3/8/8/8/8/8/8/4K3   w   -   -   12   34", 0, 0, -1, 12, 34},
        {"4k3/8/8/8/8/8/8/4K3\tw\t-\t-\t1\t2", 0, 0, -1, 1, 2},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 99999999999999999999", 0, 0, -1, INT_MAX,
         INT_MAX}, // counters saturate
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 -99999999999999999999", 0, 0, -1, 0, -INT_MAX},
        {"7/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, -1, 0, 1}, // short rank
        {"/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, -1, 0, 1},  // empty rank
    };
    for (const Case& c : cases) {
        Position p;
        clearPosition(&p);
        p.castlingRights = 9;
        ASSERT_EQ(parseFen(c.text, &p), 0) << c.text;
        EXPECT_EQ(p.activeColor, c.activeColor) << c.text;
        EXPECT_EQ(p.castlingRights, c.castlingRights) << c.text;
        EXPECT_EQ(p.enPassantSquare, c.enPassantSquare) << c.text;
        EXPECT_EQ(p.halfMoveClock, c.halfMoveClock) << c.text;
        EXPECT_EQ(p.moveNumber, c.moveNumber) << c.text;
    }
}

// Texts the parser rejects; none may write outside the position record.
TEST(Fen, RejectedTextsFailWithoutWritingOutsideTheBoard)
{
    static const char* const cases[] = {
        "",
        " rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", // leading blank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",      // counters missing
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0",    // ends in the clock
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1", // rank 4
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i3 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", // bad castling letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",       // ends in castling
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", // bad side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0x 1", // non-digit clock
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",            // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", // nine ranks
        "8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/PPPPPPPP w - - 0 1",     // far too many ranks
        "8/8/8/8/8/8/8/8/QQQQQQQQQQQQQQQQQQQQQQQQ w - - 0 1",
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", // nine squares
        "8/8/8/8/8/8/8/KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK w - - 0 1",
        "8/8/8/8/8/8/8/88888888K w - - 0 1", // digits run off
        "8/8/8/8/8/8/8/7K1 w - - 0 1",
        "8/8/8/8/8/8/8/9 w - - 0 1", // no such digit
        "8/8/8/8/8/8/8/0K w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",    // not a piece letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN\xe9 w KQkq - 0 1", // byte above 127
    };
    for (const char* text : cases) {
        GuardedPosition g;
        fillGuarded(&g);
        g.position.castlingRights = 0;
        EXPECT_EQ(parseFen(text, &g.position), -1) << text;
        EXPECT_TRUE(guardsIntact(&g)) << text;
        for (int s = 0; s < 64; s++)
            ASSERT_TRUE(g.position.board[s] == NO_PIECE ||
                        (g.position.board[s] >= WHITE_KING && g.position.board[s] <= BLACK_QUEEN))
                << text;
        EXPECT_LE(g.position.castlingRights, 15) << text;
    }
    Position untouched;
    EXPECT_EQ(parseFen(nullptr, &untouched), -1);
}

TEST(Fen, RejectionKeepsWhatWasReadBeforeTheFault)
{
    Position p;
    clearPosition(&p);
    p.halfMoveClock = 77;
    p.moveNumber = 88;
    p.enPassantSquare = 20;
    // Fails in the castling field: board, side and rights so far are new,
    // en-passant square and counters keep their old values.
    EXPECT_EQ(parseFen("4k3/8/8/8/8/8/8/4K3 b Kx - 5 9", &p), -1);
    EXPECT_EQ(p.board[E1], WHITE_KING);
    EXPECT_EQ(p.board[E8], BLACK_KING);
    EXPECT_EQ(p.activeColor, BLACK);
    EXPECT_EQ(p.castlingRights, 1);
    EXPECT_EQ(p.enPassantSquare, 20);
    EXPECT_EQ(p.halfMoveClock, 77);
    EXPECT_EQ(p.moveNumber, 88);

    // Fails in the clock's digits: the clock is already written.
    EXPECT_EQ(parseFen("4k3/8/8/8/8/8/8/4K3 w - - 12x 9", &p), -1);
    EXPECT_EQ(p.halfMoveClock, 12);
    EXPECT_EQ(p.enPassantSquare, -1);
    EXPECT_EQ(p.moveNumber, 88);
}

TEST(Fen, WriteFenFields)
{
    Position p;
    clearPosition(&p);
    p.board[E1] = WHITE_KING;
    p.board[A8] = BLACK_ROOK;
    p.board[H8] = BLACK_KING;
    p.halfMoveClock = 3;
    p.moveNumber = 17;
    char text[FEN_BUFFER_SIZE];
    writeFen(&p, text);
    EXPECT_STREQ(text, "r6k/8/8/8/8/8/8/4K3 w - - 3 17");

    p.activeColor = BLACK;
    p.castlingRights = 4 | 2;
    p.enPassantSquare = C3;
    writeFen(&p, text);
    EXPECT_STREQ(text, "r6k/8/8/8/8/8/8/4K3 b Qk c3 3 17");
}

TEST(Fen, LongestTextFitsTheBuffer)
{
    Position p;
    clearPosition(&p);
    for (int s = 0; s < 64; s++)
        p.board[s] = WHITE_QUEEN + (s & 1);
    p.activeColor = BLACK;
    p.castlingRights = 15;
    p.enPassantSquare = H6;
    p.halfMoveClock = INT_MIN;
    p.moveNumber = INT_MIN;
    char text[FEN_BUFFER_SIZE + 8];
    memset(text, 'x', sizeof text);
    writeFen(&p, text);
    EXPECT_EQ(strlen(text), 105u);
    EXPECT_EQ(text[FEN_BUFFER_SIZE], 'x');
}
