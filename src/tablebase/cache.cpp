#include "tablebase/cache.h"

#include <cstdlib>

#include "core/io.h"
#include "tablebase/decoder.h"
#include "tablebase/registration.h"

uint8_t* blockCacheBuffer = nullptr;
int32_t cacheSlotCount = 0;
CacheSlot* cacheSlots = nullptr;
CacheSlot* lruHead = nullptr;
CacheSlot* lruTail = nullptr;
CacheSlot* freeSlots = nullptr;

// The user address space: 47 bits in the x86-64 build, all of size_t in
// the i386 build.
constexpr uint64_t LARGEST_ALLOCATION = sizeof(void*) == 8 ? 1ull << 47 : (uint64_t)SIZE_MAX;
constexpr uint32_t BLOCKS_PER_EXTENT = (uint32_t)(EXTENT_BYTES / TABLE_BLOCK_SIZE);
constexpr int KPPKP_TABLE = 36;

// kppkp black to move: seven positions whose stored byte cannot hold the
// loss they are, mated in 127 moves.
static const uint64_t kppkpLongLosses[7] = {56802428, 56811076, 56849992, 56858640,
                                            59592489, 67775659, 71071628};

int decodeTableByte(int stored)
{
    if (stored == 0)
        return 0;
    if (stored == 127)
        return TB_UNKNOWN;
    if (stored == -127)
        return -32640;
    if (stored == -128)
        return 32640;
    return stored > 0 ? stored + 32640 : stored - 32640;
}

int readTableValue(int tableId, int side, uint64_t index)
{
    // One side for a symmetric table; no value without a cache, without
    // the side's chains, or beyond the side's entries.
    side = getTableSide(tableId, side);
    const TablebaseDescriptor& d = tablebaseDescriptors[tableId];
    if (cacheSlotCount == 0 || tableFiles[tableId].cacheBuckets[side] == nullptr ||
        index >= d.entryCounts[side])
        return TB_UNKNOWN;
    // 16-bit entries, low byte first, both in one block.
    if (d.flags & wideEntries) {
        const uint32_t block = (uint32_t)(index / (TABLE_BLOCK_SIZE / 2));
        const int offset = 2 * (int)(index % (TABLE_BLOCK_SIZE / 2));
        const int low = readCachedByte(tableId, side, block, offset);
        if (low == TB_UNKNOWN)
            return TB_UNKNOWN;
        const int high = readCachedByte(tableId, side, block, offset + 1);
        if (high == TB_UNKNOWN)
            return TB_UNKNOWN;
        return high * 256 + (low & 0xff);
    }
    // Byte entries.
    if (tableId == KPPKP_TABLE && side == 1) {
        for (uint64_t loss : kppkpLongLosses)
            if (index == loss)
                return -32639;
    }
    const int stored = readCachedByte(tableId, side, (uint32_t)(index / TABLE_BLOCK_SIZE),
                                      (int)(index % TABLE_BLOCK_SIZE));
    return stored == TB_UNKNOWN ? TB_UNKNOWN : decodeTableByte(stored);
}

static void unlinkFromLru(CacheSlot* slot)
{
    if (slot->lruPrev != nullptr)
        slot->lruPrev->lruNext = slot->lruNext;
    else
        lruHead = slot->lruNext;
    if (slot->lruNext != nullptr)
        slot->lruNext->lruPrev = slot->lruPrev;
    else
        lruTail = slot->lruPrev;
    slot->lruNext = slot->lruPrev = nullptr;
}

static void pushLruHead(CacheSlot* slot)
{
    slot->lruPrev = nullptr;
    slot->lruNext = lruHead;
    if (lruHead != nullptr)
        lruHead->lruPrev = slot;
    else
        lruTail = slot;
    lruHead = slot;
}

static CacheSlot** getChainHead(const CacheSlot* slot)
{
    return &tableFiles[slot->tableId]
                .cacheBuckets[slot->tableSide][(uint32_t)slot->blockNumber % CACHE_CHAINS];
}

static void unlinkFromChain(CacheSlot* slot)
{
    if (slot->chainPrev != nullptr)
        slot->chainPrev->chainNext = slot->chainNext;
    else
        *getChainHead(slot) = slot->chainNext;
    if (slot->chainNext != nullptr)
        slot->chainNext->chainPrev = slot->chainPrev;
    slot->chainNext = slot->chainPrev = nullptr;
}

static void pushChainFront(CacheSlot* slot)
{
    CacheSlot** head = getChainHead(slot);
    slot->chainPrev = nullptr;
    slot->chainNext = *head;
    if (*head != nullptr)
        (*head)->chainPrev = slot;
    *head = slot;
}

// Bytes of the side's data in the block: a full block but for the last.
static uint32_t getBlockBytes(int tableId, int side, uint32_t block)
{
    const TablebaseDescriptor& d = tablebaseDescriptors[tableId];
    const uint64_t bytes = d.entryCounts[side] * ((d.flags & wideEntries) ? 2 : 1);
    const uint64_t start = (uint64_t)block * TABLE_BLOCK_SIZE;
    if (start >= bytes)
        return 0;
    return bytes - start < TABLE_BLOCK_SIZE ? (uint32_t)(bytes - start) : TABLE_BLOCK_SIZE;
}

// Reads block n of the extent into the slot's data area; false on any
// failure, also when fewer bytes than the block holds arrive.
static bool fillSlot(CacheSlot* slot, int extent, uint32_t n)
{
    const int id = slot->tableId, side = slot->tableSide;
    TableFiles& files = tableFiles[id];
    const uint32_t needed = getBlockBytes(id, side, (uint32_t)slot->blockNumber);
    // 1. The extent's file, opened on first use; when the open fails, every
    //    file is closed and the open tried once more.
    FILE*& file = files.extentFiles[side][extent];
    if (file == nullptr) {
        if (files.extentPaths[side][extent].empty())
            return false;
        file = fopen64(files.extentPaths[side][extent].c_str(), "rb");
        if (file == nullptr) {
            closeAllTableFiles();
            file = fopen64(files.extentPaths[side][extent].c_str(), "rb");
        }
        if (file == nullptr)
            return false;
    }
    // 2. A plain file holds the block at n * 8192 (a 64-bit offset).
    const CompressedFileInfo* info = files.compressedInfo[side][extent];
    if (info == nullptr) {
        if (seekFile(file, (uint64_t)n * TABLE_BLOCK_SIZE) != 0)
            return false;
        return fread(slot->blockData, 1, needed, file) == needed;
    }
    // 3. A compressed file's block goes through the shared decoder.
    DecodeBlock* decoder = sharedDecodeBlock;
    if (decoder == nullptr ||
        initialiseDecodeBlock(decoder, TABLE_BLOCK_SIZE, slot->blockData) != 0 ||
        readCompressedBlock(decoder, info, file, n) != 0 ||
        decodeBlock(decoder, info, decoder->expectedSize) != 0)
        return false;
    return (uint32_t)decoder->decodedLength >= needed;
}

int readCachedByte(int tableId, int side, uint32_t block, int offset)
{
    CacheSlot** buckets = tableFiles[tableId].cacheBuckets[side];
    if (cacheSlotCount == 0 || buckets == nullptr)
        return TB_UNKNOWN;
    // 1. A hit becomes the most recently used slot and the first of its chain.
    for (CacheSlot* slot = buckets[block % CACHE_CHAINS]; slot != nullptr; slot = slot->chainNext) {
        if ((uint32_t)slot->blockNumber != block)
            continue;
        if (slot != lruHead) {
            unlinkFromLru(slot);
            pushLruHead(slot);
        }
        if (slot->chainPrev != nullptr) {
            unlinkFromChain(slot);
            pushChainFront(slot);
        }
        return (int8_t)slot->blockData[offset];
    }
    // 2. A miss takes a free slot, else the least recently used one.
    CacheSlot* slot = freeSlots;
    if (slot != nullptr) {
        freeSlots = slot->lruNext;
        slot->lruNext = nullptr;
    } else {
        slot = lruTail;
        unlinkFromLru(slot);
        unlinkFromChain(slot);
    }
    // 3. The block's extent and its number there.
    slot->tableId = tableId;
    slot->tableSide = side;
    slot->blockNumber = (int32_t)block;
    const bool split = (tablebaseDescriptors[tableId].flags & splitFile) != 0;
    const int extent = split ? (int)(block / BLOCKS_PER_EXTENT) : 0;
    const uint32_t n = split ? block % BLOCKS_PER_EXTENT : block;
    // 4. Read it; a failure withdraws the extent and frees the slot.
    if (extent >= MAX_TABLE_EXTENTS || !fillSlot(slot, extent, n)) {
        if (extent < MAX_TABLE_EXTENTS)
            withdrawExtent(tableId, side, extent);
        slot->lruPrev = slot->chainNext = slot->chainPrev = nullptr;
        slot->lruNext = freeSlots;
        freeSlots = slot;
        return TB_UNKNOWN;
    }
    pushLruHead(slot);
    pushChainFront(slot);
    return (int8_t)slot->blockData[offset];
}

bool setupBlockCache(uint8_t* buffer, uint64_t size)
{
    closeAllTableFiles();
    lruHead = nullptr;
    if (size == 0) {
        cacheSlotCount = 0;
        return false;
    }
    cacheSlots = (CacheSlot*)buffer;
    cacheSlotCount = (int32_t)(size / CACHE_SLOT_BYTES);
    resetBlockCache();
    return true;
}

void resetBlockCache()
{
    if (cacheSlotCount == 0)
        return;
    closeAllTableFiles();
    // Every slot free, in buffer order, with its data area after the records.
    uint8_t* data = blockCacheBuffer + (size_t)cacheSlotCount * sizeof(CacheSlot);
    for (int i = 0; i < cacheSlotCount; i++) {
        CacheSlot* slot = &cacheSlots[i];
        slot->tableId = 0;
        slot->tableSide = 0;
        slot->blockNumber = -1;
        slot->lruNext = i + 1 < cacheSlotCount ? &cacheSlots[i + 1] : nullptr;
        slot->lruPrev = slot->chainNext = slot->chainPrev = nullptr;
        slot->blockData = data + (size_t)i * BLOCK_DATA_BYTES;
    }
    // Every chain empty.
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++) {
        for (int side = 0; side < 2; side++) {
            CacheSlot** buckets = tableFiles[id].cacheBuckets[side];
            if (buckets != nullptr)
                for (int c = 0; c < CACHE_CHAINS; c++)
                    buckets[c] = nullptr;
        }
    }
    lruHead = lruTail = nullptr;
    freeSlots = cacheSlots;
}

int resizeBlockCache(uint32_t mb)
{
    // The size in 64 bits; the old cache goes.
    const uint64_t size = (uint64_t)mb << 20;
    free(blockCacheBuffer);
    blockCacheBuffer = nullptr;
    cacheSlots = lruHead = lruTail = freeSlots = nullptr;
    cacheSlotCount = 0;
    if (size == 0) {
        setupBlockCache(nullptr, 0);
        printMessage("### Could not set tablebase cache size (%llu bytes). ###\n",
                     (unsigned long long)size);
        return -2;
    }
    // The memory, never a truncated size: a size beyond the address space
    // cannot be had and is refused like a failed allocation.
    if (size <= LARGEST_ALLOCATION)
        blockCacheBuffer = (uint8_t*)malloc((size_t)size);
    if (blockCacheBuffer == nullptr) {
        closeAllTableFiles();
        printMessage("### Could not allocate tablebase cache (%llu bytes). ###\n",
                     (unsigned long long)size);
        return -1;
    }
    setupBlockCache(blockCacheBuffer, size);
    return 0;
}

int setTablebaseCacheSize(uint32_t mb)
{
    lockTablebase();
    int result = resizeBlockCache(mb);
    unlockTablebase();
    return result;
}
