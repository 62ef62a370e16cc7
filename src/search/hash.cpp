#include "search/hash.h"

#include <pthread.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "core/io.h"

HashTable sharedHashTable;
HashTable defaultHashTable;

static_assert(sizeof(HashEntry) == 16, "an entry is two 64-bit words");
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free,
              "entry words need lock-free 64-bit atomics");
static_assert(alignof(HashEntry) >= std::atomic_ref<uint64_t>::required_alignment,
              "entry words must be atomically accessible");

namespace {

constexpr int BUCKET_SIZE = 4;
constexpr uint64_t DATE_FIELD = 0xFFULL << 48;

// Every access to a word of a table entry is a relaxed atomic: other threads
// may write the same entry at the same time.
inline uint64_t loadWord(uint64_t* word)
{
    return std::atomic_ref<uint64_t>(*word).load(std::memory_order_relaxed);
}

inline void storeWord(uint64_t* word, uint64_t value)
{
    std::atomic_ref<uint64_t>(*word).store(value, std::memory_order_relaxed);
}

inline HashEntry readEntry(HashEntry* entry)
{
    HashEntry copy;
    copy.keyXorData = loadWord(&entry->keyXorData);
    copy.data = loadWord(&entry->data);
    return copy;
}

inline void writeEntry(HashEntry* entry, uint64_t key, uint64_t data)
{
    storeWord(&entry->data, data);
    storeWord(&entry->keyXorData, key ^ data);
}

// The mask keeps the index below 2^sizeExponent, and the array was allocated
// with 2^sizeExponent + 3 entries, so the whole bucket lies inside it.
inline HashEntry* getBucket(const HashTable* table, uint64_t key)
{
    return table->entries + static_cast<size_t>(key & table->indexMask);
}

inline int getTableDate(const HashTable* table)
{
    return table->date.load(std::memory_order_relaxed);
}

// Approximate under several threads: concurrent increments may be lost.
inline void countClaimedEntry(HashTable* table)
{
    table->usedCount.store(table->usedCount.load(std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);
}

inline int getStoredValue(const HashEntry* entry)
{
    return static_cast<int16_t>(getHashValue(entry));
}
inline int getStoredDepth(const HashEntry* entry)
{
    return static_cast<int8_t>(getHashDepth(entry));
}
inline int getStoredDate(const HashEntry* entry)
{
    return static_cast<int>(getHashDate(entry) & 0xFF);
}

inline bool isNoMove(Move move) { return (move & 0xFFFF) == NO_MOVE; }

constexpr size_t HUGE_PAGE_BYTES = size_t(2) << 20;

// Huge pages spare the probes most address-translation misses (about 4 %
// more nodes per second with a 256 MB table), but where the kernel gives
// freed memory back to a virtual machine's host, a fresh huge page costs far
// more to fault in than 512 small ones: a 4 GB table on huge pages took 3 to
// 9 s to clear. Tables up to 1 GiB, cleared by several threads, stay well
// below a second; only they are offered for huge pages.
constexpr uint64_t LARGEST_HUGE_PAGE_BYTES = uint64_t(1) << 30;

// No array beyond the user address space (x86-64: 2^47 bytes; i386: the
// largest object size) is ever asked for.
constexpr uint64_t LARGEST_ARRAY_BYTES =
    sizeof(void*) == 8 ? uint64_t(1) << 47 : static_cast<uint64_t>(PTRDIFF_MAX);

// An array of count entries, or null when it cannot be addressed or had.
// One of 2 MiB or more starts on a 2 MiB boundary; up to the bound above it
// is offered to the kernel for huge pages.
HashEntry* allocateEntries(uint64_t count)
{
    if (count > LARGEST_ARRAY_BYTES / sizeof(HashEntry))
        return nullptr;
    const size_t bytes = static_cast<size_t>(count) * sizeof(HashEntry);
    const size_t alignment = bytes >= HUGE_PAGE_BYTES ? HUGE_PAGE_BYTES : alignof(HashEntry);
    void* memory = nullptr;
    if (posix_memalign(&memory, alignment, bytes) != 0)
        return nullptr;
#ifdef MADV_HUGEPAGE
    const size_t hugeBytes = bytes - bytes % HUGE_PAGE_BYTES;
    if (alignment == HUGE_PAGE_BYTES && hugeBytes <= LARGEST_HUGE_PAGE_BYTES)
        madvise(memory, hugeBytes, MADV_HUGEPAGE);
#endif
    return static_cast<HashEntry*>(memory);
}

// A large table is cleared by several threads at once: the first write to
// each page of a new array is a page fault, and the kernel serves the faults
// of several threads in parallel (4 GB on small pages: 1.4 to 1.7 s on one
// thread, about 0.3 s on eight).
constexpr uint64_t SMALLEST_CLEAR_PART_BYTES = uint64_t(128) << 20;
constexpr unsigned MAX_CLEAR_THREADS = 8;

struct ClearPart {
    HashEntry* first;
    uint64_t count;
    pthread_t thread;
    bool started;
};

void* clearEntries(void* argument)
{
    const ClearPart* part = static_cast<const ClearPart*>(argument);
    for (uint64_t i = 0; i < part->count; i++) {
        storeWord(&part->first[i].data, EMPTY_HASH_DATA);
        storeWord(&part->first[i].keyXorData, 0);
    }
    return nullptr;
}

// One part per 128 MB, at most one per processor and MAX_CLEAR_THREADS; a
// smaller table is cleared by the caller alone, whose cache then holds the
// part of it that the next search touches first.
unsigned getClearPartCount(uint64_t entryCount)
{
    const uint64_t bySize = entryCount * sizeof(HashEntry) / SMALLEST_CLEAR_PART_BYTES;
    unsigned limit = std::thread::hardware_concurrency();
    limit = limit < 1 ? 1 : (limit > MAX_CLEAR_THREADS ? MAX_CLEAR_THREADS : limit);
    return bySize < 1 ? 1 : (bySize < limit ? static_cast<unsigned>(bySize) : limit);
}

} // namespace

void resetHashTable(HashTable* table)
{
    table->entries = nullptr;
    table->entryCount = 0;
    table->usedCount.store(0, std::memory_order_relaxed);
}

int setHashTableSize(HashTable* table, int n)
{
    // Entry count in 64 bits, whatever the width of size_t.
    int exponent = n < 0 ? 0 : (n > MAX_HASH_SIZE_EXPONENT ? MAX_HASH_SIZE_EXPONENT : n);
    uint64_t count = (1ULL << exponent) + BUCKET_SIZE - 1;

    // Allocate the new array while the old one is still in place.
    HashEntry* entries = allocateEntries(count);

    // On failure keep the old table as it is.
    if (entries == nullptr) {
        printMessage(
            "### Not enough memory for a hash table of %llu entries; keeping %llu entries. ###\n",
            static_cast<unsigned long long>(count),
            static_cast<unsigned long long>(table->entryCount));
        return -1;
    }

    // Only now release the old array and take over the new size.
    free(table->entries);
    table->entries = entries;
    table->sizeExponent = exponent;
    table->entryCount = count;
    table->indexMask = (1ULL << exponent) - 1;
    return 0;
}

void freeHashTable(HashTable* table)
{
    free(table->entries);
    resetHashTable(table);
}

void clearHashTable(HashTable* table)
{
    // No search thread stores while a table is cleared: it is cleared
    // while no search runs (start-up, a new size, and before the threads
    // start: a new game, a mate search's bounds forgotten) or by a mate
    // search on thread 0, whose helpers return without searching.
    if (table->entries != nullptr) {
        // Split the array into consecutive parts of nearly equal size.
        ClearPart parts[MAX_CLEAR_THREADS];
        const unsigned partCount = getClearPartCount(table->entryCount);
        for (unsigned p = 0; p < partCount; p++) {
            const uint64_t begin = table->entryCount * p / partCount;
            const uint64_t end = table->entryCount * (p + 1) / partCount;
            parts[p] = ClearPart{table->entries + begin, end - begin, pthread_t{}, false};
        }

        // A helper thread for every part but the first; the first, and
        // any part whose thread cannot be started, is cleared here.
        for (unsigned p = 1; p < partCount; p++)
            parts[p].started =
                pthread_create(&parts[p].thread, nullptr, clearEntries, &parts[p]) == 0;
        for (unsigned p = 0; p < partCount; p++)
            if (!parts[p].started)
                clearEntries(&parts[p]);

        // The table is clear once every helper has ended.
        for (unsigned p = 1; p < partCount; p++)
            if (parts[p].started)
                pthread_join(parts[p].thread, nullptr);
    }
    table->date.store(0, std::memory_order_relaxed);
    table->usedCount.store(0, std::memory_order_relaxed);
}

void initialiseDefaultHashTable()
{
    resetHashTable(&defaultHashTable);
    setHashTableSize(&defaultHashTable, 14);
    clearHashTable(&defaultHashTable);
}

int getHashSizeExponent(unsigned int megabytes)
{
    // Half the megabytes in bytes, in 64 bits; the smallest k with 16 x 2^k > bytes.
    uint64_t bytes = static_cast<uint64_t>(megabytes) << 19;
    int k = 0;
    uint64_t v = 16;
    if (bytes >= 16) {
        do {
            k++;
            v *= 2;
        } while (v <= bytes);
    }
    return k;
}

void setHashSizeMb(unsigned int megabytes)
{
    setHashTableSize(&sharedHashTable, getHashSizeExponent(megabytes));
    clearHashTable(&sharedHashTable);
}

HashEntry* probeHashEntry(HashTable* table, uint64_t key, HashEntry* found)
{
    if (table->entries == nullptr)
        return nullptr;
    HashEntry* bucket = getBucket(table, key);

    for (int j = 0; j < BUCKET_SIZE; j++) {
        // One read of both words; the key test and the caller use this copy only.
        HashEntry copy = readEntry(bucket + j);
        if ((copy.keyXorData ^ copy.data) != key)
            continue;

        // An entry of an older date is rejuvenated (usedCount stays).
        int date = getTableDate(table);
        if (getStoredDate(&copy) != date) {
            copy.data = (copy.data & ~DATE_FIELD) | (static_cast<uint64_t>(date) << 48);
            copy.keyXorData = key ^ copy.data;
            writeEntry(bucket + j, key, copy.data);
        }
        *found = copy;
        return found;
    }
    return nullptr;
}

void storeHashEntry(HashTable* table, uint64_t key, int value, int depth, Move move, int bound)
{
    if (table->entries == nullptr)
        return;
    HashEntry* bucket = getBucket(table, key);
    int date = getTableDate(table);
    int newValue = static_cast<int16_t>(value);
    int newDepth = static_cast<int8_t>(depth);

    // 1. Look for the key; rate the other entries for replacement on the way.
    int bestScore = 0;
    int candidate = 0;
    HashEntry candidateCopy = readEntry(bucket);
    for (int j = 0; j < BUCKET_SIZE; j++) {
        HashEntry copy = j == 0 ? candidateCopy : readEntry(bucket + j);

        if ((copy.keyXorData ^ copy.data) == key) {
            // 2. The key's own entry: a shallower result that adds nothing is dropped.
            int storedDepth = getStoredDepth(&copy);
            int storedValue = getStoredValue(&copy);
            if (newDepth < storedDepth) {
                if (bound == exactValue)
                    return;
                if (bound == upperBound && newValue >= storedValue)
                    return;
                if (bound == lowerBound && newValue <= storedValue)
                    return;
            }
            if (getStoredDate(&copy) != date)
                countClaimedEntry(table);
            // 3. Without a new move the stored move and its depth stay.
            Move storedMove = move;
            int moveDepth = newDepth;
            if (isNoMove(move)) {
                storedMove = static_cast<Move>(getHashMove(&copy) & 0xFFFF);
                moveDepth = static_cast<int8_t>(getHashMoveDepth(&copy));
            }
            writeEntry(bucket + j, key,
                       packHashData(newValue, newDepth, moveDepth, storedMove, date, bound));
            return;
        }

        // Older dates score from 256 up, current entries by their depth only.
        int score = ((date - getStoredDate(&copy)) & 15) * 256 - getStoredDepth(&copy);
        if (score > bestScore) {
            bestScore = score;
            candidate = j;
            candidateCopy = copy;
        }
    }

    // 4. A new key goes to the candidate; claiming an empty or old entry counts as used.
    if (candidateCopy.keyXorData == 0 || getStoredDate(&candidateCopy) != date)
        countClaimedEntry(table);
    int moveDepth = isNoMove(move) ? -128 : newDepth;
    writeEntry(bucket + candidate, key,
               packHashData(newValue, newDepth, moveDepth, move, date, bound));
}

int adjustMateValueForHash(int value, int ply)
{
    if (value >= MATE_VALUE_FOR_HASH)
        return value + ply;
    if (value <= -MATE_VALUE_FOR_HASH)
        return value - ply;
    return value;
}

int adjustMateValueFromHash(int value, int ply)
{
    if (value >= MATE_VALUE_FOR_HASH)
        return value - ply;
    if (value <= -MATE_VALUE_FOR_HASH)
        return value + ply;
    return value;
}

uint64_t packHashData(int value, int depth, int moveDepth, Move move, int date, int bound)
{
    return static_cast<uint64_t>(value & 0xFFFF) | static_cast<uint64_t>(depth & 0xFF) << 16 |
           static_cast<uint64_t>(moveDepth & 0xFF) << 24 |
           static_cast<uint64_t>(move & 0xFFFF) << 32 | static_cast<uint64_t>(date & 0xFF) << 48 |
           static_cast<uint64_t>(bound & 0xFF) << 56;
}

Move toStoredMove(Move move) { return move; }

void advanceHashDate(HashTable* table)
{
    table->date.store((getTableDate(table) + 1) & 15, std::memory_order_relaxed);
}
