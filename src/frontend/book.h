// The opening-book builder ("-b" FILE): the games of a PGN file become two
// binary files of 16-byte little-endian records.
//
// The index file is a hash table of positions: slots 0..10006 are buckets
// (slot = position key modulo 10007), overflow records take slots 10007,
// 10008, ... in creation order. The moves file holds, for every position, a
// chain of the moves played in it with the number of games and a result
// score. A record is addressed by its byte offset (slot x 16); offsets are
// signed 32-bit, -1 meaning none.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tarvendil.h"

struct GameRecord;
struct Position;

// Both files live in the working directory.
constexpr const char* BOOK_INDEX_FILE_NAME = "book-index.bin";
constexpr const char* BOOK_MOVES_FILE_NAME = "book-moves.bin";

constexpr uint32_t BOOK_BUCKET_COUNT = 10007;
constexpr int BOOK_RECORD_SIZE = 16;
constexpr int32_t BOOK_NO_OFFSET = -1;

// Game results as the book counts them.
enum BookResult { bookWhiteWon = 1, bookDraw = 2, bookBlackWon = 3 };

struct BookIndexRecord {
    uint64_t positionKey;    // hashValue of the position
    int32_t nextIndexOffset; // next record of the bucket's chain, -1 at the end
    int32_t firstMoveOffset; // first move record of the position; -1 marks a free bucket
};

struct BookMoveRecord {
    uint16_t bookMove;      // low 16 bits of the move
    uint16_t timesPlayed;   // games with this move in this position (saturates)
    int16_t resultScore;    // +1 won, -1 lost, 0 drawn for the side that moved (saturates)
    int32_t nextMoveOffset; // next move record of the same position, -1 at the end
};

// The new book is written to two temporary files beside the book files,
// "book-index.bin.XXXXXX" and "book-moves.bin.XXXXXX", which replace the
// book files only when the whole build succeeded.
constexpr int BOOK_TEMPORARY_NAME_SIZE = 32;

struct BookBuilder {
    FILE* indexFile; // the temporary files, open for reading and writing
    FILE* movesFile;
    char indexTemporaryName[BOOK_TEMPORARY_NAME_SIZE]; // empty when none exists
    char movesTemporaryName[BOOK_TEMPORARY_NAME_SIZE];
    uint32_t nextIndexSlot;   // next free overflow slot (10007 after initialisation)
    uint32_t moveRecordCount; // move records written so far
    uint8_t failed;           // a read or write of a book file went wrong
    uint8_t full;             // an offset would leave the signed 32-bit range
};

extern BookBuilder bookBuilder;

// Creates the new book's two temporary files, empty, leaving the book
// files as they are; 0 on success, -1 (after a "###" message, with no file
// left open and no temporary file left behind) otherwise. A book file that
// exists but could not be written in place counts as one that cannot be
// created. Until closeBook, which every created book must reach, a program
// exit removes the temporary files.
int createBookFiles(BookBuilder* builder);
// Writes the 10007 empty buckets {0, -1, -1}; no move records yet.
void initialiseBookIndex(BookBuilder* builder);
// Adds every game of the PGN file, at most maxPlies main-line moves of each.
// 0, or -1 (after a "###" message) when the file cannot be opened.
int addPgnFileToBook(BookBuilder* builder, const char* path, int maxPlies);
// Adds one decided or drawn game; others are skipped with a message.
void addGameToBook(BookBuilder* builder, const GameRecord* game, int maxPlies);
// Counts one game in which move was played in the position before.
void updateBookMove(BookBuilder* builder, const Position* before, Move move, int result);
// One more game, and the score change for the side that made the move.
void addResultToBookMove(BookMoveRecord* record, int colour, int result);
// Byte offset of the key's record of the move, or -1.
int32_t findBookMoveRecord(BookBuilder* builder, uint64_t key, uint16_t move);
// Byte offset of the key's index record, or -1 when absent.
int32_t findBookIndexRecord(BookBuilder* builder, uint64_t key);
// Appends a move record and links it to the key's chain.
void addBookMoveRecord(BookBuilder* builder, uint64_t key, const BookMoveRecord* record);
// Stores a new index record in its bucket or an overflow slot.
void insertBookIndexRecord(BookBuilder* builder, const BookIndexRecord* record);
void readBookIndexRecord(BookBuilder* builder, int32_t offset, BookIndexRecord* record);
void writeBookIndexRecord(BookBuilder* builder, int32_t offset, const BookIndexRecord* record);
void readBookMoveRecord(BookBuilder* builder, int32_t offset, BookMoveRecord* record);
void writeBookMoveRecord(BookBuilder* builder, int32_t offset, const BookMoveRecord* record);
// The whole "-b" step: opens and indexes the source, creates the new book's
// files, adds the games and closes the book. A book without games is the
// empty index and an empty moves file. A run that fails (a source that
// cannot be read, a file that cannot be created or written, an illegal move
// that halts the program) leaves the book files byte for byte as they were,
// or absent when they were. 0, or -1 after a "###" message.
int buildBook(BookBuilder* builder, const char* path, int maxPlies);
// Closes both files; when every read and write succeeded, the new files
// replace the book files (each rename atomic, the index first), otherwise
// they are removed. A replaced book file keeps its permission bits; a new
// one gets those of a file created under the umask. 0, or -1 (after a
// "###" message) when a read or write failed on the way, a file could not
// be closed or a book file could not be replaced.
int closeBook(BookBuilder* builder);
