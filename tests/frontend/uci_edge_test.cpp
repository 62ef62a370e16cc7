// Sessions with the real program at the edges of play: pawn endings the
// king-and-pawn bitbase knows as won, with their mirror images and the
// colours exchanged.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "program_testing.h"
#include "search/searchcontext.h"
#include "search_session.h"
#include "uci_driver.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int SLOWDOWN = 4;
#else
const int SLOWDOWN = 1;
#endif
const int ANSWER_MS = 20000 * SLOWDOWN;

// The FEN with files mirrored (a <-> h); the other fields kept (no castling
// or en-passant square in these positions).
std::string mirrorFenFiles(const std::string& fen)
{
    std::string board = fen.substr(0, fen.find(' ')), out, rank;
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
    for (size_t i = ranks.size(); i-- > 0;) {
        for (char c : ranks[i])
            out += std::isupper((unsigned char)c) ? (char)std::tolower((unsigned char)c)
                                                   : (char)std::toupper((unsigned char)c);
        out += i ? "/" : "";
    }
    char side = fen[fen.find(' ') + 1] == 'w' ? 'b' : 'w';
    return out + " " + side + fen.substr(fen.find(' ') + 2);
}

// The score of the last "info depth" line: centipawns, or mates as +-(30000 - moves).
bool readFinalScore(const std::vector<std::string>& lines, int* score)
{
    for (size_t i = lines.size(); i-- > 0;) {
        const std::string& line = lines[i];
        if (line.rfind("info depth", 0) != 0)
            continue;
        size_t at = line.find(" score ");
        if (at == std::string::npos)
            continue;
        std::string kind = line.substr(at + 7, line.find(' ', at + 7) - at - 7);
        int value = std::atoi(line.c_str() + line.find(' ', at + 7) + 1);
        *score = kind == "mate" ? (value > 0 ? 30000 - value : -30000 - value) : value;
        return true;
    }
    return false;
}

class UciEdgeSession : public testing::Test {
protected:
    void SetUp() override
    {
        scratch = makeScratchDirectory();
        ASSERT_TRUE(startUciEngine(&engine, scratch));
        ASSERT_TRUE(sendUciLine(&engine, "uci"));
        ASSERT_TRUE(readUciLinesUntil(&engine, "uciok", ANSWER_MS));
    }
    void TearDown() override
    {
        if (engine.pid > 0) {
            sendUciLine(&engine, "quit");
            EXPECT_EQ(finishUciEngine(&engine, ANSWER_MS), 0);
        }
        removeScratchDirectory(scratch);
    }
    // Searches the position with the go command; the output is checked and
    // returned.
    std::vector<std::string> search(const std::string& fen, const std::string& go)
    {
        std::vector<std::string> lines;
        TrackedPosition tracked;
        EXPECT_TRUE(setTrackedPosition(&tracked, fen.c_str())) << fen;
        EXPECT_TRUE(sendUciLine(&engine, "ucinewgame"));
        EXPECT_TRUE(sendUciLine(&engine, "position fen " + fen));
        EXPECT_TRUE(sendUciLine(&engine, go));
        EXPECT_TRUE(readUntilBestmove(&engine, ANSWER_MS, &lines)) << fen;
        EXPECT_EQ(checkSearchOutput(lines, &tracked), "") << fen;
        return lines;
    }

    UciEngine engine;
    std::string scratch;
};

} // namespace

TEST(UciEdgeFen, MirroredAndColourReversedTexts)
{
    EXPECT_EQ(mirrorFenFiles("8/8/8/K7/P1k5/8/8/8 w - - 0 1"), "8/8/8/7K/5k1P/8/8/8 w - - 0 1");
    EXPECT_EQ(reverseFenColours("8/8/8/K7/P1k5/8/8/8 w - - 0 1"), "8/8/8/p1K5/k7/8/8/8 b - - 0 1");
}

TEST_F(UciEdgeSession, WonPawnEndingsAreScoredAsWinsForTheWinningSide)
{
    // Won for the side to move; in the first the material stage scales the
    // rook pawn far down, in the others to an evaluation of exactly 0, so
    // only a search that does not take that 0 for the bitbase's draw finds
    // the promotion.
    const char* fens[] = {
        "8/8/8/K7/P1k5/8/8/8 w - - 0 1",
        "8/8/8/8/8/8/6kP/K7 w - - 0 1",
        "7k/pK6/8/8/8/8/8/8 b - - 0 1",
    };
    for (const char* fen : fens)
        for (const std::string& variant : {std::string(fen), mirrorFenFiles(fen), reverseFenColours(fen),
                                           mirrorFenFiles(reverseFenColours(fen))}) {
            SCOPED_TRACE(variant);
            std::vector<std::string> lines = search(variant, "go movetime " + std::to_string(1000 * SLOWDOWN));
            int score = 0;
            ASSERT_TRUE(readFinalScore(lines, &score));
            EXPECT_GE(score, 500);
        }
}
