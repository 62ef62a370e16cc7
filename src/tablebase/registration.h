// Registration: finds the table files of a directory list and keeps what the
// block cache needs to read them (paths, compressed-file headers, chain
// heads), the tablebase lock and the ready flag.
//
// Registration replaces the whole registry and resets the block cache. It
// runs only while no search thread exists (the protocol joins them first)
// and under tablebaseLock, so it never overlaps a probe.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tablebase/descriptors.h"

struct CacheSlot;
struct CompressedFileInfo;
struct DecodeBlock;

constexpr int MAX_TABLE_EXTENTS = 18; // extents "0"-"9", "a"-"h"
constexpr int CACHE_CHAINS = 32;      // chains of the block cache per table side
constexpr uint64_t EXTENT_BYTES = 1ull << 31;

// The run-time state of one table's files, per side and extent (side 0 for
// a symmetric table). An extent is registered when its path is set.
struct TableFiles {
    std::string extentPaths[2][MAX_TABLE_EXTENTS];
    FILE* extentFiles[2][MAX_TABLE_EXTENTS];
    CompressedFileInfo* compressedInfo[2][MAX_TABLE_EXTENTS]; // none for a plain file
    CacheSlot** cacheBuckets[2]; // CACHE_CHAINS heads, from the side's first registration
};

extern TableFiles tableFiles[TABLEBASE_DESCRIPTOR_COUNT];

// Set once a directory list registered a table and the block cache is set up;
// the search probes only then.
extern bool tablebasesReady;
// Compressed files registered since start-up (never reset).
extern int compressedFileCount;
// The one decoder record for every compressed file, or null.
extern DecodeBlock* sharedDecodeBlock;

// The spin lock of every probe, registration and cache change.
extern std::atomic_flag tablebaseLock;
void lockTablebase();
void unlockTablebase();

// Registers the "-e" directories (null when none); 0, or -1 when they held
// no table.
int initialiseTablebase(const char* tablebasePaths);
// Registers the list and sets up a 4 MiB block cache: 0, or -1 (with a
// "###" message when no table was found). Takes tablebaseLock.
int setTablebasePath(const std::string& list);

// The following run under tablebaseLock.
// 6, 5, 4 or 3 by the men of the largest table registered, 0 for none or
// when list is null (which only releases the registry).
int registerTablebases(const std::string* list);
bool registerTable(const std::string& directory, int tableId, int side);
bool registerTableExtent(const std::string& directory, int tableId, int side, int extent);
// Ends the program with a "*** ... corrupted" line unless the file holds a
// full extent or the table's (remaining) entry count.
void checkTableSize(int tableId, int side, int extent, uint64_t entries, const std::string& path);

inline int getTableSide(int tableId, int side)
{
    return (tablebaseDescriptors[tableId].flags & symmetricTable) ? 0 : side;
}
int getExtentCount(int tableId, int side);
// Extent e's letter in a file name: '0'-'9', then 'a'-'h'.
char getExtentCharacter(int extent);
// The file names tried for a table side and extent, in order.
int listTableFileNames(const std::string& directory, int tableId, int side, int extent,
                       std::string names[5]);
// The directories of a list split at every ',', ':' and ';' (empty ones too).
int splitDirectoryList(const std::string& list, std::string* directories, int capacity);
// Opens a table file for reading ("rb"): null unless the path names a regular
// file, which is opened so that a FIFO put in its place cannot block.
FILE* openRegularFile(const char* path);

bool isExtentRegistered(int tableId, int side, int extent);
// Extents are registered in order, so this tests extent 0.
bool isTableRegistered(int tableId, int side);
inline bool isTableAvailable(int tableId, int side) { return isTableRegistered(tableId, side); }
// Withdraws an extent after a read failure: its file is closed, its path
// and header released.
void withdrawExtent(int tableId, int side, int extent);
void closeTableFiles(int tableId, int side);
void closeAllTableFiles();

// Writes a "*** " line to standard output and ends the program with status 1.
[[noreturn]] void failTablebase(const char* format, ...) __attribute__((format(printf, 1, 2)));
