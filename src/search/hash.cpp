#include "search/hash.h"

#include <cstddef>
#include <cstdint>
#include <new>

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

} // namespace

void resetHashTable(HashTable* table)
{
    table->entries = nullptr;
    table->entryCount = 0;
    table->usedCount.store(0, std::memory_order_relaxed);
}

int setHashTableSize(HashTable* table, int n)
{
    // 1. Entry count in 64 bits, whatever the width of size_t.
    int exponent = n < 0 ? 0 : (n > MAX_HASH_SIZE_EXPONENT ? MAX_HASH_SIZE_EXPONENT : n);
    uint64_t count = (1ULL << exponent) + BUCKET_SIZE - 1;

    // 2. Allocate the new array while the old one is still in place; an array
    //    that cannot be addressed (i386: beyond 2 GiB) is never asked for.
    HashEntry* entries = nullptr;
    if (count <= static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(HashEntry))
        entries = new (std::nothrow) HashEntry[static_cast<size_t>(count)];

    // 3. On failure keep the old table as it is.
    if (entries == nullptr) {
        printMessage(
            "### Not enough memory for a hash table of %llu entries; keeping %llu entries. ###\n",
            static_cast<unsigned long long>(count),
            static_cast<unsigned long long>(table->entryCount));
        return -1;
    }

    // 4. Only now release the old array and take over the new size.
    delete[] table->entries;
    table->entries = entries;
    table->sizeExponent = exponent;
    table->entryCount = count;
    table->indexMask = (1ULL << exponent) - 1;
    return 0;
}

void clearHashTable(HashTable* table)
{
    // Other threads may already store while the table is cleared (a new
    // search's first nodes): a mixed pair fails the key test.
    for (uint64_t i = 0; table->entries != nullptr && i < table->entryCount; i++) {
        storeWord(&table->entries[i].data, EMPTY_HASH_DATA);
        storeWord(&table->entries[i].keyXorData, 0);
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
        // 1. One read of both words; the key test and the caller use this copy only.
        HashEntry copy = readEntry(bucket + j);
        if ((copy.keyXorData ^ copy.data) != key)
            continue;

        // 2. An entry of an older date is rejuvenated (usedCount stays).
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

uint32_t getHashValue(const HashEntry* entry) { return static_cast<uint32_t>(entry->data); }
uint64_t getHashDepth(const HashEntry* entry) { return entry->data >> 16; }
uint64_t getHashMoveDepth(const HashEntry* entry) { return entry->data >> 24; }
uint64_t getHashMove(const HashEntry* entry) { return entry->data >> 32; }
uint64_t getHashDate(const HashEntry* entry) { return entry->data >> 48; }
uint64_t getHashFlag(const HashEntry* entry) { return entry->data >> 56; }

Move toStoredMove(Move move) { return move; }

void advanceHashDate(HashTable* table)
{
    table->date.store((getTableDate(table) + 1) & 15, std::memory_order_relaxed);
}
