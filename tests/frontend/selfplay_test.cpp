// Self-play smoke test: two instances of the real program play short games
// at 50 ms a move, one of them on two threads. Every answer must be a legal
// move of the game, checked in-process with the engine's own legality
// functions; a game ends by mate, stalemate, the fifty-move rule, threefold
// repetition or the move cap.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "build_budget.h"
#include "core/attacks.h"
#include "core/position.h"
#include "program_testing.h"
#include "search/searchcontext.h"
#include "search_session.h"
#include "uci_driver.h"

namespace {

const int GAMES = perBuild(2, 1, 1, 1);
const int PLY_CAP = perBuild(50, 30, 30, 30);
const int ANSWER_MS = HANG_TIMEOUT_MS;

const char* const START_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
};

struct Player {
    UciEngine engine;
    const char* threads;
};

bool startPlayer(Player* player, const std::string& directory)
{
    return startUciEngine(&player->engine, directory) && sendUciLine(&player->engine, "uci") &&
           readUciLinesUntil(&player->engine, "uciok", ANSWER_MS) &&
           sendUciLine(&player->engine,
                       std::string("setoption name Number Of Threads value ") + player->threads) &&
           synchroniseUciEngine(&player->engine, ANSWER_MS);
}

// How a game ended.
std::string getGameEnd(const TrackedPosition* game, const std::map<uint64_t, int>& seen, int plies)
{
    const Position* p = &game->context->board.position;
    if (countLegalMoves(game) == 0)
        return isNotInCheck(p)           ? "stalemate"
               : p->activeColor == WHITE ? "black mates"
                                         : "white mates";
    if (p->halfMoveClock >= 100)
        return "fifty moves";
    auto found = seen.find(p->hashValue);
    if (found != seen.end() && found->second >= 3)
        return "repetition";
    if (plies >= PLY_CAP)
        return "move cap";
    return "";
}

} // namespace

TEST(SelfPlay, ShortGamesOfLegalMovesAnsweredInTime)
{
    // Each program in a directory of its own, for its log file.
    std::string scratch[2] = {makeScratchDirectory(), makeScratchDirectory()};
    Player players[2] = {{{}, "1"}, {{}, "2"}};
    for (int i = 0; i < 2; i++)
        ASSERT_TRUE(startPlayer(&players[i], scratch[i]));
    for (int gameNumber = 0; gameNumber < GAMES; gameNumber++) {
        const char* fen = START_POSITIONS[gameNumber % 2];
        SCOPED_TRACE(testing::Message() << "game " << gameNumber << " from " << fen);
        TrackedPosition game;
        ASSERT_TRUE(setTrackedPosition(&game, fen));
        std::map<uint64_t, int> seen;
        seen[game.context->board.position.hashValue] = 1;
        std::string moves;
        for (Player& player : players)
            ASSERT_TRUE(sendUciLine(&player.engine, "ucinewgame"));
        int plies = 0;
        std::string end;
        while ((end = getGameEnd(&game, seen, plies)).empty()) {
            // Colours change from game to game.
            Player* mover = &players[(plies + gameNumber) % 2];
            std::string position = std::string("position fen ") + fen;
            if (!moves.empty())
                position += " moves" + moves;
            ASSERT_TRUE(sendUciLine(&mover->engine, position));
            ASSERT_TRUE(sendUciLine(&mover->engine, "go movetime 50"));
            std::vector<std::string> lines;
            ASSERT_TRUE(readUntilBestmove(&mover->engine, ANSWER_MS, &lines)) << position;
            ASSERT_EQ(checkSearchOutput(lines, &game), "") << position;
            std::string best = getBestmoveText(lines.back());
            Move move = findLegalMove(&game, best);
            ASSERT_NE(move, NO_MOVE) << position << " answered " << best;
            playTrackedMove(&game, move);
            seen[game.context->board.position.hashValue]++;
            moves += " " + best;
            plies++;
        }
        std::printf("[ selfplay ] game %d: %d plies, %s\n", gameNumber, plies, end.c_str());
    }
    for (Player& player : players) {
        ASSERT_TRUE(sendUciLine(&player.engine, "quit"));
        EXPECT_EQ(finishUciEngine(&player.engine, ANSWER_MS), 0);
    }
    for (const std::string& directory : scratch)
        removeScratchDirectory(directory);
}
