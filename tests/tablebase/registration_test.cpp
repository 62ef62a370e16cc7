// File registration and the block cache on files with known bytes: names,
// directory lists, size checks and the fatal lines, plain and compressed
// files, LRU eviction, cache sizes and read failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "code_length_fixture.h"
#include "program_testing.h"
#include "table_compressor.h"
#include "tablebase/cache.h"
#include "tablebase/decoder.h"
#include "tablebase/registration.h"

namespace {

// Checks the path from table files on disk to the values read out of them: tests write files with
// known bytes into a scratch directory, register them, read through the block cache and compare
// with the decoded bytes. The ids below index tablebaseDescriptors and tableFiles and must agree
// with the file names written. Registry, cache and ready flag are state of the whole process, so a
// test registers its own directory before it reads, and the fixture clears the registry
// afterwards. Files that end the process when registered go to a separate engine program, whose
// exit status and output are compared.
constexpr int KRK = 4;
constexpr int KQK = 5;
constexpr int KBNK = 25;
constexpr int KRKR = 15;

// Bytes of a table side that vary from block to block and inside a block.
std::vector<uint8_t> patternBytes(uint64_t count, int seed)
{
    // The term i / 97 makes the same offset in the next block 84 or 85 higher (modulo 251), so a
    // read from a wrong block shows up. The seed does the same for mixed-up files or sides. With
    // seed 1, byte 0 is 31 and byte 8192 is 84 + 31 = 115. Values run from 0 to 250, so both signs
    // occur once a byte is read as int8_t.
    std::vector<uint8_t> bytes(count);
    for (uint64_t i = 0; i < count; i++)
        bytes[i] = (uint8_t)((i / 97 + seed * 31 + (i % 13 == 0 ? i / 8192 : 0)) % 251);
    return bytes;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// The length comes from the string, so zero bytes inside compressed data are written too. The
// stream closes on return, which puts the whole file on disk before a test registers it.
void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class TableRegistration : public testing::Test {
  protected:
    void SetUp() override { scratch = makeScratchDirectory(); }
    void TearDown() override
    {
        // The registry is emptied under the lock before the directory goes, so no later test finds
        // entries that point to removed files.
        lockTablebase();
        registerTablebases(nullptr);
        unlockTablebase();
        tablebasesReady = false;
        removeScratchDirectory(scratch);
    }
    // Takes the lock for the one read and gives it back, so a test that already holds the lock
    // calls the registry functions directly instead.
    int valueAt(int id, int side, uint64_t index)
    {
        lockTablebase();
        int v = readTableValue(id, side, index);
        unlockTablebase();
        return v;
    }
    std::string scratch;
};

} // namespace

TEST(TableFileNames, FiveNamesForSmallTablesAndExtentNamesForSplitOnes)
{
    buildMaterialTree();
    std::string names[5];
    ASSERT_EQ(listTableFileNames("tb", KRK, 0, 0, names), 5);
    EXPECT_EQ(names[0], "tb/krk.nbw");
    EXPECT_EQ(names[1], "tb/krk.nbw.emd");
    EXPECT_EQ(names[2], "tb/krk_nbw.emd");
    EXPECT_EQ(names[3], "tb/krk_nbw_emd");
    EXPECT_EQ(names[4], "tb/krknbw.emd");
    // A directory that already ends in a slash gets no second one, and an empty directory gives
    // bare names without a leading slash, which would point to the root.
    ASSERT_EQ(listTableFileNames("tb/", KRK, 1, 0, names), 5);
    EXPECT_EQ(names[0], "tb/krk.nbb");
    ASSERT_EQ(listTableFileNames("", KRK, 0, 0, names), 5);
    EXPECT_EQ(names[0], "krk.nbw");
    EXPECT_EQ(names[4], "krknbw.emd");
    // Six men: no name without the "_"; split tables: per extent, two names.
    ASSERT_EQ(listTableFileNames("d", 146, 0, 0, names), 4);
    EXPECT_EQ(names[3], "d/knnknn_nbw_emd");
    // Finds the first split table by its flag instead of a fixed id; split stays 0 if there is
    // none, and the assertion then stops the test before 0 is used as an id.
    int split = 0;
    for (int id = 146; id <= TABLEBASE_TABLE_COUNT && split == 0; id++)
        if (tablebaseDescriptors[id].flags & splitFile)
            split = id;
    ASSERT_NE(split, 0);
    // Arguments 1 and 11 are side and extent. Extents 0 to 9 use their digit and later ones a
    // letter, so 11 is the second letter, 'b', and 17 is 'h'.
    ASSERT_EQ(listTableFileNames("d", split, 1, 11, names), 2);
    EXPECT_EQ(names[0], std::string("d/") + tablebaseDescriptors[split].tableName + ".b.nbb");
    EXPECT_EQ(names[1], names[0] + ".emd");
    EXPECT_EQ(getExtentCharacter(9), '9');
    EXPECT_EQ(getExtentCharacter(17), 'h');
}

TEST(TableFileNames, DirectoryListsSplitAtEverySeparatorKeepingEmptyOnes)
{
    struct Case {
        std::string list;
        std::vector<std::string> directories;
    };
    // Comma, colon and semicolon all separate, and n separators give n + 1 directories, so the
    // empty list still holds one empty directory. The 5000-character name shows that a long
    // directory is not cut.
    const std::vector<Case> cases = {
        {"a,,b", {"a", "", "b"}},
        {"", {""}},
        {"a:b;c", {"a", "b", "c"}},
        {"/x/y:", {"/x/y", ""}},
        {std::string(5000, 'd') + ";e", {std::string(5000, 'd'), "e"}},
    };
    for (const Case& c : cases) {
        // The first call, without an output array, only counts; the second fills an array of
        // exactly that size.
        int n = splitDirectoryList(c.list, nullptr, 0);
        std::vector<std::string> got(n);
        splitDirectoryList(c.list, got.data(), n);
        EXPECT_EQ(got, c.directories) << c.list.substr(0, 20);
    }
}

TEST(StoredBytes, DecodeToRawValues)
{
    // Bytes 1 to 126 become 32640 plus the byte, and -1 to -126 the mirror image: 5 gives 32645,
    // -39 gives -32679. The lowest two bytes leave this pattern: -127 and -128 stand for -32640
    // and 32640, one step below the values of -1 and 1. 127 is the byte for no value.
    const int cases[][2] = {{0, 0},       {1, 32641},     {126, 32766},   {127, TB_UNKNOWN},
                            {-1, -32641}, {-126, -32766}, {-127, -32640}, {-128, 32640}};
    for (const auto& c : cases)
        EXPECT_EQ(decodeTableByte(c[0]), c[1]) << c[0];
}

TEST_F(TableRegistration, EveryFileNameFormReadsTheSameValues)
{
    // The lengths must equal the entry counts of the two krk sides, or registration ends the
    // program. 27030 is three blocks of 8192 and a last one of 2454, so the indices below reach
    // block edges and the short last block.
    const std::vector<uint8_t> white = patternBytes(27030, 1), black = patternBytes(28644, 2);
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"krk.nbw", "krk.nbb"},         {"krk.nbw.emd", "krk.nbb.emd"},
        {"krk_nbw.emd", "krk_nbb.emd"}, {"krk_nbw_emd", "krk_nbb_emd"},
        {"krknbw.emd", "krknbb.emd"},
    };
    for (const auto& form : forms) {
        // Each name form gets a directory of its own, so a file of another form cannot be the one
        // that is found.
        const std::string dir = scratch + "/" + form.first;
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        const bool compressed = form.first != "krk.nbw";
        if (compressed) {
            writeText(dir + "/" + form.first, compressTableData(white));
            writeText(dir + "/" + form.second, compressTableData(black));
        } else {
            writeBytes(dir + "/" + form.first, white);
            writeBytes(dir + "/" + form.second, black);
        }
        ASSERT_EQ(setTablebasePath(dir), 0) << form.first;
        EXPECT_TRUE(tablebasesReady);
        EXPECT_EQ(tableFiles[KRK].extentPaths[0][0], dir + "/" + form.first);
        EXPECT_EQ(tableFiles[KRK].compressedInfo[0][0] != nullptr, compressed);
        EXPECT_TRUE(isTableRegistered(KRK, 0) && isTableRegistered(KRK, 1));
        EXPECT_FALSE(isTableRegistered(KQK, 0));
        for (uint64_t i : {0ull, 1ull, 8191ull, 8192ull, 20000ull, 27029ull})
            EXPECT_EQ(valueAt(KRK, 0, i), decodeTableByte((int8_t)white[i]))
                << form.first << " " << i;
        for (uint64_t i : {0ull, 16385ull, 28643ull})
            EXPECT_EQ(valueAt(KRK, 1, i), decodeTableByte((int8_t)black[i]))
                << form.first << " " << i;
        // At or beyond the entry count there is no value.
        EXPECT_EQ(valueAt(KRK, 0, 27030), TB_UNKNOWN);
        // This index has only zeros in its low 32 bits. Cut to 32 bits it would read entry 0,
        // whose byte 62 decodes to 32702 and not to TB_UNKNOWN.
        EXPECT_EQ(valueAt(KRK, 1, 1ull << 40), TB_UNKNOWN);
    }
}

TEST_F(TableRegistration, HandLaidCompressedFileProbesLikeItsPlainForm)
{
    // krk white to move as 'a' and 'b' bytes: plain, and compressed with the
    // code lengths laid out by hand and one code bit a byte.
    std::vector<uint8_t> data(27030);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (i / 7 + i / 1000) % 3 == 0 ? 'b' : 'a';
    std::vector<std::string> blocks;
    // Gives three full blocks and one of 2454 bytes; the same remainder is handed to the
    // assembling function below as the length of the last block.
    for (size_t at = 0; at < data.size(); at += 8192)
        blocks.push_back(
            encodeTwoLiteralBlock(data.data() + at, std::min<size_t>(8192, data.size() - at)));
    const std::string plain = scratch + "/plain", compressed = scratch + "/compressed";
    ASSERT_EQ(mkdir(plain.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(compressed.c_str(), 0700), 0);
    writeBytes(plain + "/krk.nbw", data);
    writeText(compressed + "/krk.nbw.emd",
              assembleCompressedFileFromStreams(packBits(TWO_LITERAL_CODE_LENGTHS),
                                                compressorDistances, blocks, data.size() % 8192));
    // The program registers it without a "*** " line.
    ProgramRun run =
        runEngineProgram({"-e", compressed}, scratch, "quit\n", HANG_TIMEOUT_MS / 1000);
    ASSERT_EQ(run.exitStatus, 0); // else it would end this program too
    EXPECT_EQ(run.standardOutput, "");
    const std::vector<uint64_t> indices = {0, 6, 7, 1000, 8191, 8192, 16390, 24576, 27029};
    std::vector<int> plainValues, compressedValues;
    ASSERT_EQ(setTablebasePath(plain), 0);
    for (uint64_t i : indices)
        plainValues.push_back(valueAt(KRK, 0, i));
    ASSERT_EQ(setTablebasePath(compressed), 0);
    // Makes sure that the compressed file is now the registered one; otherwise the comparison
    // could hold without any decompression.
    ASSERT_NE(tableFiles[KRK].compressedInfo[0][0], nullptr);
    for (uint64_t i : indices)
        compressedValues.push_back(valueAt(KRK, 0, i));
    EXPECT_EQ(compressedValues, plainValues);
    for (size_t k = 0; k < indices.size(); k++)
        EXPECT_EQ(compressedValues[k], decodeTableByte((int8_t)data[indices[k]])) << indices[k];
}

// On Linux, fopen for reading accepts a directory and only the first read fails, so a non-null
// result from a plain open does not yet mean a usable file.
TEST(TableFileOpening, OnlyRegularFilesOpen)
{
    const std::string dir = makeScratchDirectory();
    writeText(dir + "/regular", "x");
    ASSERT_EQ(mkdir((dir + "/directory").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0); // no writer: a blocking open would hang
    const std::vector<std::pair<std::string, bool>> cases = {
        {"regular", true}, {"directory", false}, {"fifo", false}, {"missing", false}};
    for (const auto& [name, opens] : cases) {
        FILE* file = openRegularFile((dir + "/" + name).c_str());
        EXPECT_EQ(file != nullptr, opens) << name;
        if (file != nullptr) {
            EXPECT_EQ(fgetc(file), 'x') << name;
            fclose(file);
        }
    }
    removeScratchDirectory(dir);
}

TEST_F(TableRegistration, DirectoriesAndFifosNamedLikeTablesArePassedOver)
{
    // krk.nbw and krk.nbb are not regular files; krk.nbw.emd is the table.
    const std::vector<uint8_t> white = patternBytes(27030, 11);
    for (const char* kind : {"directory", "fifo"}) {
        const std::string dir = scratch + "/" + kind;
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        // Both plain names are blocked, but only white gets a compressed file. White therefore
        // falls through to its second name, while black ends up unregistered.
        for (const char* name : {"/krk.nbw", "/krk.nbb"}) {
            const std::string path = dir + name;
            ASSERT_EQ(kind[0] == 'd' ? mkdir(path.c_str(), 0700) : mkfifo(path.c_str(), 0600), 0);
        }
        writeText(dir + "/krk.nbw.emd", compressTableData(white));
        // In a program of its own first: a blocking open would hang it.
        ProgramRun run = runEngineProgram({"-e", dir}, scratch, "quit\n", HANG_TIMEOUT_MS / 1000);
        EXPECT_FALSE(run.timedOut) << kind;
        EXPECT_EQ(run.exitStatus, 0) << kind;
        EXPECT_EQ(run.standardOutput, "") << kind;
        if (run.timedOut || run.exitStatus != 0)
            continue; // here it would hang or end this program too
        ASSERT_EQ(setTablebasePath(dir), 0) << kind;
        EXPECT_EQ(tableFiles[KRK].extentPaths[0][0], dir + "/krk.nbw.emd") << kind;
        EXPECT_FALSE(isTableRegistered(KRK, 1)) << kind;
        EXPECT_EQ(valueAt(KRK, 0, 20000), decodeTableByte((int8_t)white[20000])) << kind;
    }
}

TEST_F(TableRegistration, EarlierDirectoriesWinAndTheResultCountsMen)
{
    const std::string a = scratch + "/a", b = scratch + "/b";
    ASSERT_EQ(mkdir(a.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(b.c_str(), 0700), 0);
    writeBytes(a + "/krk.nbw", patternBytes(27030, 3));
    writeBytes(b + "/krk.nbw", patternBytes(27030, 4));
    writeBytes(b + "/kbnk.nbb", patternBytes(1747284, 5));
    writeBytes(b + "/krkr.nbw", patternBytes(1649196, 6));
    // The lock is held to the end of the test, so the checks in between are EXPECT and not ASSERT:
    // a failed ASSERT returns at once, and TearDown would ask for a lock that is still held.
    lockTablebase();
    const std::string list = a + ":" + b + ",," + scratch + "/missing";
    // The result is the largest number of men among the registered tables: 4 through kbnk and krkr
    // from the second directory, 3 when only the first with its krk is listed. The empty and the
    // missing directory do no harm.
    EXPECT_EQ(registerTablebases(&list), 4);
    EXPECT_EQ(tableFiles[KRK].extentPaths[0][0], a + "/krk.nbw");
    EXPECT_FALSE(isTableRegistered(KRK, 1));
    EXPECT_TRUE(isTableRegistered(KBNK, 1));
    EXPECT_FALSE(isTableRegistered(KBNK, 0));
    // A symmetric table has one file, used for both sides.
    EXPECT_TRUE(isTableRegistered(KRKR, 0) && isTableRegistered(KRKR, 1));
    const std::string onlyA = a;
    EXPECT_EQ(registerTablebases(&onlyA), 3);
    EXPECT_FALSE(isTableRegistered(KBNK, 1)); // the earlier registry is gone
    unlockTablebase();
}

TEST_F(TableRegistration, ListsWithoutTablesReportAndClearTheReadyFlag)
{
    writeBytes(scratch + "/kqk.nbw", patternBytes(25629, 1));
    ASSERT_EQ(setTablebasePath(scratch), 0);
    EXPECT_TRUE(tablebasesReady);
    CapturedOutput out = captureOutput([&] { EXPECT_EQ(setTablebasePath(scratch + "/none"), -1); });
    EXPECT_FALSE(tablebasesReady);
    EXPECT_FALSE(isTableRegistered(KQK, 0));
}

TEST_F(TableRegistration, CacheSizesFollowTheSlotRule)
{
    writeBytes(scratch + "/kqk.nbw", patternBytes(25629, 1));
    ASSERT_EQ(setTablebasePath(scratch), 0);
    // No size is set before this check, so 4 MiB is what is in force after setTablebasePath. A
    // slot takes more than its 8192 data bytes, which gives 506 slots instead of 512, and 126
    // instead of 128 for 1 MiB.
    EXPECT_EQ(cacheSlotCount, (int)(4 * 1048576 / CACHE_SLOT_BYTES));
    EXPECT_EQ(cacheSlotCount, sizeof(void*) == 8 ? 506 : 507);
    EXPECT_EQ(setTablebaseCacheSize(1), 0);
    EXPECT_EQ(cacheSlotCount, 126);
    CapturedOutput zero = captureOutput([] { EXPECT_EQ(setTablebaseCacheSize(0), -2); });
    EXPECT_EQ(cacheSlotCount, 0);
    EXPECT_EQ(valueAt(KQK, 0, 5), TB_UNKNOWN);
    // More than the address space (or the machine) holds: refused, no cache.
    CapturedOutput huge = captureOutput([] { EXPECT_EQ(setTablebaseCacheSize(4294967291u), -1); });
    EXPECT_EQ(cacheSlotCount, 0);
    // The table is not registered again: losing the cache, or reading without one, leaves the
    // registry as it was, and a new cache is enough to get values back.
    EXPECT_EQ(setTablebaseCacheSize(2), 0);
    EXPECT_EQ(valueAt(KQK, 0, 5), decodeTableByte((int8_t)patternBytes(25629, 1)[5]));
}

TEST_F(TableRegistration, LeastRecentlyUsedBlockIsEvictedAndHitsReadNoFile)
{
    const std::string path = scratch + "/kbnk.nbw";
    // The file has 190 blocks, more than the 126 slots, so there are blocks left to force an
    // eviction.
    const std::vector<uint8_t> bytes = patternBytes(1550620, 7);
    writeBytes(path, bytes);
    ASSERT_EQ(setTablebasePath(scratch), 0);
    ASSERT_EQ(setTablebaseCacheSize(1), 0); // 126 slots
    auto read = [&](uint32_t block) { return valueAt(KBNK, 0, (uint64_t)block * 8192 + 13); };
    // Blocks A = 0, B = 1, A again, then 124 more: the cache is full and B
    // is the least recently used block.
    read(0);
    read(1);
    read(0);
    for (uint32_t block = 2; block < 126; block++)
        read(block);
    ASSERT_NE(lruTail, nullptr);
    EXPECT_EQ(lruTail->blockNumber, 1);
    EXPECT_EQ(lruHead->blockNumber, 125);
    // The file's bytes change behind the cache: cached blocks keep their old
    // values, the block that evicts B reads the new ones.
    std::vector<uint8_t> changed(bytes.size(), 5);
    {
        // Opening with in and out together rewrites the existing file in place; out alone would
        // first cut it to length zero.
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write((const char*)changed.data(), (std::streamsize)changed.size());
    }
    // Byte 13 was 217, read as -39, and is now 5, so old and new values cannot be confused. This
    // hit also moves block 0 to the front, so block 126 evicts block 1 and leaves block 2 as the
    // tail.
    EXPECT_EQ(read(0), decodeTableByte((int8_t)bytes[13]));
    EXPECT_EQ(read(126), decodeTableByte(5));
    EXPECT_EQ(lruTail->blockNumber, 2);
    EXPECT_EQ(read(1), decodeTableByte(5)); // B was evicted and is read again
}

TEST_F(TableRegistration, ShortReadsGiveNoValueAndWithdrawTheFile)
{
    // A plain file that loses its end after registration, and a compressed
    // file cut inside its blocks: no stale bytes, the side is withdrawn.
    const std::string plain = scratch + "/krk.nbw", compressed = scratch + "/krk.nbb.emd";
    writeBytes(plain, patternBytes(27030, 8));
    const std::string file = compressTableData(patternBytes(28644, 9));
    writeText(compressed, file);
    ASSERT_EQ(setTablebasePath(scratch), 0);
    // This read must come before the cut: it puts block 0 into the cache, which the last check on
    // this side relies on.
    EXPECT_EQ(valueAt(KRK, 0, 100), decodeTableByte((int8_t)patternBytes(27030, 8)[100]));
    ASSERT_EQ(truncate(plain.c_str(), 20000), 0);
    ASSERT_EQ(truncate(compressed.c_str(), (off_t)file.size() - 10), 0);
    // Index 26000 lies in block 3, which starts at 24576, past the new end at 20000. The failed
    // read clears path and file handle of this side only; blocks already cached still answer.
    EXPECT_EQ(valueAt(KRK, 0, 26000), TB_UNKNOWN);
    EXPECT_FALSE(isTableRegistered(KRK, 0));
    EXPECT_TRUE(tableFiles[KRK].extentPaths[0][0].empty());
    EXPECT_EQ(tableFiles[KRK].extentFiles[0][0], nullptr);
    EXPECT_EQ(valueAt(KRK, 0, 100),
              decodeTableByte((int8_t)patternBytes(27030, 8)[100])); // still cached
    EXPECT_EQ(valueAt(KRK, 1, 28643), TB_UNKNOWN);
    EXPECT_FALSE(isTableRegistered(KRK, 1));
}

TEST_F(TableRegistration, DamagedBlocksGiveNoValueOrTheirBytes)
{
    // Bit flips inside the blocks of a compressed file: every read is a
    // value or no value, never an access outside the buffers.
    const std::vector<uint8_t> data = patternBytes(28644, 10);
    std::string file = compressTableData(data);
    // Reads four bytes as a big-endian number; the uint8_t casts keep a byte of 0x80 or more from
    // being sign-extended over the others. The damage starts at h + 5, so with bytes 0, 0, 1, 44 h
    // is 300 and the first changed byte is 305. What lies before stays intact, since a damaged
    // header would end the program at registration.
    const uint32_t h = (uint32_t)(uint8_t)file[64] << 24 | (uint32_t)(uint8_t)file[65] << 16 |
                       (uint32_t)(uint8_t)file[66] << 8 | (uint8_t)file[67];
    for (size_t i = h + 5; i < file.size(); i += 97)
        file[i] ^= 0x24;
    writeText(scratch + "/krk.nbb.emd", file);
    ASSERT_EQ(setTablebasePath(scratch), 0);
    int unknown = 0;
    // Four reads per full block, 14 in all. None of the original bytes at these indices is 127, so
    // each TB_UNKNOWN counted comes from the damage.
    for (uint64_t i = 0; i < data.size(); i += 8192 / 4) {
        int v = valueAt(KRK, 1, i);
        unknown += v == TB_UNKNOWN;
    }
    EXPECT_GT(unknown, 0);
}

TEST(TableRegistrationFatal, UnusableFilesEndTheProgramWithTheirLines)
{
    struct Case {
        const char* name;
        std::string file;
        std::string contents;
        std::string line;
    };
    std::vector<uint8_t> krk = patternBytes(27030, 1);
    // The explicit length keeps the zero bytes of the pattern, at which a string built from the
    // pointer alone would end.
    std::string shortPlain((const char*)krk.data(), 27029);
    std::string broken = compressTableData(krk);
    broken[100] ^= 1;
    CompressorOptions small;
    // 2 to the power 12 is 4096, half the block size the cache works with. The file is otherwise
    // well formed, so the block size is what gets it refused.
    small.blockSizeLog2 = 12;
    std::vector<uint8_t> fewer(krk.begin(), krk.end() - 1);
    const std::vector<Case> cases = {
        {"plain file one entry short", "krk.nbw", shortPlain,
         "*** tb/krk.nbw corrupted 27030 27030 27029\n"},
        {"compressed header damaged", "krk.nbw.emd", broken,
         "*** Unable to read tb/krk.nbw.emd - file broken\n"},
        {"compressed file too short to read", "krk_nbw.emd", std::string(40, 'x'),
         "*** Unable to read tb/krk_nbw.emd - read error\n"},
        {"block size 4096", "krk.nbw.emd", compressTableData(krk, small),
         "*** tb/krk.nbw.emd: Unsupported block size 4096\n"},
        {"compressed entries one short", "krknbw.emd", compressTableData(fewer),
         "*** tb/krknbw.emd corrupted 27030 27030 27029\n"},
    };
    for (const Case& c : cases) {
        const std::string dir = makeScratchDirectory();
        ASSERT_EQ(mkdir((dir + "/tb").c_str(), 0700), 0);
        writeText(dir + "/tb/" + c.file, c.contents);
        // The program runs inside the scratch directory and gets the relative path "tb", so the
        // expected lines do not depend on the directory's generated name.
        ProgramRun run = runEngineProgram({"-e", "tb"}, dir, "quit\n");
        EXPECT_EQ(run.exitStatus, 1) << c.name;
        EXPECT_EQ(run.standardOutput, c.line) << c.name;
        removeScratchDirectory(dir);
    }
}
