/*
 * Builds zeroed board contexts from FEN text and turns coordinate names into bitboards and moves
 * by plain character arithmetic. Squares are numbered file + 8 * rank with a1 as 0, the numbering
 * that the set builders and the move parser share. The two FEN rewriters work on the text alone
 * and touch no board.
 */
#include "board_testing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/fen.h"
#include "core/makemove.h"
#include "core/move.h"

std::unique_ptr<BoardContext> makeBoardContext(const char* fen)
{
    auto context = std::make_unique<BoardContext>();
    std::memset(context.get(), 0, sizeof(BoardContext));
    // EXPECT_EQ records the failure without leaving the function, so the caller still gets a
    // context after a rejected text.
    EXPECT_EQ(parseSearchableFen(fen, &context->position), 0) << fen;
    return context;
}

// The square must be 0 to 63, since a wider shift is undefined; the ULL keeps the shift 64 bits
// wide on 32-bit builds too.
Bitboard bit(int square) { return 1ULL << square; }

Bitboard setOf(std::initializer_list<int> squares)
{
    Bitboard b = 0;
    for (int s : squares)
        b |= bit(s);
    return b;
}

Bitboard squareSet(const char* names)
{
    Bitboard set = 0;
    for (const char* c = names; *c; c++) {
        // Anything that does not start a square name is stepped over one character at a time. "d4"
        // gives 3 + 8 * 3 = 27.
        if (c[0] >= 'a' && c[0] <= 'h' && c[1] >= '1' && c[1] <= '8') {
            set |= 1ULL << ((c[0] - 'a') + 8 * (c[1] - '1'));
            c++;
        }
    }
    return set;
}

Move parseMoveName(const char* name)
{
    int squares[2];
    for (int i = 0; i < 2; i++) {
        const char file = name[2 * i], rank = name[2 * i + 1];
        if (file < 'a' || file > 'h' || rank < '1' || rank > '8')
            return NO_MOVE;
        squares[i] = (file - 'a') + 8 * (rank - '1');
    }
    int promotion = 0;
    // A four-character name has its terminator here, which falls to the default and leaves the
    // promotion code 0.
    switch (std::tolower((unsigned char)name[4])) {
    case 'q':
        promotion = QUEEN;
        break;
    case 'r':
        promotion = ROOK;
        break;
    case 'b':
        promotion = BISHOP;
        break;
    case 'n':
        promotion = KNIGHT;
        break;
    case 'k':
        promotion = KING;
        break;
    case 'p':
        promotion = PAWN;
        break;
    default:
        break;
    }
    return packMove(squares[0], squares[1], promotion);
}

// The FEN with files mirrored (a <-> h); the other fields kept (no castling
// or en-passant square in these positions).
std::string mirrorFenFiles(const std::string& fen)
{
    std::string board = fen.substr(0, fen.find(' ')), out, rank;
    // Runs one step past the end so that the last rank, which no slash follows, is written too.
    // Reversing characters is enough because a digit stands for a whole empty run: "R3K2R" becomes
    // "R2K3R".
    for (size_t i = 0; i <= board.size(); i++) {
        if (i == board.size() || board[i] == '/') {
            out += std::string(rank.rbegin(), rank.rend()) + (i == board.size() ? "" : "/");
            rank.clear();
        } else {
            rank += board[i];
        }
    }
    return out + fen.substr(fen.find(' '));
}

// The FEN with the ranks turned over, the colours exchanged and the other
// side to move.
std::string reverseFenColours(const std::string& fen)
{
    std::string board = fen.substr(0, fen.find(' '));
    std::vector<std::string> ranks;
    size_t start = 0;
    for (size_t slash; (slash = board.find('/', start)) != std::string::npos; start = slash + 1)
        ranks.push_back(board.substr(start, slash - start));
    ranks.push_back(board.substr(start));
    std::string out;
    // Digits pass through the case change untouched, and i is already 0 for the last rank written,
    // so no slash trails.
    for (size_t i = ranks.size(); i-- > 0;) {
        for (char c : ranks[i])
            out += std::isupper((unsigned char)c) ? (char)std::tolower((unsigned char)c)
                                                  : (char)std::toupper((unsigned char)c);
        out += i ? "/" : "";
    }
    char side = fen[fen.find(' ') + 1] == 'w' ? 'b' : 'w';
    return out + " " + side + fen.substr(fen.find(' ') + 2);
}
