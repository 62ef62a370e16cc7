// Hash: the transposition tables.
//
// An entry holds key K exactly when keyXorData XOR data equals K; the key is
// never stored on its own. The shared table is read and written by all search
// threads without a lock: every access to an entry word inside the table is a
// relaxed atomic load or store, and a probe hands out a private copy of the
// entry it found, so a torn pair written by two threads only reads as a miss.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "tarvendil.h"

// The data word of an entry:
//   bits 0-15 value (signed, mate values node-relative), 16-23 depth in plies
//   (signed, -128 when empty), 24-31 move depth (signed, -128 without a move),
//   32-47 move (NO_MOVE when none), 48-55 date (0..15), 56-63 bound.
struct alignas(16) HashEntry {
    uint64_t keyXorData;
    uint64_t data;
};

enum HashBound { upperBound = 0, exactValue = 1, lowerBound = 2 };

// Value 30000, depth -128, move depth -128, move NO_MOVE, date 0, upperBound.
constexpr uint64_t EMPTY_HASH_DATA = 0x0000064080807530ULL;

constexpr int MAX_HASH_SIZE_EXPONENT = 56;
constexpr int MATE_VALUE_FOR_HASH = 29900; // magnitude from which values are mate scores

// usedCount and date are touched by every search thread without a lock; as
// atomics their updates may be lost (the figures are approximate) but never
// tear. Plain reads and writes of them are seq_cst atomic accesses.
struct HashTable {
    HashEntry* entries;              // entryCount entries, owned by the table
    uint64_t entryCount;             // 2^sizeExponent + 3
    std::atomic<uint64_t> usedCount; // entries claimed by stores in this search
    uint64_t indexMask;              // 2^sizeExponent - 1
    int32_t sizeExponent;
    std::atomic<uint8_t> date; // 0..15
};

extern HashTable sharedHashTable;  // all search threads; sized by "Hash"
extern HashTable defaultHashTable; // contexts outside the search threads

// Forgets the entry array without freeing it (start-up only).
void resetHashTable(HashTable* table);
// Allocates 2^min(n, 56) + 3 entries (contents undefined; an array of 2 MiB
// or more on 2 MiB boundaries, up to 1 GiB offered to the kernel for huge
// pages) and then frees the old array. Returns 0, or -1 when the new array
// does not fit the address space or cannot be allocated: the old array, size
// and contents are kept and a "###" message is printed.
int setHashTableSize(HashTable* table, int n);
// Frees the entry array and forgets it (tables made outside the search).
void freeHashTable(HashTable* table);
// Every entry empty, date 0, usedCount 0. A table of 256 MB or more is
// cleared in parts by up to eight threads, the caller's among them.
void clearHashTable(HashTable* table);
void initialiseDefaultHashTable();
// The size exponent for a "Hash" value: the smallest k with 16 x 2^k entries
// bytes above half the megabytes, i.e. floor(log2(MB)) + 16 for MB >= 1.
int getHashSizeExponent(unsigned int megabytes);
// Sizes sharedHashTable to the largest power of two of 16-byte entries that
// fits in the megabytes, then clears it (the old array, when the new one
// cannot be had).
void setHashSizeMb(unsigned int megabytes);

// Looks key up in its bucket. On a hit, copies the entry into *found (after
// rewriting an entry of an older date with the current date) and returns
// found; on a miss returns null. The copy is what the caller reads: the
// shared entry may change at any time.
HashEntry* probeHashEntry(HashTable* table, uint64_t key, HashEntry* found);
// Starts loading the bucket of key into the cache, so that a probe soon
// after finds it there; it reads and changes nothing. A bucket of four
// 16-byte entries may straddle two cache lines: both are asked for.
inline void prefetchHashBucket(const HashTable* table, uint64_t key)
{
    if (table->entries == nullptr)
        return;
    const HashEntry* bucket = table->entries + static_cast<size_t>(key & table->indexMask);
    __builtin_prefetch(bucket);
    __builtin_prefetch(bucket + 3);
}

// Stores a result with the bucket's replacement rules. value is node-relative
// (see adjustMateValueForHash), depth in plies within -128..127.
void storeHashEntry(HashTable* table, uint64_t key, int value, int depth, Move move, int bound);

// Root-relative mate score to the node-relative form kept in the table, and back.
int adjustMateValueForHash(int value, int ply);
int adjustMateValueFromHash(int value, int ply);

uint64_t packHashData(int value, int depth, int moveDepth, Move move, int date, int bound);
// Field readers of an entry copy: each returns the data word shifted down to
// its field; the caller takes the low bits (value: signed 16; depth and move
// depth: signed 8; move: 16; date and bound: 8).
inline uint32_t getHashValue(const HashEntry* entry) { return static_cast<uint32_t>(entry->data); }
inline uint64_t getHashDepth(const HashEntry* entry) { return entry->data >> 16; }
inline uint64_t getHashMoveDepth(const HashEntry* entry) { return entry->data >> 24; }
inline uint64_t getHashMove(const HashEntry* entry) { return entry->data >> 32; }
inline uint64_t getHashDate(const HashEntry* entry) { return entry->data >> 48; }
inline uint64_t getHashFlag(const HashEntry* entry) { return entry->data >> 56; }
// The move as it goes into a store (only its low 16 bits are kept).
Move toStoredMove(Move move);

// The date step at the end of a root search: date := (date + 1) AND 15.
void advanceHashDate(HashTable* table);
