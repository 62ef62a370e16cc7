/*
 * Checks the opening-book builder mostly by the bytes it leaves on disk. The fixture creates a
 * book in a scratch directory, lets a test add moves, closes it and reads both files back, and
 * small decoders then pick 16-byte records out of them. The index file is a hash table of
 * positions whose records point to chains of moves in the moves file, and links in both are byte
 * offsets. The remaining tests call the counters directly, make file creation fail, replace an old
 * book and build one from game text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "board_testing.h"
#include "core/io.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"
#include "frontend/book.h"
#include "program_testing.h"

namespace {

// Starts at the highest byte and shifts downwards, so the bytes 34 12 give 0x12 and then 0x1234.
// The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the bits already
// collected, and at() throws on a file that is too short instead of reading past its end.
uint64_t readLittleEndian(const std::string& bytes, size_t offset, int size)
{
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; i--)
        value = value << 8 | (uint8_t)bytes.at(offset + i);
    return value;
}

// One index record: the key in bytes 0..7, next in 8..11 and firstMove in 12..15. next is an
// offset in the index file, firstMove one in the moves file. Offset 0 is a real record, so the end
// of a chain is marked by -1.
struct IndexBytes {
    uint64_t key;
    int32_t next;
    int32_t firstMove;
};

// Decoding byte by byte, without the builder's own record types, pins the layout and byte order of
// the file itself. The casts turn a stored ffffffff back into -1.
IndexBytes indexAt(const std::string& file, size_t offset)
{
    return {readLittleEndian(file, offset, 8), (int32_t)readLittleEndian(file, offset + 8, 4),
            (int32_t)readLittleEndian(file, offset + 12, 4)};
}

// One move record of 16 bytes, where next is the offset in the moves file of another move from the
// same position, or -1. resultScore is seen from the side that made the move: a win adds one, a
// loss takes one off and a draw changes nothing.
struct MoveBytes {
    uint16_t move;
    uint16_t timesPlayed;
    int16_t resultScore;
    uint64_t reserved; // bytes 6..11
    int32_t next;
};

// The score needs the signed 16-bit cast: a stored ffff reads as 65535 and has to come out as -1.
MoveBytes moveAt(const std::string& file, size_t offset)
{
    return {(uint16_t)readLittleEndian(file, offset, 2),
            (uint16_t)readLittleEndian(file, offset + 2, 2),
            (int16_t)readLittleEndian(file, offset + 4, 2), readLittleEndian(file, offset + 6, 6),
            (int32_t)readLittleEndian(file, offset + 12, 4)};
}

// A position that only carries what the book reads: key and side to move.
Position keyedPosition(uint64_t key, int colour)
{
    // Choosing the key freely lets a test send several positions to the same bucket, which real
    // positions would do only by chance.
    Position position;
    memset(&position, 0, sizeof position);
    position.hashValue = key;
    position.activeColor = colour;
    return position;
}

// Builds a book in a scratch directory with the action, closes it, and
// hands the two files' bytes to the check.
class BookFiles : public ::testing::Test {
  protected:
    void SetUp() override { directory = makeScratchDirectory(); }
    void TearDown() override { removeScratchDirectory(directory); }

    // The order matters: the index must be initialised before the action adds moves, and the files
    // are read only after closeBook, when the data is written out under the final names. The reads
    // happen outside runInDirectory and therefore need the full path.
    void build(const std::function<void(BookBuilder*)>& action)
    {
        runInDirectory(directory, [&] {
            BookBuilder builder;
            ASSERT_EQ(createBookFiles(&builder), 0);
            initialiseBookIndex(&builder);
            action(&builder);
            ASSERT_EQ(closeBook(&builder), 0);
        });
        index = readWholeFile(directory + "/" + BOOK_INDEX_FILE_NAME);
        moves = readWholeFile(directory + "/" + BOOK_MOVES_FILE_NAME);
    }

    std::string directory;
    // Contents of the two files after the latest build; both are empty before it.
    std::string index;
    std::string moves;
};

} // namespace

TEST_F(BookFiles, FreshIndexHoldsTenThousandAndSevenEmptyBuckets)
{
    build([](BookBuilder* builder) {
        // Slots 0 to 10006 are the buckets, so the first free slot for overflow is 10007.
        EXPECT_EQ(builder->nextIndexSlot, 10007u);
        EXPECT_EQ(builder->moveRecordCount, 0u);
    });
    // 10007 buckets of 16 bytes each make 160112 bytes.
    ASSERT_EQ(index.size(), 160112u);
    EXPECT_EQ(moves.size(), 0u);
    for (size_t slot = 0; slot < 10007; slot++) {
        IndexBytes bucket = indexAt(index, slot * 16);
        ASSERT_EQ(bucket.key, 0u) << slot;
        ASSERT_EQ(bucket.next, -1) << slot;
        ASSERT_EQ(bucket.firstMove, -1) << slot;
    }
}

// The same move in several games, by each side, with each result.
TEST_F(BookFiles, CountersAddOneGameAndTheMoverResult)
{
    auto start = makeBoardContext("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    auto afterE4 = makeBoardContext("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    const Position& white = start->position;
    const Position& black = afterE4->position;
    Move e4 = parseMoveName("e2e4");
    Move c5 = parseMoveName("c7c5");
    build([&](BookBuilder* builder) {
        updateBookMove(builder, &white, e4, bookWhiteWon);
        updateBookMove(builder, &black, c5, bookWhiteWon);
        updateBookMove(builder, &white, e4, bookWhiteWon);
        updateBookMove(builder, &black, c5, bookWhiteWon);
        updateBookMove(builder, &white, e4 | 0x12340000u, bookDraw); // value bits do not count
        updateBookMove(builder, &black, c5, bookBlackWon);
        EXPECT_EQ(builder->moveRecordCount, 2u);
        // Records are appended, so the second distinct move starts at byte 16 however often either
        // move is repeated.
        int32_t found = findBookMoveRecord(builder, black.hashValue, (uint16_t)c5);
        EXPECT_EQ(found, 16);
        // The move e4 is in the book, but under the other position, so the search must depend on
        // the key as well as on the move. The next line asks for a key that was never added.
        EXPECT_EQ(findBookMoveRecord(builder, black.hashValue, (uint16_t)e4), -1);
        EXPECT_EQ(findBookMoveRecord(builder, 12345, (uint16_t)e4), -1);
    });
    ASSERT_EQ(moves.size(), 32u);
    ASSERT_EQ(index.size(), 160112u); // different buckets for the two positions
    // Sharing a bucket would push one position into an overflow slot, and the index size and
    // bucket checks here would no longer hold.
    ASSERT_NE(white.hashValue % 10007, black.hashValue % 10007);
    MoveBytes whiteMove = moveAt(moves, 0);
    EXPECT_EQ(whiteMove.move, (uint16_t)e4);
    EXPECT_EQ(whiteMove.timesPlayed, 3);
    // Two white wins and a draw give 1 + 1 + 0 = 2.
    EXPECT_EQ(whiteMove.resultScore, 2);
    EXPECT_EQ(whiteMove.reserved, 0u);
    EXPECT_EQ(whiteMove.next, -1);
    MoveBytes blackMove = moveAt(moves, 16);
    EXPECT_EQ(blackMove.move, (uint16_t)c5);
    EXPECT_EQ(blackMove.timesPlayed, 3);
    // The same kind of sum from the black side: two losses and a win give -1 - 1 + 1 = -1.
    EXPECT_EQ(blackMove.resultScore, -1);
    // The bucket number is the key modulo 10007, and times 16 it becomes the byte offset.
    IndexBytes whiteBucket = indexAt(index, white.hashValue % 10007 * 16);
    EXPECT_EQ(whiteBucket.key, white.hashValue);
    EXPECT_EQ(whiteBucket.next, -1);
    EXPECT_EQ(whiteBucket.firstMove, 0);
    EXPECT_EQ(indexAt(index, black.hashValue % 10007 * 16).firstMove, 16);
}

// Keys of one bucket: the first takes the bucket, the others the overflow
// slots in order, each linked from the last record of the chain.
TEST_F(BookFiles, CollidingKeysChainThroughOverflowSlots)
{
    const uint64_t first = 0x0123456789abcdefULL;
    // Adding a multiple of 10007 leaves the remainder unchanged, so all three keys belong to one
    // bucket.
    const uint64_t second = first + 10007;
    const uint64_t third = first + 2 * 10007;
    const uint64_t bucket = first % 10007 * 16;
    build([&](BookBuilder* builder) {
        // The second position has black to move because the results of d7d5 are to be counted for
        // black.
        Position a = keyedPosition(first, WHITE), b = keyedPosition(second, BLACK),
                 c = keyedPosition(third, WHITE);
        updateBookMove(builder, &a, parseMoveName("e2e4"), bookWhiteWon);
        updateBookMove(builder, &b, parseMoveName("d7d5"), bookWhiteWon);
        updateBookMove(builder, &c, parseMoveName("g1f3"), bookDraw);
        // This repeats a known key and move, so it must walk the chain to the existing records and
        // take neither a new slot nor a new move record.
        updateBookMove(builder, &b, parseMoveName("d7d5"), bookBlackWon);
        // Two of the three keys overflowed: 10007 + 2 = 10009.
        EXPECT_EQ(builder->nextIndexSlot, 10009u);
        // Slot 10007 begins at 10007 * 16 = 160112, and the next one 16 bytes later at 160128.
        EXPECT_EQ(findBookIndexRecord(builder, second), 160112);
        EXPECT_EQ(findBookIndexRecord(builder, third), 160128);
    });
    ASSERT_EQ(index.size(), 160112u + 32);
    IndexBytes head = indexAt(index, bucket);
    EXPECT_EQ(head.key, first);
    EXPECT_EQ(head.next, 160112);
    EXPECT_EQ(head.firstMove, 0);
    IndexBytes overflow = indexAt(index, 160112);
    EXPECT_EQ(overflow.key, second);
    EXPECT_EQ(overflow.next, 160128);
    EXPECT_EQ(overflow.firstMove, 16);
    IndexBytes last = indexAt(index, 160128);
    EXPECT_EQ(last.key, third);
    EXPECT_EQ(last.next, -1);
    EXPECT_EQ(last.firstMove, 32);
    MoveBytes d5 = moveAt(moves, 16);
    EXPECT_EQ(d5.timesPlayed, 2);
    EXPECT_EQ(d5.resultScore, 0); // black lost once and won once
}

// Two moves in one position: one index record, the moves chained.
TEST_F(BookFiles, MovesOfOnePositionAreChained)
{
    auto start = makeBoardContext("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const Position& position = start->position;
    build([&](BookBuilder* builder) {
        updateBookMove(builder, &position, parseMoveName("e2e4"), bookWhiteWon);
        updateBookMove(builder, &position, parseMoveName("d2d4"), bookBlackWon);
        updateBookMove(builder, &position, parseMoveName("c2c4"), bookDraw);
        // The second d2d4 has to be found in the middle of the chain, so four updates leave only
        // three records, 48 bytes.
        updateBookMove(builder, &position, parseMoveName("d2d4"), bookBlackWon);
    });
    ASSERT_EQ(index.size(), 160112u);
    ASSERT_EQ(moves.size(), 48u);
    EXPECT_EQ(indexAt(index, position.hashValue % 10007 * 16).firstMove, 0);
    // New moves are linked at the end, so the chain 0, 16, 32 keeps the order in which the moves
    // first appeared.
    EXPECT_EQ(moveAt(moves, 0).next, 16);
    EXPECT_EQ(moveAt(moves, 16).next, 32);
    EXPECT_EQ(moveAt(moves, 32).next, -1);
    MoveBytes d4 = moveAt(moves, 16);
    EXPECT_EQ(d4.move, (uint16_t)parseMoveName("d2d4"));
    EXPECT_EQ(d4.timesPlayed, 2);
    // White was to move and lost both games.
    EXPECT_EQ(d4.resultScore, -2);
}

// Each counter has to stay at its limit. If it wrapped, 65535 games would become 0 and a score of
// 32767 would turn into -32768.
TEST(BookCounters, StopAtTheLimitsOfTheirSixteenBits)
{
    BookMoveRecord record = {0, 65534, 32766, -1};
    addResultToBookMove(&record, WHITE, bookWhiteWon);
    EXPECT_EQ(record.timesPlayed, 65535);
    EXPECT_EQ(record.resultScore, 32767);
    addResultToBookMove(&record, WHITE, bookWhiteWon);
    EXPECT_EQ(record.timesPlayed, 65535);
    EXPECT_EQ(record.resultScore, 32767);
    // The score is not stuck at its limit: a loss still lowers it, although the number of games
    // can grow no further.
    addResultToBookMove(&record, BLACK, bookWhiteWon);
    EXPECT_EQ(record.resultScore, 32766);

    record = {0, 10, -32767, -1};
    // The first loss reaches -32768 and the second leaves it there, while the games still count up
    // from 10 to 12. The draw below adds a game without touching the score.
    addResultToBookMove(&record, BLACK, bookWhiteWon);
    addResultToBookMove(&record, WHITE, bookBlackWon);
    EXPECT_EQ(record.resultScore, -32768);
    EXPECT_EQ(record.timesPlayed, 12);
    addResultToBookMove(&record, WHITE, bookDraw);
    EXPECT_EQ(record.resultScore, -32768);
    EXPECT_EQ(record.timesPlayed, 13);
}

// Book files that cannot be created: the failure is reported and no file
// stays open.
TEST(BookFileCreation, FailsWithAMessageWhenAFileCannotBeCreated)
{
    const char* names[] = {BOOK_INDEX_FILE_NAME, BOOK_MOVES_FILE_NAME};
    for (const char* taken : names) {
        std::string directory = makeScratchDirectory();
        // A directory that already bears the name of one book file is the obstacle. Each name is
        // blocked in turn, so the failure is tried for either file.
        ASSERT_EQ(mkdir((directory + "/" + taken).c_str(), 0755), 0);
        runInDirectory(directory, [&] {
            BookBuilder builder;
            // Filling the builder with non-zero bytes proves that the null file pointers checked
            // below were set by createBookFiles and were not just left over from cleared memory.
            memset(&builder, 0x5a, sizeof builder);
            EXPECT_EQ(createBookFiles(&builder), -1) << taken;
            EXPECT_EQ(builder.indexFile, nullptr) << taken;
            EXPECT_EQ(builder.movesFile, nullptr) << taken;
            EXPECT_EQ(closeBook(&builder), 0) << taken; // nothing to close
        });
        removeScratchDirectory(directory);
    }
}

// The new book goes to "book-index.bin.XXXXXX" and "book-moves.bin.XXXXXX"
// beside an old book, which stays as it was until closeBook: a build that
// read or wrote a file in vain removes the new files and keeps the old book;
// a sound one replaces it.
TEST(BookFileReplacement, TheOldBookStaysUntilASoundBuildCloses)
{
    // failed is copied into the builder before closing, status is what closeBook must then return,
    // and indexSize tells which index survived: 5 bytes is the old text "index", 160112 a fresh
    // empty index.
    struct Case {
        bool failed;
        int status;
        size_t indexSize;
    };
    const Case cases[] = {{true, -1, 5}, {false, 0, 160112}};
    for (const Case& c : cases) {
        std::string directory = makeScratchDirectory();
        std::string index = directory + "/" + BOOK_INDEX_FILE_NAME;
        std::string moves = directory + "/" + BOOK_MOVES_FILE_NAME;
        writeWholeFile(index, "index");
        writeWholeFile(moves, "moves");
        BookBuilder builder;
        CapturedOutput out;
        // Neither case expects 1, so a closeBook that was never reached shows up as a wrong
        // status.
        int status = 1;
        setProtocolMode(false);
        runInDirectory(directory, [&] {
            ASSERT_EQ(createBookFiles(&builder), 0) << c.failed;
            initialiseBookIndex(&builder);
            // The index may still sit in the stream's buffer, and the size check below reads the
            // file by name, so it has to be flushed first.
            ASSERT_EQ(fflush(builder.indexFile), 0);
            // rfind with start position 0 matches only at the beginning, which makes this a prefix
            // test; the end of the name varies.
            EXPECT_EQ(std::string(builder.indexTemporaryName).rfind("book-index.bin.", 0), 0u)
                << builder.indexTemporaryName;
            EXPECT_EQ(std::string(builder.movesTemporaryName).rfind("book-moves.bin.", 0), 0u)
                << builder.movesTemporaryName;
            EXPECT_EQ(readWholeFile(builder.indexTemporaryName).size(), 160112u);
            EXPECT_EQ(readWholeFile(index), "index");
            EXPECT_EQ(readWholeFile(moves), "moves");
            // The names are copied first, so the later check does not depend on what closeBook
            // leaves in the builder.
            std::string temporaries[2] = {builder.indexTemporaryName, builder.movesTemporaryName};
            builder.failed = c.failed; // as a read or write that went wrong sets it
            out = captureOutput([&] { status = closeBook(&builder); });
            // Neither outcome may leave a temporary file behind.
            for (const std::string& name : temporaries)
                EXPECT_FALSE(fileExists(name)) << name;
        });
        setProtocolMode(true);
        EXPECT_EQ(status, c.status) << c.failed;
        EXPECT_EQ(out.standardOutput,
                  c.failed ? "### Book files 'book-index.bin' and 'book-moves.bin' could not be "
                             "written. ###\n"
                           : "");
        EXPECT_EQ(readWholeFile(index).size(), c.indexSize) << c.failed;
        // The sound build recorded no moves, so its new moves file is empty.
        EXPECT_EQ(readWholeFile(moves), c.failed ? "moves" : "") << c.failed;
        removeScratchDirectory(directory);
    }
}

// A game marked as set up is skipped even without a FEN tag (the reader
// then starts it from the standard position and empties its SetUp value);
// so is one with a FEN tag but no SetUp. A SetUp value other than "1" is not.
TEST(BookBuilding, SetUpGamesAreSkippedWithOrWithoutAFen)
{
    std::string directory = makeScratchDirectory();
    // The first game has SetUp "1" without a FEN, the second a FEN without SetUp, and the third
    // SetUp "0", which has to be read as an ordinary game.
    writeWholeFile(directory + "/games.pgn",
                   "[White \"No\"]\n[Black \"Fen\"]\n[SetUp \"1\"]\n[Result \"1-0\"]\n\n"
                   "1. e4 e5 1-0\n\n"
                   "[White \"Only\"]\n[Black \"Fen\"]\n[Result \"1-0\"]\n"
                   "[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1. O-O 1-0\n\n"
                   "[White \"Zero\"]\n[Black \"SetUp\"]\n[SetUp \"0\"]\n[Result \"0-1\"]\n\n"
                   "1. d4 0-1\n");
    CapturedOutput out;
    int status = -1;
    setProtocolMode(false); // offline, as "-b" runs: messages reach standard output
    runInDirectory(directory, [&] {
        out = captureOutput([&] { status = buildBook(&bookBuilder, "games.pgn", 50); });
    });
    setProtocolMode(true);
    EXPECT_EQ(status, 0);
    // Searching for both lines as one string ties the skip message to the game with that number.
    EXPECT_NE(out.standardOutput.find("Processing book game #1.\nSkipping book game No-Fen.\n"),
              std::string::npos)
        << out.standardOutput;
    EXPECT_NE(out.standardOutput.find("Processing book game #2.\nSkipping book game Only-Fen.\n"),
              std::string::npos);
    EXPECT_EQ(out.standardOutput.find("Zero-SetUp"), std::string::npos);
    // Only 1. d4 is in the book.
    std::string moves = readWholeFile(directory + "/" + BOOK_MOVES_FILE_NAME);
    // One 16-byte record means that neither e4 and e5 nor the castling move of the skipped games
    // got in.
    ASSERT_EQ(moves.size(), 16u);
    EXPECT_EQ(moveAt(moves, 0).move, (uint16_t)packMove(D2, D4, 0));
    // White played d4 and lost.
    EXPECT_EQ(moveAt(moves, 0).resultScore, -1);
    removeScratchDirectory(directory);
}
