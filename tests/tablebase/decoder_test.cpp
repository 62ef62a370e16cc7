// The compressed-file reader and block decoder against files written by the
// test compressor, hand-made code streams and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "code_length_fixture.h"
#include "table_compressor.h"
#include "tablebase/decoder.h"

namespace {

// A temporary file holding the bytes, positioned at the start.
struct ByteFile {
    // Owned by the struct: tmpfile's file disappears when the destructor closes it, so the struct
    // must outlive every reader of the handle.
    FILE* file;
    explicit ByteFile(const std::string& bytes)
    {
        file = tmpfile();
        fwrite(bytes.data(), 1, bytes.size(), file);
        // C requires a repositioning between writing and reading one stream; this one also puts
        // the reader at byte 0.
        rewind(file);
    }
    ~ByteFile() { fclose(file); }
};

struct Decoded {
    int code = 0;              // first error code, 0 when every block decoded
    std::vector<uint8_t> data; // the blocks decoded before it
    // A copy, taken because the info is released before decodeFile returns; it stays zeroed when
    // the file does not open.
    CompressedFileInfo header{};
};

// Runs the reader's whole life cycle: open, one record for all blocks, then initialise, read and
// decode for each block, then release. The first code that is not 0 ends the chain, so a caller
// sees either the opening code or that of the first bad block.
Decoded decodeFile(const std::string& bytes)
{
    Decoded result;
    ByteFile f(bytes);
    CompressedFileInfo* info = nullptr;
    if ((result.code = openCompressedFile(&info, f.file)) != 0)
        return result;
    result.header = *info;
    DecodeBlock* record = nullptr;
    EXPECT_EQ(createDecodeBlock(&record, 8192), 0);
    // 36 bytes more than the 8192 of a full block. Each block is decoded to the start of this
    // buffer again, so its bytes must be appended to the result before the next one overwrites
    // them.
    std::vector<uint8_t> output(8228);
    for (uint32_t i = 0; i < info->blockCount && result.code == 0; i++) {
        initialiseDecodeBlock(record, 8192, output.data());
        result.code = readCompressedBlock(record, info, f.file, i);
        if (result.code == 0)
            result.code = decodeBlock(record, info, record->expectedSize);
        // A block that fails adds nothing, not even the bytes it produced before the failure;
        // tests of broken streams rely on data being empty then.
        if (result.code == 0)
            result.data.insert(result.data.end(), output.begin(),
                               output.begin() + record->decodedLength);
    }
    releaseDecodeBlock(record);
    releaseCompressedFile(info);
    return result;
}

// Table-like data: long runs of one value, slowly changing values, noise.
std::vector<uint8_t> makeTableData(size_t size, unsigned seed)
{
    // mt19937 and its default raw output are fixed by the C++ standard, and no distribution is
    // used, so a seed names the same data everywhere.
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    size_t i = 0;
    while (i < size) {
        size_t run = 1 + random() % 300;
        int kind = random() % 3;
        uint8_t value = (uint8_t)(random() % 256);
        // Kind 0 repeats the value, kind 1 raises it by one every seven bytes (wrapping past 255),
        // any other is noise. A run is 1 to 300 bytes, cut off at the end of the data.
        for (size_t j = 0; j < run && i < size; j++, i++)
            data[i] = kind == 0 ? value : kind == 1 ? (uint8_t)(value + j / 7) : (uint8_t)random();
    }
    return data;
}

// Overwrites four bytes in place, highest first: 83 becomes 00 00 00 53 in hex. The string must
// already reach at + 4.
void putBigEndian32(std::string* s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        (*s)[at + i] = (char)(v >> (24 - 8 * i));
}

} // namespace

// Checks the file's checksum against a bitwise reference. Both start at 0 and leave the result as
// it is, whereas the customary CRC-32 starts from all ones and inverts at the end.
TEST(CompressedFileCrc, TableStepsOnClearLowBitAndIsNotComplemented)
{
    const char text[] = "123456789";
    const uint8_t* bytes = (const uint8_t*)text;
    EXPECT_EQ(updateCrc(0, bytes, 9), computeFileCrc(bytes, 9));
    // The same as the usual CRC-32 step over the complemented bytes.
    uint8_t complemented[9];
    for (int i = 0; i < 9; i++)
        complemented[i] = (uint8_t)~bytes[i];
    uint32_t usual = 0;
    for (int i = 0; i < 9; i++) {
        usual ^= complemented[i];
        for (int k = 0; k < 8; k++)
            usual = (usual & 1) ? (usual >> 1) ^ 0xEDB88320u : usual >> 1;
    }
    EXPECT_EQ(updateCrc(0, bytes, 9), usual);
    // With no bytes the start value comes back unchanged.
    EXPECT_EQ(updateCrc(0, bytes, 0), 0u);
}

// Compresses and decodes data chosen to reach different block forms and codes, and checks the
// bytes as well as the block size and count in the header.
TEST(CompressedFileRoundTrip, CompressorFilesDecodeToTheirData)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        CompressorOptions options;
    };
    std::vector<Case> cases;
    cases.push_back({"table data with a short last block", makeTableData(5 * 8192 + 1234, 1), {}});
    cases.push_back({"exact multiple of the block size", makeTableData(3 * 8192, 2), {}});
    cases.push_back({"stored blocks", makeTableData(2 * 8192 + 77, 3), {}});
    // The options belong to the case pushed just before, so this line must stay directly behind
    // its push_back.
    cases.back().options.storeAllBlocks = true;
    cases.push_back({"literals only", makeTableData(8192 + 999, 4), {}});
    cases.back().options.literalsOnly = true;
    cases.push_back({"one long run (long matches)", std::vector<uint8_t>(4 * 8192 + 5, 0x7e), {}});
    cases.push_back({"single-symbol code", std::vector<uint8_t>(8192 + 100, 0x42), {}});
    cases.back().options.literalsOnly = true;
    // The data has to be zero bytes: a code whose lengths are all 0 names no symbol, and the
    // decoder is expected to deliver byte 0 for it.
    cases.push_back({"all-zero code", std::vector<uint8_t>(2 * 8192 + 3, 0), {}});
    cases.back().options.literalsOnly = true;
    cases.back().options.zeroLengthsForOneSymbol = true;
    cases.push_back({"one byte", {9}, {}});
    // One full block and ten bytes, so that noise also ends in a short block.
    std::vector<uint8_t> noise(8192 + 10);
    std::mt19937 random(5);
    for (uint8_t& b : noise)
        b = (uint8_t)random();
    cases.push_back({"incompressible noise", noise, {}});
    for (const Case& c : cases) {
        Decoded d = decodeFile(compressTableData(c.data, c.options));
        EXPECT_EQ(d.code, 0) << c.name;
        EXPECT_TRUE(d.data == c.data) << c.name;
        EXPECT_EQ(d.header.blockSize, 8192) << c.name;
        // Rounds up: 5 * 8192 + 1234 = 42194 bytes give 6 blocks, and a single byte gives 1.
        EXPECT_EQ(d.header.blockCount, (c.data.size() + 8191) / 8192) << c.name;
    }
}

TEST(CompressedFileRoundTrip, SingleSymbolAndAllZeroCodesTakeNoBits)
{
    std::vector<int> lengths(1024, 0);
    lengths[0x42] = 1;
    HuffmanCode code;
    std::vector<uint8_t> l(lengths.begin(), lengths.end());
    // Checks the builder by itself first: one symbol of length 1 is accepted although it leaves
    // half the code space unused.
    EXPECT_EQ(buildHuffmanTable(&code, l.data(), 1024, 13), 0);
    // No copy symbol has a code in these two files, so the distances are mere filler.
    const int distances[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    // One byte of code stream decodes a whole block of the one symbol.
    Decoded one =
        decodeFile(assembleCompressedFile(lengths, distances, {std::string(1, '\0')}, 8192));
    EXPECT_EQ(one.code, 0);
    EXPECT_EQ(one.data, std::vector<uint8_t>(8192, 0x42));
    // The last argument is the size of the last block, here the sole one. The stream is one byte
    // for 300 bytes of output, so the symbols cannot be using up bits.
    Decoded zero =
        decodeFile(assembleCompressedFile(std::vector<int>(1024, 0), distances, {"x"}, 300));
    EXPECT_EQ(zero.code, 0);
    EXPECT_EQ(zero.data, std::vector<uint8_t>(300, 0));
}

// Without data there is no block to decode, and the header then gives 8192, not 0, as the last
// block's size.
TEST(CompressedFileRoundTrip, HeaderWithoutBlocks)
{
    Decoded d = decodeFile(compressTableData({}));
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.header.blockCount, 0u);
    EXPECT_EQ(d.header.lastBlockSize, 8192);
    EXPECT_EQ(d.header.distanceBases[23], 8191);
}

TEST(CompressedFileRoundTrip, SignatureIsReadButNotCompared)
{
    std::vector<uint8_t> data = makeTableData(9000, 6);
    std::string file = compressTableData(data);
    for (int i = 0; i < 64; i++)
        file[i] = (char)(i * 37);
    // Renews the header's CRC after the change; otherwise a refusal could come from the checksum
    // and say nothing about the signature.
    resealHeader(&file);
    Decoded d = decodeFile(file);
    EXPECT_EQ(d.code, 0);
    EXPECT_TRUE(d.data == data);
}

// Hand-made code streams: eight symbols of length 3 (literals 'a' and 'b',
// copies from slot 0 (distance 1) and slot 1 (distance 2) with several length
// codes).
namespace {
// Slot i holds i + 1 except the last, whose 8191 reaches back almost a whole block.
const int testDistances[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 8191};
// A copy symbol is 256 + 32 * slot + c, with c the length code from 0 to 31. The 24 slots end at
// 256 + 24 * 32 = 1024, the size of the alphabet.
const int copyOne = 256;            // slot 0, distance 1
const int copyTwo = 256 + 32;       // slot 1, distance 2
const int copyLast = 256 + 23 * 32; // slot 23, distance 8191

// Eight codes of three bits fill the code space exactly (8 * 1/8 = 1). Adding or dropping a symbol
// means choosing new lengths for the others, or the code is no longer complete.
std::vector<int> eightSymbolCode()
{
    std::vector<int> lengths(1024, 0);
    for (int s : {(int)'a', (int)'b', copyOne + 3, copyOne + 14, copyOne + 15, copyOne + 16,
                  copyTwo + 1, copyLast})
        lengths[s] = 3;
    return lengths;
}

// Builds and decodes a file of one block. The block size is what the file claims and need not
// match what the tokens produce; the broken-stream cases depend on that difference.
Decoded decodeTokens(const std::vector<CodeToken>& tokens, size_t blockSize,
                     const int* distances = testDistances)
{
    std::vector<int> lengths = eightSymbolCode();
    return decodeFile(
        assembleCompressedFile(lengths, distances, {encodeTokens(lengths, tokens)}, blockSize));
}

std::vector<uint8_t> bytesOf(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}
} // namespace

// A token is a symbol, the number of its extra bits and their value. Up to c = 14 the tested
// copies take c + 1 bytes; from 15 on extra bits are added to a base, so c = 16 with the value 3
// gives 18 + 3 = 21. Copies longer than their distance must reread bytes they have just written.
TEST(BlockDecoder, LengthCodesAndOverlappingCopies)
{
    struct Case {
        const char* name;
        std::vector<CodeToken> tokens;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"c = 3 at distance 1 repeats the last byte four times",
         {{'a', 0, 0}, {copyOne + 3, 0, 0}},
         "aaaaa"},
        {"c = 14 copies 15", {{'b', 0, 0}, {copyOne + 14, 0, 0}}, std::string(16, 'b')},
        {"c = 15 with extra 0 copies 16",
         {{'a', 0, 0}, {copyOne + 15, 1, 0}},
         std::string(17, 'a')},
        {"c = 15 with extra 1 copies 17",
         {{'a', 0, 0}, {copyOne + 15, 1, 1}},
         std::string(18, 'a')},
        {"c = 16 copies 18 to 21", {{'a', 0, 0}, {copyOne + 16, 2, 3}}, std::string(22, 'a')},
        {"distance 2 alternates", {{'a', 0, 0}, {'b', 0, 0}, {copyTwo + 1, 0, 0}}, "abab"},
    };
    for (const Case& c : cases) {
        // The block size equals the expected length, so the last copy ends exactly on the block's
        // end, which must still be accepted.
        Decoded d = decodeTokens(c.tokens, c.expected.size());
        EXPECT_EQ(d.code, 0) << c.name;
        EXPECT_EQ(d.data, bytesOf(c.expected)) << c.name;
    }
}

TEST(BlockDecoder, BrokenStreamsGiveBrokenFileCodes)
{
    struct Case {
        const char* name;
        std::vector<CodeToken> tokens;
        size_t blockSize;
        int code;
    };
    // Each case is meant to break one rule alone. In the second, one literal and a copy of two
    // just fill the three bytes, so nothing but the distance 2 from position 1 is at fault. In the
    // fourth, two codes of three bits cannot fill 400 bytes.
    const std::vector<Case> cases = {
        {"a copy that runs past the block's end",
         {{'a', 0, 0}, {copyOne + 14, 0, 0}},
         10,
         copyPastBlockEnd},
        {"a copy from before the block's first byte",
         {{'a', 0, 0}, {copyTwo + 1, 0, 0}},
         3,
         copyBeforeBlockStart},
        {"a distance of nearly the whole block",
         {{'a', 0, 0}, {copyLast, 0, 0}},
         5,
         copyBeforeBlockStart},
        {"codes run out before the block is full",
         {{'a', 0, 0}, {'b', 0, 0}},
         400,
         blockBitsExhausted},
        {"a copy as the first symbol", {{copyOne + 3, 0, 0}}, 4, copyBeforeBlockStart},
    };
    for (const Case& c : cases) {
        Decoded d = decodeTokens(c.tokens, c.blockSize);
        EXPECT_EQ(d.code, c.code) << c.name;
        EXPECT_EQ(getDecodeErrorKind(d.code), DECODE_BROKEN_FILE) << c.name;
    }
}

// Decodes one block in two calls. The record remembers a copy that was interrupted, and the size
// passed to decodeBlock counts from the block's start, not from the last stop.
TEST(BlockDecoder, PrefixDecodeContinuesACutCopy)
{
    std::vector<int> lengths = eightSymbolCode();
    // The tokens give "a", "b", then "ab" from distance 2, then four times "b" from distance 1:
    // eight bytes, the declared block size.
    std::string file = assembleCompressedFile(
        lengths, testDistances,
        {encodeTokens(lengths,
                      {{'a', 0, 0}, {'b', 0, 0}, {copyTwo + 1, 0, 0}, {copyOne + 3, 0, 0}})},
        8);
    ByteFile f(file);
    CompressedFileInfo* info = nullptr;
    ASSERT_EQ(openCompressedFile(&info, f.file), 0);
    DecodeBlock* record = nullptr;
    ASSERT_EQ(createDecodeBlock(&record, 8192), 0);
    // The filler 0xee appears nowhere in the expected output, so a byte written past the requested
    // prefix shows.
    std::vector<uint8_t> output(8228, 0xee);
    initialiseDecodeBlock(record, 8192, output.data());
    ASSERT_EQ(readCompressedBlock(record, info, f.file, 0), 0);
    // Three bytes are both literals and the first of the copy's two bytes.
    EXPECT_EQ(decodeBlock(record, info, 3), 0); // stops inside the first copy
    EXPECT_EQ(record->decodedLength, 3);
    EXPECT_EQ(output[3], 0xee);
    // Asks for eight bytes in total: the copy's second byte and the five after it must not repeat
    // or skip anything.
    EXPECT_EQ(decodeBlock(record, info, 8), 0);
    EXPECT_EQ(std::string(output.begin(), output.begin() + 8), "ababbbbb");
    // The block holds eight bytes, so 9 is too many, and 0 is refused as well.
    EXPECT_EQ(decodeBlock(record, info, 9), decodeSizeBroken);
    EXPECT_EQ(decodeBlock(record, info, 0), decodeSizeBroken);
    EXPECT_EQ(readCompressedBlock(record, info, f.file, 1), blockNumberTooLarge);
    // A zeroed record that went through neither createDecodeBlock nor initialiseDecodeBlock must
    // be recognised, and a null record gives the same code on reading.
    DecodeBlock blank{};
    EXPECT_EQ(readCompressedBlock(&blank, info, f.file, 0), readRecordUninitialised);
    EXPECT_EQ(decodeBlock(&blank, info, 1), decodeRecordUninitialised);
    EXPECT_EQ(readCompressedBlock(nullptr, info, f.file, 0), readRecordUninitialised);
    EXPECT_EQ(initialiseDecodeBlock(nullptr, 8192, output.data()), noDecodeRecord);
    EXPECT_EQ(createDecodeBlock(nullptr, 8192), noDecodeResultPlace);
    EXPECT_EQ(openCompressedFile(nullptr, f.file), noResultPlace);
    releaseDecodeBlock(record);
    releaseCompressedFile(info);
}

// Lengths that fill the code space exactly pass, as 1 2 3 3 does: 1/2 + 1/4 + 1/8 + 1/8 = 1. Two
// incomplete sets pass as well: no symbol at all, and one symbol of length 1; the same single
// symbol with length 2 is refused.
TEST(CodeBuilder, LengthRules)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> lengths;
        int code;
    };
    const std::vector<Case> cases = {
        {"all lengths 0", {0, 0, 0, 0}, 0},
        {"one symbol of length 1", {0, 1, 0, 0}, 0},
        {"one symbol of length 2", {0, 2, 0, 0}, singleCodeBroken},
        {"a length above 31", {1, 32, 0, 0}, codeLengthTooLong},
        {"complete code 1 2 3 3", {1, 2, 3, 3}, 0},
        {"two codes of length 2 only", {2, 2, 0, 0}, codeOversubscribed},
        {"three codes of length 1", {1, 1, 1, 0}, codeOversubscribed},
        {"four codes of length 1", {1, 1, 1, 1}, codeIncomplete},
    };
    for (const Case& c : cases) {
        HuffmanCode code;
        EXPECT_EQ(buildHuffmanTable(&code, c.lengths.data(), (int)c.lengths.size(), 8), c.code)
            << c.name;
    }
}

TEST(CodeBuilder, LongCodesBeyondTheFirstLevelDecode)
{
    // Lengths 1, 2, ..., 20, 20: codes far longer than the 13-bit first level.
    std::vector<int> lengths(1024, 0);
    std::vector<CodeToken> tokens;
    std::string expected;
    for (int i = 0; i < 20; i++) {
        lengths['A' + i] = i + 1;
    }
    // The second code of length 20 takes the space the first twenty leave over, 2^-20, and so
    // completes the code.
    lengths['A' + 20] = 20;
    // Longest codes first, so the stream opens with two of 20 bits and every length down to 1
    // follows; a wrong bit count in a long code would upset all that come after it.
    for (int i = 20; i >= 0; i--) {
        tokens.push_back({'A' + i, 0, 0});
        expected += (char)('A' + i);
    }
    Decoded d = decodeFile(assembleCompressedFile(
        lengths, testDistances, {encodeTokens(lengths, tokens)}, expected.size()));
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.data, bytesOf(expected));
}

// Damages one intact file in many ways. Cases without reseal either fail a check made before the
// CRC or test the CRC itself; those with reseal need a matching CRC to reach the layout and
// code-length checks behind it.
TEST(CompressedFileHeader, DamagedHeadersGiveTheirCodes)
{
    const std::string good = compressTableData(makeTableData(3 * 8192 + 5, 7));
    // The header's length, stored high byte first at offset 64. The CRC is its last four bytes,
    // from h - 4 to h - 1.
    const uint32_t h = (uint32_t)(uint8_t)good[64] << 24 | (uint32_t)(uint8_t)good[65] << 16 |
                       (uint32_t)(uint8_t)good[66] << 8 | (uint8_t)good[67];
    struct Case {
        const char* name;
        std::function<void(std::string*)> damage;
        bool reseal;
        int code;
    };
    const std::vector<Case> cases = {
        {"79 bytes", [](std::string* f) { f->resize(79); }, false, fileTooShort},
        {"B = 17", [](std::string* f) { (*f)[70] = 17; }, false, headerFieldsBroken},
        {"H = 83", [](std::string* f) { putBigEndian32(f, 64, 83); }, false, headerFieldsBroken},
        {"23 distances", [](std::string* f) { (*f)[71] = 23; }, false, distanceCountBroken},
        {"constant bytes", [](std::string* f) { (*f)[78] = 2; }, false, headerConstantBroken},
        {"H beyond the file",
         [](std::string* f) { putBigEndian32(f, 64, (uint32_t)f->size() + 1); }, false,
         headerTooShort},
        {"truncated inside the header", [h](std::string* f) { f->resize(h - 1); }, false,
         headerTooShort},
        {"flipped CRC bit", [h](std::string* f) { (*f)[h - 1] ^= 1; }, false, headerCrcBroken},
        {"flipped header bit", [h](std::string* f) { (*f)[h - 10] ^= 0x10; }, false,
         headerCrcBroken},
        {"absurd block count", [](std::string* f) { putBigEndian32(f, 72, 0xfffffff0u); }, true,
         headerLayoutBroken},
        {"block count past the CRC", [h](std::string* f) { putBigEndian32(f, 72, (h - 80) / 8); },
         true, headerLayoutBroken},
        {"code lengths that do not read",
         [h](std::string* f) {
             // Bit stream 2: the two flags 0, then one bits: a width of 31,
             // every length far too long.
             std::string& s = *f;
             // The low byte of the block count at offset 72 suffices, as the file has 4 blocks.
             size_t n = (uint8_t)s[75];
             // Skips 80 fixed bytes, 8 bytes a block and n + 25 fields of 13 bits, rounded up to
             // whole bytes: 80 + 32 + (377 + 7) / 8 = 160 for 4 blocks.
             size_t start = 80 + 8 * n + (13 * (n + 25) + 7) / 8;
             s[start] = 0x3f;
             // Stops before the CRC, which resealHeader then renews.
             for (size_t i = start + 1; i < h - 4; i++)
                 s[i] = (char)0xff;
         },
         true, codeLengthsBroken},
    };
    for (const Case& c : cases) {
        // A fresh copy for every case, so that damage does not add up.
        std::string file = good;
        c.damage(&file);
        if (c.reseal)
            resealHeader(&file);
        EXPECT_EQ(decodeFile(file).code, c.code) << c.name;
    }
    // A file whose one peculiarity is the customary CRC must be refused, which shows that the
    // reader insists on its own variant.
    CompressorOptions usual;
    usual.usualCrc = true;
    EXPECT_EQ(decodeFile(compressTableData(makeTableData(100, 8), usual)).code, headerCrcBroken);
}

TEST(CompressedFileHeader, DistancesAreCheckedOnlyWhereACopyUsesThem)
{
    // Slot 5 holds 0 and no copy uses it: the file reads. A copy through a
    // slot of distance 0 would read the byte it writes: refused there.
    int distances[24];
    memcpy(distances, testDistances, sizeof distances);
    distances[5] = 0;
    Decoded unused = decodeTokens({{'a', 0, 0}, {copyOne + 3, 0, 0}}, 5, distances);
    EXPECT_EQ(unused.code, 0);
    EXPECT_EQ(unused.header.distanceBases[5], 0);
    EXPECT_EQ(unused.data, bytesOf("aaaaa"));
    // Slot 1 is the one copyTwo goes through. The copy would fit the four bytes of the block, so
    // the distance 0 alone causes the refusal.
    distances[1] = 0;
    Decoded used = decodeTokens({{'a', 0, 0}, {'b', 0, 0}, {copyTwo + 1, 0, 0}}, 4, distances);
    EXPECT_EQ(used.code, copyBeforeBlockStart);
    // The two literals before the refused copy are not delivered.
    EXPECT_TRUE(used.data.empty());
}

TEST(CompressedFileHeader, MainCodeThatIsNoCodeIsBroken)
{
    // Three symbols of length 1.
    std::vector<int> overfull(1024, 0);
    // Three codes of one bit need 3/2 of the code space. The builder has its own code for such
    // lengths, but opening a file reports codeBroken for its main code.
    overfull['a'] = overfull['b'] = overfull['c'] = 1;
    EXPECT_EQ(decodeFile(assembleCompressedFile(overfull, testDistances, {"ab"}, 10)).code,
              codeBroken);
}

// Calls the length reader directly on bit texts, and checks the lengths as well as how many bits
// were taken.
TEST(CodeLengthReader, EveryCodeStartsWithItsOwnFlagBit)
{
    // The 1024-symbol code reads its flag, then the 128 lengths of its two
    // small codes read from their own flag on; short codes have one flag.
    struct Case {
        const char* name;
        const char* bits;
        int count;
        std::vector<std::pair<int, int>> nonzero; // symbol, length
    };
    // The short case reads as flag 0, width 2, then length 1, a 0 with no further zeros, 2 and 2:
    // 18 bits in all.
    const std::vector<Case> cases = {
        {"hand-laid two-literal code", TWO_LITERAL_CODE_LENGTHS, 1024, {{'a', 1}, {'b', 1}}},
        {"flag 1: no code at all", "1", 1024, {}},
        {"flags 0 1: empty small codes, every length 0", "0 1", 1024, {}},
        {"short code: one flag, width 2, 1 0 (no more zeros) 2 2",
         "0 00010 01 00 0000 10 10",
         4,
         {{0, 1}, {2, 2}, {3, 2}}},
    };
    for (const Case& c : cases) {
        std::string bytes = packBits(c.bits);
        // The padding must be in place before the reader takes its pointer, since append may move
        // the bytes. The reader's bit count leaves the padding out.
        bytes.append(DECODE_INPUT_PADDING, '\0');
        BitReader reader{(const uint8_t*)bytes.data(), countBits(c.bits), 0};
        // Prefilled with 0xee, so a length the reader forgets to write cannot pass for a 0.
        std::vector<uint8_t> lengths(c.count, 0xee);
        ASSERT_EQ(readCodeLengths(&reader, lengths.data(), c.count), 0) << c.name;
        // A reader that took a flag too many or too few could still deliver plausible lengths; the
        // exact end position gives it away.
        EXPECT_EQ(reader.position, countBits(c.bits)) << c.name;
        std::vector<uint8_t> expected(c.count, 0);
        for (const auto& [symbol, length] : c.nonzero)
            expected[symbol] = (uint8_t)length;
        EXPECT_EQ(lengths, expected) << c.name;
    }
}

TEST(CodeLengthReader, HandLaidFileDecodesItsBlocks)
{
    // A full block of 8192 bytes and a short last block, one bit a byte.
    const std::string full = "abbabaabbbbbaaaab" + std::string(8192 - 17, 'a'), last = "babba";
    // Takes the code lengths as finished bits, so the compressor's own writer of lengths has no
    // part in them. The full block packs into 1024 bytes and "babba" into one, 10110 followed by
    // three zero bits.
    const std::string wholeFile = assembleCompressedFileFromStreams(
        packBits(TWO_LITERAL_CODE_LENGTHS), testDistances,
        {encodeTwoLiteralBlock((const unsigned char*)full.data(), full.size()),
         encodeTwoLiteralBlock((const unsigned char*)last.data(), last.size())},
        last.size());
    Decoded d = decodeFile(wholeFile);
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.data, bytesOf(full + last));
    // Two symbols in use, 'a' and 'b', confirm that the hand-laid lengths reached the table.
    EXPECT_EQ(d.header.huffmanTable.usedCount, 2);
}

TEST(CompressedFileDamage, BitFlipsAndTruncationsNeverReachOutsideTheBuffers)
{
    // Every outcome is a code or a decoded file; the sanitizer builds catch
    // any access outside the buffers.
    const std::vector<uint8_t> data = makeTableData(4 * 8192 + 321, 9);
    const std::string good = compressTableData(data);
    // A fixed seed makes a failing trial repeatable.
    std::mt19937 random(10);
    int failures = 0;
    for (int trial = 0; trial < 300; trial++) {
        std::string file = good;
        // One to four flips; two may hit the same bit and cancel out, which is one reason why a
        // trial may decode without error.
        int flips = 1 + random() % 4;
        for (int k = 0; k < flips; k++)
            file[random() % file.size()] ^= (char)(1 << (random() % 8));
        if (trial % 3 == 0)
            resealHeader(&file); // reach the code streams past the CRC
        // The remainder keeps the new size below the old, so at least one byte goes and the file
        // may become empty. Cutting comes after resealing, which needs the header still in place.
        if (trial % 10 == 0)
            file.resize(random() % file.size());
        Decoded d = decodeFile(file);
        if (d.code != 0) {
            failures++;
            int kind = getDecodeErrorKind(d.code);
            // Damage in the file must be reported as a read error or a broken file, never as a
            // kind that stands for a wrong call.
            EXPECT_TRUE(kind == DECODE_READ_ERROR || kind == DECODE_BROKEN_FILE) << d.code;
        }
    }
    // Guards the test itself: if no trial failed, the damage would not be reaching the decoder's
    // checks.
    EXPECT_GT(failures, 0);
}
