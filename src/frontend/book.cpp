#include "frontend/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/io.h"
#include "core/position.h"
#include "frontend/gamerecord.h"
#include "frontend/pgn.h"

BookBuilder bookBuilder;

// Highest slot whose byte offset still fits a signed 32-bit offset.
constexpr uint32_t BOOK_LAST_SLOT = (uint32_t)(INT32_MAX / BOOK_RECORD_SIZE);

// ---------------------------------------------------------------------------
// Files and records: every record is 16 bytes, little-endian, read and
// written at its byte offset.
// ---------------------------------------------------------------------------

static void storeLittleEndian(uint8_t* bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; i++)
        bytes[i] = (uint8_t)(value >> (8 * i));
}

static uint64_t loadLittleEndian(const uint8_t* bytes, int size)
{
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; i--)
        value = value << 8 | bytes[i];
    return value;
}

static void readRecord(BookBuilder* builder, FILE* file, int32_t offset, uint8_t* bytes)
{
    if (fseek(file, offset, SEEK_SET) != 0 || fread(bytes, BOOK_RECORD_SIZE, 1, file) != 1) {
        builder->failed = 1;
        memset(bytes, 0xff, BOOK_RECORD_SIZE); // reads as the end of every chain
    }
}

static void writeRecord(BookBuilder* builder, FILE* file, int32_t offset, const uint8_t* bytes)
{
    if (fseek(file, offset, SEEK_SET) != 0 || fwrite(bytes, BOOK_RECORD_SIZE, 1, file) != 1)
        builder->failed = 1;
}

void readBookIndexRecord(BookBuilder* builder, int32_t offset, BookIndexRecord* record)
{
    uint8_t bytes[BOOK_RECORD_SIZE];
    readRecord(builder, builder->indexFile, offset, bytes);
    record->positionKey = loadLittleEndian(bytes, 8);
    record->nextIndexOffset = (int32_t)(uint32_t)loadLittleEndian(bytes + 8, 4);
    record->firstMoveOffset = (int32_t)(uint32_t)loadLittleEndian(bytes + 12, 4);
}

void writeBookIndexRecord(BookBuilder* builder, int32_t offset, const BookIndexRecord* record)
{
    uint8_t bytes[BOOK_RECORD_SIZE];
    storeLittleEndian(bytes, record->positionKey, 8);
    storeLittleEndian(bytes + 8, (uint32_t)record->nextIndexOffset, 4);
    storeLittleEndian(bytes + 12, (uint32_t)record->firstMoveOffset, 4);
    writeRecord(builder, builder->indexFile, offset, bytes);
}

void readBookMoveRecord(BookBuilder* builder, int32_t offset, BookMoveRecord* record)
{
    uint8_t bytes[BOOK_RECORD_SIZE];
    readRecord(builder, builder->movesFile, offset, bytes);
    record->bookMove = (uint16_t)loadLittleEndian(bytes, 2);
    record->timesPlayed = (uint16_t)loadLittleEndian(bytes + 2, 2);
    record->resultScore = (int16_t)(uint16_t)loadLittleEndian(bytes + 4, 2);
    record->nextMoveOffset = (int32_t)(uint32_t)loadLittleEndian(bytes + 12, 4);
}

// Bytes 6 to 11 are reserved and written as zero.
void writeBookMoveRecord(BookBuilder* builder, int32_t offset, const BookMoveRecord* record)
{
    uint8_t bytes[BOOK_RECORD_SIZE] = {};
    storeLittleEndian(bytes, record->bookMove, 2);
    storeLittleEndian(bytes + 2, record->timesPlayed, 2);
    storeLittleEndian(bytes + 4, (uint16_t)record->resultScore, 2);
    storeLittleEndian(bytes + 12, (uint32_t)record->nextMoveOffset, 4);
    writeRecord(builder, builder->movesFile, offset, bytes);
}

static int32_t slotOffset(uint32_t slot) { return (int32_t)(slot * BOOK_RECORD_SIZE); }

static int32_t bucketOffset(uint64_t key)
{
    return slotOffset((uint32_t)(key % BOOK_BUCKET_COUNT));
}

// ---------------------------------------------------------------------------
// The new book's files: temporary files beside the book files, renamed over
// them when the build succeeded and removed otherwise, also when the program
// exits on the way (the PGN reader ends the program on an illegal move).
// ---------------------------------------------------------------------------

// The book whose temporary files an exit removes; set from createBookFiles
// to closeBook.
static BookBuilder* unfinishedBook;
static bool exitRemovalRegistered;

static void removeUnfinishedBook()
{
    if (unfinishedBook == nullptr)
        return;
    char* names[2] = {unfinishedBook->indexTemporaryName, unfinishedBook->movesTemporaryName};
    for (char* name : names)
        if (name[0] != 0)
            unlink(name);
}

// Permission bits for the new file: those of the book file it replaces, or
// those a new file gets under the umask when there is none. -1 when the book
// file exists but cannot be opened for writing (a directory, a read-only
// file), as writing it in place would fail.
static int replacedFileMode(const char* bookName, mode_t* mode)
{
    int descriptor = open(bookName, O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno != ENOENT)
            return -1;
        mode_t mask = umask(0);
        umask(mask);
        *mode = 0666 & ~mask;
        return 0;
    }
    struct stat status;
    int result = fstat(descriptor, &status);
    close(descriptor);
    if (result == 0)
        *mode = status.st_mode & 07777;
    return result;
}

// Creates "bookName.XXXXXX" (mkstemp: a new name, never an existing file or
// link) with the replaced file's permission bits, open for reading and
// writing; null (after a "###" message, the name emptied) otherwise.
static FILE* createTemporaryFile(const char* bookName, char* name)
{
    mode_t mode;
    int descriptor = -1;
    FILE* file = nullptr;
    snprintf(name, BOOK_TEMPORARY_NAME_SIZE, "%s.XXXXXX", bookName);
    if (replacedFileMode(bookName, &mode) == 0)
        descriptor = mkstemp(name);
    if (descriptor >= 0 && fchmod(descriptor, mode) == 0)
        file = fdopen(descriptor, "w+b");
    if (file == nullptr) {
        if (descriptor >= 0) {
            close(descriptor);
            unlink(name);
        }
        name[0] = 0;
        printMessage("### Book file '%s' could not be created. ###\n", bookName);
    }
    return file;
}

int createBookFiles(BookBuilder* builder)
{
    // 1. A builder with no files, registered for removal at exit.
    builder->failed = 0;
    builder->full = 0;
    builder->indexFile = nullptr;
    builder->movesFile = nullptr;
    builder->indexTemporaryName[0] = 0;
    builder->movesTemporaryName[0] = 0;
    if (!exitRemovalRegistered)
        exitRemovalRegistered = atexit(removeUnfinishedBook) == 0;
    unfinishedBook = builder;
    // 2. The two files; when the second fails, the first is removed.
    builder->indexFile = createTemporaryFile(BOOK_INDEX_FILE_NAME, builder->indexTemporaryName);
    if (builder->indexFile != nullptr)
        builder->movesFile = createTemporaryFile(BOOK_MOVES_FILE_NAME, builder->movesTemporaryName);
    if (builder->movesFile != nullptr)
        return 0;
    if (builder->indexFile != nullptr) {
        fclose(builder->indexFile);
        builder->indexFile = nullptr;
        unlink(builder->indexTemporaryName);
        builder->indexTemporaryName[0] = 0;
    }
    unfinishedBook = nullptr;
    return -1;
}

void initialiseBookIndex(BookBuilder* builder)
{
    const BookIndexRecord empty = {0, BOOK_NO_OFFSET, BOOK_NO_OFFSET};
    for (uint32_t slot = 0; slot < BOOK_BUCKET_COUNT; slot++)
        writeBookIndexRecord(builder, slotOffset(slot), &empty);
    builder->nextIndexSlot = BOOK_BUCKET_COUNT;
    builder->moveRecordCount = 0;
}

int closeBook(BookBuilder* builder)
{
    // 1. Both files written out to the disk and closed.
    FILE* files[2] = {builder->indexFile, builder->movesFile};
    for (FILE* file : files) {
        if (file == nullptr)
            continue;
        if (ferror(file) != 0 || fflush(file) != 0 || fsync(fileno(file)) != 0)
            builder->failed = 1;
        if (fclose(file) != 0)
            builder->failed = 1;
    }
    builder->indexFile = nullptr;
    builder->movesFile = nullptr;
    // 2. The new files replace the book files, or are removed.
    const char* bookNames[2] = {BOOK_INDEX_FILE_NAME, BOOK_MOVES_FILE_NAME};
    char* names[2] = {builder->indexTemporaryName, builder->movesTemporaryName};
    for (int i = 0; i < 2; i++) {
        if (names[i][0] == 0)
            continue;
        if (builder->failed || rename(names[i], bookNames[i]) != 0) {
            builder->failed = 1;
            unlink(names[i]);
        }
        names[i][0] = 0;
    }
    if (unfinishedBook == builder)
        unfinishedBook = nullptr;
    // 3. A failure on the way is reported.
    if (builder->failed) {
        printMessage("### Book files '%s' and '%s' could not be written. ###\n",
                     BOOK_INDEX_FILE_NAME, BOOK_MOVES_FILE_NAME);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Index and move chains
// ---------------------------------------------------------------------------

int32_t findBookIndexRecord(BookBuilder* builder, uint64_t key)
{
    BookIndexRecord record;
    int32_t offset = bucketOffset(key);
    while (offset != BOOK_NO_OFFSET) {
        readBookIndexRecord(builder, offset, &record);
        if (record.positionKey == key)
            return record.firstMoveOffset != BOOK_NO_OFFSET ? offset : BOOK_NO_OFFSET;
        offset = record.nextIndexOffset;
    }
    return BOOK_NO_OFFSET;
}

int32_t findBookMoveRecord(BookBuilder* builder, uint64_t key, uint16_t move)
{
    int32_t indexOffset = findBookIndexRecord(builder, key);
    if (indexOffset == BOOK_NO_OFFSET)
        return BOOK_NO_OFFSET;
    BookIndexRecord index;
    readBookIndexRecord(builder, indexOffset, &index);
    BookMoveRecord record;
    for (int32_t offset = index.firstMoveOffset; offset != BOOK_NO_OFFSET;
         offset = record.nextMoveOffset) {
        readBookMoveRecord(builder, offset, &record);
        if (record.bookMove == move)
            return offset;
    }
    return BOOK_NO_OFFSET;
}

void insertBookIndexRecord(BookBuilder* builder, const BookIndexRecord* record)
{
    int32_t offset = bucketOffset(record->positionKey);
    BookIndexRecord bucket;
    readBookIndexRecord(builder, offset, &bucket);
    // A free bucket takes the record itself.
    if (bucket.firstMoveOffset == BOOK_NO_OFFSET) {
        writeBookIndexRecord(builder, offset, record);
        return;
    }
    // Otherwise the record goes to the next overflow slot, linked from the
    // last record of the bucket's chain (possibly the bucket itself).
    int32_t slot = slotOffset(builder->nextIndexSlot++);
    writeBookIndexRecord(builder, slot, record);
    BookIndexRecord last = bucket;
    while (last.nextIndexOffset != BOOK_NO_OFFSET) {
        offset = last.nextIndexOffset;
        readBookIndexRecord(builder, offset, &last);
    }
    last.nextIndexOffset = slot;
    writeBookIndexRecord(builder, offset, &last);
}

void addBookMoveRecord(BookBuilder* builder, uint64_t key, const BookMoveRecord* record)
{
    // The record is appended to the moves file.
    int32_t newMove = slotOffset(builder->moveRecordCount++);
    int32_t indexOffset = findBookIndexRecord(builder, key);
    writeBookMoveRecord(builder, newMove, record);
    // A new position gets its index record.
    if (indexOffset == BOOK_NO_OFFSET) {
        BookIndexRecord index = {key, BOOK_NO_OFFSET, newMove};
        insertBookIndexRecord(builder, &index);
        return;
    }
    // A known one links the record after the last of its moves.
    BookIndexRecord index;
    readBookIndexRecord(builder, indexOffset, &index);
    int32_t offset = index.firstMoveOffset;
    BookMoveRecord last;
    readBookMoveRecord(builder, offset, &last);
    while (last.nextMoveOffset != BOOK_NO_OFFSET) {
        offset = last.nextMoveOffset;
        readBookMoveRecord(builder, offset, &last);
    }
    last.nextMoveOffset = newMove;
    writeBookMoveRecord(builder, offset, &last);
}

// Both counters stop at the limits of their 16 bits instead of wrapping.
void addResultToBookMove(BookMoveRecord* record, int colour, int result)
{
    if (record->timesPlayed < UINT16_MAX)
        record->timesPlayed++;
    int change = 0;
    if (result == bookWhiteWon)
        change = colour == WHITE ? 1 : -1;
    else if (result == bookBlackWon)
        change = colour == BLACK ? 1 : -1;
    int score = record->resultScore + change;
    if (score >= INT16_MIN && score <= INT16_MAX)
        record->resultScore = (int16_t)score;
}

// A new record needs a move slot, and perhaps an overflow index slot, whose
// byte offsets fit the format's signed 32-bit offsets.
static bool hasRoomForNewRecord(BookBuilder* builder)
{
    if (builder->moveRecordCount <= BOOK_LAST_SLOT && builder->nextIndexSlot <= BOOK_LAST_SLOT)
        return true;
    if (!builder->full)
        printMessage("### The opening book is full: further moves are left out. ###\n");
    builder->full = 1;
    return false;
}

void updateBookMove(BookBuilder* builder, const Position* before, Move move, int result)
{
    // The position's key and the move's identifying bits.
    uint64_t key = before->hashValue;
    uint16_t bookMove = (uint16_t)(move & 0xffff);
    // The move's record in that position, if any.
    int32_t offset = findBookMoveRecord(builder, key, bookMove);
    BookMoveRecord record;
    if (offset == BOOK_NO_OFFSET) {
        // A first occurrence becomes a new record.
        if (!hasRoomForNewRecord(builder))
            return;
        record = {bookMove, 0, 0, BOOK_NO_OFFSET};
        addResultToBookMove(&record, before->activeColor, result);
        addBookMoveRecord(builder, key, &record);
    } else {
        // A known one is counted in place.
        readBookMoveRecord(builder, offset, &record);
        addResultToBookMove(&record, before->activeColor, result);
        writeBookMoveRecord(builder, offset, &record);
    }
}

// ---------------------------------------------------------------------------
// Games
// ---------------------------------------------------------------------------

void addGameToBook(BookBuilder* builder, const GameRecord* game, int maxPlies)
{
    // The result, compared exactly.
    const char* resultText = game->tagValues[resultTag];
    int result = strcmp(resultText, "1-0") == 0       ? bookWhiteWon
                 : strcmp(resultText, "1/2-1/2") == 0 ? bookDraw
                 : strcmp(resultText, "0-1") == 0     ? bookBlackWon
                                                      : 0;
    // Undecided games and games from a set-up position are left out.
    if (result == 0 || strcmp(game->tagValues[setUpTag], "1") == 0) {
        printMessage("Skipping book game %s-%s.\n", game->tagValues[whiteTag],
                     game->tagValues[blackTag]);
        return;
    }
    // The first maxPlies moves of the main line; variations are ignored.
    int ply = 0;
    for (const MoveNode* node = game->firstNode; node != nullptr && ply < maxPlies;
         node = node->nextNode, ply++)
        updateBookMove(builder, &node->positionBefore, getNodeMove(node), result);
}

// The games of an indexed file, one at a time, each freed before the next.
static void addIndexedGamesToBook(BookBuilder* builder, PgnFile* file, const char* path,
                                  int maxPlies)
{
    logLine("\nProcessing book file '%s' [%lld game(s)]\n", path, (long long)file->gameCount);
    for (long long i = 1; i <= (long long)file->gameCount; i++) {
        // The game; one that cannot be read is skipped after its line.
        char* text = readPgnGameText(file, i);
        GameRecord* game = text != nullptr ? readGameFromText(text, i) : nullptr;
        logLine("Processing book game #%lld.\n", i);
        if (game != nullptr) {
            // The reader empties a SetUp "1" that has no FEN beside it (it
            // names no position); the book still skips the game it marks.
            char setUp[PGN_TAG_SIZE];
            readTag(text, "SetUp", setUp);
            if (strcmp(setUp, "1") == 0)
                strcpy(game->tagValues[setUpTag], setUp);
            addGameToBook(builder, game, maxPlies);
            deleteGameRecord(game);
        }
        free(text);
    }
}

int addPgnFileToBook(BookBuilder* builder, const char* path, int maxPlies)
{
    PgnFile file;
    if (openPgnFile(&file, path) != 0) {
        printMessage("### Book source file '%s' could not be opened. ###\n", path);
        return -1;
    }
    addIndexedGamesToBook(builder, &file, path, maxPlies);
    closePgnFile(&file);
    return 0;
}

int buildBook(BookBuilder* builder, const char* path, int maxPlies)
{
    // The source, opened and indexed first: one that cannot be read (a
    // directory opens, then fails when indexed) leaves the book untouched.
    PgnFile file;
    if (openPgnFile(&file, path) != 0) {
        printMessage("### Book source file '%s' could not be opened. ###\n", path);
        return -1;
    }
    // The new book's files with the empty index; the book files are left
    // as they are until the end.
    if (createBookFiles(builder) != 0) {
        closePgnFile(&file);
        return -1;
    }
    initialiseBookIndex(builder);
    // The games; then the new files replace the book files, or a failure
    // on the way is reported and they are removed.
    addIndexedGamesToBook(builder, &file, path, maxPlies);
    closePgnFile(&file);
    return closeBook(builder);
}
