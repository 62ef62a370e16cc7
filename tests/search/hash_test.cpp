/*
 * Exercises the hash table from its sizing to its use by several threads: capacity, clearing,
 * packing of the data word, the choice of entry on a store, the refreshing of dates by probes and
 * the shifting of mate scores. An entry is two words, keyXorData and data, and XORing them gives
 * back its key, which the helpers here rely on to inspect the array directly. Fixture tests run on
 * a private, cleared table with 1024 buckets, while some sizing tests work on the global
 * sharedHashTable, which has to be put back afterwards. A probe may rewrite the date of the entry
 * it finds, so tests that must see an untouched date read the array instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "search/hash.h"

namespace {

// The origin square is in bits 0 to 5 and the destination in bits 6 to 11, counted from a1 = 0
// along the ranks: e2 is 8 + 4 = 12 and e4 is 24 + 4 = 28.
constexpr Move MOVE_E2E4 = 12 | 28 << 6;
constexpr Move MOVE_G1F3 = 6 | 21 << 6;

// A private table for one test; freed at the end.
class HashTableTest : public ::testing::Test {
  protected:
    HashTable table{};

    void SetUp() override
    {
        resetHashTable(&table);
        // Exponent 10 gives 1027 entries and an index mask of 1023. A failure here is fatal, so
        // googletest skips the test body but still calls TearDown.
        ASSERT_EQ(setHashTableSize(&table, 10), 0);
        clearHashTable(&table);
    }

    void TearDown() override { freeHashTable(&table); }

    // The n-th key of the bucket at index: all of them address the same four entries.
    uint64_t keyInBucket(uint64_t index, int n) const
    {
        // With a mask of 1023 the middle term is (n + 1) * 2^30, so it leaves the low ten bits to
        // index, which must not exceed the mask. Different n give different keys: bucket 77 gets
        // 77 + 2^30 for n = 0 and 77 + 2^31 for n = 1, both on top of the constant.
        return 0x5a5a000000000000ULL +
               (static_cast<uint64_t>(n + 1) << 20) * (table.indexMask + 1) + index;
    }

    // Puts an entry for key straight into the array, bypassing the store rules.
    void placeEntry(uint64_t slot, uint64_t key, int depth, int date)
    {
        // The value is 0 and the depth also serves as the move depth, since the replacement tests
        // vary just depth and date.
        uint64_t data = packHashData(0, depth, depth, MOVE_E2E4, date, exactValue);
        // The usedCount is left alone, so a test that places entries this way can attribute a
        // later count to its own store.
        table.entries[slot] = HashEntry{key ^ data, data};
    }

    bool holdsKey(uint64_t slot, uint64_t key) const
    {
        // A cleared entry yields EMPTY_HASH_DATA here, not 0, because its keyXorData is 0 and its
        // data is not.
        return (table.entries[slot].keyXorData ^ table.entries[slot].data) == key;
    }
};

// The narrowing cast brings back the sign: -77 is held in 16 bits as 0xFFB3 and would otherwise
// read as 65459. The two depth helpers do the same with 8 bits.
int valueOf(const HashEntry* e) { return static_cast<int16_t>(getHashValue(e)); }
int depthOf(const HashEntry* e) { return static_cast<int8_t>(getHashDepth(e)); }
int moveDepthOf(const HashEntry* e) { return static_cast<int8_t>(getHashMoveDepth(e)); }
// The mask drops the value bits that a move may carry above its low 16 bits, so results compare
// equal to the plain move constants.
Move moveOf(const HashEntry* e) { return static_cast<Move>(getHashMove(e) & 0xFFFF); }
int dateOf(const HashEntry* e) { return static_cast<int>(getHashDate(e) & 0xFF); }
int boundOf(const HashEntry* e) { return static_cast<int>(getHashFlag(e) & 0xFF); }

} // namespace

TEST(HashSizing, HashOptionGivesLargestPowerOfTwoThatFits)
{
    struct Case {
        unsigned megabytes;
        int exponent;
    };
    // 24 MB has room for 2^20 entries of 16 bytes (16 MB) but not for 2^21 (32 MB), hence 20. The
    // largest argument is just below 2^52 bytes, so 2^47 entries fit and 2^48 do not.
    const Case cases[] = {{0, 0},     {1, 16},    {2, 17},     {8, 19},
                          {16, 20},   {24, 20},   {31, 20},    {32, 21},
                          {4096, 28}, {4097, 28}, {65536, 32}, {4294967295u, 47}};
    for (const Case& c : cases) {
        int k = getHashSizeExponent(c.megabytes);
        EXPECT_EQ(k, c.exponent) << c.megabytes << " MB";
        // 2^k entries of 16 bytes fit in the megabytes, twice as many do not.
        if (c.megabytes > 0) {
            // The cast must come before the shift: 4096 MB is already 2^32 bytes and would
            // overflow 32 bits. Zero megabytes is kept out because even exponent 0 needs 16 bytes.
            uint64_t bytes = static_cast<uint64_t>(c.megabytes) << 20;
            EXPECT_LE(16ULL << k, bytes) << c.megabytes << " MB";
            EXPECT_GT(32ULL << k, bytes) << c.megabytes << " MB";
        }
    }
}

TEST(HashSizing, StartUpTablesHaveTheirFixedSizes)
{
    EXPECT_EQ(sharedHashTable.sizeExponent, 18);
    // The three entries beyond the power of two let a bucket that starts at the highest index
    // still have four entries, so no index has to wrap.
    EXPECT_EQ(sharedHashTable.entryCount, (1ULL << 18) + 3);
    EXPECT_EQ(sharedHashTable.indexMask, (1ULL << 18) - 1);
    EXPECT_NE(sharedHashTable.entries, nullptr);
    EXPECT_EQ(defaultHashTable.sizeExponent, 14);
    EXPECT_EQ(defaultHashTable.entryCount, (1ULL << 14) + 3);
    EXPECT_EQ(defaultHashTable.indexMask, (1ULL << 14) - 1);
    ASSERT_NE(defaultHashTable.entries, nullptr);
}

TEST(HashSizing, SetHashSizeMbResizesAndClearsTheSharedTable)
{
    struct Case {
        unsigned megabytes;
        uint64_t entries;
    };
    const Case cases[] = {{8, (1ULL << 19) + 3}, {16, (1ULL << 20) + 3}, {24, (1ULL << 20) + 3}};
    for (const Case& c : cases) {
        // The stored entry and the date of 7 make the table dirty, so that a resize which forgot
        // to clear would show. This matters most for 24 MB, which gives the same size as the 16 MB
        // before it.
        storeHashEntry(&sharedHashTable, 12345, 10, 4, MOVE_E2E4, exactValue);
        sharedHashTable.date = 7;
        setHashSizeMb(c.megabytes);
        EXPECT_EQ(sharedHashTable.entryCount, c.entries) << c.megabytes << " MB";
        // The entry count is 2^k + 3 and the mask is 2^k - 1, so they differ by 4.
        EXPECT_EQ(sharedHashTable.indexMask, c.entries - 4);
        EXPECT_EQ(sharedHashTable.date.load(), 0);
        EXPECT_EQ(sharedHashTable.usedCount.load(), 0u);
        // The results are gathered in one flag, which avoids an assertion for each of up to a
        // million entries.
        bool allEmpty = true;
        for (uint64_t i = 0; i < sharedHashTable.entryCount; i++)
            allEmpty = allEmpty && sharedHashTable.entries[i].keyXorData == 0 &&
                       sharedHashTable.entries[i].data == EMPTY_HASH_DATA;
        EXPECT_TRUE(allEmpty) << c.megabytes << " MB";
    }
    // The table is global, and StartUpTablesHaveTheirFixedSizes expects exponent 18; without this,
    // that test would fail when it runs later in the same process, as with shuffled or repeated
    // tests.
    ASSERT_EQ(setHashTableSize(&sharedHashTable, 18), 0);
    clearHashTable(&sharedHashTable);
}

TEST_F(HashTableTest, ExponentIsClampedToItsRange)
{
    ASSERT_EQ(setHashTableSize(&table, -4), 0);
    // A negative exponent becomes 0: one bucket of 1 + 3 entries and a mask of 0, so that even the
    // key with all bits set is addressed to entry 0.
    EXPECT_EQ(table.sizeExponent, 0);
    EXPECT_EQ(table.entryCount, 4u);
    EXPECT_EQ(table.indexMask, 0u);
    clearHashTable(&table);
    storeHashEntry(&table, 0xffffffffffffffffULL, 5, 1, MOVE_E2E4, lowerBound);
    HashEntry found;
    ASSERT_NE(probeHashEntry(&table, 0xffffffffffffffffULL, &found), nullptr);
    EXPECT_EQ(valueOf(&found), 5);
}

// A table that cannot be addressed or allocated leaves the old table in use.
TEST_F(HashTableTest, FailedResizeKeepsTheOldTable)
{
#if (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)) && !defined(__i386__)
    // The macro returns from the test, so nothing below runs in such a build.
    GTEST_SKIP() << "the sanitizer allocator aborts on huge requests instead of failing";
#endif
    storeHashEntry(&table, 777, 42, 6, MOVE_G1F3, exactValue);
    HashEntry* oldEntries = table.entries;
#ifdef __i386__
    // With 32-bit sizes, exponent 27 asks for 2^31 + 48 bytes, and for exponent 28 the product
    // 2^32 + 48 would wrap to a mere 48 bytes if it were not caught. Exponents from 32 on are also
    // too large to shift a 32-bit number by.
    const int impossibleExponents[] = {27, 28, 31, 32, 40, 56, 1000};
#else
    // Exponent 56 means 2^60 + 48 bytes, which a 64-bit size can express but no allocation can
    // satisfy; 1000 is beyond the width of any shift.
    const int impossibleExponents[] = {56, 1000};
#endif
    for (int n : impossibleExponents) {
        EXPECT_EQ(setHashTableSize(&table, n), -1) << n;
        EXPECT_EQ(table.entries, oldEntries);
        EXPECT_EQ(table.sizeExponent, 10);
        EXPECT_EQ(table.entryCount, 1027u);
        EXPECT_EQ(table.indexMask, 1023u);
        HashEntry found;
        // Finding the entry again shows that the contents survived as well as the pointer and the
        // sizes.
        ASSERT_NE(probeHashEntry(&table, 777, &found), nullptr) << n;
        EXPECT_EQ(valueOf(&found), 42);
    }
}

TEST_F(HashTableTest, ClearEmptiesEveryEntryAndResetsDateAndCount)
{
    // These are 429 keys; the odd multiplier keeps them distinct while spreading them over the
    // buckets.
    for (uint64_t key = 1; key < 3000; key += 7)
        storeHashEntry(&table, key * 0x9E3779B97F4A7C15ULL, 1, 2, MOVE_E2E4, exactValue);
    table.date = 9;
    clearHashTable(&table);
    EXPECT_EQ(table.date.load(), 0);
    EXPECT_EQ(table.usedCount.load(), 0u);
    for (uint64_t i = 0; i < table.entryCount; i++) {
        ASSERT_EQ(table.entries[i].keyXorData, 0u) << i;
        ASSERT_EQ(table.entries[i].data, EMPTY_HASH_DATA) << i;
    }
}

// A table of 256 MB and more is cleared in parts by several threads: no
// entry at a part's edge or in the three extra entries at the end may be missed.
TEST(HashClearing, LargeTableIsClearedToTheLastEntry)
{
    HashTable table{};
    resetHashTable(&table);
    ASSERT_EQ(setHashTableSize(&table, 24), 0); // 256 MB and 48 bytes
    // Setting the lowest bit makes keyXorData non-zero even for entry 0, so each entry that
    // clearing skips can be told from an empty one.
    for (uint64_t i = 0; i < table.entryCount; i++)
        table.entries[i] = HashEntry{i | 1, ~i};
    table.date = 5;
    table.usedCount = 77;
    clearHashTable(&table);
    EXPECT_EQ(table.date.load(), 0);
    EXPECT_EQ(table.usedCount.load(), 0u);
    uint64_t missed = 0, firstMissed = 0;
    // Counting down makes firstMissed end as the lowest missed index. The decrement inside the
    // condition lets the unsigned counter reach entry 0 and stop there.
    for (uint64_t i = table.entryCount; i-- > 0;) {
        if (table.entries[i].keyXorData != 0 || table.entries[i].data != EMPTY_HASH_DATA) {
            missed++;
            firstMissed = i;
        }
    }
    EXPECT_EQ(missed, 0u) << "first missed entry " << firstMissed;
    freeHashTable(&table);
}

TEST(HashData, PackingPlacesEveryField)
{
    // The arguments are value, depth, move depth, move, date and bound. An empty entry therefore
    // has the lowest 8-bit depth, no move and date 0.
    EXPECT_EQ(packHashData(30000, -128, -128, NO_MOVE, 0, upperBound), EMPTY_HASH_DATA);

    // Negative fields, a move with value bits, the highest date.
    HashEntry e{0, packHashData(-29950, -3, 100, MOVE_G1F3 | 0xABCD0000u, 15, lowerBound)};
    // The checks below also show that the bits 0xABCD above the move did not spill into the
    // neighbouring fields.
    EXPECT_EQ(valueOf(&e), -29950);
    EXPECT_EQ(depthOf(&e), -3);
    EXPECT_EQ(moveDepthOf(&e), 100);
    EXPECT_EQ(moveOf(&e), MOVE_G1F3);
    EXPECT_EQ(dateOf(&e), 15);
    EXPECT_EQ(boundOf(&e), lowerBound);
    // Unlike boundOf, this compares the whole 64-bit result, so bits of another field left in it
    // would be noticed.
    EXPECT_EQ(getHashFlag(&e), static_cast<uint64_t>(lowerBound));
    EXPECT_EQ(toStoredMove(MOVE_E2E4 | 0x00070000u), MOVE_E2E4 | 0x00070000u);
}

TEST_F(HashTableTest, StoredResultIsFoundOnlyUnderItsKey)
{
    const uint64_t key = 0x0123456789abcdefULL;
    storeHashEntry(&table, key, -77, 9, MOVE_E2E4 | 0x12340000u, lowerBound);

    HashEntry found;
    HashEntry* hit = probeHashEntry(&table, key, &found);
    // The probe hands out the caller's copy and not a pointer into the table, so a later store by
    // another thread cannot change a result that is being read.
    ASSERT_EQ(hit, &found);
    EXPECT_EQ(valueOf(hit), -77);
    EXPECT_EQ(depthOf(hit), 9);
    // A store that brings a move records its own depth as the move depth.
    EXPECT_EQ(moveDepthOf(hit), 9);
    EXPECT_EQ(moveOf(hit), MOVE_E2E4);
    EXPECT_EQ(dateOf(hit), 0);
    EXPECT_EQ(boundOf(hit), lowerBound);
    EXPECT_EQ(hit->keyXorData ^ hit->data, key);

    // Same bucket, other keys; the complement (same position, other side to move).
    EXPECT_EQ(probeHashEntry(&table, key + (table.indexMask + 1), &found), nullptr);
    EXPECT_EQ(probeHashEntry(&table, ~key, &found), nullptr);
    // Key 0 must not match the empty entries of bucket 0, whose keyXorData is 0; their non-zero
    // data word prevents it.
    EXPECT_EQ(probeHashEntry(&table, 0, &found), nullptr);
}

TEST_F(HashTableTest, StoreWithoutMoveRecordsNoMoveDepth)
{
    storeHashEntry(&table, 99, 12, 4, NO_MOVE, upperBound);
    HashEntry found;
    ASSERT_NE(probeHashEntry(&table, 99, &found), nullptr);
    EXPECT_EQ(moveOf(&found), NO_MOVE);
    // The value -128 marks that no move is known, although the result itself has depth 4.
    EXPECT_EQ(moveDepthOf(&found), -128);
    EXPECT_EQ(depthOf(&found), 4);
}

// A second store of a known key: which result the entry keeps.
TEST_F(HashTableTest, UpdateOfAKnownKeyFollowsDepthAndBound)
{
    // The move has a depth of its own because it can outlive the result it came with: a later
    // store without a move replaces value, depth and bound but keeps the older move.
    struct Result {
        int value, depth;
        Move move;
        int moveDepth, bound;
    };
    struct Case {
        const char* what;
        Result first; // stored first (move depth = depth)
        int value, depth;
        Move move;
        int bound; // the second store
        Result expected;
    };
    // A result of equal or greater depth replaces the old one. A shallower one gets in against
    // these exact results just when its bound contradicts the stored value: an upper bound of 99
    // refutes 100, a bound of 100 does not. The store of 99 at depth 3 has no move, so the entry
    // becomes value 99, depth 3 with the old move still at depth 5. The signed cases catch
    // unsigned comparison, where depth -1 would read as 255 and pass as deeper.
    const Case cases[] = {
        {"shallower exact is dropped",
         {100, 5, MOVE_E2E4, 5, exactValue},
         300,
         3,
         MOVE_G1F3,
         exactValue,
         {100, 5, MOVE_E2E4, 5, exactValue}},
        {"shallower upper bound not below is dropped",
         {100, 5, MOVE_E2E4, 5, exactValue},
         100,
         3,
         NO_MOVE,
         upperBound,
         {100, 5, MOVE_E2E4, 5, exactValue}},
        {"shallower upper bound below replaces",
         {100, 5, MOVE_E2E4, 5, exactValue},
         99,
         3,
         NO_MOVE,
         upperBound,
         {99, 3, MOVE_E2E4, 5, upperBound}},
        {"shallower lower bound not above is dropped",
         {100, 5, MOVE_E2E4, 5, exactValue},
         100,
         3,
         MOVE_G1F3,
         lowerBound,
         {100, 5, MOVE_E2E4, 5, exactValue}},
        {"shallower lower bound above replaces",
         {100, 5, MOVE_E2E4, 5, exactValue},
         101,
         3,
         MOVE_G1F3,
         lowerBound,
         {101, 3, MOVE_G1F3, 3, lowerBound}},
        {"equal depth replaces",
         {100, 5, MOVE_E2E4, 5, exactValue},
         50,
         5,
         NO_MOVE,
         exactValue,
         {50, 5, MOVE_E2E4, 5, exactValue}},
        {"deeper replaces and takes the new move",
         {100, 5, MOVE_E2E4, 5, lowerBound},
         -20,
         8,
         MOVE_G1F3,
         upperBound,
         {-20, 8, MOVE_G1F3, 8, upperBound}},
        {"values compare as signed numbers",
         {-5, 5, MOVE_E2E4, 5, exactValue},
         3,
         3,
         NO_MOVE,
         upperBound,
         {-5, 5, MOVE_E2E4, 5, exactValue}},
        {"negative new value below a positive one",
         {5, 5, MOVE_E2E4, 5, exactValue},
         -3,
         3,
         NO_MOVE,
         upperBound,
         {-3, 3, MOVE_E2E4, 5, upperBound}},
        {"depths compare as signed numbers",
         {100, 5, MOVE_E2E4, 5, exactValue},
         0,
         -1,
         MOVE_G1F3,
         exactValue,
         {100, 5, MOVE_E2E4, 5, exactValue}},
        {"deeper than a negative depth replaces",
         {100, -1, MOVE_E2E4, -1, exactValue},
         7,
         0,
         NO_MOVE,
         exactValue,
         {7, 0, MOVE_E2E4, -1, exactValue}},
    };
    const uint64_t key = 0xfeedfacecafebeefULL;
    for (const Case& c : cases) {
        // Without this, the result left by the previous case would take part in the first store of
        // the next.
        clearHashTable(&table);
        storeHashEntry(&table, key, c.first.value, c.first.depth, c.first.move, c.first.bound);
        storeHashEntry(&table, key, c.value, c.depth, c.move, c.bound);
        HashEntry found;
        ASSERT_NE(probeHashEntry(&table, key, &found), nullptr) << c.what;
        EXPECT_EQ(valueOf(&found), c.expected.value) << c.what;
        EXPECT_EQ(depthOf(&found), c.expected.depth) << c.what;
        EXPECT_EQ(moveOf(&found), c.expected.move) << c.what;
        EXPECT_EQ(moveDepthOf(&found), c.expected.moveDepth) << c.what;
        EXPECT_EQ(boundOf(&found), c.expected.bound) << c.what;
        // Exactly one entry of the bucket holds the key.
        uint64_t bucket = key & table.indexMask;
        // A second copy of the key would go unnoticed by the probe, which reports a single hit, so
        // the whole bucket is scanned.
        int holders = 0;
        for (int j = 0; j < 4; j++)
            holders += holdsKey(bucket + j, key);
        EXPECT_EQ(holders, 1) << c.what;
    }
}

TEST_F(HashTableTest, NewKeysFillAClearedBucketInOrder)
{
    const uint64_t bucket = 77;
    for (int n = 0; n < 4; n++) {
        storeHashEntry(&table, keyInBucket(bucket, n), n, 2, MOVE_E2E4, exactValue);
        EXPECT_TRUE(holdsKey(bucket + n, keyInBucket(bucket, n))) << n;
        EXPECT_EQ(table.usedCount.load(), static_cast<uint64_t>(n + 1));
    }
    // The bucket is full of current entries of depth 2: the first one gives way.
    storeHashEntry(&table, keyInBucket(bucket, 4), 4, 9, MOVE_E2E4, exactValue);
    // All four entries have the same date and depth, and a tie goes to the earliest entry.
    EXPECT_TRUE(holdsKey(bucket, keyInBucket(bucket, 4)));
    // Replacing an entry of the current date claims nothing new, so the count stays at 4.
    EXPECT_EQ(table.usedCount.load(), 4u);
    for (int n = 1; n < 4; n++)
        EXPECT_TRUE(holdsKey(bucket + n, keyInBucket(bucket, n))) << n;
}

// Which entry of a full bucket a new key replaces, by the dates and depths there.
TEST_F(HashTableTest, ReplacementPrefersOldThenShallowEntries)
{
    struct Case {
        const char* what;
        int tableDate;
        int dates[4], depths[4]; // a depth of -128 with date 0 places an empty entry
        int expected;
        bool counted; // the store claims an empty or old entry
    };
    // Age is the table date minus the entry date, modulo 16: at table date 1, the date 2 is 15
    // steps old and the date 15 only 2, so entry 1 goes. Age comes before depth, and among entries
    // of equal age the shallower goes. Current entries with depths of zero or more count alike,
    // which is why depths 3, 1, 4, 2 give up the first and not the shallowest; a negative depth
    // makes a current entry preferable, -5 more so than -3.
    const Case cases[] = {
        {"all current: the first", 0, {0, 0, 0, 0}, {3, 1, 4, 2}, 0, false},
        {"oldest date wins over depth", 2, {2, 1, 0, 2}, {4, 9, 9, 1}, 2, true},
        {"older of two by date", 5, {5, 4, 3, 5}, {0, 0, 0, 0}, 2, true},
        {"same age: the shallower", 3, {3, 1, 1, 3}, {0, 6, 2, 0}, 2, true},
        {"equal scores: the earlier", 1, {1, 0, 0, 1}, {2, 5, 5, 2}, 1, true},
        {"date wraps modulo 16", 1, {1, 2, 15, 1}, {0, 0, 0, 0}, 1, true},
        {"negative current depth scores above zero", 4, {4, 4, 4, 4}, {3, -3, -5, 1}, 2, false},
        {"empty entry beats an old one", 3, {1, 0, 3, 3}, {0, -128, 0, 0}, 1, true},
    };
    const uint64_t bucket = 300;
    for (const Case& c : cases) {
        clearHashTable(&table);
        for (int j = 0; j < 4; j++) {
            if (c.depths[j] == -128)
                continue; // leave the cleared entry
            placeEntry(bucket + j, keyInBucket(bucket, j), c.depths[j], c.dates[j]);
        }
        // The date has to be set after clearHashTable, which resets it to 0.
        table.date = c.tableDate;
        // The number 10 is not used by the placed entries, so the store cannot turn into an update
        // of a known key.
        const uint64_t newKey = keyInBucket(bucket, 10);
        storeHashEntry(&table, newKey, 1, 1, MOVE_G1F3, exactValue);
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(holdsKey(bucket + j, newKey), j == c.expected) << c.what << ", entry " << j;
        EXPECT_EQ(table.usedCount.load(), c.counted ? 1u : 0u) << c.what;
    }
}

TEST_F(HashTableTest, ProbeRejuvenatesAnOldEntryWithoutCountingIt)
{
    const uint64_t key = 0x1111222233334444ULL;
    storeHashEntry(&table, key, 55, 6, MOVE_G1F3, lowerBound);
    advanceHashDate(&table);
    advanceHashDate(&table);
    // The first store was counted; starting again from 0 shows whether the probe adds to the
    // count.
    table.usedCount = 0;

    HashEntry found;
    ASSERT_NE(probeHashEntry(&table, key, &found), nullptr);
    EXPECT_EQ(dateOf(&found), 2);
    EXPECT_EQ(valueOf(&found), 55);
    EXPECT_EQ(depthOf(&found), 6);
    EXPECT_EQ(moveOf(&found), MOVE_G1F3);
    EXPECT_EQ(boundOf(&found), lowerBound);
    EXPECT_EQ(table.usedCount.load(), 0u);
    // The entry in the table carries the new date and still holds the key.
    uint64_t slot = key & table.indexMask;
    // The date is part of the data word, so refreshing it means rewriting keyXorData too; if one
    // word were left as it was, the entry would no longer yield its key. The key sits in the first
    // entry because it was stored into a cleared bucket.
    EXPECT_TRUE(holdsKey(slot, key));
    EXPECT_EQ(dateOf(&table.entries[slot]), 2);
    // An update of the key at the current date claims nothing new.
    storeHashEntry(&table, key, 60, 7, NO_MOVE, exactValue);
    // The probe has already moved the entry to date 2, so the update finds it current and leaves
    // the count at 0.
    EXPECT_EQ(table.usedCount.load(), 0u);
}

TEST_F(HashTableTest, UpdateOfAnOldEntryCountsItAsUsed)
{
    const uint64_t key = 4242;
    storeHashEntry(&table, key, 1, 3, MOVE_E2E4, exactValue);
    advanceHashDate(&table);
    table.usedCount = 0;
    storeHashEntry(&table, key, 2, 4, MOVE_E2E4, exactValue);
    // The entry still had date 0 when the table was at date 1, and no probe came between, so the
    // update itself counts it.
    EXPECT_EQ(table.usedCount.load(), 1u);
    HashEntry found;
    ASSERT_NE(probeHashEntry(&table, key, &found), nullptr);
    EXPECT_EQ(dateOf(&found), 1);
    // A dropped update changes nothing, the count included.
    advanceHashDate(&table);
    table.usedCount = 0;
    storeHashEntry(&table, key, 2, 1, MOVE_E2E4, exactValue);
    EXPECT_EQ(table.usedCount.load(), 0u);
    // The entry is read from the array because a probe would refresh its date from 1 to 2 and hide
    // that the dropped store, at depth 1 against 4, left it alone.
    EXPECT_EQ(dateOf(&table.entries[key & table.indexMask]), 1);
}

TEST_F(HashTableTest, DateWrapsAfterFifteen)
{
    // Fifteen steps reach the highest date, 15, and the sixteenth returns to 0.
    for (int i = 0; i < 15; i++)
        advanceHashDate(&table);
    EXPECT_EQ(table.date.load(), 15);
    advanceHashDate(&table);
    EXPECT_EQ(table.date.load(), 0);
}

// Mate scores go in node-relative at the storing ply and come out root-relative
// at the probing ply.
TEST_F(HashTableTest, MateValuesFollowThePlyOfStoreAndProbe)
{
    struct Case {
        int value, storePly, probePly, held, read;
    };
    // From 29900 upwards in size, storing moves a score away from zero by the ply and probing
    // moves it back by the probing ply: 29990 stored at ply 5 is held as 29995 and read at ply 3
    // as 29992. Negative scores mirror this, and 29899 is the largest score that stays unchanged.
    const Case cases[] = {
        {29990, 5, 3, 29995, 29992},
        {29990, 5, 5, 29995, 29990},
        {-29990, 5, 3, -29995, -29992},
        {-29990, 4, 9, -29994, -29985},
        {29900, 2, 0, 29902, 29902},
        {-29900, 2, 1, -29902, -29901},
        {29899, 7, 1, 29899, 29899},
        {-29899, 7, 1, -29899, -29899},
        {0, 10, 2, 0, 0},
        {30000 - 1, 0, 1, 29999, 29998},
    };
    const uint64_t key = 0xabcdef0123456789ULL;
    for (const Case& c : cases) {
        EXPECT_EQ(adjustMateValueForHash(c.value, c.storePly), c.held) << c.value;
        // The key and the depth are the same in each case, and an equal depth replaces, so the
        // table need not be cleared between cases.
        storeHashEntry(&table, key, adjustMateValueForHash(c.value, c.storePly), 10, NO_MOVE,
                       exactValue);
        HashEntry found;
        ASSERT_NE(probeHashEntry(&table, key, &found), nullptr);
        EXPECT_EQ(valueOf(&found), c.held) << c.value;
        EXPECT_EQ(adjustMateValueFromHash(valueOf(&found), c.probePly), c.read) << c.value;
    }
}

// Four threads store and probe keys that share buckets. The data of every key
// is derived from the key, so any hit whose data does not fit its key is an
// entry torn by concurrent writers that the key test failed to reject.
TEST(HashConcurrency, ProbesNeverReturnDataOfAnotherKey)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__i386__)
    constexpr int operations = 60000;
#else
    constexpr int operations = 400000;
#endif
    HashTable table{};
    resetHashTable(&table);
    // Up to 512 keys compete for 64 buckets, so entries are replaced all the time.
    ASSERT_EQ(setHashTableSize(&table, 6), 0); // 67 entries: constant contention
    clearHashTable(&table);

    struct Expected {
        int value, depth;
        Move move;
        int bound;
    };
    // Any thread can work out from the key alone what a hit must contain, without sharing a record
    // of what was stored. Stores of the same key always write the same result, so it does not
    // matter which thread came last.
    auto expectedFor = [](uint64_t key) {
        return Expected{static_cast<int16_t>(key >> 16), static_cast<int8_t>(key >> 40),
                        static_cast<Move>((key >> 48) & 0xFFFF), static_cast<int>(key % 3)};
    };
    // The workers only count, and the totals are judged once all threads are joined; relaxed
    // additions are therefore enough.
    std::atomic<long> hits{0}, wrongHits{0};

    auto worker = [&](int thread) {
        // Each step adds the same constant that is multiplied here, so thread 1 begins one step
        // ahead of thread 0 in the same sequence, and the threads meet on the same keys.
        uint64_t state = 0x9E3779B97F4A7C15ULL * (thread + 1);
        for (int i = 0; i < operations; i++) {
            // splitmix64 over a small key set: every key is stored again and again.
            state += 0x9E3779B97F4A7C15ULL;
            uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            z ^= z >> 31;
            uint64_t key = (z % 512) * 0xD6E8FEB86659FD93ULL + 1;
            Expected e = expectedFor(key);
            // Bit 40 decides between store and probe, while the low nine bits choose the key, so a
            // key is not tied to one kind of operation.
            if (z & (1ULL << 40)) {
                // A move is always supplied, since a store without one would not record its depth
                // as the move depth and the comparison of the two below would fail.
                storeHashEntry(&table, key, e.value, e.depth, e.move == NO_MOVE ? 1 : e.move,
                               e.bound);
            } else {
                HashEntry found;
                const HashEntry* hit = probeHashEntry(&table, key, &found);
                // A miss is normal here: the key may not have been stored yet, may have been
                // replaced, or its entry may have been rejected as torn.
                if (hit == nullptr)
                    continue;
                hits.fetch_add(1, std::memory_order_relaxed);
                // Read the handed-out entry field by field, as a search does.
                bool fits = valueOf(hit) == e.value;
                // With fits on the right of the operator, the field is read and compared even
                // after an earlier mismatch; the other order would skip the remaining reads.
                fits = depthOf(hit) == e.depth && fits;
                fits = boundOf(hit) == e.bound && fits;
                fits = moveDepthOf(hit) == e.depth && fits;
                fits = moveOf(hit) == (e.move == NO_MOVE ? 1 : e.move) && fits;
                if (!fits)
                    wrongHits.fetch_add(1, std::memory_order_relaxed);
            }
            // A new date makes the present entries old, so that probes write to the table as well
            // and compete with the stores.
            if (thread == 0 && i % 1000 == 0)
                advanceHashDate(&table); // makes probes rewrite entries too
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back(worker, t);
    // The worker holds references to the table and the counters, so all threads must end before
    // these are read or freed.
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(wrongHits.load(), 0);
    // Without a single hit, the check for wrong hits would pass without having compared anything.
    EXPECT_GT(hits.load(), 0);
    freeHashTable(&table);
}
