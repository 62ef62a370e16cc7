// Cache: the least-recently-used cache of 8192-byte table blocks shared by
// all tables, and the decoding of stored entries into raw table values.
//
// Everything here runs under tablebaseLock: the reads inside a probe, the
// resizing and resets during registration or "NalimovCache".
#pragma once

#include <cstdint>

constexpr int TB_UNKNOWN = 32767; // raw value: nothing could be read
constexpr int TABLE_BLOCK_SIZE = 8192;
// A slot's data area: the block and 36 bytes of room behind it.
constexpr int BLOCK_DATA_BYTES = 8228;

struct CacheSlot {
    int32_t tableId;
    int32_t tableSide;   // side 0 for a symmetric table
    int32_t blockNumber; // within the side's data, before the split into extents
    CacheSlot* lruNext;  // toward the least recently used end; the next free slot
    CacheSlot* lruPrev;
    CacheSlot* chainNext;
    CacheSlot* chainPrev;
    uint8_t* blockData;
};

// Bytes of cache memory per slot: its record and its data area (8284 in the
// x86-64 build, 8260 in the i386 build).
constexpr int CACHE_SLOT_BYTES = (int)sizeof(CacheSlot) + BLOCK_DATA_BYTES;
static_assert(CACHE_SLOT_BYTES == (sizeof(void*) == 8 ? 8284 : 8260), "cache slot size");

extern uint8_t* blockCacheBuffer;
extern int32_t cacheSlotCount; // 0: no cache
extern CacheSlot* cacheSlots;
extern CacheSlot* lruHead;
extern CacheSlot* lruTail;
extern CacheSlot* freeSlots;

// The raw value of an index of a table side: the decoded entry, or
// TB_UNKNOWN when it cannot be read (also for an index at or beyond the
// side's entry count).
int readTableValue(int tableId, int side, uint64_t index);
// Byte offset of a block of a table side as -128..127, or TB_UNKNOWN.
int readCachedByte(int tableId, int side, uint32_t block, int offset);
// The raw value of a stored byte.
int decodeTableByte(int stored);

// A new cache of mb MiB ("NalimovCache"): 0; -1 when the memory cannot be
// had (also a size beyond the address space), -2 for a size of 0. Takes
// tablebaseLock.
int setTablebaseCacheSize(uint32_t mb);
// The same under a lock already held.
int resizeBlockCache(uint32_t mb);
bool setupBlockCache(uint8_t* buffer, uint64_t size);
void resetBlockCache();
