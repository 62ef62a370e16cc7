// SAN and PGN writing: SAN of single moves, tag lines, numbered and
// wrapped move text, round trips through the reader, SAN of every move of
// the perft positions read back, pgn-extract as an outside judge, and the
// principal variation as a short game.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/fen.h"
#include "core/move.h"
#include "core/position.h"
#include "frontend/gamerecord.h"
#include "frontend/gosetup.h"
#include "frontend/pgn.h"
#include "frontend/uci.h"
#include "perft.h"
#include "pgn_testing.h"
#include "program_testing.h"
#include "search/history.h"
#include "search/searchcontext.h"

namespace {

// Static storage starts at zero. Contexts built by sanContext point at this one table and do not
// own it, so it has to outlive them; no test here writes to it.
uint16_t zeroHistory[HISTORY_TABLE_SIZE];

// A context on the FEN position with a history table, as formatSanMove needs.
std::unique_ptr<SearchContext> sanContext(const char* fen)
{
    auto context = std::make_unique<SearchContext>();
    // The zeroing has to come before the two steps below: done later it would wipe the position
    // and the history pointer again.
    memset(context.get(), 0, sizeof(SearchContext));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one. A bad FEN is reported and the context still goes back to the
    // caller.
    EXPECT_EQ(setContextFromFen(context.get(), fen), 0) << fen;
    context->historyValues = zeroHistory;
    return context;
}

// Copies the SAN out of the local buffer before it goes out of scope. The buffer must also hold
// the refusal text: "(illegal move: e2-e5)" takes 21 characters and the terminator.
std::string sanOf(SearchContext* context, Move move)
{
    char san[SAN_TEXT_SIZE];
    formatSanMove(context, move, san);
    return san;
}

// Takes over a malloc'ed text from one of the format functions: it is copied, then freed, so the
// caller must not use the pointer again. A null pointer is not allowed, as std::string cannot be
// built from one.
std::string takeText(char* text)
{
    std::string copy = text;
    free(text);
    return copy;
}

// The record of a game text (the test fails when it cannot be read).
GameRecord* gameFromText(const std::string& text)
{
    // The record belongs to the caller, who ends it with deleteGameRecord. It is returned even
    // when parsing fails, since EXPECT only notes the failure.
    GameRecord* record = (GameRecord*)calloc(1, sizeof(GameRecord));
    resetGameRecord(record);
    EXPECT_EQ(parseGame(text.c_str(), record), 0) << text;
    return record;
}

// Every white-space character as one blank: the writer's line breaks may
// turn a blank inside a comment into a newline.
std::string withPlainBlanks(std::string text)
{
    // Characters are replaced one for one, so the length stays and two blanks remain two. The cast
    // matters for bytes above 127, which as negative char values are undefined input to isspace.
    for (char& c : text)
        if (isspace((unsigned char)c))
            c = ' ';
    return text;
}

// Gives the full path of the first executable pgn-extract, or an empty string, on which the
// callers skip their test.
std::string pgnExtractProgram()
{
    const char* path = getenv("PATH");
    // Debian installs the program in /usr/games, which is often absent from the PATH of build
    // accounts. It is appended, so a copy found through PATH wins.
    std::string directories = std::string(path != nullptr ? path : "") + ":/usr/games";
    std::stringstream list(directories);
    std::string directory;
    while (std::getline(list, directory, ':')) {
        std::string candidate = directory + "/pgn-extract";
        // With PATH unset the list starts with a colon and its first entry is empty; without this
        // check the candidate would be "/pgn-extract" in the root directory.
        if (!directory.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

} // namespace

// ---------------------------------------------------------------------------
// SAN
// ---------------------------------------------------------------------------

TEST(PgnSanWriting, MovesGetTheirSan)
{
    // One move in coordinate notation on a FEN position, with the exact text expected for it,
    // check and mate signs included.
    struct Case {
        const char* fen;
        const char* move;
        const char* san;
    };
    const char* start = START_POSITION_FEN;
    // Only an absolute pin removes a twin. In the Ne2 case the knight on c3 is pinned to its king
    // by the bishop on b4, so g1 needs no file letter. In the Nbd7 case the knight on f6 is pinned
    // merely to its queen, may legally go to d7, and so forces the "b". The exd6 case captures en
    // passant: the target square is empty, yet it is written as a capture.
    const Case cases[] = {
        {start, "e2e4", "e4"},
        {start, "g1f3", "Nf3"},
        {start, "e2e5", "(illegal move: e2-e5)"},
        {start, "e1e2", "(illegal move: e1-e2)"},
        // castling, plain and with check, either colour
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O+"},
        {"r3k3/8/8/8/8/8/8/3K4 b q - 0 1", "e8c8", "O-O-O+"},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
        // a king's single step is a king move
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1f1", "Kf1"},
        // twins: the file, the rank, the whole square; pinned twins are no twins
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
        {"7k/8/8/8/4R3/8/8/K3R3 w - - 0 1", "e1e2", "R1e2"},
        {"7k/8/8/8/4R3/8/8/K3R3 w - - 0 1", "e4e2", "R4e2"},
        {"2k5/8/8/8/4Q2Q/8/8/K6Q w - - 0 30", "h4e1", "Qh4e1"},
        {"2k5/8/8/8/4Q2Q/8/8/K6Q w - - 0 30", "e4e1", "Qee1"},
        {"2k5/8/8/8/4Q2Q/8/8/K6Q w - - 0 30", "h1e1", "Q1e1"},
        {"rnbqk2r/pppp1ppp/5n2/4p3/1b1PP3/2N5/PPP2PPP/R1BQKBNR w KQkq - 2 4", "g1e2", "Ne2"},
        {"rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 1 4", "b8d7", "Nbd7"},
        // captures
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4d5", "exd5"},
        {"rnbqkbnr/pp2pppp/8/2ppP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "e5d6", "exd6"},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "f3e5", "Nxe5"},
        // promotions of both colours
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q+"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8=N"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", "e8=R+"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8b", "e8=B"},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", "axb8=Q+"},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1q", "a1=Q+"},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1n", "a1=N"},
        // check and mate
        {"rnbqkbnr/ppp2ppp/3p4/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3", "f1b5", "Bb5+"},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#"},
    };
    for (const Case& c : cases) {
        auto context = sanContext(c.fen);
        // A copy from before the call, because writing SAN must leave the board as it was: other
        // tests write many moves in a row on one context.
        Position before = context->board.position;
        EXPECT_EQ(sanOf(context.get(), parseCoordinateMove(c.move)), c.san)
            << c.fen << " " << c.move;
        EXPECT_EQ(memcmp(&before, &context->board.position, sizeof(Position)), 0) << c.move;
        // The context was set up from a FEN at ply 0, so any other value means a move was made and
        // not taken back.
        EXPECT_EQ(context->board.ply, 0);
    }
}

TEST(PgnSanWriting, DisambiguationBitsNameTheTwins)
{
    // Three queens reach e1. The expected values read as 1 for having a twin, 2 for a twin on the
    // same file and 4 for one on the same rank. For h4 the queen on h1 shares the file and the one
    // on e4 the rank: 1 + 2 + 4 = 7, written Qh4e1. From e4 only the rank is shared, 5, so the
    // file letter is enough: Qee1. From h1 only the file is shared, 3, so the rank is written:
    // Q1e1.
    auto queens = sanContext("2k5/8/8/8/4Q2Q/8/8/K6Q w - - 0 30");
    EXPECT_EQ(getSanDisambiguation(queens.get(), parseCoordinateMove("h4e1")), 7);
    EXPECT_EQ(getSanDisambiguation(queens.get(), parseCoordinateMove("e4e1")), 5);
    EXPECT_EQ(getSanDisambiguation(queens.get(), parseCoordinateMove("h1e1")), 3);
    // h8 is open to the queen on h4 alone, as that queen blocks the one on h1 and e4 has no line
    // to it. Without a twin no bit is set.
    EXPECT_EQ(getSanDisambiguation(queens.get(), parseCoordinateMove("h4h8")), 0);
    auto pinned = sanContext("rnbqk2r/pppp1ppp/5n2/4p3/1b1PP3/2N5/PPP2PPP/R1BQKBNR w KQkq - 2 4");
    EXPECT_EQ(getSanDisambiguation(pinned.get(), parseCoordinateMove("g1e2")), 0);
}

TEST(PgnSanWriting, SanOfEveryMoveOfThePerftPositionsReadsBack)
{
    // Every legal move at the roots and their children: its SAN is unique
    // among the position's moves and the reader finds the same move in it.
    size_t checked = 0;
    for (const PerftRecord& record : readPerftRecords()) {
        auto context = sanContext(record.fen.c_str());
        // The walk makes its moves on the context's board.
        walkLegalTree(&context->board, 1, [&](BoardContext*, int) {
            // The lambda ignores its arguments: the walk plays on the board inside this context,
            // so at each call the context already stands on the node being visited.
            SearchContext* node = context.get();
            Move moves[PERFT_MOVE_CAPACITY];
            int count = generateLegalMoves(&node->board.position, moves);
            std::vector<std::string> sans;
            SearchContext* writer = node;
            // Taken per node, since the children of a root are one ply deeper than the root
            // itself.
            int ply = writer->board.ply;
            for (int i = 0; i < count; i++) {
                std::string san = sanOf(writer, moves[i]);
                // An ASSERT inside the lambda leaves only the lambda, so the rest of this node is
                // dropped while the walk goes on to the next one.
                ASSERT_EQ(writer->board.ply, ply);
                // Reading back is done against the position itself, so a SAN with too little
                // disambiguation shows up here as another move or none.
                Move back = parseSanMove(san.c_str(), &node->board.position);
                ASSERT_TRUE(isSameMove(back, moves[i])) << record.fen << ": " << san;
                // Compared with all earlier texts of the node. This is quadratic, but a position
                // has few enough moves for that.
                for (const std::string& other : sans)
                    ASSERT_NE(other, san) << record.fen;
                sans.push_back(san);
                checked++;
            }
        });
    }
    // Guards against an empty pass: with no perft records read, the loops above would check
    // nothing and still succeed.
    EXPECT_GT(checked, 15000u);
}

// ---------------------------------------------------------------------------
// PGN text
// ---------------------------------------------------------------------------

TEST(PgnTagWriting, TagLinesStandAsWritten)
{
    char line[PGN_TAG_LINE_SIZE];
    // The percent signs must come out untouched, which shows that the value is never used as a
    // format string.
    EXPECT_STREQ(formatTagLine("Event", "100% sure %s %d", line), "[Event \"100% sure %s %d\"]\n");
    // An empty value gives an empty line, which is how unset tags drop out of the tag section
    // below.
    EXPECT_STREQ(formatTagLine("Event", "", line), "");
    GameRecord record;
    memset(&record, 0, sizeof record);
    // The tags are filled in a different order from the one expected, so the output order has to
    // come from the writer: Event, FEN, Termination. The tags left at zero are empty and do not
    // appear.
    strcpy(record.tagValues[terminationTag], "normal");
    strcpy(record.tagValues[eventTag], "Open");
    strcpy(record.tagValues[fenTag], "8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(
        takeText(formatTagSection(&record)),
        "[Event \"Open\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n[Termination \"normal\"]\n");
}

TEST(PgnGameWriting, GameTextHasTagsAnEmptyLineAndTheMoves)
{
    GameRecord* game = gameFromText(
        "[Event \"E\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0");
    EXPECT_EQ(takeText(formatGameText(game)),
              "[Event \"E\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0");
    deleteGameRecord(game);
    // Without tags the text starts with the newline.
    GameRecord* bare = gameFromText("\n\n1. d4 *");
    // The closing "*" of the input is not written back, and neither is the second newline at its
    // start.
    EXPECT_EQ(takeText(formatGameText(bare)), "\n1. d4");
    deleteGameRecord(bare);
}

TEST(PgnGameWriting, MoveNumbersFollowEachNodesPosition)
{
    struct Case {
        const char* game;
        const char* moves;
    };
    // Numbers start from the FEN, here move 12 with Black to move, hence "12...". A black move
    // gets its own number at the start of a line of moves and after a closed variation; a comment
    // or a $ code before it does not cause one, as "2. Nf3 {a comment} Nc6" shows.
    const Case cases[] = {
        {"[FEN \"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 12\"]\n\n"
         "12... Nf6 13. Nc3 Bc5 (13... Bb4 14. Nd5 $2 Nxd5 15. exd5 e4) 14. Bc4 O-O *",
         "12... Nf6 13. Nc3 Bc5 (13... Bb4 14. Nd5 $2 Nxd5 15. exd5 e4) 14. Bc4 O-O"},
        // after a variation the black move is numbered again
        {"\n\n1. e4 (1. d4 d5) 1... e5 2. Nf3 {a comment} Nc6",
         "1. e4 (1. d4 d5) 1... e5 2. Nf3 {a comment} Nc6"},
        // two alternatives nest; a variation of a black move
        {"\n\n1. e4 e5 (1... c5) (1... e6 2. d4) 2. Nf3 $1 $14",
         "1. e4 e5 (1... c5 (1... e6 2. d4)) 2. Nf3 $1 $14"},
    };
    for (const Case& c : cases) {
        GameRecord* game = gameFromText(c.game);
        // The empty second argument means no result is added, so the "*" of the first input is
        // missing from its expected text.
        EXPECT_EQ(takeText(formatGameMoves(game->firstNode, "")), c.moves) << c.game;
        deleteGameRecord(game);
    }
}

TEST(PgnGameWriting, MoveTextIsWrappedAt79Columns)
{
    std::string moves;
    // Each round brings the knights home again, so the moves stay legal however often the text is
    // repeated. The comments contain blanks, so line breaks can fall inside them too.
    for (int i = 0; i < 40; i++)
        moves += i % 2 == 0 ? " Nf3 Nf6 Ng1 Ng8" : " Nc3 {a longer comment here} Nc6 Nb1 Nb8";
    GameRecord* game = gameFromText("\n\n" + moves);
    std::string text = takeText(formatGameMoves(game->firstNode, "1/2-1/2"));
    std::stringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    for (size_t i = 0; i < all.size(); i++) {
        EXPECT_LE(all[i].size(), 79u) << all[i];
        // The last line holds whatever is left and may be short, so only the lines before it have
        // a lower limit. The words here are short, so a line ending at 60 columns or less would
        // have been broken too early.
        if (i + 1 < all.size()) {
            EXPECT_GT(all[i].size(), 60u) << all[i]; // broken at the last blank that fits
        }
    }
    size_t count = all.size();
    EXPECT_GT(count, 10u);
    // The result handed to the writer, 7 characters long, closes the text.
    EXPECT_EQ(text.substr(text.size() - 7), "1/2-1/2");
    deleteGameRecord(game);
}

TEST(PgnRoundTrip, ReadWriteReadKeepsTreesAndText)
{
    for (const char* name : {"games.pgn", "chunk_boundary.pgn", "malformed.pgn", "hostile.pgn"}) {
        std::vector<GameRecord*> games;
        std::string scratch = makeScratchDirectory();
        // Loading runs inside the scratch directory, so files it might leave in the working
        // directory disappear with it. The fixture path is worked out in there as well and must
        // not depend on the current directory.
        runInDirectory(scratch, [&] { games = loadAllGames(pgnFixturePath(name)); });
        removeScratchDirectory(scratch);
        int compared = 0;
        for (GameRecord* game : games) {
            // A null entry stands for a game without a record. It is passed over and not counted
            // in compared.
            if (game == nullptr)
                continue;
            std::string first = takeText(formatGameText(game));
            GameRecord* again = gameFromText(first);
            std::string second = takeText(formatGameText(again));
            // The writer's text is compared with its own second text, not with the fixture, whose
            // spacing and line breaks may differ from the writer's.
            EXPECT_EQ(second, first) << name;
            // Equal texts alone would not reveal something lost in the first writing, as it would
            // be missing from both. The trees and the tags are therefore compared with the game as
            // first loaded.
            EXPECT_EQ(withPlainBlanks(describeLine(again->firstNode)),
                      withPlainBlanks(describeLine(game->firstNode)))
                << name << ": " << game->tagValues[eventTag];
            for (int t = 0; t < PGN_TAG_COUNT; t++)
                EXPECT_STREQ(again->tagValues[t], game->tagValues[t])
                    << name << " " << pgnTagNames[t];
            deleteGameRecord(again);
            compared++;
        }
        EXPECT_GT(compared, 3) << name;
        deleteGameRecords(games);
    }
}

// ---------------------------------------------------------------------------
// pgn-extract
// ---------------------------------------------------------------------------

TEST(PgnExtract, AcceptsEveryGameTheWriterWrites)
{
    std::string program = pgnExtractProgram();
    if (program.empty())
        GTEST_SKIP() << "pgn-extract is not installed (Debian package pgn-extract): the writer's "
                        "output was not checked by it";
    std::string directory = makeScratchDirectory();
    std::string written;
    int count = 0;
    for (const char* name : {"games.pgn", "chunk_boundary.pgn"}) {
        std::vector<GameRecord*> games = loadAllGames(pgnFixturePath(name));
        for (GameRecord* game : games) {
            // The two newlines end the move text and leave an empty line before the tags of the
            // next game.
            written += takeText(formatGameText(game)) + "\n\n";
            count++;
        }
        deleteGameRecords(games);
    }
    writeWholeFile(directory + "/written.pgn", written);
    // -s keeps the program quiet, -o names the file for the games and -l the one for its messages.
    std::string command = program + " -s -o " + directory + "/out.pgn -l " + directory +
                          "/log.txt " + directory + "/written.pgn";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    // An exit status of 0 is not enough, since complaints about a game go to the log; the log has
    // to be empty as well.
    EXPECT_EQ(readWholeFile(directory + "/log.txt"), "") << written;
    // Every game came through (an "[Event" inside a comment counts on both sides).
    auto events = [](const std::string& text) {
        size_t found = 0;
        for (size_t at = text.find("[Event "); at != std::string::npos;
             at = text.find("[Event ", at + 1))
            found++;
        return found;
    };
    EXPECT_EQ(events(readWholeFile(directory + "/out.pgn")), events(written));
    EXPECT_GT(count, 10);
    removeScratchDirectory(directory);
}

TEST(PgnExtract, WritesTheSameSanForEveryMoveOfThePerftPositions)
{
    std::string program = pgnExtractProgram();
    if (program.empty())
        GTEST_SKIP() << "pgn-extract is not installed (Debian package pgn-extract): SAN was not "
                        "compared with its SAN";
    // One game per position (the perft roots and their children): every
    // legal move as an alternative first move, in this writer's SAN.
    std::string input;
    std::vector<std::vector<std::string>> expected;
    for (const PerftRecord& record : readPerftRecords()) {
        auto context = sanContext(record.fen.c_str());
        // The walk makes its moves on the context's board.
        walkLegalTree(&context->board, 1, [&](BoardContext*, int) {
            SearchContext* node = context.get();
            Move moves[PERFT_MOVE_CAPACITY];
            int count = generateLegalMoves(&node->board.position, moves);
            // Mate and stalemate offer no first move to hang alternatives on. Such a position is
            // left out of both input and expected, which keeps the two in step.
            if (count == 0)
                return;
            char fen[128];
            writeFen(&node->board.position, fen);
            std::vector<std::string> sans;
            std::string line;
            for (int i = 0; i < count; i++) {
                sans.push_back(sanOf(node, moves[i]));
                // The first move becomes the main line and the others variations of it, giving for
                // example "a3 (a4) (b3)".
                line += i == 0 ? sans.back() : " (" + sans.back() + ")";
            }
            // The size before push_back is the index this game will have in expected, so the Event
            // tag carries the same number as a failure message below.
            input += std::string("[Event \"") + std::to_string(expected.size()) +
                     "\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n" + line + " *\n\n";
            expected.push_back(sans);
        });
    }
    ASSERT_GT(expected.size(), 1000u);
    std::string directory = makeScratchDirectory();
    writeWholeFile(directory + "/moves.pgn", input);
    // The wide -w limit keeps a game's moves on one line, which the reading loop relies on.
    // Leaving out numbers, results and tags means that only SAN and parentheses remain.
    std::string command = program + " -s --nomovenumbers --noresults --notags -w 100000 -o " +
                          directory + "/out.pgn -l " + directory + "/log.txt " + directory +
                          "/moves.pgn >/dev/null";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    EXPECT_EQ(readWholeFile(directory + "/log.txt"), "");
    // Its output: one move-text line per game, the alternatives in parentheses.
    std::stringstream out(readWholeFile(directory + "/out.pgn"));
    std::string line;
    size_t game = 0;
    size_t differences = 0;
    while (std::getline(out, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> sans;
        std::stringstream tokens(line);
        std::string token;
        while (tokens >> token) {
            // Parentheses stick to the moves, so "(a4)" becomes "a4"; a parenthesis standing alone
            // becomes empty and is dropped.
            token.erase(std::remove(token.begin(), token.end(), '('), token.end());
            token.erase(std::remove(token.begin(), token.end(), ')'), token.end());
            if (!token.empty())
                sans.push_back(token);
        }
        // Has to stop the test, because a surplus line would otherwise index past the end of
        // expected.
        ASSERT_LT(game, expected.size());
        // The counter goes up only on a mismatch, and only the first ten are printed: with 12
        // mismatches there are ten messages and differences ends at 12. The order of the moves
        // counts as well.
        if (sans != expected[game] && differences++ < 10)
            ADD_FAILURE() << "game " << game << ": pgn-extract wrote " << line;
        game++;
    }
    // Catches the opposite case from the check in the loop: too few games in the output.
    EXPECT_EQ(game, expected.size());
    EXPECT_EQ(differences, 0u);
    removeScratchDirectory(directory);
}

// ---------------------------------------------------------------------------
// Principal variations
// ---------------------------------------------------------------------------

namespace {

// Builds on sanContext and puts the moves in as the principal variation without testing their
// legality, which the broken line below depends on. The list must fit the array in the context.
std::unique_ptr<SearchContext> contextWithLine(const char* fen,
                                               const std::vector<const char*>& moves)
{
    auto context = sanContext(fen);
    context->principalVariation.length = (int32_t)moves.size();
    for (size_t i = 0; i < moves.size(); i++)
        context->principalVariation.moves[i] = (uint16_t)parseCoordinateMove(moves[i]);
    return context;
}

} // namespace

TEST(PgnPrincipalVariation, AddsTheFirstEightLegalMoves)
{
    GameRecord record;
    memset(&record, 0, sizeof record);
    resetGameRecord(&record);
    strcpy(record.tagValues[eventTag], "kept");
    // Twelve legal knight moves, so that only the limit of eight can end the line, after c6b8.
    auto twelve =
        contextWithLine(START_POSITION_FEN, {"g1f3", "g8f6", "f3g1", "f6g8", "b1c3", "b8c6", "c3b1",
                                             "c6b8", "g1f3", "g8f6", "f3g1", "f6g8"});
    addPvToGame(twelve.get(), &record);
    // The root position is recorded even when it is the normal starting position, while the Event
    // tag set earlier survives.
    EXPECT_STREQ(record.tagValues[fenTag], START_POSITION_FEN);
    EXPECT_STREQ(record.tagValues[setUpTag], "1");
    EXPECT_STREQ(record.tagValues[eventTag], "kept");
    EXPECT_EQ(describeMainLine(record.firstNode), "g1f3 g8f6 f3g1 f6g8 b1c3 b8c6 c3b1 c6b8");
    // An illegal third move keeps the two before it; the old moves are released.
    auto broken = contextWithLine(START_POSITION_FEN, {"e2e4", "e7e5", "e4e5", "d7d5"});
    // The same record is used again on purpose. After e2e4 e7e5 the pawn on e4 is blocked, so e4e5
    // is illegal; the line ends there and d7d5 after it is not added either.
    addPvToGame(broken.get(), &record);
    EXPECT_EQ(describeMainLine(record.firstNode), "e2e4 e7e5");
    // The record lives on the stack, so its contents are released here instead of calling
    // deleteGameRecord as for the allocated ones.
    releaseGameRecord(&record);
}

TEST(PgnPrincipalVariation, ShortLineInSanFromTheRoot)
{
    auto white = contextWithLine(START_POSITION_FEN, {"e2e4", "e7e5", "g1f3"});
    EXPECT_EQ(takeText(formatPvAsSan(white.get())), "1. e4 e5 2. Nf3");
    auto black =
        contextWithLine("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", {"d8h4"});
    // The number and the dots come from the FEN: move 2 with Black to move.
    EXPECT_EQ(takeText(formatPvAsSan(black.get())), "2... Qh4#");
    auto none = contextWithLine(START_POSITION_FEN, {});
    // An empty variation still has to return a text that can be freed, not null, because takeText
    // copies and frees it.
    EXPECT_EQ(takeText(formatPvAsSan(none.get())), "");
}
