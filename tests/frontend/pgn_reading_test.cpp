// PGN reading: the game index, game texts, tags, the move-text parser and
// the SAN readers, over the fixtures in tests/data/pgn and small texts.

// 64-bit file offsets for the large-file test in the i386 build too.
#define _FILE_OFFSET_BITS 64

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/io.h"
#include "core/move.h"
#include "frontend/gamerecord.h"
#include "frontend/gosetup.h"
#include "frontend/pgn.h"
#include "pgn_testing.h"
#include "program_testing.h"

namespace {

// Each test that writes files or the log works in a scratch directory.
class PgnScratch : public ::testing::Test {
  protected:
    void SetUp() override { directory = makeScratchDirectory(); }
    void TearDown() override
    {
        setProtocolMode(true);
        removeScratchDirectory(directory);
    }
    std::string write(const char* name, const std::string& text)
    {
        std::string path = directory + "/" + name;
        writeWholeFile(path, text);
        return path;
    }
    std::string logText() { return readWholeFile(directory + "/" + LOG_FILE_NAME); }
    std::string directory;
};

std::vector<int64_t> offsetsOf(const PgnFile& file)
{
    return std::vector<int64_t>(file.gameOffsets, file.gameOffsets + file.gameCount + 1);
}

std::string gameText(PgnFile* file, int64_t number)
{
    char* text = readPgnGameText(file, number);
    std::string copy = text != nullptr ? text : "(none)";
    free(text);
    return copy;
}

std::string tagOf(const char* text, const char* name)
{
    char value[PGN_TAG_SIZE];
    readTag(text, name, value);
    return value;
}

// Parses move text from the start position (or a FEN) and describes the tree.
std::string parsedLine(const char* moveText, const char* fen = START_POSITION_FEN)
{
    Position start = positionOf(fen);
    MoveNode* first = parseMainLine(moveText, &start);
    std::string text = describeLine(first);
    freeMoveNodes(first);
    return text;
}

// Move texts from the start position and the trees they must give.
struct MoveTextCase {
    const char* moveText;
    const char* tree;
};

template <size_t N>
void expectParsedTrees(const MoveTextCase (&cases)[N])
{
    for (const MoveTextCase& c : cases)
        EXPECT_EQ(parsedLine(c.moveText), c.tree) << c.moveText;
}

int alternativeCount(const MoveNode* node)
{
    int count = 0;
    for (const MoveNode* v = node->firstVariation; v != nullptr; v = v->firstVariation)
        count++;
    return count;
}

} // namespace

// ---------------------------------------------------------------------------
// The game index
// ---------------------------------------------------------------------------

TEST_F(PgnScratch, IndexFindsGamesAfterBlankLinesOnly)
{
    struct Case {
        const char* text;
        std::vector<int64_t> starts;
    };
    const Case cases[] = {
        // one, two and three blank lines between games
        {"[E \"a\"]\n\n1. e4 *\n\n[E \"b\"]\n\n1. d4 *\n", {0, 18}},
        {"[E \"a\"]\n\n1. e4 *\n\n\n[E \"b\"]\n", {0, 19}},
        {"[E \"a\"]\n\n1. e4 *\n\n\n\n[E \"b\"]\n", {0, 20}},
        // leading empty lines, blanks and carriage returns on the blank line
        {"\n\n[E \"a\"]\n", {2}},
        {"  \r\n[E \"a\"]\n", {4}},
        {"[E \"a\"]\n\n1. e4 *\n \r\n[E \"b\"]\n", {0, 20}},
        // tag lines of one game follow each other: one game
        {"[E \"a\"]\n[F \"b\"]\n\n1. e4 *\n", {0}},
        // "[" after a line that is not blank, or inside a comment, starts nothing
        {"[E \"a\"]\n\n1. e4 e5\n[E \"b\"]\n", {0}},
        {"[E \"a\"]\n\n1. e4 {\n\n[E \"b\"]\n} *\n\n[E \"c\"]\n", {0, 31}},
        // braces do not nest: a stray "{" inside a comment hides no later game
        {"[E \"a\"]\n\n1. e4 { a { b }\n\n[E \"b\"]\n", {0, 26}},
        // a line of blanks and tabs is blank
        {"[E \"a\"]\n\n1. e4 *\n\t\n[E \"b\"]\n", {0, 19}},
        {"[E \"a\"]\n\n1. e4 *\n \t \r\n[E \"b\"]\n", {0, 22}},
        // a byte-order mark before the first game
        {"\xEF\xBB\xBF[E \"a\"]\n\n1. e4 *\n\n[E \"b\"]\n", {3, 21}},
        // "%" escape lines, wherever they stand, part nothing and hide nothing
        {"% first\n[E \"a\"]\n%[F \"x\"] {\n\n1. e4 *\n\n% {\n[E \"b\"]\n", {8, 41}},
        {"[E \"a\"]\n\n1. e4 *\n%\n\n[E \"b\"]\n", {0, 20}},
        // a "%" inside a line is no escape
        {"[E \"a\"]\n\n1. e4 % {\n\n[E \"b\"]\n", {0}},
        // a ";" comment runs to the line break: its "{" opens no comment
        {"[E \"a\"]\n\n1. e4 ; see {\n\n[E \"b\"]\n", {0, 24}},
        {"[E \"a\"]\n\n1. e4 *\n\n; about b {\n[E \"b\"]\n", {0, 30}},
        // inside a brace comment a ";" is comment text
        {"[E \"a\"]\n\n1. e4 { ;\n\n[E \"b\"]\n} *\n", {0}},
        // a "[" at the start of the line right after a result token starts
        // the next game, as when files are joined with cat; after any other
        // token, or after a comment behind the result, it does not
        {"[E \"a\"]\n\n1. e4 *\n[E \"b\"]\n", {0, 17}},
        {"[E \"a\"]\n\n1. e4 1-0\n[E \"b\"]\n", {0, 19}},
        {"[E \"a\"]\n\n1. e4 0-1 \r\n[E \"b\"]\n", {0, 21}},
        {"[E \"a\"]\n\n1. e4 1/2-1/2\n  [E \"b\"]\n", {0, 25}},
        {"[E \"a\"]\n\n1. e4 21-0\n[E \"b\"]\n", {0}},
        {"[E \"a\"]\n\n1. e4 1-0x\n[E \"b\"]\n", {0}},
        {"[E \"a\"]\n\n1. e4 1/2\n[E \"b\"]\n", {0}},
        {"[E \"a\"]\n\n1. e4 1-0 {end}\n[E \"b\"]\n", {0}},
        {"[E \"a\"]\n\n1. e4 {1-0\n[E \"b\"]} *\n", {0}},
        // braces, ";" and "%" in a quoted tag value are tag text, also in a
        // second tag on the line; a line break ends an unclosed value
        {"[S \"Hall {A\"]\n\n1. e4 *\n\n[E \"b\"]\n", {0, 24}},
        {"[S \"a]{b\"]\n\n1. e4 *\n\n[E \"b\"]\n", {0, 21}},
        {"[E \"a\"] [S \"Hall {A\"]\n\n1. e4 *\n\n[E \"b\"]\n", {0, 32}},
        {"[S \"x;y\"]\n[R \"% (z\"]\n\n1. e4 *\n\n[E \"b\"]\n", {0, 31}},
        {"[S \"open {\n\n1. e4 *\n\n[E \"b\"]\n", {0, 21}},
        // no game at all
        {"", {}},
        {"1. e4 e5 *\n", {}},
    };
    for (const Case& c : cases) {
        std::string path = write("index.pgn", c.text);
        PgnFile file;
        ASSERT_EQ(openPgnFile(&file, path.c_str()), 0);
        std::vector<int64_t> expected = c.starts;
        expected.push_back((int64_t)strlen(c.text) + 1);
        EXPECT_EQ(offsetsOf(file), expected) << c.text;
        closePgnFile(&file);
    }
}

TEST(PgnIndex, GameStartsAtChunkBoundariesAreFound)
{
    // The fixture puts a "[" on the first byte of the second chunk, a blank
    // line across the second boundary, and a comment holding a blank line
    // and a tag across the third.
    PgnFile file;
    ASSERT_EQ(openPgnFile(&file, pgnFixturePath("chunk_boundary.pgn").c_str()), 0);
    std::string whole = readWholeFile(pgnFixturePath("chunk_boundary.pgn"));
    EXPECT_EQ(offsetsOf(file),
              (std::vector<int64_t>{0, 8192, 16385, 24601, (int64_t)whole.size() + 1}));
    EXPECT_EQ(whole.substr(24576, 6), "[Event");
    std::string third = gameText(&file, 3);
    EXPECT_NE(third.find("[Event \"hidden\"]"), std::string::npos);
    EXPECT_EQ(tagOf(third.c_str(), "Event"), "Comment across the boundary");
    EXPECT_EQ(tagOf(gameText(&file, 4).c_str(), "Event"), "After the hidden tag");
    closePgnFile(&file);
}

TEST(PgnIndex, ScannerStateCarriesAcrossAnySplit)
{
    // Scanning a file in two chunks split anywhere finds what one chunk finds.
    for (const char* name : {"games.pgn", "malformed.pgn", "exported-games.pgn"}) {
        std::string text = readWholeFile(pgnFixturePath(name));
        PgnFile whole = {nullptr, 0, 0, nullptr};
        auto scan = [](PgnFile* file, const std::string& bytes, size_t split) {
            file->gameOffsets = (int64_t*)malloc(sizeof(int64_t));
            file->offsetCapacity = 1;
            file->gameCount = 0;
            int state = scanPgnChunk(file, PGN_SCAN_START_STATE, bytes.data(), split, 0);
            scanPgnChunk(file, state, bytes.data() + split, bytes.size() - split, (int64_t)split);
            return std::vector<int64_t>(file->gameOffsets, file->gameOffsets + file->gameCount);
        };
        std::vector<int64_t> expected = scan(&whole, text, text.size());
        free(whole.gameOffsets);
        EXPECT_GT(expected.size(), 3u) << name;
        for (size_t split = 0; split <= text.size(); split++) {
            PgnFile file;
            std::vector<int64_t> found = scan(&file, text, split);
            free(file.gameOffsets);
            ASSERT_EQ(found, expected) << name << " split at " << split;
        }
    }
}

TEST_F(PgnScratch, GameNumbersOutsideTheFileGiveNothing)
{
    std::string path = write("two.pgn", "[E \"a\"]\n\n1. e4 *\n\n[E \"b\"]\n\n1. d4 d5 *  \n\n");
    PgnFile file;
    ASSERT_EQ(openPgnFile(&file, path.c_str()), 0);
    ASSERT_EQ(file.gameCount, 2);
    EXPECT_EQ(readPgnGameText(&file, 0), nullptr);
    EXPECT_EQ(readPgnGameText(&file, 3), nullptr);
    EXPECT_EQ(readPgnGameText(&file, -1), nullptr);
    EXPECT_EQ(loadPgnGame(&file, 3), nullptr);
    EXPECT_EQ(gameText(&file, 1), "[E \"a\"]\n\n1. e4 *");
    EXPECT_EQ(gameText(&file, 2), "[E \"b\"]\n\n1. d4 d5 *"); // to the end of the file, trimmed
    // Games read in any order, more than once.
    EXPECT_EQ(gameText(&file, 1), "[E \"a\"]\n\n1. e4 *");
    closePgnFile(&file);
    EXPECT_EQ(file.gameOffsets, nullptr);
    EXPECT_EQ(file.stream, nullptr);
    EXPECT_EQ(file.gameCount, 0);
}

TEST_F(PgnScratch, FilesThatCannotBeReadAreReported)
{
    PgnFile file;
    EXPECT_EQ(openPgnFile(&file, (directory + "/missing.pgn").c_str()), -1);
    EXPECT_EQ(file.gameOffsets, nullptr);
    EXPECT_EQ(file.stream, nullptr);
    EXPECT_EQ(openPgnFile(&file, directory.c_str()), -1); // a directory opens but cannot be read
    EXPECT_EQ(file.stream, nullptr);
    closePgnFile(&file); // harmless after a failed open
    // An empty file is a file without games, not a failure.
    std::string empty = write("empty.pgn", "");
    ASSERT_EQ(openPgnFile(&file, empty.c_str()), 0);
    EXPECT_EQ(file.gameCount, 0);
    EXPECT_EQ(file.gameOffsets[0], 1);
    closePgnFile(&file);
}

TEST_F(PgnScratch, ManyGamesGrowTheIndex)
{
    std::string text;
    for (int i = 0; i < 3000; i++)
        text += "[Event \"" + std::to_string(i + 1) + "\"]\n\n1. e4 *\n\n";
    std::string path = write("many.pgn", text);
    PgnFile file;
    ASSERT_EQ(openPgnFile(&file, path.c_str()), 0);
    ASSERT_EQ(file.gameCount, 3000);
    EXPECT_GE(file.offsetCapacity, 3001);
    for (int64_t i : {1, 1024, 1025, 2048, 3000})
        EXPECT_EQ(tagOf(gameText(&file, i).c_str(), "Event"), std::to_string(i));
    closePgnFile(&file);
}

TEST_F(PgnScratch, OffsetsBeyondTwoGibibytesAreKept)
{
    // A sparse file: one game at the start and two past 2^31, beyond what
    // a 32-bit offset holds.
    const int64_t far = ((int64_t)1 << 31) + 10;
    const int64_t farther = far + 8192 + 3;
    // Memory-backed when the machine has it: reading a 2 GiB hole there is fast.
    std::string largeDirectory = directory;
    char shared[] = "/dev/shm/tarvendil-test-XXXXXX";
    bool inMemory = mkdtemp(shared) != nullptr;
    if (inMemory)
        largeDirectory = shared;
    std::string path = largeDirectory + "/large.pgn";
    struct Cleanup {
        std::string path, directory;
        bool inMemory;
        ~Cleanup()
        {
            remove(path.c_str());
            if (inMemory)
                rmdir(directory.c_str());
        }
    } cleanup{path, largeDirectory, inMemory};
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    auto put = [&](int64_t offset, const std::string& text) {
        ASSERT_EQ(pwrite(descriptor, text.data(), text.size(), (off_t)offset),
                  (ssize_t)text.size());
    };
    static_assert(sizeof(off_t) == 8, "the tests are built with 64-bit file offsets");
    put(0, "[Event \"first\"]\n\n1. e4 *\n");
    put(far - 2, "\n\n[Event \"second\"]\n\n1. d4 *\n");
    put(farther - 2, "\n\n[Event \"third\"]\n\n1. c4 *\n");
    close(descriptor);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    if ((int64_t)info.st_blocks * 512 > ((int64_t)64 << 20))
        GTEST_SKIP()
            << "the scratch file system does not keep sparse files; the 2 GiB index was not tested";

    PgnFile file;
    ASSERT_EQ(openPgnFile(&file, path.c_str()), 0);
    ASSERT_EQ(file.gameCount, 3);
    EXPECT_EQ(file.gameOffsets[1], far);
    EXPECT_EQ(file.gameOffsets[2], farther);
    EXPECT_EQ(file.gameOffsets[3], (int64_t)info.st_size + 1);
    GameRecord* third = loadPgnGame(&file, 3);
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(third->tagValues[eventTag], "third");
    EXPECT_EQ(describeMainLine(third->firstNode), "c2c4");
    deleteGameRecord(third);
    closePgnFile(&file);
}

// ---------------------------------------------------------------------------
// Tags
// ---------------------------------------------------------------------------

TEST(PgnTags, ValuesAreTheTextBetweenTheQuotes)
{
    struct Case {
        std::string text;
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"[Event \"Open\"]\n[White \"Ann\"]", "White", "Ann"},
        {"[WhiteElo \"2400\"]\n[White \"Ann\"]", "White", "2400"}, // first "[White" wins
        {"[Event \"a \"quoted\" word\"]", "Event", "a \"quoted\" word"},
        {"[Event \"\"]", "Event", ""},
        {"[Event \"unclosed]\n\n1. e4", "Event", ""},
        {"[Event unquoted]", "Event", ""},
        {"[White \"Ann\"]", "Black", ""},
        {"", "Event", ""},
        {"[Site \"" + std::string(300, 's') + "\"]", "Site", std::string(255, 's')},
        // blanks inside the brackets
        {"[ FEN \"8/8 w\" ]", "FEN", "8/8 w"},
        {"[Result \"1-0\" ]\n[White \"Ann\"]", "Result", "1-0"},
        {"[\tWhite\t\"Ann\"\t]", "White", "Ann"},
        // only the tag section holds tags: the lines from the start that
        // begin with "[", escape and ";" lines among them
        {"[Event \"a\"]\n% converter\n; note\n[Site \"b\"]", "Site", "b"},
        {"[Event \"a\"]\n\n1. e4 {see [SetUp \"1\"] here} e5 1-0", "SetUp", ""},
        {"[Event \"a\"]\n1. e4 [SetUp \"1\"]", "SetUp", ""},
        {"[Event \"a\"]\n\n[SetUp \"1\"]", "SetUp", ""},
        {"[Event \"a\n\n1. e4 {\"]}", "Event", ""},
    };
    for (const Case& c : cases) {
        char value[PGN_TAG_SIZE];
        memset(value, 'x', sizeof value);
        readTag(c.text.c_str(), c.name, value);
        EXPECT_EQ(std::string(value), c.value) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Move text
// ---------------------------------------------------------------------------

TEST(PgnMoveText, CommentsNagsAndAVariationHangOnTheirMove)
{
    Position start = positionOf(START_POSITION_FEN);
    MoveNode* first = parseMainLine("1. e4 e5 2. Nf3 {best} $1 $14 (2. Bc4 Nc6) Nc6 1-0", &start);
    EXPECT_EQ(describeLine(first), "e2e4 e7e5 g1f3{best}[$1 $14] (f1c4 b8c6) b8c6");
    const MoveNode* e5 = first->nextNode;
    const MoveNode* nf3 = e5->nextNode;
    ASSERT_NE(nf3->firstVariation, nullptr);
    EXPECT_EQ(nf3->firstVariation->previousNode, e5);
    EXPECT_EQ(nf3->previousNode, e5);
    EXPECT_EQ(nf3->nextNode->previousNode, nf3);
    // The variation starts from the position before the move it replaces.
    EXPECT_EQ(memcmp(&nf3->firstVariation->positionBefore, &nf3->positionBefore, sizeof(Position)),
              0);
    freeMoveNodes(first);
}

TEST(PgnMoveText, FurtherAlternativesHangOnThePreviousOne)
{
    Position start = positionOf(START_POSITION_FEN);
    MoveNode* first = parseMainLine("1. e4 e5 2. Nf3 (2. Bc4) (2. Nc3 Nf6) 2... Nc6", &start);
    EXPECT_EQ(describeLine(first), "e2e4 e7e5 g1f3 (f1c4 (b1c3 g8f6)) b8c6");
    const MoveNode* e5 = first->nextNode;
    const MoveNode* second = e5->nextNode->firstVariation->firstVariation;
    EXPECT_EQ(second->previousNode, e5);
    freeMoveNodes(first);
}

TEST(PgnMoveText, StrayTextIsSkipped)
{
    const MoveTextCase cases[] = {
        {"{before the first move} 1. e4 e5", "e2e4 e7e5"},
        {"1. e4 () e5 ({only a comment}) 2. Nf3", "e2e4 e7e5 g1f3"},
        {"1. e4 e5{glued} 2. Nf3", "e2e4 e7e5{glued} g1f3"},
        {"1. e4 {a} {b} e5", "e2e4{b} e7e5"},
        {"1. e4 $ e5 $12{c}", "e2e4 e7e5{c}[$12]"},
        {"1.e4 e5 2.Nf3 Nc6 *", "e2e4 e7e5 g1f3 b8c6"},
        {"1. e4+ e5! 2. Qh5!? Nc6?? 3. Bc4 Nf6 4. Qxf7# 1-0", "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7"},
        {"1. d4 d5 ) 2. c4", "d2d4 d7d5"},
        {"( 1. e4 ) 1... e5",
         "e2e4"}, // "(" before the first move is ignored, its ")" ends the line
        {"1. e4 (", "e2e4"},
        {"1. e4 e5 (1... c5 (1... c6", "e2e4 e7e5 (c7c5 (c7c6))"},
        {"1. e4 {unclosed", "e2e4{unclosed}"},
        {"1. e4 e5 2. Nf3 1/2-1/2 -- * ! ? } P", "e2e4 e7e5 g1f3"},
        {"", ""},
    };
    expectParsedTrees(cases);
}

// A comment, NAG or variation glued to a move ends its token, for pawn and
// piece moves alike; check and annotation marks stay part of the token.
TEST(PgnMoveText, CommentsNagsAndVariationsGluedToAMoveAreRead)
{
    const MoveTextCase cases[] = {
        {"1. e4 e5 2. Nf3{good} Nc6", "e2e4 e7e5 g1f3{good} b8c6"},
        {"1. e4 e5 2. Nf3$1 Nc6", "e2e4 e7e5 g1f3[$1] b8c6"},
        {"1. e4 e5 2. Nf3(2. f4 exf4) Nc6", "e2e4 e7e5 g1f3 (f2f4 e5f4) b8c6"},
        {"1. b4{a good move} e5", "b2b4{a good move} e7e5"},
        {"1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#{the key move} 1-0",
         "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7{the key move}"},
        {"1. e4!?{sharp}$3(1. d4)e5", "e2e4{sharp}[$3] (d2d4) e7e5"},
    };
    expectParsedTrees(cases);
}

// The result token ends the main line: text after it is not read as moves of
// the game; inside a variation it is skipped.
TEST(PgnMoveText, TheResultEndsTheMainLine)
{
    EXPECT_EQ(parsedLine("1. e4 e5 1-0 2. Nf3 Nc6"), "e2e4 e7e5");
    EXPECT_EQ(parsedLine("1. e4 e5 * 1. d4"), "e2e4 e7e5");
    EXPECT_EQ(parsedLine("1. e4 (1. d4 d5 *) 1... e5 1/2-1/2"), "e2e4 (d2d4 d7d5) e7e5");
    EXPECT_EQ(parsedLine("1. e4 e5 {a draw 1/2-1/2 offered} 2. Nf3"),
              "e2e4 e7e5{a draw 1/2-1/2 offered} g1f3");
    size_t cursor = 0;
    Position start = positionOf(START_POSITION_FEN);
    MoveNode* line = parseMoveText("1. e4 0-1 1. d4", &cursor, &start);
    EXPECT_EQ(describeLine(line), "e2e4");
    EXPECT_EQ(cursor, 9u); // just past the result
    freeMoveNodes(line);
}

TEST(PgnMoveText, ParsingAdvancesTheSharedCursor)
{
    Position start = positionOf(START_POSITION_FEN);
    const char* text = "1. e4 e5) 2. Nf3";
    size_t cursor = 0;
    MoveNode* line = parseMoveText(text, &cursor, &start);
    EXPECT_EQ(describeLine(line), "e2e4 e7e5");
    EXPECT_EQ(cursor, 9u); // just past the ")"
    freeMoveNodes(line);
    // At the end the cursor stays on the terminator.
    cursor = 0;
    line = parseMoveText("1. d4", &cursor, &start);
    EXPECT_EQ(cursor, 5u);
    freeMoveNodes(line);
}

// ---------------------------------------------------------------------------
// SAN readers
// ---------------------------------------------------------------------------

TEST(PgnSan, TokensNameTheirMoveOrNone)
{
    struct Case {
        const char* fen;
        const char* token;
        const char* move;
    };
    const char* start = START_POSITION_FEN;
    const char* promotion = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const char* blackPromotion = "4k3/8/8/8/8/8/p7/4K3 b - - 0 1";
    const char* knights = "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 1 4";
    const char* rooks = "k7/8/8/4R3/8/8/8/K3R3 w - - 0 20";
    const char* queens = "2k5/8/8/8/4Q2Q/8/8/K6Q w - - 0 30";
    const char* pinned = "rnbqk2r/pppp1ppp/5n2/4p3/1b1PP3/2N5/PPP2PPP/R1BQKBNR w KQkq - 2 4";
    const char* enPassant = "rnbqkbnr/pp2pppp/8/2ppP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3";
    const char* rookOnE3 = "3k4/8/8/8/8/4R3/8/4K3 w - - 0 1";
    const Case cases[] = {
        {start, "e4", "e2e4"},
        {start, "e3", "e2e3"},
        {start, "Nf3", "g1f3"},
        {start, "Nf3+!?", "g1f3"},
        {start, "Nd2", "b1d2"}, // the only knight that reaches d2, taken untested
        {start, "O-O", "e1g1"},
        {start, "O-O-O", "e1c1"},
        {start, "O", "e1c1"},
        {start, "axb3", "a2b3"},
        {start, "Qd1e1", "d1e1"},
        // malformed tokens and squares off the board or without a pawn
        {start, "ck", "none"},
        {start, "e1", "none"},
        {start, "e9", "none"},
        {start, "i4", "none"},
        {start, "e5", "none"},
        {start, "e", "none"},
        {start, "K", "none"},
        {start, "Kx", "none"},
        {start, "N", "none"},
        {start, "Qz9", "none"},
        {start, "Qh4e1", "none"}, // no queen on h4
        {start, "exd9", "none"},
        {start, "hxi3", "none"},
        {start, "Xe4", "none"},
        {start, "Nf6", "none"},
        {rookOnE3, "e4", "none"}, // a pawn move needs a pawn
        // promotions
        {promotion, "e8=Q", "e7e8q"},
        {promotion, "e8=N", "e7e8n"},
        {promotion, "e8=R+", "e7e8r"},
        {promotion, "e8=B", "e7e8b"},
        {promotion, "e8=X", "e7e8q"},
        {promotion, "e8Q", "e7e8"}, // no promotion: the legality test refuses it
        {promotion, "e8=n", "e7e8n"},
        {promotion, "e8=r", "e7e8r"},
        {promotion, "e8=b", "e7e8b"},
        {promotion, "e8=q", "e7e8q"},
        {promotion, "e8n", "e7e8"},
        {blackPromotion, "a1=N", "a2a1n"},
        {blackPromotion, "a8", "none"},
        // disambiguation
        {knights, "Nbd7", "b8d7"},
        {knights, "Nfd7", "f6d7"},
        {knights, "Nd7", "b8d7"}, // highest square first
        {rooks, "R1e2", "e1e2"},
        {rooks, "R5e2", "e5e2"},
        {rooks, "Re2", "e5e2"},
        {queens, "Qh4e1", "h4e1"},
        {queens, "Qe4e1", "e4e1"},
        {queens, "Q1e1", "h1e1"},
        {queens, "Qee1", "e4e1"},
        {pinned, "Ne2", "g1e2"}, // the pinned knight on c3 is passed over
        {enPassant, "exd6", "e5d6"},
    };
    for (const Case& c : cases) {
        Position position = positionOf(c.fen);
        EXPECT_EQ(coordinateMove(parseSanMove(c.token, &position)), c.move)
            << c.token << " in " << c.fen;
    }
}

// ---------------------------------------------------------------------------
// Games
// ---------------------------------------------------------------------------

TEST(PgnGames, FixtureGamesReadWithTheirTrees)
{
    std::vector<GameRecord*> games = loadAllGames(pgnFixturePath("games.pgn"));
    ASSERT_EQ(games.size(), 9u); // the tenth "[Event" stands in a comment
    for (GameRecord* game : games)
        ASSERT_NE(game, nullptr);
    const char* trees[] = {
        "e2e4 e7e5 g1f3{best [by far]}[$1 $14] (f1c4 (b1c3 g8f6) b8c6 (g8f6 d2d3{the quiet line\n\n"
        "[Event \"inside a comment, not a game\"]\n} f8c5) d1h5) b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 "
        "f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8",
        "e1g1 f6e6 e7e8q e6d6 e8e4 d6c5 f1f5 c5b6",
        "e7e8n g7f7 e8d6 f7e6 d6c4 e6d5",
        "d2d4 g8f6 c2c4 e7e6 b1c3 d7d5 c1g5 b8d7 e2e3 f8e7 g1f3 e8g8 a1c1 c7c6",
        "d2d4 e7e5 e2e4 f8b4 b1c3 g8f6 g1e2 e8g8 a2a3 b4c3 e2c3 f8e8",
        "e1e2 a8b7 e5b5 b7c6 b5e5 c6d7",
        "h4e1 c8d7 e1e2 d7c7",
        "g8f6 b1c3 f8c5 (f8b4 c3d5[$2] f6d5 e4d5 e5e4) f1c4 e8g8 e1g1 d7d6",
        "e2e4 a7a6 e4e5 d7d5 e5d6 c7d6 d2d4 d8a5 c2c3 a5a2 a1a2 b7b5 a2a1 b5b4 g1f3 b4c3 b2b3 c3c2 "
        "f1d3 c2b1n a1b1 e7e6",
    };
    for (size_t i = 0; i < sizeof trees / sizeof trees[0]; i++)
        EXPECT_EQ(describeLine(games[i]->firstNode), trees[i]) << games[i]->tagValues[eventTag];

    // Tags, the reader's record fields, and the FEN games' start positions.
    EXPECT_STREQ(games[0]->tagValues[eventTag], "Comments, NAGs and variations");
    EXPECT_STREQ(games[0]->tagValues[whiteTag], "Alpha");
    EXPECT_STREQ(games[0]->tagValues[resultTag], "1-0");
    EXPECT_STREQ(games[0]->tagValues[setUpTag], "");
    EXPECT_EQ(games[0]->lastNode, nullptr);
    ASSERT_NE(games[0]->moveText, nullptr);
    EXPECT_EQ(std::string(games[0]->moveText).substr(0, 8), "1. e4 e5");
    EXPECT_STREQ(games[1]->tagValues[fenTag], "8/4P3/5k2/8/8/8/8/4K2R w K - 0 40");
    EXPECT_STREQ(games[1]->tagValues[setUpTag], "1");
    // A FEN tag without SetUp is the start position all the same, and the
    // record says so.
    EXPECT_STREQ(games[2]->tagValues[setUpTag], "1");
    EXPECT_EQ(games[2]->firstNode->positionBefore.board[E7], WHITE_PAWN);
    EXPECT_STREQ(games[3]->tagValues[eventTag], "Disambiguation");
    deleteGameRecords(games);
}

TEST(PgnGames, MoveNumbersFollowThePosition)
{
    std::vector<GameRecord*> games = loadAllGames(pgnFixturePath("games.pgn"));
    ASSERT_EQ(games.size(), 9u); // the tenth "[Event" stands in a comment
    auto numbers = [](const MoveNode* node) {
        std::string text;
        for (; node != nullptr; node = node->nextNode)
            text += std::to_string(node->positionBefore.moveNumber) +
                    (node->positionBefore.activeColor == WHITE ? "w " : "b ");
        return text;
    };
    const MoveNode* black12 = games[7]->firstNode;
    EXPECT_EQ(numbers(black12), "12b 13w 13b 14w 14b 15w 15b ");
    EXPECT_EQ(numbers(black12->nextNode->nextNode->firstVariation), "13b 14w 14b 15w 15b ");
    EXPECT_EQ(numbers(games[1]->firstNode), "40w 40b 41w 41b 42w 42b 43w 43b ");
    EXPECT_EQ(numbers(games[6]->firstNode), "30w 30b 31w 31b ");
    deleteGameRecords(games);
}

TEST_F(PgnScratch, MalformedGamesReadWhatTheyCan)
{
    std::vector<GameRecord*> games;
    runInDirectory(directory, [&] { games = loadAllGames(pgnFixturePath("malformed.pgn")); });
    ASSERT_EQ(games.size(), 8u);
    // 1. Tags: the Elo value for White, a long value cut, an unclosed one empty.
    ASSERT_NE(games[0], nullptr);
    EXPECT_STREQ(games[0]->tagValues[whiteTag], "2400");
    EXPECT_EQ(std::string(games[0]->tagValues[siteTag]), std::string(255, 's'));
    EXPECT_STREQ(games[0]->tagValues[roundTag], "");
    EXPECT_EQ(describeLine(games[0]->firstNode), "e2e4");
    // 2. No blank line after the tags: the moves follow the tag section.
    ASSERT_NE(games[1], nullptr);
    EXPECT_STREQ(games[1]->moveText, "1. e4 e5 *");
    EXPECT_EQ(describeLine(games[1]->firstNode), "e2e4 e7e5");
    // 3. Stray characters between the moves; a comment glued to a move is its own.
    ASSERT_NE(games[2], nullptr);
    EXPECT_EQ(describeLine(games[2]->firstNode), "e2e4 e7e5{lost} g1f3 b8c6 f1b5 a7a6 b5a4");
    // 4. A stray ")" ends the main line.
    ASSERT_NE(games[3], nullptr);
    EXPECT_EQ(describeLine(games[3]->firstNode), "d2d4 d7d5");
    // 5. CR LF line ends.
    ASSERT_NE(games[4], nullptr);
    EXPECT_STREQ(games[4]->tagValues[resultTag], "0-1");
    EXPECT_EQ(describeLine(games[4]->firstNode), "f2f3 e7e5 g2g4 d8h4");
    // 6. Tags only.
    ASSERT_NE(games[5], nullptr);
    EXPECT_EQ(games[5]->firstNode, nullptr);
    // 7. A FEN that gives no position: the game cannot be read, and the log says which.
    EXPECT_EQ(games[6], nullptr);
    EXPECT_NE(logText().find("### PGN game 7: no searchable position in its FEN tag "
                             "\"8/8/8/8/8/8/8/8 w - - 0 1\" ###\n"),
              std::string::npos)
        << logText();
    // 8. A result glued to the last move, at the very end of the file.
    ASSERT_NE(games[7], nullptr);
    EXPECT_EQ(describeLine(games[7]->firstNode), "e2e4 e7e5 g1f3");
    deleteGameRecords(games);
}

TEST(PgnGames, ParseGameReportsAFenWithoutAPosition)
{
    GameRecord record;
    memset(&record, 0, sizeof record);
    resetGameRecord(&record);
    // A king short, and the side not to move in check.
    for (const char* fen :
         {"8/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4r1K1 b - - 0 1", "garbage"}) {
        std::string text = std::string("[FEN \"") + fen + "\"]\n\n1. e4 *";
        EXPECT_EQ(parseGame(text.c_str(), &record), -1) << fen;
        EXPECT_EQ(record.firstNode, nullptr);
        EXPECT_EQ(record.moveText, nullptr);
        releaseGameRecord(&record);
    }
    // An empty FEN tag is no FEN: the start position, and SetUp emptied.
    EXPECT_EQ(parseGame("[SetUp \"1\"]\n[FEN \"\"]\n\n1. e4 *", &record), 0);
    EXPECT_STREQ(record.tagValues[setUpTag], "");
    EXPECT_EQ(describeLine(record.firstNode), "e2e4");
    releaseGameRecord(&record);
}

TEST(PgnGames, FenTagsWithoutMoveCountersAreReadWithDefaults)
{
    struct Case {
        const char* fen;
        const char* completed; // the tag after reading; null: no position
        int halfMoveClock;
        int moveNumber;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K2R w K -", "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", 0, 1},
        {"4k3/8/8/8/8/8/4P3/4K2R w K -  ", "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", 0, 1},
        {"4k3/8/8/8/8/8/4P3/4K2R w K - 9", "4k3/8/8/8/8/8/4P3/4K2R w K - 9 1", 9, 1},
        {"4k3/8/8/8/8/8/4P3/4K2R w K - 3 30", "4k3/8/8/8/8/8/4P3/4K2R w K - 3 30", 3, 30},
        // three fields, or a fifth that is no number, stay unread
        {"4k3/8/8/8/8/8/4P3/4K2R w K", nullptr, 0, 0},
        {"4k3/8/8/8/8/8/4P3/4K2R w K - bm", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        GameRecord record;
        memset(&record, 0, sizeof record);
        resetGameRecord(&record);
        std::string text = std::string("[SetUp \"1\"]\n[FEN \"") + c.fen + "\"]\n\n1. O-O Kd7 *";
        if (c.completed == nullptr) {
            EXPECT_EQ(parseGame(text.c_str(), &record), -1) << c.fen;
            EXPECT_STREQ(record.tagValues[fenTag], c.fen); // named as written
            releaseGameRecord(&record);
            continue;
        }
        ASSERT_EQ(parseGame(text.c_str(), &record), 0) << c.fen;
        EXPECT_STREQ(record.tagValues[fenTag], c.completed);
        // Board, side and castling rights kept: white castles short.
        EXPECT_EQ(describeLine(record.firstNode), "e1g1 e8d7") << c.fen;
        ASSERT_NE(record.firstNode, nullptr);
        EXPECT_EQ(record.firstNode->positionBefore.halfMoveClock, c.halfMoveClock);
        EXPECT_EQ(record.firstNode->positionBefore.moveNumber, c.moveNumber);
        releaseGameRecord(&record);
    }
    // The en-passant square of a four-field FEN is kept too.
    GameRecord record;
    memset(&record, 0, sizeof record);
    resetGameRecord(&record);
    ASSERT_EQ(parseGame("[FEN \"4k3/8/8/8/3pP3/8/8/4K3 b - e3\"]\n\n1... dxe3 *", &record), 0);
    EXPECT_EQ(describeLine(record.firstNode), "d4e3");
    releaseGameRecord(&record);
}

// The forms converters and hand-made suites write, which pgn-extract reads
// whole: a byte-order mark, "%" escape lines, lines of blanks and tabs as
// blank lines, FEN tags without move counters, seventy alternatives.
TEST_F(PgnScratch, ConvertedFilesLoseNoGame)
{
    std::vector<GameRecord*> games;
    runInDirectory(directory, [&] { games = loadAllGames(pgnFixturePath("tolerated.pgn")); });
    ASSERT_EQ(games.size(), 8u);
    const char* const events[] = {"After a byte-order mark", "After an escape line",
                                  "Tabbed blank lines",      "Four-field FEN",
                                  "Five-field FEN",          nullptr,
                                  "Seventy alternatives",    "Last"};
    const char* const mainLines[] = {"e2e4 e7e5 g1f3", "d2d4 d7d5 g1f3", "c2c4 e7e5",
                                     "e1g1 e8d7 e2e4", "g1f3 b8c6",      nullptr,
                                     "e2e4 e7e5",      "f2f4 e7e5"};
    for (size_t i = 0; i < games.size(); i++) {
        if (events[i] == nullptr)
            continue;
        ASSERT_NE(games[i], nullptr) << events[i];
        EXPECT_STREQ(games[i]->tagValues[eventTag], events[i]);
        EXPECT_EQ(describeMainLine(games[i]->firstNode), mainLines[i]) << events[i];
    }
    EXPECT_STREQ(games[0]->tagValues[whiteTag], "Bom");
    EXPECT_STREQ(games[0]->tagValues[blackTag], "Mark");
    EXPECT_STREQ(games[4]->tagValues[fenTag],
                 "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 7 1");
    EXPECT_EQ(games[4]->firstNode->positionBefore.halfMoveClock, 7);
    // A four-field FEN without a position is still named in the log.
    EXPECT_EQ(games[5], nullptr);
    EXPECT_NE(logText().find("### PGN game 6: no searchable position in its FEN tag "
                             "\"8/8/8/8/8/8/8/4K3 w - -\" ###\n"),
              std::string::npos)
        << logText();
    // The seventieth alternative, a solution as a test suite lists it.
    const MoveNode* last = games[6]->firstNode;
    EXPECT_EQ(alternativeCount(last), 70);
    while (last->firstVariation != nullptr)
        last = last->firstVariation;
    EXPECT_EQ(describeLine(last), "g1f3");
    deleteGameRecords(games);

    // pgn-extract finds the same eight games.
    std::string program = "/usr/games/pgn-extract";
    if (access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "pgn-extract is not installed (Debian package pgn-extract)";
    std::string command = program + " -s -o " + directory + "/out.pgn -l " + directory +
                          "/extract.log " + pgnFixturePath("tolerated.pgn");
    ASSERT_EQ(system(command.c_str()), 0) << command;
    std::string out = readWholeFile(directory + "/out.pgn");
    size_t found = 0;
    for (size_t at = out.find("[Event "); at != std::string::npos; at = out.find("[Event ", at + 1))
        found++;
    EXPECT_EQ(found, 8u) << out;
}

TEST(PgnMoveText, RestOfLineCommentsEndAtTheLineBreak)
{
    std::vector<GameRecord*> games = loadAllGames(pgnFixturePath("line_comments.pgn"));
    ASSERT_EQ(games.size(), 3u);
    // Neither the brace, the bracket nor the parenthesis in a ";" comment
    // counts; a ";" glued to a move ends it; a brace comment keeps its ";".
    EXPECT_EQ(describeLine(games[0]->firstNode), "e2e4 c7c5 g1f3{a brace ; comment} d7d6");
    EXPECT_EQ(describeLine(games[1]->firstNode), "e2e4");
    EXPECT_STREQ(games[2]->tagValues[eventTag], "Not hidden by the brace");
    EXPECT_EQ(describeLine(games[2]->firstNode), "d2d4");
    deleteGameRecords(games);
    // Escape lines in move text: only a "%" in the first column.
    EXPECT_EQ(parsedLine("%1. d4\n1. e4 e5\n% 2. Nf3\n2. Bc4 *"), "e2e4 e7e5 f1c4");
    EXPECT_EQ(parsedLine("1. e4 (1. d4 ; ) not the end\n) 1... e5"), "e2e4 (d2d4) e7e5");
}

// Only variations inside variations count towards the depth limit; the
// alternatives to one move do not, however they are written.
TEST(PgnMoveText, NestingIsCountedApartFromAlternatives)
{
    // 1. A thousand levels, each a variation on the second move of the one
    //    before, keep 64 levels; the main line goes on after them.
    const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::string nested = "1. Nf3 Nf6";
    for (int level = 1; level <= 1000; level++)
        nested += std::string(" (") + shuffle[level % 4] + " " + shuffle[(level + 1) % 4];
    nested += std::string(1000, ')') + " 2. Ng1 *";
    Position start = positionOf(START_POSITION_FEN);
    MoveNode* first = parseMainLine(nested.c_str(), &start);
    EXPECT_EQ(describeMainLine(first), "g1f3 g8f6 f3g1");
    EXPECT_EQ(variationDepth(first), MAX_VARIATION_DEPTH);
    freeMoveNodes(first);
    // 2. Alternatives side by side: 256 of 300 are kept, the rest skipped.
    std::string wide = "1. e4";
    for (int i = 0; i < 300; i++)
        wide += " (1. d4)";
    wide += " 1... e5 *";
    first = parseMainLine(wide.c_str(), &start);
    EXPECT_EQ(describeMainLine(first), "e2e4 e7e5");
    EXPECT_EQ(alternativeCount(first), MAX_MOVE_ALTERNATIVES);
    // 3. The writer's text of them (each inside the one before) reads back
    //    as the same 256 alternatives.
    char* written = formatGameMoves(first, "");
    MoveNode* again = parseMainLine(written, &start);
    EXPECT_EQ(describeLine(again), describeLine(first));
    free(written);
    freeMoveNodes(again);
    freeMoveNodes(first);
}

// The main lines of a PGN file as pgn-extract reads them, in coordinate
// notation with lower-case promotion letters; empty when it is not installed.
std::vector<std::string> mainLinesByPgnExtract(const std::string& path, const std::string& work)
{
    std::string program = "/usr/games/pgn-extract";
    if (access(program.c_str(), X_OK) != 0)
        return {};
    std::string out = work + "/extracted.pgn";
    std::string command = program + " -s -Wuci --nocomments -V -w1000 -o " + out + " -l " + work +
                          "/extract.log " + path;
    EXPECT_EQ(system(command.c_str()), 0) << command;
    std::vector<std::string> lines;
    std::string text = readWholeFile(out);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.empty() || line[0] == '[')
            continue;
        // The result is the last word of the move line.
        line = line.substr(0, line.find_last_of(' ') == std::string::npos ? 0
                                                                          : line.find_last_of(' '));
        for (char& c : line)
            c = (char)tolower((unsigned char)c);
        lines.push_back(line);
    }
    return lines;
}

// Files as exporters and hand edits write them: blanks inside the tag
// brackets, a game joined to the one before without a blank line, braces,
// ";" and "%" inside quoted tag values, comments, NAGs and variations glued
// to moves, moves on the line after the last tag, a tag-like text in a
// comment, a lower-case promotion letter. Each reads exactly as the same
// games written plainly, and pgn-extract finds the same main lines.
TEST_F(PgnScratch, ExportedFormsReadAsTheirPlainForms)
{
    for (const char* pair : {"exported-games", "exported-suite"}) {
        std::string forms = pgnFixturePath((std::string(pair) + ".pgn").c_str());
        std::string plain = pgnFixturePath((std::string(pair) + "-plain.pgn").c_str());
        std::vector<GameRecord*> formGames;
        std::vector<GameRecord*> plainGames;
        runInDirectory(directory, [&] {
            formGames = loadAllGames(forms);
            plainGames = loadAllGames(plain);
        });
        ASSERT_EQ(formGames.size(), 4u) << pair;
        ASSERT_EQ(plainGames.size(), 4u) << pair;
        std::vector<std::string> extracted = mainLinesByPgnExtract(forms, directory);
        for (size_t i = 0; i < formGames.size(); i++) {
            ASSERT_NE(formGames[i], nullptr) << pair << " game " << i + 1;
            ASSERT_NE(plainGames[i], nullptr) << pair << " game " << i + 1;
            const GameRecord* form = formGames[i];
            const GameRecord* plainGame = plainGames[i];
            EXPECT_EQ(describeLine(form->firstNode), describeLine(plainGame->firstNode))
                << pair << " game " << i + 1;
            // Every tag alike; a Site of the forms holds a brace the plain
            // form leaves out.
            for (int tag = 0; tag < PGN_TAG_COUNT; tag++) {
                std::string value = form->tagValues[tag];
                if (tag == siteTag && value.find('{') != std::string::npos)
                    value.erase(value.find('{'), 1);
                EXPECT_EQ(value, plainGame->tagValues[tag])
                    << pair << " game " << i + 1 << " tag " << pgnTagNames[tag];
            }
            if (!extracted.empty()) {
                ASSERT_EQ(extracted.size(), formGames.size()) << pair;
                EXPECT_EQ(describeMainLine(form->firstNode), extracted[i])
                    << pair << " game " << i + 1;
            }
        }
        // The brace stands in a quoted value of the forms, in game 2 or 3.
        EXPECT_STREQ(formGames[pair == std::string("exported-games") ? 1 : 2]->tagValues[siteTag],
                     "Hall {A");
        deleteGameRecords(formGames);
        deleteGameRecords(plainGames);
    }
    EXPECT_EQ(logText(), ""); // nothing was reported
}

// Text after a game's result that is more than comments is not read as moves
// of that game (a game without tags is no game of the index): the log names
// it. Comments after the result pass quietly.
TEST_F(PgnScratch, TextAfterTheResultIsNotMergedIntoTheGame)
{
    std::string path = write("tagless.pgn", "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
                                            "1. d4 d5 0-1\n\n"
                                            "[Event \"b\"]\n[Result \"*\"]\n\n1. c4 * {the end}\n"
                                            "; a note\n");
    std::vector<GameRecord*> games;
    runInDirectory(directory, [&] { games = loadAllGames(path); });
    ASSERT_EQ(games.size(), 2u);
    ASSERT_NE(games[0], nullptr);
    ASSERT_NE(games[1], nullptr);
    EXPECT_EQ(describeLine(games[0]->firstNode), "e2e4 e7e5");
    EXPECT_STREQ(games[0]->moveText, "1. e4 e5 1-0");
    EXPECT_EQ(describeLine(games[1]->firstNode), "c2c4");
    EXPECT_EQ(logText(), "### PGN game 1: text after its result is passed over (a game needs its "
                         "tags): \"1. d4 d5 0-1\" ###\n");
    deleteGameRecords(games);
}

// Forms the reader keeps as they have always been read: castling written
// with zeros is no move, "e8Q" is no promotion (both end the move text in
// protocol mode), a file with carriage returns alone as line ends is one
// line (one game, no move text), and a "[" on the line after a comment
// starts no game.
TEST_F(PgnScratch, FormsOutsideTheStandardStayAsTheyWereRead)
{
    runInDirectory(directory, [&] {
        EXPECT_EQ(parsedLine("1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6"),
                  "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5");
        EXPECT_EQ(parsedLine("1. e8Q Kb7", "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"), "");
    });
    std::string carriageReturns =
        write("cr.pgn", "[Event \"a\"]\r[Result \"1-0\"]\r\r1. e4 1-0\r[Event \"b\"]\r\r1. d4 *\r");
    std::vector<GameRecord*> games = loadAllGames(carriageReturns);
    ASSERT_EQ(games.size(), 1u);
    ASSERT_NE(games[0], nullptr);
    EXPECT_STREQ(games[0]->tagValues[eventTag], "a");
    EXPECT_EQ(games[0]->moveText, nullptr);
    deleteGameRecords(games);
    std::string comment = write("comment.pgn", "{about the game}\n[Event \"a\"]\n\n1. e4 *\n");
    games = loadAllGames(comment);
    EXPECT_EQ(games.size(), 0u);
    deleteGameRecords(games);
}

// ---------------------------------------------------------------------------
// Hostile input
// ---------------------------------------------------------------------------

TEST_F(PgnScratch, HostileGamesAreReadWithinBounds)
{
    std::vector<GameRecord*> games;
    runInDirectory(directory, [&] { games = loadAllGames(pgnFixturePath("hostile.pgn")); });
    // The unclosed comment of the last game hides the "game" after it.
    ASSERT_EQ(games.size(), 8u);
    for (GameRecord* game : games)
        ASSERT_NE(game, nullptr);
    // 1. A thousand variations each opened right after the first move of the
    //    one before are alternatives to 1. e4 (the writer's form): 256 are
    //    kept, and the main line goes on after them.
    EXPECT_EQ(describeMainLine(games[0]->firstNode), "e2e4 e7e5 g1f3");
    EXPECT_EQ(alternativeCount(games[0]->firstNode), MAX_MOVE_ALTERNATIVES);
    // 2. A hundred alternatives side by side are not nesting: all are kept.
    EXPECT_EQ(describeMainLine(games[1]->firstNode), "e2e4 e7e5");
    EXPECT_EQ(alternativeCount(games[1]->firstNode), 100);
    EXPECT_EQ(variationDepth(games[1]->firstNode), 100); // as the writer nests them
    // 3. Binary bytes are skipped; the comment keeps them. A ";" among the
    //    bytes after the comment comments out the rest of that line.
    EXPECT_EQ(describeMainLine(games[2]->firstNode), "e2e4");
    ASSERT_NE(games[2]->firstNode->commentText, nullptr);
    EXPECT_EQ(strlen(games[2]->firstNode->commentText), 254u);
    // 4. A thousand NAGs on one move.
    std::string nags = "$1";
    for (int i = 1; i < 1000; i++)
        nags += " $1";
    ASSERT_NE(games[3]->firstNode->nagText, nullptr);
    EXPECT_EQ(std::string(games[3]->firstNode->nagText), nags);
    EXPECT_EQ(describeMainLine(games[3]->firstNode), "e2e4 e7e5");
    // 5. A 10,000-character token is no move: the move text ends before it.
    EXPECT_EQ(describeMainLine(games[4]->firstNode), "e2e4 e7e5");
    EXPECT_NE(logText().find("### Illegal move in PGN move text: Nffffffffff"), std::string::npos);
    // 6. Unclosed variations end with the text.
    EXPECT_EQ(describeLine(games[5]->firstNode), "e2e4 (d2d4 (c2c4 (g1f3)))");
    // 7. A NUL byte ends the game's text.
    EXPECT_EQ(describeLine(games[6]->firstNode), "e2e4 e7e5");
    // 8. The unclosed comment runs to the end of the file.
    ASSERT_NE(games[7]->firstNode->commentText, nullptr);
    EXPECT_EQ(std::string(games[7]->firstNode->commentText).substr(0, 12), "never closed");
    EXPECT_NE(std::string(games[7]->firstNode->commentText).find("[Event \"Swallowed\"]"),
              std::string::npos);
    // ... and the log names the game.
    EXPECT_NE(logText().find("### PGN game 8: a comment opened with \"{\" is never closed; all "
                             "text after it is read as that comment ###\n"),
              std::string::npos)
        << logText();
    deleteGameRecords(games);
}

TEST_F(PgnScratch, AMegabyteCommentIsKeptWhole)
{
    std::string comment(1 << 20, 'c');
    for (size_t i = 0; i < comment.size(); i += 97)
        comment[i] = ' ';
    std::string path = write("long.pgn", "[Event \"long\"]\n\n1. e4 {" + comment + "} e5 *\n");
    std::vector<GameRecord*> games = loadAllGames(path);
    ASSERT_EQ(games.size(), 1u);
    ASSERT_NE(games[0], nullptr);
    EXPECT_EQ(describeMainLine(games[0]->firstNode), "e2e4 e7e5");
    ASSERT_NE(games[0]->firstNode->commentText, nullptr);
    EXPECT_EQ(std::string(games[0]->firstNode->commentText), comment);
    deleteGameRecords(games);
}

// ---------------------------------------------------------------------------
// Illegal moves
// ---------------------------------------------------------------------------

TEST_F(PgnScratch, InProtocolModeAnIllegalMoveEndsTheMoveText)
{
    setProtocolMode(true);
    std::string tree;
    CapturedOutput out;
    runInDirectory(directory, [&] {
        out = captureOutput([&] { tree = parsedLine("1. e4 e5 (1... c5 2. Ke3 d6) 2. Nf3 Nc6"); });
    });
    // The variation ends at the illegal move and so does every enclosing line.
    EXPECT_EQ(tree, "e2e4 e7e5 (c7c5)");
    EXPECT_EQ(out.standardOutput, "");
    EXPECT_EQ(logText(), "### Illegal move in PGN move text: Ke3 ###\n");
}

TEST_F(PgnScratch, OfflineAnIllegalMoveHaltsWithStatus255WithoutWaiting)
{
    std::string output = directory + "/output";
    auto halt = [&] {
        // Standard input is a pipe that never ends: only a terminal is waited on.
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0 || chdir(directory.c_str()) != 0)
            _exit(1);
        dup2(pipeEnds[0], 0);
        alarm(60);
        if (freopen(output.c_str(), "w", stdout) == nullptr)
            _exit(1);
        setProtocolMode(false);
        parsedLine("1. e4 e5 2. Ke3 Nc6");
        _exit(0);
    };
    EXPECT_EXIT(halt(), ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(readWholeFile(output),
              "### Illegal move: Ke3 Nc6\n"
              "a1-b4 (0)\n"
              "rnbqkbnr\npppp*ppp\n********\n****p***\n****P***\n********\nPPPP*PPP\nRNBQKBNR\n"
              "White to move\n"
              "\nProgram halted. Hit RETURN to continue.");
}
